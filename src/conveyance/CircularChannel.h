#pragma once
// The circular channel (kind 11): a circular conduit treated as an open channel, with a free surface
// inside the circle; its upstream water level follows from a standard-step backwater profile through
// part-full circular sections. It owns no cross-sections: its section is the circle of one internal
// diameter. It is never drawn on its own and never stored under its own kind code: it lives as a
// member of a multiple channel, or for one computation of the pipe hydraulics.

#include "conveyance/IrregularChannel.h"

#include <string>

class CCircularChannel : public CIrregularChannel {
    DECLARE_SERIAL(CCircularChannel)

public:
    // Part-full section properties: area (m²), hydraulic radius (m), water-surface width (m) and
    // conveyance (m³/s).
    struct PartFullSection {
        double area = 0.0;
        double radius = 0.0;
        double width = 0.0;
        double conveyance = 0.0;
    };

    // The default constructor: advances g_CircularChannelNameCounter (and, through the irregular
    // channel's part, g_IrregularChannelNameCounter); kind 11, no sections, no diameter.
    CCircularChannel();
    // A channel that a computation makes for itself: countName false advances no counter.
    explicit CCircularChannel(bool countName);
    ~CCircularChannel() override;

    // ----- Overrides, in slot order.

    // The link record, the diameter and the peak velocity when the project holds results.
    void Serialize(CArchive& ar) override;
    // Registers the channel as a circular pipe.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The circular channel dialog ("CCircChannelDlg"), as the prismatic channel's. True when the
    // channel changed.
    bool EditData(CPluvixView* view) override;
    // Nothing: there are no sections to prepare.
    void PrepareForRun(CStorm* storm) override;
    using CIrregularChannel::FormatDataRow;
    void FormatDataRow(std::string& row, int withoutNames) override;
    // The soffit at the upstream end.
    float GetBankLevel() override;
    // The backwater profile through part-full circular sections.
    double ComputeBackwaterLevel(double downstreamLevel, float flow) override;

    // ----- Own operations.

    // The part-full section at a water level, a distance x from the downstream end.
    PartFullSection ComputeSectionProperties(double level, double x, float flow) const;
    // The flow area and water-surface width alone (no radius, no conveyance), as the full
    // properties give them: for the Froude number of a level.
    PartFullSection ComputeAreaAndWidth(double level, double x) const;
    // Base level + critical depth of the flow (at most the diameter).
    double ComputeCriticalLevel(float flow, double baseLevel) const;
    // Copies the link part and the diameter.
    void CopyCircularData(const CCircularChannel* source);

    // ----- Fields.
    float m_Diameter = -1.0f;   // internal diameter, mm; -1 not given

private:
    void ApplyCircularDefaults(bool countName);
    // Area and width at the level, with the wetted perimeter (0 when dry).
    PartFullSection ComputeSectionGeometry(double level, double x, double& perimeter) const;
};

// What the circular channel dialog ("CCircChannelDlg") shows and returns.
class CCircChannelDlgData : public CDialogData {
public:
    CCircularChannel* m_Channel = nullptr;   // for the caption; never changed by the dialog
    std::string m_Name;
    std::string m_Length;
    std::string m_Diameter;          // mm
    std::string m_ManningN;
    std::string m_UpstreamInvert;
    std::string m_DownstreamInvert;
    std::string m_Slope;             // not stored with the channel
    std::string m_Notes;
    int m_Changed = 0;
};

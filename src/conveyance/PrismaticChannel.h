#pragma once
// The prismatic channel (kind 3): an open channel whose section is one trapezoid along its whole
// length: a flat base of width W, a left side at X1 horizontal to 1 vertical, a right side at X2 to 1
// and a depth D from the invert to the top of the banks, optionally roofed at bank level. It keeps
// the trapezoid as two generated cross-sections, one at each end, so that the irregular channel's
// hydraulics work on it unchanged; it adds the dimensions, the generation of the sections, a
// trapezoidal conduit section for the unsteady models, its record, data row, label and the check of
// imported rows.
//
// The pipe hydraulics use a roofed channel with vertical sides (X1 = X2 = 0) as a temporary object for
// the backwater profile in a box pipe.

#include "conveyance/IrregularChannel.h"

#include <string>

class ImportRow;

class CChannel : public CIrregularChannel {
    DECLARE_SERIAL(CChannel)

public:
    // The default constructor (class factory, working copies, copies, members, imports): advances
    // g_ChannelNameCounter (and, through the irregular channel's part, g_IrregularChannelNameCounter).
    CChannel();
    // A channel that a computation makes for itself: countName false advances no counter.
    explicit CChannel(bool countName);
    // The drawing constructor: named "Chnl%d" from g_ChannelNameCounter after it advanced.
    CChannel(CDC* dc, CPoint point);
    ~CChannel() override;

    // ----- Overrides, in slot order.

    // The irregular channel's record (files after 2008.07), the dimensions, the roofed flag and the
    // peak velocity when the project holds results.
    void Serialize(CArchive& ar) override;
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // Registers the channel as one conduit link with a trapezoidal section.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The prismatic channel dialog ("CChannelDlg"): after OK with a change a data-change step is
    // recorded (not for a member of a multiple channel, which its own dialog records) and the values
    // are copied back. True when the channel changed.
    bool EditData(CPluvixView* view) override;
    // The sections from the dimensions, then the irregular channel's per-section preparation.
    void PrepareForRun(CStorm* storm) override;
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    using CIrregularChannel::FormatDataRow;
    void FormatDataRow(std::string& row, int withoutNames) override;
    // Upstream invert + D.
    float GetBankLevel() override;
    // The trapezoidal conduit section, in feet.
    void SetModelSection(int linkIndex, int conduitIndex, int transectIndex, UnsteadyNetworkData& data) override;
    float GetUpstreamBankLevel() override;
    float GetDownstreamBankLevel() override;

    // ----- Own operations.

    // (Re)writes the two sections from the dimensions, the inverts, the length and Manning's n.
    void BuildCrossSections();
    // Manning flow of the trapezoid running full to depth D at the invert slope; 0 when the channel
    // does not fall.
    float ComputeBankfullCapacity() const;
    // Copies the irregular-channel part, the dimensions and the roofed flag.
    void CopyChannelData(const CChannel* source);
    // Checks an imported row of the data-row layout; report receives the row's name and what is
    // wrong. True when the row can be used.
    static bool ValidateImportRow(const ImportRow& row, std::string& report);

    // ----- Fields, in declared order.
    int m_Roofed = 0;
    float m_LeftSlope = -1.0f;    // X1, horizontal per unit depth; -1 not given
    float m_RightSlope = -1.0f;   // X2
    float m_BaseWidth = -1.0f;    // W, m
    float m_Depth = -1.0f;        // D, m

private:
    void ApplyPrismaticDefaults(bool countName);
};

// What the prismatic channel dialog ("CChannelDlg") shows and returns.
class CChannelDlgData : public CDialogData {
public:
    CChannel* m_Channel = nullptr;   // for the caption and Scale off Length; never changed by the dialog
    std::string m_LeftSlope;         // X1
    std::string m_RightSlope;        // X2
    std::string m_Depth;             // D
    std::string m_BaseWidth;         // W
    std::string m_Name;
    std::string m_Length;
    std::string m_UpstreamInvert;
    std::string m_DownstreamInvert;
    std::string m_Roughness;         // k, n or C by g_ChannelFrictionMode
    std::string m_Notes;
    std::string m_Slope;             // not stored with the channel
    int m_Roofed = 0;
    int m_Changed = 0;
};

#pragma once
// The irregular channel (kind 4): an open channel, typically a natural creek, between an upstream and
// a downstream node, described by surveyed cross-sections placed at distances from the upstream node.
// It is the base of the prismatic, circular and multiple channels, which inherit its section array,
// its record, its conveyance and standard-step operations and its registration in the unsteady model.
//
// The basic model finds the channel's upstream water level by a standard-step backwater computation
// between consecutive sections (energy balance with an averaged friction slope, contraction and
// expansion losses and a velocity-head coefficient from the sub-section conveyances). The lite and
// full unsteady models route it with one representative section. Levels and lengths in m, flows in
// m³/s, velocities in m/s; g is 9.8 m/s².

#include "conveyance/CrossSection.h"
#include "model/Conveyance.h"

#include <memory>
#include <string>
#include <vector>

class CIrregularChannel : public CConveyance {
    DECLARE_SERIAL(CIrregularChannel)

public:
    // Section conveyance properties at a level: total area, hydraulic radius, top width, conveyance
    // and the sum of K³/A² over the sub-sections.
    struct SectionProperties {
        double area = 0.0;
        double radius = 0.0;
        double width = 0.0;
        double conveyance = 0.0;
        double energySum = 0.0;
    };

    // The default constructor (class factory, record reading, working copies, imports): kind 4, no
    // sections, no representative section; advances g_IrregularChannelNameCounter.
    CIrregularChannel();
    // A channel that a computation makes for itself: countName false advances no counter.
    explicit CIrregularChannel(bool countName);
    // The drawing constructor: "Crk%d" from g_IrregularChannelNameCounter (which then advances) and
    // one blank section.
    CIrregularChannel(CDC* dc, CPoint point);
    ~CIrregularChannel() override;

    // ----- Overrides.

    // The link record, then the channel's sections (with their results when the project holds them).
    void Serialize(CArchive& ar) override;
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The link's completeness; an irregular channel whose sections carry their own roughness
    // (g_CrossSectionFrictionMode 1) also needs a first section with a main channel n.
    void ValidateData() override;
    // Registers the channel as one link with an irregular (tabulated) section; all reaches share the
    // one transect of the representative section.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The irregular channel dialog ("CRiverDlg"): true when the data changed.
    bool EditData(CPluvixView* view) override;
    // Every section: bed level from its cache, bank level the lower of its end levels, working points
    // rebuilt.
    void PrepareForRun(CStorm* storm) override;
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    // The upstream water level of the basic model at a run step, by standard steps from the
    // downstream node's level through every section.
    float ComputeUpstreamLevel(int step, float timeStep) override;
    // The spreadsheet data row with the name columns.
    void FormatDataRow(std::string& row) override;
    // The lower of the first section's two end levels; -1 without a section or points.
    float GetBankLevel() override;
    void SetModelSection(int linkIndex, int conduitIndex, int transectIndex, UnsteadyNetworkData& data) override;
    double GetChannelPeakVelocity() const override { return m_PeakVelocity; }

    // ----- Virtual operations the channel adds, in slot order.

    // The data row; withoutNames set appends to the row without the name and node columns.
    virtual void FormatDataRow(std::string& row, int withoutNames);
    // Copies the link part, the sections (by the section copy) and the representative section.
    virtual void CopySectionsFrom(const CIrregularChannel* source);
    // Standard-step profile from the downstream section to the upstream section over a reach of main
    // length mainLength (overbank lengths -1 where there is no bank), from the downstream level, for
    // the flow. Returns the upstream water level.
    virtual double ComputeStepProfile(CCrossSection& downstream, CCrossSection& upstream, double mainLength,
                                      double lobLength, double robLength, double downstreamLevel, float flow);
    // The profile over the whole length with the first section at both ends.
    virtual double ComputeBackwaterLevel(double downstreamLevel, float flow);
    virtual float GetUpstreamBankLevel();
    virtual float GetDownstreamBankLevel();
    // Properties of one section at a level; the level is raised to the section's critical level when
    // it lies below it.
    virtual SectionProperties ComputeSectionConveyance(CCrossSection& section, double& level, double mainLength,
                                                       double lobLength, double robLength, float flow);

    // ----- Non-virtual operations.

    // Properties a fraction f of the way from the downstream to the upstream section; the level is
    // raised to the interpolated critical level when below it.
    SectionProperties InterpolateSectionProperties(double fraction, CCrossSection& downstream, CCrossSection& upstream,
                                                   double& level, double mainLength, double lobLength,
                                                   double robLength, float flow);
    // The profile from one section to the next (arguments as ComputeStepProfile's). When the two beds
    // lie at different levels the step is cut into sub-steps through sections on the straight bed
    // between them, each falling at most a twentieth of the flow depth (or 1 cm, up to half the depth;
    // at most 1,000 sub-steps); flow held at critical depth on a bed steeper than the critical slope
    // keeps to critical depth without being stepped.
    double ComputeStepBetweenSections(CCrossSection& downstream, CCrossSection& upstream, double mainLength,
                                      double lobLength, double robLength, double downstreamLevel, float flow);
    // After a lite or full unsteady run: each section's peak water level on the straight line between
    // the end nodes' peak levels.
    void InterpolateMaxWaterLevels();
    // Orders the sections by increasing channel distance; sections of equal distance keep their order.
    void SortSectionsByDistance();

    int GetSectionCount() const { return static_cast<int>(m_Sections.size()); }
    CCrossSection* GetSection(int index) const;
    // Replaces every section by the given ones.
    void SetSections(std::vector<std::unique_ptr<CCrossSection>> sections);
    // Appends a section and returns it.
    CCrossSection& AddSection(std::unique_ptr<CCrossSection> section);
    // The section the unsteady models use, or null when none is chosen.
    CCrossSection* GetRepresentativeSection() const;

    // ----- Fields, in declared order.
    int m_RepresentativeSection = -1;   // 0-based, -1 none
    double m_PeakVelocity = 0.0;        // largest velocity of the standard-step computations, m/s

protected:
    // The drawing constructor of the derived channels: the link part drawn at the point, kind 4, no
    // sections; countName false advances no counter.
    CIrregularChannel(CDC* dc, CPoint point, bool countName);

    // The part of the record after the link record: section count, representative section, the
    // per-section results and the section records.
    void SerializeSections(CArchive& ar);

    std::vector<std::unique_ptr<CCrossSection>> m_Sections;

private:
    void ApplyChannelDefaults(bool countName);
    // ComputeSectionConveyance and InterpolateSectionProperties with the sections' critical levels for
    // the flow already known (the standard step finds them once, not at every pass); a null critical
    // level is found here.
    SectionProperties ConveyanceForCritical(CCrossSection& section, double& level, double mainLength,
                                            double lobLength, double robLength, float flow,
                                            const double* knownCritical);
    // ComputeStepProfile with the two sections' critical levels for the flow already known; the flow
    // is at least 0.001 m³/s and the downstream section has its working points.
    double StepProfileForCriticals(CCrossSection& downstream, CCrossSection& upstream, double criticalD,
                                   double criticalU, double mainLength, double lobLength, double robLength,
                                   double downstreamLevel, float flow);
    SectionProperties InterpolateForCriticals(double fraction, CCrossSection& downstream, CCrossSection& upstream,
                                              double criticalD, double criticalU, double& level, double mainLength,
                                              double lobLength, double robLength, float flow);
};

// The data that the irregular channel dialog ("CRiverDlg") shows and returns.
class CRiverDlgData : public CDialogData {
public:
    // The channel being edited, for Scale off Length; the dialog never changes it.
    CIrregularChannel* m_Channel = nullptr;
    // 1: the layout with several sections (the basic model is available); 0: one representative
    // section only.
    int m_BasicModelLayout = 1;
    std::string m_Name;
    std::string m_Length;                // "%G" of the length, blank when none
    int m_Roofed = 0;
    std::string m_UpstreamInvert;        // "%g", blank when not given
    std::string m_DownstreamInvert;
    std::string m_RepresentativeSection; // 1-based number as text
    std::vector<std::unique_ptr<CCrossSection>> m_Sections;
    int m_Changed = 0;                   // set by the dialog when the person changed something
};

// Project records hold per-element results only when results exist and the default hydrological
// model is not the Rational Method.
bool ChannelRecordsHoldResults();

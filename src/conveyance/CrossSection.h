#pragma once
// An open cross-section: a surveyed ground line of (X, RL) points across a channel, split into a main
// channel and optional left and right overbanks with their own Manning's n, optionally closed by a
// lid. Channels, the bridge opening and the overflow route data base all use it.

#include "platform/RuntimeClass.h"

#include <string>
#include <vector>

class CArchive;

class CCrossSection : public CObject {
    DECLARE_SERIAL(CCrossSection)

public:
    // The most user points a record holds.
    static constexpr int kMaxPoints = 100;

    CCrossSection();
    // Copies the ground line, banks, coefficients and roughness; not the name, id, flow correction
    // factor, safe values or results.
    CCrossSection(const CCrossSection& source);
    CCrossSection& operator=(const CCrossSection&) = delete;
    ~CCrossSection() override = default;

    void Serialize(CArchive& ar) override;

    int GetPointCount() const { return static_cast<int>(m_UserX.size()); }
    // Sets the user points and rebuilds the working points.
    void SetPoints(const std::vector<float>& x, const std::vector<float>& rl);
    void BuildWorkingPoints();
    float ComputeBedLevel();
    float GetBedLevel();
    void ShiftLevels(float delta);
    bool IsClosed() const { return m_LidLevel < 999998.0f; }

    void ComputeSubsectionGeometry(double level, double& mainArea, double& lobArea, double& robArea,
                                   double& mainPerimeter, double& lobPerimeter, double& robPerimeter,
                                   double& topWidth) const;
    double FindCriticalLevel(float flow);
    float TopWidthAtDepth(float depth);
    double FindDepthForTopWidth(double width);
    double ComputeManningFlow(double level, double slope) const;
    void ReassignOverbanks();
    // The safe widths follow from the safe depths (or, with the safe-by-width flag, the depths from
    // the widths) on the section's ground line, as a record read gives them; nothing for a section
    // without points.
    void MatchSafeDepthsAndWidths();
    double ComputeStripEnergySum(double level) const;
    float ComputeMainChannelVelocity(double level, double flow) const;
    // Offsets where the water surface meets the ground; the right edge is left alone when no rising
    // segment reaches the level.
    void FindWaterEdges(double level, double& leftX, double& rightX) const;
    double GetWaterDepthAtOffset(double level, double x) const;
    // Horizontal distances from the lowest point to the two water edges at a depth above the bed.
    void GetFloodWidthsAtDepth(double depth, double& leftWidth, double& rightWidth);
    // True for a symmetric crowned section (odd point count, middle point the highest).
    bool IsSymmetric() const;

    int m_LOBPresent = 0;
    int m_ROBPresent = 0;
    double m_PeakVelocity = 0.0;
    int m_Id = -1;
    std::string m_Name;
    float m_CurrentWaterLevel = -9999.0f;
    float m_LidLevel = 999999.0f;
    std::vector<float> m_WorkX;   // n + 2 working points: a wall at each end, then the user points
    std::vector<float> m_WorkRL;
    float m_BedLevel = 999999.0f;
    float m_BankLevel = 0.0f;
    float m_PeakWaterLevel = -9999.0f;
    float m_ContractionCoef = 0.0f;
    float m_ExpansionCoef = 0.0f;
    std::string m_LeftBankX;
    std::string m_RightBankX;
    std::string m_LOBn;
    std::string m_ChannelDistance;
    std::string m_MainN;
    std::string m_LOBDistance;
    std::string m_ROBDistance;
    std::string m_ROBn;
    std::string m_MainN0, m_ROBn0, m_LOBn0;
    std::string m_MainN2, m_ROBn2, m_LOBn2;
    std::string m_FlowCorrectionFactor = "1";
    float m_SafeDepthMajor = 0.3f;
    float m_SafeDepthMinor = 0.3f;
    float m_SafeDepthVelocity = 0.6f;
    float m_SafeWidthMajor = -1.0f;
    float m_SafeWidthMinor = -1.0f;
    int m_SafeByWidth = 0;
    std::vector<float> m_UserX;
    std::vector<float> m_UserRL;

private:
    int SubsectionOf(double xl, double dx) const;
    // "cross-section NAME", "the cross-section at DISTANCE m" or "a cross-section".
    std::string DescribeForMessages() const;
};

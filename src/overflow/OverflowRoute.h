#pragma once
// The overflow route (kind 5) as far as the pump and the flow-control links built on it use it: the
// spill fields that hold their levels and tables, the sag-pit weir texts that carry a parabolic
// weir's shape, the route record that comes before their own fields and the copy of route data.
//
// Members relied on by the pump-like links (overflow/Pump.h, HydroBrake.h, Orifice.h, Weir.h):
//   COverflowRoute(), COverflowRoute(CDC*, CPoint), Serialize, CopyRouteData,
//   m_SpillMode, m_WeirCoefficient, m_CrestLength, m_CrestLevel, m_SagWeirTexts[1] and [2], and the
//   spill table m_SpillLevels / m_SpillFlows, which only CPump's four table accessors touch.

#include "model/Conveyance.h"

#include <string>
#include <vector>

class COverflowRoute : public CConveyance {
    DECLARE_SERIAL(COverflowRoute)

public:
    COverflowRoute();
    COverflowRoute(CDC* dc, CPoint point);
    ~COverflowRoute() override;

    // The route record (the link record first).
    void Serialize(CArchive& ar) override;
    // Copies the route data (and the link data) from another route.
    void CopyRouteData(const COverflowRoute* source);

    // ----- Fields used by the pump-like links.
    int m_SpillMode = 2;                 // 0 weir equation, 1 level-discharge table, 2 not chosen
    float m_WeirCoefficient = -1.0f;
    float m_CrestLength = -1.0f;
    float m_CrestLevel = -1.0f;
    // The level-discharge spill table; the pump-like links keep their own tables here. Both arrays
    // always have the same length, the row count.
    std::vector<float> m_SpillLevels;
    std::vector<float> m_SpillFlows;
    // The numbers of the sag-pit weir as typed: crest length, parabola height, parabola distance.
    std::string m_SagWeirTexts[3] = {"", "", "10"};
};

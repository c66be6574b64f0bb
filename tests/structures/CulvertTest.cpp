// The road culvert: construction and names, its record at each format and refused damaged records,
// copies and working copies, completeness, the flow over the road, the barrel ratings and the
// headwater search against hand calculations across the inlet/outlet-control and overtopping
// thresholds, multi-barrel culverts, the run hand-over, the unsteady model's records and the
// property sheet's model side.

#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Culvert.h"
#include "structures/Globals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kG = 9.8;
constexpr double kPi = 3.14159;

// Reaches the culvert's own part of the record, which follows the basin's.
class CulvertPart : public CCulvert {
public:
    using CCulvert::ReadCulvertPart;
    using CCulvert::WriteCulvertPart;
};

// An outgoing channel whose upstream level is fixed, with a flow series of a few steps, ending at a
// node with a level series.
class FixedLevelLink : public CConveyance {
public:
    explicit FixedLevelLink(float level) : m_Level(level)
    {
        m_Kind = kKindChannel;
        m_CurrentSeries = m_Flows.data();
        m_DownstreamNode = &m_End;
        m_End.m_LevelSeries = m_EndLevels.data();
    }
    ~FixedLevelLink() override
    {
        m_CurrentSeries = nullptr;
        m_DownstreamNode = nullptr;
        m_End.m_LevelSeries = nullptr;
    }
    float ComputeUpstreamLevel(int, float) override { return m_Level; }
    void SetDownstreamLevel(float level) { m_EndLevels.fill(level); }

    float m_Level;
    std::array<float, 8> m_Flows{};
    std::array<float, 8> m_EndLevels{};
    Node m_End;
};

class CulvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear, [](const std::string&) { return false; });
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_LoadAborted = 0;
        g_FrictionFormula = 1;
        g_CulvertDrownedMessageShown = false;
        ClearShownMessages();
    }
    void TearDown() override
    {
        g_FileVersion = "2020.05";
        g_FrictionFormula = 0;
        g_DefaultHydrologicalModel = nullptr;
        ClearShownMessages();
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// Circular barrels of 600 mm at invert 10, 20 m long at 1 %, Manning n 0.013, Ke 0.5; the road
// crest at 12 over 10 m with C = 1.7.
void MakeCircular(CCulvert& culvert, int barrels)
{
    culvert.SetName("Cul7");
    culvert.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    culvert.m_OutletSize = 600.0f;
    culvert.m_ConduitCount = barrels;
    culvert.m_OutletLength = 20.0f;
    culvert.m_OutletSlope = 1.0f;
    culvert.m_OutletInvert = 10.0f;
    culvert.m_OutletManningN = 0.013f;
    culvert.m_EntryLoss = 0.5f;
    culvert.m_HedCrestLevel = 12.0f;
    culvert.m_HedCrestLength = 10.0f;
    culvert.m_WeirCoefficient = "1.7";
}

// Box barrels 1.2 m wide and 0.9 m high, otherwise as above.
void MakeBox(CCulvert& culvert, int barrels)
{
    MakeCircular(culvert, barrels);
    culvert.m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
    culvert.m_OutletSize = 1.2f;
    culvert.m_OutletHeight = 0.9f;
}

// ---------------------------------------------------------------------------------------------

TEST_F(CulvertTest, ConstructorsSetTheDefaultsAndTheNames)
{
    g_BasinNameCounter = 4;
    g_CulvertNameCounter = 3;
    CCulvert plain;
    EXPECT_EQ(plain.m_Kind, kKindCulvert);
    EXPECT_EQ(plain.GetName(), "");
    EXPECT_EQ(plain.m_OutletType, CDetentionBasin::kOutletCircularCulvert);
    EXPECT_EQ(plain.m_OvertoppingMode, CCulvert::kOvertoppingWeir);
    EXPECT_EQ(plain.GetOvertoppingRowCount(), 0);
    EXPECT_EQ(plain.m_EntryLoss, 0.5f);
    EXPECT_EQ(plain.m_InitialStorage, 0.0f);
    EXPECT_EQ(plain.m_WeirCoefficient, "1.7");
    EXPECT_EQ(g_BasinNameCounter, 5);
    EXPECT_EQ(g_CulvertNameCounter, 4);

    CCulvert drawn(nullptr, CPoint(5, 6));
    EXPECT_EQ(drawn.GetName(), "Cul4");
    EXPECT_EQ(drawn.m_Kind, kKindCulvert);
    EXPECT_EQ(g_BasinNameCounter, 6);
    EXPECT_EQ(g_CulvertNameCounter, 5);

    auto made = CreateElementOfKind(kKindCulvert);
    ASSERT_NE(dynamic_cast<CCulvert*>(made.get()), nullptr);
    EXPECT_EQ(ClassifyStoredKind(kKindCulvert), StoredKind::Element);

    // The node's writer reads the barrels' inlet level through the kind hooks.
    drawn.m_OutletInvert = 7.25f;
    float level = 0.0f;
    EXPECT_TRUE(GetCulvertInletLevel(drawn, level));
    EXPECT_EQ(level, 7.25f);
    Node plainNode;
    EXPECT_FALSE(GetCulvertInletLevel(plainNode, level));
}

TEST_F(CulvertTest, RecordRoundTripsWithTheTable)
{
    CCulvert culvert;
    MakeBox(culvert, 3);
    culvert.m_Comments = "under Main Rd";
    culvert.m_OvertoppingMode = CCulvert::kOvertoppingTable;
    culvert.m_OvertoppingLevels = {12.0f, 12.5f, 13.0f};
    culvert.m_OvertoppingFlows = {0.0f, 4.0f, 12.0f};
    const Bytes written = Write(culvert);

    // The culvert's part closes the record: count, mode, then (level, flow) rows.
    RecordBytes tail;
    tail.Int(3).Int(1).Float(12.0f).Float(0.0f).Float(12.5f).Float(4.0f).Float(13.0f).Float(12.0f);
    ASSERT_GE(written.size(), tail.Get().size());
    EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(tail.Get().size()), written.end()), tail.Get());

    CCulvert read;
    CArchive ar(written, "culvert.pvx");
    read.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    EXPECT_EQ(Write(read), written);
    EXPECT_EQ(read.GetName(), "Cul7");
    EXPECT_EQ(read.m_Comments, "under Main Rd");
    EXPECT_EQ(read.m_OutletType, CDetentionBasin::kOutletRectangularCulvert);
    EXPECT_EQ(read.m_ConduitCount, 3);
    EXPECT_EQ(read.m_OutletHeight, 0.9f);
    EXPECT_EQ(read.m_HedCrestLevel, 12.0f);
    EXPECT_EQ(read.m_OvertoppingMode, CCulvert::kOvertoppingTable);
    EXPECT_EQ(read.m_OvertoppingLevels, culvert.m_OvertoppingLevels);
    EXPECT_EQ(read.m_OvertoppingFlows, culvert.m_OvertoppingFlows);
}

TEST_F(CulvertTest, CulvertPartAtItsFormats)
{
    RecordBytes part;
    part.Int(2).Int(1).Float(12.0f).Float(0.0f).Float(13.0f).Float(9.0f);

    // Up to 2004.29 a record holds no culvert part: weir mode and no table, nothing read.
    g_FileVersion = "2004.29";
    CulvertPart old;
    CArchive oldArchive(part.Get(), "old.pvx");
    old.ReadCulvertPart(oldArchive);
    EXPECT_EQ(oldArchive.GetRemaining(), part.Get().size());
    EXPECT_EQ(old.m_OvertoppingMode, CCulvert::kOvertoppingWeir);
    EXPECT_EQ(old.GetOvertoppingRowCount(), 0);

    g_FileVersion = "2004.3";
    CulvertPart later;
    later.m_OvertoppingLevels = {1.0f};   // replaced by the record's table
    later.m_OvertoppingFlows = {1.0f};
    CArchive laterArchive(part.Get(), "later.pvx");
    later.ReadCulvertPart(laterArchive);
    EXPECT_EQ(laterArchive.GetRemaining(), 0u);
    EXPECT_EQ(later.m_OvertoppingMode, CCulvert::kOvertoppingTable);
    EXPECT_EQ(later.m_OvertoppingLevels, (std::vector<float>{12.0f, 13.0f}));
    EXPECT_EQ(later.m_OvertoppingFlows, (std::vector<float>{0.0f, 9.0f}));

    // An empty table keeps the arrays as they were; the mode is read.
    RecordBytes empty;
    empty.Int(0).Int(0);
    CulvertPart none;
    none.m_OvertoppingMode = 1;
    CArchive emptyArchive(empty.Get(), "empty.pvx");
    none.ReadCulvertPart(emptyArchive);
    EXPECT_EQ(none.m_OvertoppingMode, 0);
    EXPECT_EQ(none.GetOvertoppingRowCount(), 0);
}

TEST_F(CulvertTest, DamagedCountsAreRefused)
{
    struct Case {
        const char* what;
        RecordBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"negative rows", RecordBytes().Int(-1).Int(0)});
    cases.push_back({"huge rows", RecordBytes().Int(2000000000).Int(1).Float(1).Float(2)});
    cases.push_back({"rows beyond the record", RecordBytes().Int(3).Int(1).Float(1).Float(2)});
    g_FileVersion = "2020.05";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CulvertPart culvert;
        CArchive ar(c.bytes.Get(), "damaged.pvx");
        EXPECT_THROW(culvert.ReadCulvertPart(ar), CArchiveException);
    }
}

TEST_F(CulvertTest, CopiesAndWorkingCopiesCarryTheTable)
{
    CCulvert source;
    MakeCircular(source, 2);
    source.m_OvertoppingMode = CCulvert::kOvertoppingTable;
    source.m_OvertoppingLevels = {12.0f, 12.6f};
    source.m_OvertoppingFlows = {0.0f, 5.0f};

    source.CreateWorkingCopies(2);
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto* copy = dynamic_cast<const CCulvert*>(source.GetWorkingCopy(i));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &source);
        EXPECT_EQ(copy->m_Kind, kKindCulvert);
        EXPECT_EQ(copy->m_OvertoppingMode, CCulvert::kOvertoppingTable);
        EXPECT_EQ(copy->m_OvertoppingLevels, source.m_OvertoppingLevels);
        EXPECT_EQ(copy->m_OvertoppingFlows, source.m_OvertoppingFlows);
        EXPECT_NE(copy->m_OvertoppingLevels.data(), source.m_OvertoppingLevels.data());
        EXPECT_EQ(copy->m_ConduitCount, 2);
        EXPECT_EQ(copy->m_HedCrestLevel, 12.0f);
    }

    // A plain basin as the source: the culvert keeps its own table.
    CDetentionBasin basin;
    CCulvert target;
    target.m_OvertoppingMode = 1;
    target.m_OvertoppingLevels = {1.0f};
    target.m_OvertoppingFlows = {2.0f};
    target.CopyStructureData(&basin);
    EXPECT_EQ(target.m_OvertoppingMode, 1);
    EXPECT_EQ(target.GetOvertoppingRowCount(), 1);
}

TEST_F(CulvertTest, CompletenessNeedsAnOutletAndTheFormulasRoughness)
{
    FixedLevelLink channel(9.0f);
    struct Case {
        int formula;
        float k, n, c;
        bool linked;
        int complete;
    };
    const Case cases[] = {
        {0, 0.6f, -1.0f, -1.0f, true, 1},  {0, -1.0f, 0.013f, 70.0f, true, 0}, {1, -1.0f, 0.0f, -1.0f, true, 1},
        {1, 0.6f, -1.0f, 70.0f, true, 0},  {2, -1.0f, -1.0f, 70.0f, true, 1},  {2, 0.6f, 0.013f, -1.0f, true, 0},
        {1, 0.6f, 0.013f, 70.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        g_FrictionFormula = c.formula;
        CCulvert culvert;
        culvert.m_OutletRoughnessK = c.k;
        culvert.m_OutletManningN = c.n;
        culvert.m_OutletChezyC = c.c;
        culvert.m_OutgoingLink = c.linked ? &channel : nullptr;
        culvert.ValidateData();
        EXPECT_EQ(culvert.m_DataComplete, c.complete);
        culvert.m_OutgoingLink = nullptr;
    }
}

TEST_F(CulvertTest, RoadOverflowByWeirAndByTable)
{
    CCulvert culvert;
    MakeCircular(culvert, 1);
    // Weir: 1.7 × 10 × (h - 12)^1.5; nothing at or below the crest.
    EXPECT_EQ(culvert.ComputeRoadOverflow(11.0f), 0.0f);
    EXPECT_EQ(culvert.ComputeRoadOverflow(12.0f), 0.0f);
    EXPECT_NEAR(culvert.ComputeRoadOverflow(12.25f), 17.0 * 0.125, 1e-5);
    EXPECT_NEAR(culvert.ComputeRoadOverflow(13.0f), 17.0, 1e-4);
    culvert.m_WeirCoefficient = "-1.7";
    EXPECT_EQ(culvert.ComputeRoadOverflow(13.0f), 0.0f);

    culvert.m_OvertoppingMode = CCulvert::kOvertoppingTable;
    EXPECT_EQ(culvert.ComputeRoadOverflow(13.0f), 0.0f);   // no table yet
    // A table whose first rows give negative flows just above the crest.
    culvert.m_OvertoppingLevels = {11.8f, 12.2f, 12.6f};
    culvert.m_OvertoppingFlows = {-2.0f, 2.0f, 6.0f};
    EXPECT_EQ(culvert.ComputeRoadOverflow(12.0f), 0.0f);    // at the crest
    EXPECT_NEAR(culvert.ComputeRoadOverflow(12.1f), 1.0f, 1e-5);
    EXPECT_NEAR(culvert.ComputeRoadOverflow(12.4f), 4.0f, 1e-5);
    culvert.m_OvertoppingFlows = {-2.0f, -1.0f, 6.0f};
    EXPECT_EQ(culvert.ComputeRoadOverflow(12.1f), 0.0f);    // interpolates negative
}

TEST_F(CulvertTest, InletControlAcrossItsThresholds)
{
    // Circular D = 0.6 m at slope 1 % (taken as 2.5 %): below 0.8 D, between, above 1.2 D. Box
    // 1.2 × 0.9: below and above 1.35 H.
    const double f = std::pow(0.025 / 0.4, 0.05);
    struct Case {
        bool box;
        float level;
        int barrels;
        double expected;
    };
    const Case cases[] = {
        {false, 10.3f, 1, 1.5 * f * std::pow(0.3, 1.9) * std::pow(0.6, 0.6)},
        {false, 10.6f, 2, 2 * 1.38 * f * std::pow(0.6, 1.5) * 0.6},
        {false, 11.0f, 3, 3 * 1.62 * std::pow(1.0, 0.63) * std::pow(0.6, 1.87)},
        {true, 10.9f, 1, 1.7 * 1.2 * std::pow(0.9, 1.5)},
        {true, 11.6f, 2, 2 * 2.2 * 1.2 * std::pow(1.6, 0.61) * std::pow(0.9, 0.89)},
        {false, 10.0005f, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CCulvert culvert;
        if (c.box)
            MakeBox(culvert, c.barrels);
        else
            MakeCircular(culvert, c.barrels);
        EXPECT_NEAR(culvert.ComputeInletControlFlow(c.level), c.expected, 1e-4 * (1.0 + c.expected));
    }
    // A steep barrel: the slope term is capped at 36.1 %.
    CCulvert steep;
    MakeCircular(steep, 1);
    steep.m_OutletSlope = 50.0f;
    EXPECT_NEAR(steep.ComputeInletControlFlow(10.3f),
                1.5 * std::pow(0.361 / 0.4, 0.05) * std::pow(0.3, 1.9) * std::pow(0.6, 0.6), 1e-5);
}

TEST_F(CulvertTest, BarrelFlowUnderInletAndOutletControl)
{
    // Manning: the friction term of a full barrel, 19.6 n² L / (D/4)^(4/3), independent of the flow.
    const double kfCircular = 19.6 * 0.013 * 0.013 * 20.0 / std::pow(0.15, 4.0 / 3.0);
    const double dh = 2.0 * 1.2 * 0.9 / 2.1;
    const double kfBox = 19.6 * 0.013 * 0.013 * 20.0 / std::pow(dh / 4.0, 4.0 / 3.0);
    for (int barrels = 1; barrels <= 3; ++barrels) {
        SCOPED_TRACE(barrels);
        // Outlet control: the downstream water at 10.5 drowns the outlet soffit (10.4); the barrels
        // pass N π/4 D² √(2 g (h - 10.5) / (Kf + Ke + 1)), below the inlet capacity.
        FixedLevelLink channel(10.5f);
        channel.SetDownstreamLevel(10.5f);
        CCulvert circular;
        MakeCircular(circular, barrels);
        circular.m_OutgoingLink = &channel;
        const double outlet = barrels * kPi / 4.0 * 0.36 * std::sqrt(2.0 * kG * 0.5 / (kfCircular + 1.5));
        EXPECT_LT(outlet, circular.ComputeInletControlFlow(11.0f));
        EXPECT_NEAR(circular.ComputeBarrelFlow(11.0f, 10.5f, 2), outlet, 1e-4 * barrels);

        // Inlet control: the water downstream is low and the entrance is not submerged.
        channel.SetDownstreamLevel(9.0f);
        EXPECT_NEAR(circular.ComputeBarrelFlow(10.3f, 9.0f, 2), circular.ComputeInletControlFlow(10.3f), 1e-6);

        // Box barrels drowned at 11.0 above the soffit 10.7 with the headwater at 11.6.
        channel.SetDownstreamLevel(11.0f);
        CCulvert box;
        MakeBox(box, barrels);
        box.m_OutgoingLink = &channel;
        const double boxOutlet = barrels * 0.9 * 1.2 * std::sqrt(2.0 * kG * 0.6 / (kfBox + 1.5));
        EXPECT_LT(boxOutlet, box.ComputeInletControlFlow(11.6f));
        EXPECT_NEAR(box.ComputeBarrelFlow(11.6f, 11.0f, 2), boxOutlet, 0.005 * boxOutlet);

        // Water downstream above the headwater: nothing passes.
        channel.SetDownstreamLevel(11.2f);
        EXPECT_NEAR(circular.ComputeBarrelFlow(11.0f, 11.2f, 2), 0.0, 1e-4);
        circular.m_OutgoingLink = nullptr;
        box.m_OutgoingLink = nullptr;
    }

    // The older "Submerged pipe" form, rated as an orifice: by diameter with its centre given, free
    // above the centre and part full below its top; as a short conduit of the barrel size.
    FixedLevelLink channel(9.0f);
    CCulvert orifice;
    MakeCircular(orifice, 2);
    orifice.m_OutletType = CDetentionBasin::kOutletOrifice;
    orifice.m_OutgoingLink = &channel;
    orifice.m_OrificeByDiameter = 1;
    orifice.m_OrificeDiameter = "300";
    orifice.m_OrificeCentreLevel = "10.15";
    orifice.m_OrificeCentreNotGiven = 0;
    EXPECT_NEAR(orifice.ComputeBarrelFlow(11.0f, 9.0f, 0), 1.9163699 / 4.0 * 0.09 * std::sqrt(2.0 * kG * 0.85), 1e-5);
    // Part full: the head is limited to D/2 and the flow scaled by the wetted fraction (0.2 / 0.3).
    EXPECT_NEAR(orifice.ComputeBarrelFlow(10.2f, 9.0f, 0),
                1.9163699 / 4.0 * 0.09 * std::sqrt(2.0 * kG * 0.15) * (0.2 / 0.3), 1e-5);
    orifice.m_OrificeByDiameter = 0;
    const double kf = 19.6 * 0.013 * 0.013 * 20.0 / std::pow(0.15, 4.0 / 3.0);
    EXPECT_NEAR(orifice.ComputeBarrelFlow(11.0f, 10.5f, 0),
                2 * kPi / 4.0 * 0.36 * std::sqrt(2.0 * kG * 0.5 / (kf + 1.0 + 0.5)), 1e-4);
    EXPECT_EQ(orifice.ComputeBarrelFlow(10.5f, 10.5f, 0), 0.0f);
    orifice.m_OutgoingLink = nullptr;

    // No outgoing link: no flow.
    CCulvert lone;
    MakeCircular(lone, 1);
    EXPECT_EQ(lone.ComputeBarrelFlow(11.0f, 9.0f, 0), 0.0f);
}

TEST_F(CulvertTest, HeadwaterSearchFindsTheBalance)
{
    // Barrels passing 2 (h - 10) above the invert and a road weir of 17 (h - 12)^1.5 over the crest.
    auto barrels = [](float h) { return h > 10.0f ? 2.0f * (h - 10.0f) : 0.0f; };
    auto road = [](float h) { return h > 12.0f ? 17.0f * std::pow(h - 12.0f, 1.5f) : 0.0f; };
    int calls = 0;
    auto countedRoad = [&](float h) {
        ++calls;
        return road(h);
    };
    struct Case {
        float inflow;
        float expected;
        float overflow;
    };
    const Case cases[] = {
        {2.0f, 11.0f, 0.0f},                                         // below the crest
        {4.0f, 12.0f, 0.0f},                                         // the barrels' capacity at the crest
        {5.0f + 17.0f * std::pow(0.5f, 1.5f), 12.5f, 17.0f * std::pow(0.5f, 1.5f)},   // overtopping
        {8.0f + 17.0f * std::pow(2.0f, 1.5f), 14.0f, 17.0f * std::pow(2.0f, 1.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inflow);
        CCulvert::HeadwaterInput input;
        input.inflow = c.inflow;
        input.crestLevel = 12.0f;
        input.invert = 10.0f;
        input.tailwater = 9.0f;
        calls = 0;
        const CCulvert::HeadwaterResult found = CCulvert::SolveHeadwater(input, barrels, countedRoad);
        EXPECT_NEAR(found.level, c.expected, 0.003);
        EXPECT_NEAR(found.roadOverflow, c.overflow, 0.02 * (1.0f + c.overflow));
        EXPECT_NEAR(barrels(found.level) + road(found.level), c.inflow, 0.01 * c.inflow + 0.01);
        EXPECT_FALSE(found.drowned);
        EXPECT_FALSE(found.passLimitReached);
        // An inflow the barrels pass at the crest starts downwards without asking the road.
        if (c.inflow <= 4.0f) {
            EXPECT_EQ(found.roadOverflow, 0.0f);
        }
    }

    // The floor: the tailwater at 11.5 above the balance level 11.0 holds the headwater 1 mm above it.
    CCulvert::HeadwaterInput floor;
    floor.inflow = 2.0f;
    floor.crestLevel = 12.0f;
    floor.invert = 10.0f;
    floor.tailwater = 11.5f;
    const CCulvert::HeadwaterResult held = CCulvert::SolveHeadwater(floor, barrels, road);
    EXPECT_NEAR(held.level, 11.501f, 1e-4);
    EXPECT_FALSE(held.drowned);

    // A rating without a slope gives no secant: the search stays at its first trial level.
    auto flat = [](float) { return 3.0f; };
    CCulvert::HeadwaterInput still;
    still.inflow = 2.0f;
    still.crestLevel = 12.0f;
    still.invert = 10.0f;
    still.tailwater = 9.0f;
    const CCulvert::HeadwaterResult stopped = CCulvert::SolveHeadwater(still, flat, road);
    EXPECT_FLOAT_EQ(stopped.level, 11.95f);
    EXPECT_FALSE(stopped.passLimitReached);
}

TEST_F(CulvertTest, ComputeWaterLevelStoresHeadwaterTailwaterAndOverflow)
{
    FixedLevelLink channel(9.2f);
    channel.SetDownstreamLevel(8.0f);
    CCulvert culvert;
    MakeCircular(culvert, 2);
    culvert.m_OutgoingLink = &channel;
    std::array<float, 8> levels{};
    std::array<float, 8> tailwater{};
    std::array<float, 8> overflow{};
    culvert.m_LevelSeries = levels.data();
    culvert.m_SeriesC = tailwater.data();
    culvert.m_CurrentSeries = overflow.data();
    culvert.m_HighestLevel = -999.0f;

    // No inflow: the larger of the invert and the downstream level, nothing over the road or on.
    float flow = 0.0005f;
    culvert.PassFlowToOutlet(flow, 0.0, 1, 0);
    channel.m_Flows[1] = 5.0f;
    culvert.ComputeWaterLevel(1, 5.0, 0);
    EXPECT_EQ(levels[1], 10.0f);
    EXPECT_EQ(tailwater[1], 9.2f);
    EXPECT_EQ(overflow[1], 0.0f);
    EXPECT_EQ(channel.m_Flows[1], 0.0f);
    EXPECT_EQ(culvert.m_HighestLevel, -999.0f);
    channel.SetDownstreamLevel(10.4f);
    culvert.ComputeWaterLevel(1, 5.0, 0);
    EXPECT_EQ(levels[1], 10.4f);

    // Inflows below and above what the barrels pass at the crest.
    channel.SetDownstreamLevel(8.0f);
    const float atCrest = culvert.ComputeBarrelFlow(12.0f, 9.2f, 2);
    for (const float inflow : {0.2f * atCrest, atCrest + 8.0f}) {
        SCOPED_TRACE(inflow);
        float q = inflow;
        culvert.PassFlowToOutlet(q, 0.0, 2, 0);
        EXPECT_EQ(channel.m_Flows[2], inflow);
        culvert.ComputeWaterLevel(2, 5.0, 0);
        const float h = levels[2];
        EXPECT_EQ(tailwater[2], 9.2f);
        EXPECT_NEAR(culvert.ComputeBarrelFlow(h, 9.2f, 2) + culvert.ComputeRoadOverflow(h), inflow, 0.01 * inflow);
        EXPECT_EQ(overflow[2], culvert.ComputeRoadOverflow(h));
        EXPECT_EQ(h < 12.0f, inflow < atCrest);
        EXPECT_GE(culvert.m_HighestLevel, h);
    }
    EXPECT_GT(culvert.m_HighestLevel, 12.0f);

    // The inlet-control rating jumps where the entrance becomes submerged (1.2 D above the invert):
    // an inflow inside the jump ends at the jump.
    float q = 0.5f * atCrest;
    culvert.PassFlowToOutlet(q, 0.0, 3, 0);
    culvert.ComputeWaterLevel(3, 5.0, 0);
    EXPECT_NEAR(levels[3], 10.72f, 0.01f);
    EXPECT_LT(culvert.ComputeBarrelFlow(levels[3] - 0.01f, 9.2f, 3), q);
    EXPECT_GT(culvert.ComputeBarrelFlow(levels[3] + 0.01f, 9.2f, 3), q);
    culvert.m_OutgoingLink = nullptr;
    culvert.m_LevelSeries = culvert.m_SeriesC = culvert.m_CurrentSeries = nullptr;
}

TEST_F(CulvertTest, DrownedCulvertTakesTheTailwaterAndWarnsOnce)
{
    // Water downstream of the culvert stands above the road; no road length to pass anything.
    FixedLevelLink channel(13.0f);
    channel.SetDownstreamLevel(13.0f);
    CCulvert culvert;
    MakeCircular(culvert, 1);
    culvert.m_HedCrestLength = 0.0f;
    culvert.m_OutgoingLink = &channel;
    std::array<float, 8> levels{};
    culvert.m_LevelSeries = levels.data();
    const std::string message =
        "Culvert and road totally submerged.  Weir flow over the road is drowned by downstream water level.  "
        "Culvert losses are ignored.";
    for (int step = 0; step < 3; ++step) {
        float q = 1.0f;
        culvert.PassFlowToOutlet(q, 0.0, step, 0);
        culvert.ComputeWaterLevel(step, 5.0, 0);
        EXPECT_EQ(levels[static_cast<std::size_t>(step)], 13.0f);
    }
    EXPECT_EQ(services.Messages().CountOf(message), 1);
    ClearShownMessages();   // a new run does not bring the message back
    float q = 1.0f;
    culvert.PassFlowToOutlet(q, 0.0, 3, 0);
    culvert.ComputeWaterLevel(3, 5.0, 0);
    EXPECT_EQ(services.Messages().CountOf(message), 1);
    culvert.m_OutgoingLink = nullptr;
    culvert.m_LevelSeries = nullptr;
}

TEST_F(CulvertTest, HandOverOfTheInflow)
{
    FixedLevelLink channel(9.0f);
    CCulvert culvert;
    culvert.m_OutgoingLink = &channel;
    float flow = 0.4f;
    culvert.PassFlowToOutlet(flow, 0.1, 3, 0);
    EXPECT_FLOAT_EQ(culvert.m_Inflow, 0.5f);
    EXPECT_FLOAT_EQ(culvert.m_HandedOverFlow, 0.4f);
    EXPECT_FLOAT_EQ(channel.m_Flows[3], 0.5f);
    EXPECT_EQ(channel.m_RunPeakFlow, 0.0f);   // peaks are not touched here

    // Under the Rational Method the node's reduction is taken off, never below 0.
    CLossModel rational("Rational", 4);
    g_DefaultHydrologicalModel = &rational;
    culvert.m_RationalFlowCorrection = 0.2f;
    flow = 0.5f;
    culvert.PassFlowToOutlet(flow, 0.0, 4, 0);
    EXPECT_FLOAT_EQ(channel.m_Flows[4], 0.3f);
    culvert.m_RationalFlowCorrection = 0.7f;
    culvert.PassFlowToOutlet(flow, 0.0, 4, 0);
    EXPECT_EQ(channel.m_Flows[4], 0.0f);
    g_DefaultHydrologicalModel = nullptr;

    flow = 0.0009f;
    culvert.PassFlowToOutlet(flow, 0.0, 5, 0);
    EXPECT_EQ(channel.m_Flows[5], 0.0f);
    culvert.m_OutgoingLink = nullptr;
}

TEST_F(CulvertTest, UnsteadyModelRecords)
{
    struct Case {
        bool box;
        bool table;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.box);
        FixedLevelLink channel(9.0f);
        channel.m_UpstreamInvert = 10.3f;   // the node part starts the culvert's node there
        CCulvert culvert;
        if (c.box)
            MakeBox(culvert, 2);
        else
            MakeCircular(culvert, 2);
        culvert.m_OutgoingLink = &channel;
        culvert.m_OutletSlope = 40.0f;
        if (c.table) {
            culvert.m_OvertoppingMode = CCulvert::kOvertoppingTable;
            culvert.m_OvertoppingLevels = {12.0f, 13.0f};
            culvert.m_OvertoppingFlows = {0.0f, 10.0f};
        }
        UnsteadyNetworkData data;
        data.m_Nodes.resize(3);
        data.m_Links.resize(3);
        data.m_Structures.resize(3);
        // The culvert's own node record is the node's; here the first record.
        culvert.m_Connected = 1;
        UnsteadyModelCounters counters;
        counters.links = 1;
        counters.structures = 1;
        culvert.AddToHydraulicModel(0, data, counters);

        EXPECT_EQ(counters.nodes, 2);
        EXPECT_EQ(counters.links, 3);
        EXPECT_EQ(counters.structures, 3);
        EXPECT_EQ(culvert.m_ModelIndices.node, 0);
        EXPECT_EQ(culvert.m_ModelIndices.secondNode, 1);
        EXPECT_EQ(data.m_Nodes[0].m_InvertLevel, 10.0f);
        const UnsteadyNodeRecord& second = data.m_Nodes[1];
        EXPECT_EQ(second.m_NodeType, kUnsteadyJunction);
        EXPECT_EQ(second.m_InvertLevel, 10.0f);
        EXPECT_EQ(second.m_FullDepth, data.m_Nodes[0].m_FullDepth);
        EXPECT_STREQ(second.m_Name, "");

        const UnsteadyLinkRecord& barrelLink = data.m_Links[1];
        EXPECT_EQ(barrelLink.m_LinkType, kUnsteadyStructureLink);
        EXPECT_EQ(barrelLink.m_SubIndex, 1);
        EXPECT_EQ(barrelLink.m_UpstreamNode, 0);
        EXPECT_EQ(barrelLink.m_DownstreamNode, 1);
        EXPECT_EQ(barrelLink.m_Setting, 1.0f);
        const UnsteadyStructureRecord& barrels = data.m_Structures[1];
        EXPECT_EQ(barrels.m_Barrels, 2);
        EXPECT_EQ(barrels.m_BarrelLength, 36.1f);
        EXPECT_EQ(barrels.m_CrestHeight, 0.0f);
        double r = 0.0;
        if (c.box) {
            EXPECT_EQ(barrels.m_StructureKind, 5);
            EXPECT_EQ(barrels.m_Width, 1.2f);
            EXPECT_EQ(barrels.m_Height, 0.9f);
            EXPECT_EQ(barrelLink.m_Section.m_FullDepth, 9999.0f);
            EXPECT_FLOAT_EQ(data.m_Nodes[0].m_PondedArea, 1.44f);
            r = 1.2 * 0.9 / (2.0 * 2.1);
        } else {
            EXPECT_EQ(barrels.m_StructureKind, 4);
            EXPECT_FLOAT_EQ(barrels.m_Diameter, 0.6f);
            EXPECT_FLOAT_EQ(barrelLink.m_Section.m_FullDepth, 0.6f);
            EXPECT_NEAR(barrelLink.m_Section.m_FullArea, 3.14159 * 0.36 / 4.0, 1e-6);
            EXPECT_FLOAT_EQ(data.m_Nodes[0].m_PondedArea, 0.36f);
            r = 0.15;
        }
        EXPECT_NEAR(barrels.m_DischargeCoefficient,
                    1.0 / std::sqrt(19.6 * 20.0 * 0.013 * 0.013 / std::pow(r, 4.0 / 3.0) + 0.5 + 1.0), 1e-5);

        const UnsteadyLinkRecord& roadLink = data.m_Links[2];
        EXPECT_EQ(roadLink.m_LinkType, kUnsteadyStructureLink);
        EXPECT_EQ(roadLink.m_SubIndex, 2);
        EXPECT_EQ(roadLink.m_UpstreamNode, 0);
        EXPECT_EQ(roadLink.m_DownstreamNode, 1);
        EXPECT_EQ(roadLink.m_Section.m_Shape, 4);
        EXPECT_EQ(roadLink.m_Section.m_FullDepth, 9999.0f);
        const UnsteadyStructureRecord& road = data.m_Structures[2];
        EXPECT_EQ(road.m_CrestHeight, 2.0f);
        if (c.table) {
            EXPECT_EQ(road.m_StructureKind, 6);
            EXPECT_EQ(road.m_TableCount, 2);
            EXPECT_EQ(road.m_TableHeads, culvert.m_OvertoppingLevels.data());
            EXPECT_EQ(road.m_TableFlows, culvert.m_OvertoppingFlows.data());
        } else {
            EXPECT_EQ(road.m_StructureKind, 0);
            EXPECT_FLOAT_EQ(road.m_WeirCoefficient, 1.7f);
            EXPECT_EQ(road.m_SecondWeirCoefficient, 0.0f);
            EXPECT_EQ(road.m_WeirLength, 10.0f);
        }
        culvert.m_OutgoingLink = nullptr;
    }

    // Under the third formula without an n, the coefficient gives the equivalent n = R^(1/6) / C.
    CCulvert chezy;
    MakeCircular(chezy, 1);
    chezy.m_OutletManningN = -1.0f;
    chezy.m_OutletChezyC = 60.0f;
    UnsteadyNetworkData data;
    data.m_Nodes.resize(2);
    data.m_Links.resize(2);
    data.m_Structures.resize(2);
    chezy.m_Connected = 1;
    UnsteadyModelCounters counters;
    chezy.AddToHydraulicModel(0, data, counters);
    const double n = std::pow(0.15, 1.0 / 6.0) / 60.0;
    EXPECT_NEAR(data.m_Structures[0].m_DischargeCoefficient,
                1.0 / std::sqrt(19.6 * 20.0 * n * n / std::pow(0.15, 4.0 / 3.0) + 1.5), 1e-5);

    // Without a record of its own node the culvert adds nothing.
    CCulvert unregistered;
    UnsteadyModelCounters untouched;
    unregistered.AddToHydraulicModel(0, data, untouched);
    EXPECT_EQ(untouched.nodes, 0);
    EXPECT_EQ(untouched.links, 0);
}

TEST_F(CulvertTest, CrestClearanceAboveTheBarrels)
{
    // The top of 600 mm barrels at 10 is 10.6; the crest must lie at least 0.0099 m above it.
    struct Case {
        bool box;
        float crest;
        bool clear;
    };
    const Case cases[] = {
        {false, 10.6099f, true}, {false, 10.6098f, false}, {true, 10.9099f, true}, {true, 10.9098f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crest);
        CCulvert culvert;
        if (c.box)
            MakeBox(culvert, 1);
        else
            MakeCircular(culvert, 1);
        culvert.m_HedCrestLevel = c.crest;
        std::string message;
        EXPECT_EQ(culvert.CrestClearsBarrels(message), c.clear);
        if (!c.clear) {
            EXPECT_EQ(message, c.box ? "The Crest Level must be at least 0.01m above top of conduit (RL 10.900)."
                                     : "The Crest Level must be at least 0.01m above top of conduit (RL 10.600).");
        }
    }
}

TEST_F(CulvertTest, PropertySheetAppliesAndChecks)
{
    CCulvert culvert;
    MakeCircular(culvert, 1);
    int runs = 0;
    std::vector<int> startPages;
    // First OK: table mode with a crest (level at zero flow) too close to the barrels; second OK: a
    // table that clears them.
    services.Dialogs().RegisterDialog("CCulvertSheet", [&](CDialogData& base) {
        auto& data = dynamic_cast<CCulvertSheetData&>(base);
        ++runs;
        startPages.push_back(data.m_StartPage);
        if (runs == 1) {
            EXPECT_EQ(data.m_Size, "600");
            EXPECT_EQ(data.m_Roughness, "0.013");
            EXPECT_EQ(data.m_Overtopping.m_CrestLength, "10");
            EXPECT_EQ(data.m_Overtopping.m_CrestLevel, "12");
            data.m_Barrels = 2;
            data.m_Overtopping.m_Mode = CCulvert::kOvertoppingTable;
            data.m_Overtopping.m_Levels[0] = "10.5";
            data.m_Overtopping.m_Levels[1] = "11.5";
            data.m_Overtopping.m_Flows[0] = "-1";
            data.m_Overtopping.m_Flows[1] = "9";
        } else {
            data.m_Overtopping.m_Levels[0] = "12.2";
            data.m_Overtopping.m_Levels[1] = "13.2";
            data.m_Overtopping.m_Flows[0] = "0";
            data.m_Overtopping.m_Flows[1] = "10";
        }
        data.m_Overtopping.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(culvert.EditData(nullptr));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(startPages, (std::vector<int>{0, 1}));
    EXPECT_EQ(services.Messages().CountOf("The Crest Level must be at least 0.01m above top of conduit (RL 10.600)."),
              1);
    EXPECT_EQ(culvert.m_ConduitCount, 2);
    EXPECT_EQ(culvert.m_OvertoppingMode, CCulvert::kOvertoppingTable);
    EXPECT_EQ(culvert.m_OvertoppingLevels, (std::vector<float>{12.2f, 13.2f}));
    EXPECT_FLOAT_EQ(culvert.m_HedCrestLevel, 12.2f);
    EXPECT_EQ(culvert.m_OutletInvert, 10.0f);

    // Cancel: nothing changes.
    CCulvert untouched;
    MakeCircular(untouched, 1);
    services.Dialogs().RegisterDialog("CCulvertSheet", [](CDialogData& base) {
        auto& data = dynamic_cast<CCulvertSheetData&>(base);
        data.m_Barrels = 5;
        data.m_CulvertPageChanged = 1;
        return IDCANCEL;
    });
    EXPECT_FALSE(untouched.EditData(nullptr));
    EXPECT_EQ(untouched.m_ConduitCount, 1);
}

TEST_F(CulvertTest, OvertoppingTableSetsTheCrestAtZeroFlow)
{
    CCulvert culvert;
    culvert.ApplyOvertoppingTable({11.9f, 12.3f, 12.8f}, {-2.0f, 2.0f, 8.0f});
    EXPECT_FLOAT_EQ(culvert.m_HedCrestLevel, 12.1f);
    EXPECT_EQ(culvert.GetOvertoppingRowCount(), 3);
    culvert.ApplyOvertoppingTable({12.0f, 12.5f}, {0.0f});
    EXPECT_EQ(culvert.GetOvertoppingRowCount(), 1);
}

TEST_F(CulvertTest, SheetValuesKeepAFortyCharacterName)
{
    CCulvert culvert;
    MakeCircular(culvert, 1);
    CCulvertSheetData data;
    culvert.FillSheetData(data);
    data.m_Name = std::string(40, 'A') + "BCDEF";
    culvert.ApplySheetData(data);
    EXPECT_EQ(culvert.GetName(), std::string(40, 'A'));
}

TEST_F(CulvertTest, EditingTheBarrelsKeepsTheOvertoppingTableAsItIs)
{
    // A table of 120 rows (more than the page's 99) whose levels carry more digits than "%G" shows:
    // a change on the culvert page alone leaves every row as it was. Levels 12 + i / 100 + 0.0000123,
    // flows i / 2: the flow is 0 at the first level, 12.0000123.
    CCulvert culvert;
    MakeCircular(culvert, 1);
    culvert.m_OvertoppingMode = CCulvert::kOvertoppingTable;
    for (int i = 0; i < 120; ++i) {
        culvert.m_OvertoppingLevels.push_back(12.0f + static_cast<float>(i) / 100.0f + 0.0000123f);
        culvert.m_OvertoppingFlows.push_back(static_cast<float>(i) / 2.0f);
    }
    const std::vector<float> levels = culvert.m_OvertoppingLevels;
    const std::vector<float> flows = culvert.m_OvertoppingFlows;
    services.Dialogs().RegisterDialog("CCulvertSheet", [](CDialogData& base) {
        auto& data = dynamic_cast<CCulvertSheetData&>(base);
        EXPECT_EQ(data.m_Overtopping.m_Levels[0], "12");
        EXPECT_EQ(data.m_Overtopping.m_Levels[98], "12.98");
        data.m_Slope = "1.5";
        data.m_CulvertPageChanged = 1;
        return IDOK;
    });
    EXPECT_TRUE(culvert.EditData(nullptr));
    EXPECT_FLOAT_EQ(culvert.m_OutletSlope, 1.5f);
    EXPECT_EQ(culvert.m_OvertoppingLevels, levels);
    EXPECT_EQ(culvert.m_OvertoppingFlows, flows);
    EXPECT_FLOAT_EQ(culvert.m_HedCrestLevel, 12.0000123f);
}

} // namespace

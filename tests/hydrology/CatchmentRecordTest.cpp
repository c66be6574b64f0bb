// The sub-catchment's record: the round trip of every field, the items of older files read at their
// version thresholds, the model reference, the results block, and a network of a node with its
// sub-catchment written and read back.

#include "../model/NetworkFixture.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "platform/Archive.h"
#include "platform/Version.h"

#include <stdexcept>

namespace {

// Checks the catchment's stored form from both sides: a filled object is written to memory and
// read back, or a record is assembled item by item as an older version laid it out and then read.
// Write and Read wrap Serialize in an in-memory archive, while Common, Leading and StormChoices
// build the hand-made bytes. Reading depends on globals outside the bytes: the file version, the
// model list and its default, and, for results, the storm and step counts. A test therefore sets
// what it needs before it reads, and the fixture resets the models and the results state.
class CatchmentRecord : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // A project starts with the Rational Method as its only model; these tests bring their own.
        g_HydrologicalModels.DeleteAllAndClear();
        g_DefaultHydrologicalModel = nullptr;
        m_Use = std::make_unique<ScopedServices>(m_Services.Services());
    }
    void TearDown() override
    {
        g_HydrologicalModels.DeleteAllAndClear();
        g_DefaultHydrologicalModel = nullptr;
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        NetworkTest::TearDown();
    }

    // The list takes over the new model, and DeleteAllAndClear deletes it, so the returned pointer
    // is good until then. The order of calls matters, since the record refers to a model by its
    // place in the list.
    CLossModel* AddModel(const std::string& name, int type)
    {
        auto* model = new CLossModel(name, type);
        g_HydrologicalModels.AddTail(model);
        return model;
    }

    // The bytes depend on more than the object: the results block is written according to
    // g_ResultsAvailable and the default model, so set these before the call.
    static std::vector<std::uint8_t> Write(CCatchment& c)
    {
        CArchive ar(CArchive::store);
        c.Serialize(ar);
        return ar.GetBytes();
    }

    // Reads the bytes as the file version; every byte must be used.
    static void Read(CCatchment& c, const std::vector<std::uint8_t>& bytes, const std::string& version)
    {
        // The version is not part of these bytes. Serialize takes it from the global, so it has to
        // be in place before the call.
        g_FileVersion = version;
        CArchive ar(bytes, "catchment.pvx");
        c.Serialize(ar);
        // Left-over bytes mean that an item of this version was not read, which the field checks
        // alone could miss when the item is one that the object ignores.
        EXPECT_TRUE(ar.IsBufferEmpty()) << version << ": " << ar.GetRemaining() << " bytes left";
    }

    // The common element part as a file of that version holds it.
    static RecordBytes Common(double v)
    {
        RecordBytes b;
        if (v > 2001.132) b.Int(77);
        b.Text("C1").Int(kKindCatchment).Text("first").Int(1).Int(11).Int(-8);
        if (v < 2001.11)
            b.Int(100).Int(200);
        else
            b.Double(100.0).Double(200.0);
        b.Int(0).Int(0).Int(0);
        if (v > 1.12) b.Int(0);
        if (v > 1.16) b.Int(0).Int(2);
        if (v > 2016.04) b.Text("").Text("");
        if (v > 2016.09) b.Int(0);
        return b;
    }

    // Items 1 to 3 and, from item 9, 9 to 26 of every version; items 4 to 8 by version.
    static RecordBytes Leading(double v, float pavedSlope = 2.0f)
    {
        RecordBytes b = Common(v);
        b.Int(7).Int(2).Float(2.5f);
        if (v >= 2019.09) b.Float(20.0f).Float(5.0f).Float(75.0f);
        // The two conditions differ at exactly one version: 2017.01 holds the 30 but not the 60
        // that follows it.
        if (v >= 2017.01) b.Float(30.0f);
        if (v > 2017.01) b.Float(60.0f);
        // The parts 40, 10 and 50 add up to 100. The text differs from the "first" in the common
        // part, so a test can tell which of the two becomes m_Comments.
        b.Float(40.0f).Float(10.0f).Float(50.0f).Text("second");
        b.Float(6.0f).Float(12.0f).Float(0.5f).Float(80.0f).Float(3.0f).Float(99.0f);
        b.Float(9.0f).Float(40.0f).Float(pavedSlope).Float(20.0f).Float(1.5f).Float(0.02f);
        // The 1 is item 25, which m_OwnModel keeps unless the item after the node name replaces
        // it.
        b.Int(1).Int(-1);
        return b;
    }

    static void StormChoices(RecordBytes& b)
    {
        // Minor and major choices alternate, and the offset of 100 tells them apart: entry 5 gives
        // 5 and 105.
        for (int i = 0; i < kCatchmentStormChoiceCount; ++i) b.Int(i).Int(100 + i);
    }

    CScriptedServices m_Services;
    std::unique_ptr<ScopedServices> m_Use;
};

// Leaves m_Model, m_Node and the results alone; a test that needs them sets them after this call.
void Fill(CCatchment& c)
{
    c.SetName("Sub 1");
    c.m_ReservedG = 3;
    c.m_DataLevel = 2;
    c.m_Area = 1.25f;
    // The percentages form three separate splits, and each adds up to 100: 21 + 4 + 75, then 33 +
    // 67, then 45 + 5 + 50.
    c.m_EffectiveImperviousPercent = 21.0f;
    c.m_RemainingImperviousPercent = 4.0f;
    c.m_PerviousPercent = 75.0f;
    c.m_TwoPartImperviousPercent = 33.0f;
    c.m_TwoPartPerviousPercent = 67.0f;
    c.m_PavedPercent = 45.0f;
    c.m_SupplementaryPercent = 5.0f;
    c.m_GrassedPercent = 50.0f;
    c.m_Comments = "kerb and channel";
    c.m_PavedTime = 4.0f;
    c.m_GrassedTime = 11.0f;
    c.m_SupplementaryTime = 3.0f;
    c.m_LagTime = 0.75f;
    c.m_GrassedLength = 60.0f;
    c.m_GrassedSlope = 2.5f;
    c.m_GutterLength = 90.0f;
    c.m_GutterSlope = 1.5f;
    c.m_GutterFlowFactor = 10.0f;
    c.m_PavedLength = 35.0f;
    c.m_PavedSlope = 1.8f;
    c.m_SupplementaryLength = 15.0f;
    c.m_SupplementarySlope = 1.1f;
    c.m_PavedRoughness = 0.015f;
    c.m_SupplementaryRoughness = 0.02f;
    c.m_GrassedRoughness = 0.3f;
    c.m_OwnModel = 1;
    c.m_StartTimeOffset = 6.0f;
    c.m_RainfallFactor = 1.1f;
    c.m_MinorStormChoice[3] = 2;
    c.m_MajorStormChoice[11] = 4;
    c.m_ImperviousC = 0.9f;
    c.m_PerviousC = 0.35f;
    c.m_RoofedFraction = 0.4f;
    c.m_RationalTc = 13.5f;
    c.m_ReservedB = {"b1", "b2", "b3"};
    c.m_ReservedC = {5, 6};
    c.m_ReservedD = {"d1", "d2", "d3", "d4", "d5"};
    c.m_ReservedE = 9;
    c.m_SlopeText = "2.5";
    c.m_ReservedA = "a";
    c.m_ManningN = 0.035f;
}

} // namespace

TEST_F(CatchmentRecord, EveryStoredFieldRoundTripsAndRewritesTheSameBytes)
{
    AddModel("ILCL", 2);
    CLossModel* own = AddModel("Okrim", 1);
    CCatchment c;
    Fill(c);
    c.m_Model = own;
    const auto bytes = Write(c);

    CCatchment r;
    Read(r, bytes, "2020.05");
    EXPECT_EQ(r.m_Model, own);
    EXPECT_EQ(r.m_Comments, "kerb and channel");
    EXPECT_EQ(r.m_DataLevel, 2);
    EXPECT_FLOAT_EQ(r.m_TwoPartPerviousPercent, 67.0f);
    EXPECT_FLOAT_EQ(r.m_RoofedFraction, 0.4f);
    EXPECT_EQ(r.m_MajorStormChoice[11], 4);
    EXPECT_EQ(r.m_ReservedD[4], "d5");
    EXPECT_FLOAT_EQ(r.m_ManningN, 0.035f);
    // Writing the copy again covers the stored fields that have no check of their own: one that
    // was written but not restored would change the bytes, unless it held its default.
    EXPECT_EQ(Write(r), bytes);
}

TEST_F(CatchmentRecord, Version2017_01HoldsTheTwoPartImperviousButNotThePervious)
{
    RecordBytes b = Leading(2017.01);
    b.Float(3.0f).Float(15.0f).Float(1.2f).Float(0.014f).Float(0.3f).Float(4.0f).Float(1.1f);
    StormChoices(b);
    // The 0 after the node name replaces the 1 of item 25, hence m_OwnModel 0 below.
    b.Text("N1").Int(0).Float(0.8f).Float(0.3f).Float(0.25f);
    b.Float(9.0f).Float(0.0f).Text("").Text("").Text("x").Text("y").Text("z").Int(1).Int(2);
    b.Text("1").Text("2").Text("3").Text("4").Text("5").Int(3).Text("").Text("2.5").Text("A").Float(0.03f).Float(0.0f);

    CCatchment c;
    Read(c, b.Get(), "2017.01");
    EXPECT_FLOAT_EQ(c.m_TwoPartImperviousPercent, 30.0f);
    // The file lacks this value, so it is completed from the other one: 100 - 30 = 70.
    EXPECT_FLOAT_EQ(c.m_TwoPartPerviousPercent, 70.0f);
    EXPECT_FLOAT_EQ(c.m_EffectiveImperviousPercent, -1.0f);
    EXPECT_EQ(c.m_Comments, "second");
    EXPECT_EQ(c.m_NodeName, "N1");
    EXPECT_EQ(c.m_OwnModel, 0);
    EXPECT_FLOAT_EQ(c.m_RainfallFactor, 1.1f);
    EXPECT_FLOAT_EQ(c.m_RationalTc, 9.0f);
    EXPECT_EQ(c.m_ReservedB[2], "z");
    EXPECT_EQ(c.m_SlopeText, "2.5");
    EXPECT_EQ(c.m_ReservedA, "A");
    EXPECT_FLOAT_EQ(c.m_ManningN, 0.03f);
}

TEST_F(CatchmentRecord, InterimVersionsHoldThreeIgnoredFloatsAroundTheRoofedFraction)
{
    // 99.4: one float before the roofed fraction and two after; no supplementary time, rainfall
    // factor or later items. A paved slope of 0 with paved area reads as data level 0.
    RecordBytes b = Leading(99.4, 0.0f);
    b.Float(15.0f).Float(1.2f).Float(0.014f).Float(0.3f).Float(4.0f);
    StormChoices(b);
    b.Text("N1").Int(0).Float(0.8f).Float(0.3f);
    b.Float(111.0f).Float(-0.5f).Float(222.0f).Float(333.0f);

    CCatchment c;
    Read(c, b.Get(), "99.4");
    EXPECT_FLOAT_EQ(c.m_RoofedFraction, 0.0f); // negative read as 0
    EXPECT_EQ(c.m_DataLevel, 0);
    // The record holds none of the next four, which therefore end with fixed defaults.
    EXPECT_FLOAT_EQ(c.m_SupplementaryTime, 2.0f);
    EXPECT_FLOAT_EQ(c.m_RainfallFactor, 1.0f);
    EXPECT_FLOAT_EQ(c.m_RationalTc, -1.0f);
    EXPECT_FLOAT_EQ(c.m_ManningN, 0.025f);
    EXPECT_EQ(c.m_MajorStormChoice[5], 105);
}

TEST_F(CatchmentRecord, OnlyTheExactVersionText2001_061Carries13ShortValues)
{
    auto record = [](double v, bool shorts) {
        RecordBytes b = Leading(v);
        b.Float(3.0f).Float(15.0f).Float(1.2f).Float(0.014f).Float(0.3f).Float(4.0f);
        StormChoices(b);
        b.Text("N1").Int(1).Float(0.8f).Float(0.3f).Float(0.5f);
        if (shorts)
            for (int i = 0; i < 13; ++i) b.Raw16(static_cast<std::uint16_t>(i));
        return b;
    };
    CCatchment c;
    Read(c, record(2001.061, true).Get(), "2001.061");
    EXPECT_FLOAT_EQ(c.m_RoofedFraction, 0.5f);
    // Both texts give the same number, so only a comparison of the text itself can tell the two
    // layouts apart. Compared as numbers, the second read would look for 26 bytes that are not
    // there.
    ASSERT_DOUBLE_EQ(VersionNumber("2001.0610"), VersionNumber("2001.061"));
    CCatchment d;
    Read(d, record(2001.061, false).Get(), "2001.0610");
    EXPECT_EQ(d.m_NodeName, "N1");
}

TEST_F(CatchmentRecord, OldestFilesTakeTheDefaultsOfMissingItems)
{
    // 1.1: nothing after item 26.
    RecordBytes b = Leading(1.1);
    CCatchment c;
    Read(c, b.Get(), "1.1");
    EXPECT_FLOAT_EQ(c.m_GutterLength, 0.0f);
    EXPECT_FLOAT_EQ(c.m_GutterSlope, 1.0f);
    EXPECT_FLOAT_EQ(c.m_PavedRoughness, 1.0f);
    EXPECT_FLOAT_EQ(c.m_GrassedRoughness, 10.0f);
    EXPECT_FLOAT_EQ(c.m_ImperviousC, -1.0f);
    EXPECT_EQ(c.m_OwnModel, 1); // item 25 stands
    EXPECT_EQ(c.m_NodeName, "");
    // Not a default: Leading supplies this 10 as item 10.
    EXPECT_FLOAT_EQ(c.m_SupplementaryPercent, 10.0f);
}

TEST_F(CatchmentRecord, ModelIndexIsResolvedAgainstTheProjectModels)
{
    CCatchment source;
    Fill(source);
    // Writes the source with the second of two models, or with none for a negative argument, and
    // then empties the list. The bytes keep just the reference, so they can be read against a
    // different list.
    auto withIndex = [&](int index) {
        AddModel("A", 2);
        CLossModel* b = AddModel("B", 2);
        source.m_Model = index < 0 ? nullptr : b;
        auto bytes = Write(source);
        g_HydrologicalModels.DeleteAllAndClear();
        return bytes;
    };
    const auto noModel = withIndex(-1);
    const auto second = withIndex(1);

    // An empty model list: no model, whatever the record says.
    CCatchment a;
    Read(a, second, "2020.05");
    EXPECT_EQ(a.m_Model, nullptr);

    // -1: the default model.
    CLossModel* only = AddModel("Only", 2);
    g_DefaultHydrologicalModel = only;
    CCatchment b;
    Read(b, noModel, "2020.05");
    EXPECT_EQ(b.m_Model, only);

    // Beyond the list: the message, then the read fails.
    CCatchment c;
    // The list now has one model, so the reference to the second has no match. The archive is
    // built here, which means that the version has to be set here too.
    g_FileVersion = "2020.05";
    CArchive ar(second, "catchment.pvx");
    EXPECT_THROW(c.Serialize(ar), std::invalid_argument);
    EXPECT_EQ(m_Services.Messages().CountOf("ERROR: The file being read has more hydrological models than the base "
                                           "file.  Please add hydrological models to the base file, then try again."),
              1);
}

TEST_F(CatchmentRecord, ResultsRoundTripWithAMissingStorm)
{
    g_DefaultHydrologicalModel = AddModel("ILCL", 2);
    g_ResultsAvailable = 1;
    g_RunStormCount = 2;
    // The lengths of the storm arrays come from these counts and not from the record, so they must
    // equal the three floats allocated per storm below.
    g_StepCounts[0] = 3;
    g_StepCounts[1] = 3;
    CCatchment c;
    Fill(c);
    // One value per storm and one more behind them, so two storms take three.
    c.m_PeakTotalFlow = {1.0f, 2.0f, 2.0f};
    c.m_PeakPavedFlow = {0.7f, 1.5f, 1.5f};
    c.m_PeakGrassedFlow = {0.3f, 0.5f, 0.5f};
    c.m_StormSeries.AddTail(new float[3]{0.0f, 1.0f, 0.5f});
    c.m_SecondRunoff.AddTail(new float[3]{0.0f, 0.3f, 0.1f});
    // A storm without results has a null entry in both lists, which keeps the later positions in
    // step with the storm numbers.
    c.m_StormSeries.AddTail(nullptr);
    c.m_SecondRunoff.AddTail(nullptr);
    const auto bytes = Write(c);

    CCatchment r;
    Read(r, bytes, "2020.05");
    ASSERT_EQ(r.m_PeakTotalFlow.size(), 3u);
    EXPECT_FLOAT_EQ(r.m_PeakPavedFlow[1], 1.5f);
    ASSERT_EQ(r.m_StormSeries.GetCount(), 2);
    ASSERT_EQ(r.m_SecondRunoff.GetCount(), 2);
    EXPECT_FLOAT_EQ(r.m_StormSeries.GetHead()[1], 1.0f);
    EXPECT_FLOAT_EQ(r.m_SecondRunoff.GetHead()[2], 0.1f);
    EXPECT_EQ(r.m_StormSeries.GetTail(), nullptr);
    EXPECT_EQ(Write(r), bytes);
}

TEST_F(CatchmentRecord, ResultsOfTheRationalMethodAreNotWrittenSoTheFileReadsBack)
{
    g_DefaultHydrologicalModel = AddModel("Rational", 4);
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 2;
    CCatchment c;
    Fill(c);
    c.m_PeakTotalFlow = {1.0f, 1.0f};
    c.m_PeakPavedFlow = {1.0f, 1.0f};
    c.m_PeakGrassedFlow = {0.0f, 0.0f};
    c.m_StormSeries.AddTail(new float[2]{0.0f, 1.0f});
    c.m_SecondRunoff.AddTail(new float[2]{0.0f, 0.0f});
    CCatchment r;
    // Read also checks that no bytes remain, so results written but not read under this model
    // would fail here.
    Read(r, Write(c), "2020.05");
    EXPECT_TRUE(r.m_PeakTotalFlow.empty());
}

TEST_F(CatchmentRecord, ADamagedStepCountIsAReadErrorNotAHugeAllocation)
{
    g_DefaultHydrologicalModel = AddModel("ILCL", 2);
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 2;
    CCatchment c;
    Fill(c);
    c.m_PeakTotalFlow = {1.0f, 1.0f};
    c.m_PeakPavedFlow = {1.0f, 1.0f};
    c.m_PeakGrassedFlow = {0.0f, 0.0f};
    c.m_StormSeries.AddTail(new float[2]{0.0f, 1.0f});
    c.m_SecondRunoff.AddTail(new float[2]{0.0f, 0.0f});
    const auto bytes = Write(c);
    // Changed after writing: 1 << 29 floats would be 2 GiB for one array, while the record holds
    // two floats. The count has to be compared with the bytes at hand before memory is requested.
    g_StepCounts[0] = 1 << 29;
    CCatchment r;
    g_FileVersion = "2020.05";
    CArchive ar(bytes, "catchment.pvx");
    EXPECT_THROW(r.Serialize(ar), CArchiveException);
}

TEST_F(CatchmentRecord, NetworkWithANodeAndItsSubCatchmentReadsBackAttached)
{
    Node* node = AddNode("J1", 100.0, 100.0);
    auto* c = new CCatchment();
    Fill(*c);
    c->m_X = 110.0;
    c->m_Y = 105.0;
    c->m_Node = node;
    node->m_Catchment = c;
    list.AddShape(c);

    CArchive out(CArchive::store);
    list.Serialize(out);
    const auto bytes = out.GetBytes();
    EXPECT_TRUE(c->m_NodeName.empty()); // held only while written

    shapelist read;
    CArchive in(bytes, "network.pvx");
    read.Serialize(in);
    CCatchment* rc = nullptr;
    Node* rn = nullptr;
    for (cadshape* e = read.m_Head; e; e = e->m_Next) {
        if (auto* cat = dynamic_cast<CCatchment*>(e)) rc = cat;
        if (auto* n = dynamic_cast<Node*>(e)) rn = n;
    }
    ASSERT_NE(rc, nullptr);
    ASSERT_NE(rn, nullptr);
    EXPECT_EQ(rc->m_Node, rn);
    EXPECT_EQ(rn->m_Catchment, rc);
    EXPECT_EQ(GetCatchmentNodeName(*rc), "J1");
    EXPECT_FLOAT_EQ(rc->m_GrassedRoughness, 0.3f);

    CArchive again(CArchive::store);
    read.Serialize(again);
    EXPECT_EQ(again.GetBytes(), bytes);
    read.DeleteAll(nullptr);
}

TEST_F(CatchmentRecord, FilesBefore99_08HoldAnObjectReferenceInPlaceOfTheNodeName)
{
    CArchive reference(CArchive::store);
    // Letting an archive write a null gives the exact bytes of an empty object reference, without
    // spelling them out.
    reference.WriteObject(nullptr);
    RecordBytes b = Leading(98.7);
    b.Float(15.0f).Float(1.2f).Float(0.014f).Float(0.3f).Float(4.0f);
    StormChoices(b);
    b.Append(reference.GetBytes());
    CCatchment c;
    Read(c, b.Get(), "98.7");
    EXPECT_EQ(c.m_NodeName, "");
    // With no own-model item behind the reference, the 1 of item 25 stands.
    EXPECT_EQ(c.m_OwnModel, 1);
    EXPECT_EQ(c.m_MinorStormChoice[11], 11);
}

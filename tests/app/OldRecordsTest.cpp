// Project files of format versions from the first to the newest, each holding an element of every
// kind, storms, hydrological models, background shapes and long sections in the record layout of
// its version (written field by field by the harness's fixture writer, tools/pvx FixtureRecords).
// The real reader reads each to its end; every field the version holds comes back with the value
// written (the values are listed in FixtureRecords.h), every field it lacks with the default that
// its record table gives, or with the value of the after-load step that the file layout names.

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "platform/Scripted.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Bridge.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "view/BkgShape.h"
#include "view/Globals.h"
#include "view/LongSection.h"
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A value that a version holds (written) or lacks (the default or derived value).
#define EXPECT_GATED(holds, actual, written, absent) EXPECT_EQ(actual, (holds) ? (written) : (absent))
// Both choices are cast to float, so the literals need no suffix and compare as the member does,
// within four units in the last place. The condition selects only the expected value. The actual
// one is read for every version, so its pointer must be valid and its index in range even where
// the file lacks the field.
#define EXPECT_GATED_FLOAT(holds, actual, written, absent) \
    EXPECT_FLOAT_EQ(actual, (holds) ? static_cast<float>(written) : static_cast<float>(absent))

// Holds one document for the whole test and opens a file of each version into it in turn. The
// exact counts checked after each opening would therefore also show anything left over from the
// version before.
class OldRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
    }
    // Destroys the document while the scripted services are still installed and the folder still
    // exists.
    void TearDown() override { m_Document.reset(); }

    // Writes the fixture of the version and opens it; false (with the last message) when it fails.
    ::testing::AssertionResult Open(const std::string& version)
    {
        const std::string path = m_Folder.File("old.pvx");
        const std::vector<std::uint8_t> bytes = WriteProjectFixture(*m_Document, version);
        {
            // The block closes the stream, so the bytes are on disk before the document opens the
            // path. Opening it truncates the file of the previous version, and binary mode keeps
            // line-feed bytes from being expanded.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Messages add up over the versions, so the count taken before the opening tells whether
        // this one added a message. Otherwise the failure text would quote an earlier one.
        const int before = m_Scripted.Messages().Count();
        if (m_Document->OnOpenDocument(path)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << (m_Scripted.Messages().Count() > before ? m_Scripted.Messages().Last().text : std::string());
    }

    template <class T>
    static T* Find(const char* name)
    {
        // The cast gives null when the element is of another kind than asked for, so the null
        // checks after each call test the kind as well as the name.
        return dynamic_cast<T*>(g_ShapeList->FindByName(name));
    }

    CScriptedServices m_Scripted;
    // Declared after m_Scripted, because members are initialised in order and this one uses it; it
    // is also destroyed first.
    ScopedServices m_Use{m_Scripted.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
};

// The oldest version, each side of the versions whose gates change many records (1.1x, 98.6x,
// 99.08, 99.2x to 99.42, 2000.1x to 2001.1x, 2004 to 2006, 2008.07, 2016.04 to 2017.02,
// 2019.09) and the newest; 2016.051 reads its records as 2016.051.
const char* const kVersions[] = {"1.05",    "1.3",     "98.58",   "99.0",     "99.4",    "2000.2",
                                 "2001.10", "2002.05", "2005.2",  "2010.05",  "2016.04", "2016.051",
                                 "2017.02", "2019.06", "2020.012", "2020.05"};

// The cross-section of the fixture, read in its project form (files of version 2001 and older,
// whose data base block comes after the network) or its data base form (the newest block format).
void ExpectFixtureSection(const CCrossSection& s, double v)
{
    // In the project form each field has its own gate, while the data base form holds them all.
    // The file 2000.2, for example, has the name (after 2000.18) and the id (after 2000.19), but
    // not yet the flow correction factor (after 2000.24), which is then "1".
    const bool project = v <= 2001.0;
    auto after = [v](double t) { return v > t; };
    // The size is asserted first, since the lines below index the last point. The working points
    // further down are handled in the same way.
    ASSERT_EQ(s.m_UserX.size(), 4u);
    EXPECT_FLOAT_EQ(s.m_UserX[3], 4.0f);
    EXPECT_FLOAT_EQ(s.m_UserRL[3], 10.5f);
    EXPECT_FLOAT_EQ(s.m_BedLevel, 10.0f);
    EXPECT_FLOAT_EQ(s.m_BankLevel, 10.5f);
    EXPECT_FLOAT_EQ(s.m_ContractionCoef, 0.1f);
    EXPECT_FLOAT_EQ(s.m_ExpansionCoef, 0.3f);
    EXPECT_EQ(s.m_LeftBankX, "0.5");
    EXPECT_EQ(s.m_RightBankX, "3.5");
    EXPECT_EQ(s.m_LOBn, "0.05");
    EXPECT_EQ(s.m_MainN, "0.035");
    EXPECT_EQ(s.m_ROBn, "0.06");
    EXPECT_EQ(s.m_ChannelDistance, "30");
    // The working points are read, not rebuilt: the stored walls at -100 and 104.
    ASSERT_EQ(s.m_WorkX.size(), 6u);
    EXPECT_FLOAT_EQ(s.m_WorkX[0], -100.0f);
    EXPECT_FLOAT_EQ(s.m_WorkX[5], 104.0f);
    EXPECT_GATED_FLOAT(!project || after(98.61), s.m_LidLevel, 30.0f, 999999.0f);
    EXPECT_GATED(!project || after(2000.18), s.m_Name, std::string("xs"), std::string());
    EXPECT_GATED(!project || after(2000.19), s.m_Id, 7, -1);
    EXPECT_GATED(!project || after(2000.24), s.m_FlowCorrectionFactor, std::string("1.1"), std::string("1"));
    // The project form stores none of the three safe depths, so files up to 2001.0 must show the
    // defaults 0.3, 0.3 and 0.6.
    EXPECT_GATED_FLOAT(!project, s.m_SafeDepthMajor, 0.4f, 0.3f);
    EXPECT_GATED_FLOAT(!project, s.m_SafeDepthMinor, 0.35f, 0.3f);
    EXPECT_GATED_FLOAT(!project, s.m_SafeDepthVelocity, 0.7f, 0.6f);
    // Both banks with their n lie inside the points: both overbanks, stored or derived.
    EXPECT_EQ(s.m_LOBPresent, 1);
    EXPECT_EQ(s.m_ROBPresent, 1);
    // Safe widths by depth are recomputed as the top width at the safe depth above the bed 10:
    // at 10.4 the water meets the side slopes (1 m across per 0.5 m up) at x = 1 - 0.8 = 0.2 and
    // 3 + 0.8 = 3.8, width 3.6; at 10.35 at 0.3 and 3.7, width 3.4. The project form keeps -1.
    EXPECT_GATED_FLOAT(!project, s.m_SafeWidthMajor, 3.6f, -1.0f);
    EXPECT_GATED_FLOAT(!project, s.m_SafeWidthMinor, 3.4f, -1.0f);
    EXPECT_EQ(s.m_SafeByWidth, 0);
}

// Each section below looks up its elements and asserts them before use. A failed assertion ends
// the test at that version, and the later ones are not tried; a failed expectation lets it go on.
// Some results are reused further down: the models by the sub-catchment, N1 and Out by the pipe.
TEST_F(OldRecordsTest, EveryFieldAFileHoldsComesBackAndEveryFieldItLacksTakesItsDefault)
{
    for (const char* version : kVersions) {
        SCOPED_TRACE(version);
        const double v = VersionNumber(version);
        // Strictly later: a file whose version equals the gate still lacks the field. 2016.04 is
        // in the list, so it shows no burst storms, and 2016.051 is the first that does. This
        // needs VersionNumber to give the same double as the literal written in the gate. Gates
        // written with >= include their own version.
        auto after = [v](double t) { return v > t; };
        ASSERT_TRUE(Open(version));
        // The elements looked up by name below are these 17. The three members of the
        // multi-channel are reached through it and are not counted.
        ASSERT_EQ(g_ShapeList->CountElements(), 17);

        // ----- Storms: the individual storm; bursts from 2016.04 on, complete storms from 2020.012.
        ASSERT_EQ(g_StormList.GetCount(), 1);
        const CStorm* storm = g_StormList.GetHead();
        // The name also matters for the ARI of older files, which is taken from its text: the word
        // before "year," is "100". The stored value is "50", so the check below tells the two
        // sources apart.
        EXPECT_EQ(storm->m_Name, "AR&R 100 year, 30 min storm");
        EXPECT_EQ(storm->m_Description, "about AR&R 100 year, 30 min storm");
        EXPECT_FLOAT_EQ(storm->m_Duration, 30.0f);
        EXPECT_FLOAT_EQ(storm->m_PatternStep, 5.0f);
        // Thirty minutes in steps of 5 make six intervals, and the pattern holds seven values.
        ASSERT_EQ(storm->m_Pattern.size(), 7u);
        EXPECT_FLOAT_EQ(storm->m_Pattern[3], 30.0f);
        EXPECT_GATED_FLOAT(v >= 2017.01, storm->m_PreburstDepth, 7.5f, 0.0f);
        EXPECT_GATED_FLOAT(v >= 1.15, storm->m_Amc, 2.0f, 3.0f);
        // Up to 2004.25 the ARI is the word before the first later word holding "year".
        EXPECT_GATED(after(2004.25), storm->m_Ari, std::string("50"), std::string("100"));
        EXPECT_GATED(after(2001.06), storm->m_LegacyInt, 4, -1);
        EXPECT_GATED_FLOAT(after(2001.06), storm->m_LegacyReal1, 2.5f, -1.0f);
        EXPECT_GATED_FLOAT(after(2004.02), storm->m_LegacyReal3, 4.5f, -1.0f);
        // Here the written value is 0 and the default 1. The two values differ in every gated
        // check, so that a field skipped by the reader cannot pass for one that was read.
        EXPECT_GATED(after(2004.02), storm->m_PeakPosition, 0, 1);
        // The intensities grew in two steps: the file 2005.2 brings the tenth but not the twelfth,
        // which must then be an empty text. The array itself has room for both in every version.
        EXPECT_GATED(after(2004.02), storm->m_IfdIntensities[9], std::string("i10"), std::string());
        EXPECT_GATED(after(2008.06), storm->m_IfdIntensities[11], std::string("i12"), std::string());
        EXPECT_GATED(after(2016.04), storm->m_DurationText, std::string("30 min"), std::string());
        EXPECT_GATED(after(2016.05), storm->m_RunIndex, 2, 0);
        EXPECT_GATED(after(2016.11), storm->m_LegacyFlag, 1, 0);
        EXPECT_GATED(after(2016.04), g_BurstStormList.GetCount(), 1, 0);
        EXPECT_GATED(after(2020.012), g_CompleteStormList.GetCount(), 1, 0);
        // The head of the burst list is read only where the list has an entry.
        if (after(2016.04)) {
            EXPECT_EQ(g_BurstStormList.GetHead()->m_Aep, "1%");
            EXPECT_EQ(g_BurstStormList.GetHead()->m_DurationText, "1 hour");
        }

        // ----- Hydrological models, in list order; the default is the fifth.
        ASSERT_EQ(g_HydrologicalModels.GetCount(), 5);
        std::vector<CLossModel*> models;
        for (CLossModel* model : g_HydrologicalModels) models.push_back(model);
        // Compared by address: the default has to be the very object in the list, not an equal
        // copy. The same pointer is expected from the sub-catchment later.
        EXPECT_EQ(g_DefaultHydrologicalModel, models[4]);
        const CLossModel& rational = *models[0];
        EXPECT_EQ(rational.m_Name, "Rational Method");
        EXPECT_EQ(rational.m_Type, 4);
        // The minor and major intensities have slightly different gates, 99.211 and 99.2. Both
        // fall between the listed files 99.0 and 99.4, so 99.0 shows -1 throughout and 99.4 shows
        // the written values.
        EXPECT_GATED_FLOAT(after(99.211), rational.m_MinorIntensity6Min, 101.0f, -1.0f);
        EXPECT_GATED_FLOAT(after(99.211), rational.m_MinorIntensity72Hour, 104.0f, -1.0f);
        EXPECT_GATED_FLOAT(after(99.2), rational.m_MajorIntensity6Min, 105.0f, -1.0f);
        EXPECT_GATED_FLOAT(after(99.2), rational.m_MajorIntensity72Hour, 108.0f, -1.0f);
        EXPECT_GATED_FLOAT(after(99.211), rational.m_MajorAri, 100.0f, -1.0f);
        EXPECT_GATED_FLOAT(after(2004.1), rational.m_ReservedReals[5], 16.0f, -1.0f);
        // C10 texts: numbers "%g" between 99.211 and 99.421, texts after 99.42.
        const bool numbers = after(99.211) && v < 99.421;
        // The three forms carry different values, so the result tells which one was read. Of the
        // listed files, those up to 99.0 give the defaults "0.9" and an empty text, 99.4 gives the
        // numbers as "0.85" and "0.25", and 2000.2 and later give the texts "0.8" and "0.2".
        EXPECT_EQ(rational.m_ImperviousC10, after(99.42) ? "0.8" : numbers ? "0.85" : "0.9");
        EXPECT_EQ(rational.m_PerviousC10, after(99.42) ? "0.2" : numbers ? "0.25" : "");
        EXPECT_GATED(after(99.42), rational.m_Intensity60Min10Year, std::string("45"), std::string());
        EXPECT_GATED(after(99.42), rational.m_MinorPerviousC, std::string("0.3"), std::string());
        EXPECT_GATED(after(99.42), rational.m_RationalProcedure, 2, 1);
        EXPECT_GATED(after(99.42), rational.m_Soil, 1, 0);
        EXPECT_GATED_FLOAT(after(2004.02), rational.m_ReservedReal, 0.7f, 0.2f);
        EXPECT_GATED(after(2007.16), rational.m_ExtendedRationalProcedure, 2, 0);
        EXPECT_GATED(after(2015.09), rational.m_OverlandFlowEquation, 0, 1);

        // The models sit in the list as base pointers, and the cast shows that the reader created
        // the right class for the record. These fields have no gate: they are in the files of all
        // listed versions.
        const auto* okrim = dynamic_cast<const COkrimLossModel*>(models[1]);
        ASSERT_NE(okrim, nullptr);
        EXPECT_EQ(okrim->m_Name, "Okrim");
        EXPECT_EQ(okrim->m_ThirdInitialLoss, "o3");
        EXPECT_EQ(okrim->m_SoilSource, 1);
        EXPECT_FLOAT_EQ(okrim->m_SoilType, 2.5f);
        EXPECT_EQ(okrim->m_ReservedInt, 6);
        EXPECT_EQ(okrim->m_AmcDepths[0], "a1");
        EXPECT_EQ(okrim->m_UserK, "k");

        const auto* rorb = dynamic_cast<const CEmulationLossModel*>(models[2]);
        ASSERT_NE(rorb, nullptr);
        // The second initial loss is gated at 2001.131 and the routing exponent below at 2001.13.
        // The listed file 2001.10 counts as 2001.1 and lacks both; 2002.05 is the first to hold
        // them.
        EXPECT_GATED(after(2001.131), rorb->m_SecondInitialLoss, std::string("f2"), std::string());
        EXPECT_EQ(rorb->m_PerviousContinuingLoss, "e1");
        EXPECT_EQ(rorb->m_ImperviousProportionalLoss, "e4");
        EXPECT_EQ(rorb->m_LossKind, 1);
        EXPECT_EQ(rorb->m_RoutingParameter, "1.5");
        EXPECT_EQ(rorb->m_ReservedText, "rt");
        EXPECT_GATED(after(2001.13), rorb->m_RoutingExponent, std::string("0.8"), std::string());

        const auto* ilrc = dynamic_cast<const CRunoffLossModel*>(models[3]);
        ASSERT_NE(ilrc, nullptr);
        EXPECT_EQ(ilrc->m_ImperviousContinuingLoss, "r4");
        EXPECT_EQ(ilrc->m_ReservedInt, 4);

        // The default model. It must come back as its own class with its own losses, because the
        // sub-catchment refers to it.
        const auto* ilcl = dynamic_cast<const CContinuingLossModel*>(models[4]);
        ASSERT_NE(ilcl, nullptr);
        EXPECT_EQ(ilcl->m_Name, "ILCL");
        EXPECT_EQ(ilcl->m_PerviousInitialLoss, "25");
        EXPECT_EQ(ilcl->m_ImperviousContinuingLoss, "0.5");
        EXPECT_EQ(ilcl->m_ReservedInt, 3);

        // ----- Element base and node records (N1).
        Node* n1 = Find<Node>("N1");
        Node* out = Find<Node>("Out");
        ASSERT_NE(n1, nullptr);
        ASSERT_NE(out, nullptr);
        // Ids are compared only for files after 2001.132; for older ones no particular value is
        // required.
        if (after(2001.132)) { EXPECT_EQ(n1->m_Id, 101); }
        EXPECT_EQ(n1->m_Comments, "notes N1");
        EXPECT_EQ(n1->m_LabelOffsetX, 7);
        EXPECT_EQ(n1->m_LabelOffsetY, -3);
        EXPECT_DOUBLE_EQ(n1->m_X, 10.0);
        EXPECT_DOUBLE_EQ(n1->m_Y, 10.0);
        EXPECT_GATED(after(1.12), n1->m_LabelSide, 1, 0);
        EXPECT_GATED(after(1.16), n1->m_OwnPrintoutLevel, 1, 0);
        // The level 2 is the default even though the file gave none, and the flag above stays 0
        // with it.
        EXPECT_GATED(after(1.16), n1->m_PrintoutLevel, 4, 2);
        EXPECT_GATED(after(2016.09), n1->m_CriticalStormIndex, 3, 0);
        EXPECT_EQ(n1->m_ReservedC, 5);
        EXPECT_EQ(n1->m_ReservedD, 6);
        // Outlet levels: the outlet "Out" pads a list that the file lacks with -999 up to the
        // storms of its list (the individual storm; the bursts in use from 2016.04 on).
        ASSERT_EQ(out->m_OutletLevels.GetCount(), 1);
        // Only 1.05 lies below this gate, so it is the one listed file in which the single entry
        // is padding.
        EXPECT_GATED_FLOAT(after(1.08), *out->m_OutletLevels.GetHead(), 12.5f, -999.0f);
        ASSERT_EQ(out->m_EnsembleOutletLevels.GetCount(), after(2016.04) ? 1 : 0);
        // The list and its stored value have different gates. The files 2016.051 and 2017.02 have
        // a burst in use and so one entry, but it is padded with -999; 13.5 first appears with
        // 2019.06.
        if (after(2016.04)) {
            EXPECT_GATED_FLOAT(after(2017.02), *out->m_EnsembleOutletLevels.GetHead(), 13.5f, -999.0f);
        }
        EXPECT_GATED(after(1.21), n1->m_SurfaceLevelText, std::string("20.5"), std::string());
        // The surface level, base flow and inflow hydrograph came in at 1.21 and 1.24, so 1.05 has
        // the defaults and 1.3 the written values. The hydrograph's default Amc is -99, unlike the
        // 3 of a storm.
        EXPECT_GATED_FLOAT(after(1.24), n1->m_BaseFlow, 0.05f, 0.0f);
        EXPECT_GATED(after(1.24), n1->m_InflowHydrograph.m_Name, std::string("xyz"), std::string());
        EXPECT_GATED_FLOAT(after(1.24), n1->m_InflowHydrograph.m_Amc, 2.0f, -99.0f);
        EXPECT_GATED(after(2000.12), n1->m_ReservedE, 7, -1);
        EXPECT_GATED(after(2003.21), n1->m_ReservedB, 8, 1);

        // ----- Pipe (link record and pipe part).
        auto* pipe = Find<CPipe>("P1");
        ASSERT_NE(pipe, nullptr);
        if (after(98.62)) {  // the end nodes by name, or between 98.62 and 99.08 as objects
            EXPECT_EQ(pipe->m_UpstreamNode, n1);
            EXPECT_EQ(pipe->m_DownstreamNode, out);
        }
        EXPECT_DOUBLE_EQ(pipe->m_EndX, 60.0);
        EXPECT_FLOAT_EQ(pipe->m_Length, 50.0f);
        EXPECT_FLOAT_EQ(pipe->m_UpstreamInvert, 10.0f);
        EXPECT_FLOAT_EQ(pipe->m_DownstreamInvert, 9.5f);
        // The value 0.6 written for this field is the one that turns up as Manning n in the file
        // 1.05, where K itself stays 0.
        EXPECT_GATED_FLOAT(after(1.13), pipe->m_RoughnessK, 0.6f, 0.0f);
        // The fourth value of the levels group is the Manning n of files up to 1.09.
        EXPECT_GATED_FLOAT(after(1.09), pipe->m_ManningN, 0.013f, 0.6f);
        EXPECT_GATED_FLOAT(after(1.13), pipe->m_AlternativeCoefficient, 90.0f, 0.0f);
        EXPECT_GATED(v >= 1.35, pipe->m_Status, 3, 0);
        EXPECT_EQ(pipe->m_ReservedInts[2], 23);
        // The two arrays hold opposite signs at the same index, so reading them in the wrong order
        // would show.
        EXPECT_FLOAT_EQ(pipe->m_EnsembleValuesA[11], 12.0f);
        EXPECT_FLOAT_EQ(pipe->m_EnsembleValuesB[11], -12.0f);
        EXPECT_GATED_FLOAT(after(2011.16), pipe->m_HeadLossCoefficient, 0.4f, 0.0f);
        EXPECT_FLOAT_EQ(pipe->m_Diameter, 375.0f);
        EXPECT_EQ(pipe->m_TypeIndex, 0);
        EXPECT_EQ(pipe->m_OwnRoughness, 1);
        EXPECT_GATED_FLOAT(after(1.07), pipe->m_UpstreamChainage, 10.0f, 0.0f);
        // Without stored chainages the pipe runs from 0 to its length, 50. The stored pair, 10 and
        // 60, spans the same 50 m, so the length does not depend on which applies.
        EXPECT_GATED_FLOAT(after(1.07), pipe->m_DownstreamChainage, 60.0f, 50.0f);
        EXPECT_GATED(after(1.11), pipe->m_SurveyChainages.size(), 2u, 0u);
        // Files up to 1.11 have no survey points, and there would be nothing at index 1.
        if (after(1.11)) { EXPECT_FLOAT_EQ(pipe->m_SurveyLevels[1], 20.5f); }
        EXPECT_GATED(after(2002.22), pipe->m_ServiceHeights.size(), 1u, 0u);
        EXPECT_GATED_FLOAT(after(1.23), pipe->m_WallThickness, 40.0f, 0.0f);
        EXPECT_GATED(after(98.33), pipe->m_Barrels, 2, 1);
        EXPECT_GATED(after(2002.24), pipe->m_NonReturnValve, 1, 0);
        EXPECT_GATED(after(2010.04), pipe->m_OscillationFlag, 1, 0);

        // ----- Sub-catchment.
        auto* catchment = Find<CCatchment>("S1");
        ASSERT_NE(catchment, nullptr);
        if (after(98.62)) { EXPECT_EQ(catchment->m_Node, n1); }
        EXPECT_EQ(catchment->m_ReservedG, 9);
        EXPECT_EQ(catchment->m_DataLevel, 1);
        EXPECT_FLOAT_EQ(catchment->m_Area, 1.5f);
        EXPECT_EQ(catchment->m_Comments, "notes S1, again");
        // Two-part IL/CL areas from 2017.01 (the pervious one after 2017.01, else 100 - 65); files
        // before 2019.09 convert them to EIA, RIA = 0 and PA.
        EXPECT_GATED_FLOAT(v >= 2017.01, catchment->m_TwoPartImperviousPercent, 65.0f, -1.0f);
        // The first listed file at or above 2017.01 is 2017.02, so 30 is the value compared. The
        // other branch, 100 - 65 = 35, applies to a file of exactly 2017.01.
        const float twoPartPervious = after(2017.01) ? 30.0f : 35.0f;
        if (v >= 2017.01) { EXPECT_FLOAT_EQ(catchment->m_TwoPartPerviousPercent, twoPartPervious); }
        // Three outcomes for this and the next two lines. The files 2017.02 and 2019.06 are
        // converted to 65, 0 and 30; 2020.012 and 2020.05 give their stored 60, 10 and 30; older
        // files keep -1 in all three.
        EXPECT_FLOAT_EQ(catchment->m_EffectiveImperviousPercent, v >= 2019.09 ? 60.0f : v >= 2017.01 ? 65.0f : -1.0f);
        EXPECT_FLOAT_EQ(catchment->m_RemainingImperviousPercent, v >= 2019.09 ? 10.0f : v >= 2017.01 ? 0.0f : -1.0f);
        EXPECT_FLOAT_EQ(catchment->m_PerviousPercent, v >= 2019.09 ? 30.0f : v >= 2017.01 ? twoPartPervious : -1.0f);
        EXPECT_FLOAT_EQ(catchment->m_SupplementaryPercent, 20.0f);
        EXPECT_FLOAT_EQ(catchment->m_GrassedTime, 12.0f);
        EXPECT_FLOAT_EQ(catchment->m_GutterFlowFactor, 10.5f);
        EXPECT_FLOAT_EQ(catchment->m_SupplementaryRoughness, 0.02f);
        // The same model is expected with and without an own choice: the file's own reference
        // names the default model. Only the flag below tells the two cases apart.
        EXPECT_EQ(catchment->m_Model, models[4]);
        EXPECT_GATED(after(99.2), catchment->m_OwnModel, 1, 0);
        EXPECT_GATED_FLOAT(after(2000.01), catchment->m_SupplementaryTime, 3.0f, 2.0f);
        // The gutter and roughness defaults are not all alike: 0 for the length, 1 for the slope
        // and the paved roughness, 10 for the grassed one. Mixing up two of these fields in the
        // table of defaults would therefore mostly show.
        EXPECT_GATED_FLOAT(after(1.26), catchment->m_GutterLength, 15.0f, 0.0f);
        EXPECT_GATED_FLOAT(after(1.26), catchment->m_GutterSlope, 0.8f, 1.0f);
        EXPECT_GATED_FLOAT(after(1.26), catchment->m_PavedRoughness, 0.015f, 1.0f);
        EXPECT_GATED_FLOAT(after(1.26), catchment->m_GrassedRoughness, 0.3f, 10.0f);
        EXPECT_GATED_FLOAT(after(1.18), catchment->m_StartTimeOffset, 2.0f, 0.0f);
        EXPECT_GATED_FLOAT(after(2003.34), catchment->m_RainfallFactor, 1.2f, 1.0f);
        EXPECT_GATED(after(1.18), catchment->m_MinorStormChoice[0], 1, 0);
        EXPECT_GATED(after(1.18), catchment->m_MajorStormChoice[1], 1, 0);
        EXPECT_GATED_FLOAT(after(99.21), catchment->m_ImperviousC, 0.85f, -1.0f);
        EXPECT_GATED_FLOAT(after(99.21), catchment->m_PerviousC, 0.35f, -1.0f);
        EXPECT_GATED_FLOAT(after(99.3), catchment->m_RoofedFraction, 0.4f, 0.0f);
        EXPECT_GATED_FLOAT(after(2001.061), catchment->m_RationalTc, 11.0f, -1.0f);
        EXPECT_GATED(after(2001.061), catchment->m_ReservedB[2], std::string("b3"), std::string());
        EXPECT_GATED(after(2001.061), catchment->m_ReservedC[1], 32, 0);
        EXPECT_GATED(after(2001.061), catchment->m_ReservedD[4], std::string("d5"), std::string());
        EXPECT_GATED(after(2001.061), catchment->m_ReservedE, 33, 0);
        EXPECT_GATED(after(2001.063), catchment->m_SlopeText, std::string("2.5"), std::string());
        EXPECT_GATED(after(2001.13), catchment->m_ReservedA, std::string("a"), std::string());
        EXPECT_GATED_FLOAT(after(2002.082), catchment->m_ManningN, 0.03f, 0.025f);

        // ----- Sag pit: the new pit data format where a data base block comes before the network.
        auto* pit = Find<CPit>("Pit1");
        ASSERT_NE(pit, nullptr);
        // The same limit as in ExpectFixtureSection, from the other side. The file 2000.2 is the
        // last listed one with the old pit format and 2001.10 the first with the new one.
        const bool newFormat = after(2001.0);
        EXPECT_EQ(pit->m_SurfaceLevelText, "21.5");
        EXPECT_EQ(pit->m_ImportedWithFamilies, 2);
        EXPECT_EQ(pit->m_Comments, "notes Pit1, again");
        // Not zero, so for files without a lid flag the lid worked out from the coefficients must
        // be 0.
        EXPECT_FLOAT_EQ(pit->m_Coefficients[3], 0.4f);
        EXPECT_FLOAT_EQ(pit->m_BlockingFactor, 0.2f);
        EXPECT_EQ(pit->m_PitKind, 1);
        // Below 1.25 the base flow and the inflow hydrograph are in the pit's own record.
        EXPECT_FLOAT_EQ(pit->m_BaseFlow, 0.05f);
        EXPECT_EQ(pit->m_InflowHydrograph.m_Name, "xyz");
        EXPECT_EQ(pit->m_BaseFlowOn, 1);
        EXPECT_EQ(pit->m_UserInflowOn, 1);
        EXPECT_GATED_FLOAT(after(1.02), pit->m_Ku, 1.8f, 1.5f);
        EXPECT_GATED(after(99.22), pit->m_UsesDefaultBlocking, 1, 0);
        // Without the lid flag: a lid only when coefficients 1 to 3 are all 0.
        EXPECT_GATED(after(2000.14), pit->BoltDownLid(), 1, 0);
        EXPECT_GATED(newFormat, pit->m_FamilyIndex, 0, -1);
        EXPECT_GATED(newFormat, pit->m_SizeIndex, 1, -1);
        EXPECT_GATED(newFormat, pit->m_PitIs, 1, 0);
        // Kept in a variable because the two safe depths at the end of this section fall back on
        // it.
        const float fullDepth = newFormat ? 0.2f : 0.0f;  // old format before 2001.011: 0
        EXPECT_FLOAT_EQ(pit->m_FullDepth, fullDepth);
        EXPECT_GATED(after(2001.01), pit->m_PartFullMethod, 1, 0);
        // No value is required of files that do not store the nominal loss.
        if (after(2001.01)) { EXPECT_FLOAT_EQ(pit->m_NominalLoss, 25.0f); }
        EXPECT_GATED(after(2003.36), pit->m_FactorText, std::string("1.2"), std::string("1"));
        EXPECT_EQ(pit->m_HasPondTable, 0);
        EXPECT_GATED(after(2008), pit->m_ChartText, std::string("ch"), std::string());
        EXPECT_GATED(after(2008), pit->m_InflowAlignment, 1, -1);
        EXPECT_GATED(after(2008), pit->m_PitWidthText, std::string("600"), std::string());
        // This gate includes its own version, so of the listed files only the newest, 2020.05,
        // holds the flag.
        EXPECT_GATED(v >= 2020.05, pit->m_KuLocked, 1, 0);
        EXPECT_GATED(after(2016.02), pit->m_OwnFall, 1, 0);
        EXPECT_GATED(after(2016.02), pit->m_OwnFallText, std::string("40"), std::string());
        // Without stored values the minor depth is the full depth, and the major one below is 0.05
        // more. For 2017.02 that gives 0.2 and 0.25, for the old pit format 0 and 0.05. From
        // 2019.06 on both are stored, as 0.15 and 0.3.
        EXPECT_GATED_FLOAT(after(2017.08), pit->m_MinorSafeDepth, 0.15f, fullDepth);
        EXPECT_GATED_FLOAT(after(2017.12), pit->m_MajorSafeDepth, 0.3f, fullDepth + 0.05f);

        // ----- Detention basin and culvert (the basin part), headwall.
        auto* culvert = Find<CCulvert>("Cul1");
        auto* basinElement = Find<CDetentionBasin>("Basin1");
        ASSERT_NE(culvert, nullptr);
        ASSERT_NE(basinElement, nullptr);
        // A culvert is also a detention basin, so both elements go through the same checks. The
        // cast gives the two pointers one type for the list, and the trace names the element that
        // failed.
        for (const CDetentionBasin* basin : {basinElement, static_cast<CDetentionBasin*>(culvert)}) {
            SCOPED_TRACE(basin->m_Name);
            EXPECT_FLOAT_EQ(basin->m_HedCrestLength, 4.0f);
            EXPECT_FLOAT_EQ(basin->m_OutletLength, 12.0f);
            EXPECT_EQ(basin->m_ConduitCount, 2);
            EXPECT_FLOAT_EQ(basin->m_InitialStorage, 5.0f);
            EXPECT_GATED_FLOAT(after(1.15), basin->m_OutletManningN, 0.014f, -1.0f);
            EXPECT_GATED_FLOAT(after(1.15), basin->m_OutletChezyC, 80.0f, -1.0f);
            ASSERT_EQ(basin->m_StorageLevels.size(), 2u);
            EXPECT_FLOAT_EQ(basin->m_StorageValues[1], 400.0f);
            // This gate and those of the next three lines lie close together, between 2005.2 and
            // 2010.05, so each of the listed files holds all of these infiltration fields or none.
            EXPECT_GATED(v >= 2006.21, basin->m_InfiltrationPerimeters.size(), 1u, 0u);
            EXPECT_GATED(after(2006.22), basin->m_FloorPermeable, 1, 0);
            EXPECT_GATED(after(2006.22), basin->m_WallsPermeable, 1, 0);
            EXPECT_GATED_FLOAT(after(2006.22), basin->m_HydraulicConductivity, 1e-5f, 0.0f);
            EXPECT_GATED(after(1.22), basin->m_OrificeByDiameter, 0, 1);
            EXPECT_GATED(after(1.22), basin->m_OrificeDiameter, std::string("150"), std::string());
            EXPECT_GATED(after(1.27), basin->m_WeirCoefficient, std::string("1.6"), std::string("1.7"));
            EXPECT_GATED(after(98.6), basin->m_OrificeCentreLevel, std::string("18.3"), std::string());
            // The flag goes with the text above it: an absent centre level is an empty text with
            // the flag at 1, and the written 18.3 comes with 0.
            EXPECT_GATED(after(98.6), basin->m_OrificeCentreNotGiven, 0, 1);
            // The file 99.4 is just below this gate and must still show 0; 2000.2 is the first
            // listed one with the flag.
            EXPECT_GATED(after(99.419), basin->m_HighEarlyDischarge, 1, 0);
            EXPECT_GATED(after(2002.27), basin->m_PitSizeIndex, 1, -1);
            EXPECT_GATED(after(2011.11), basin->m_InitialLevelMode, 1, 0);
            EXPECT_GATED(after(2011.11), basin->m_MajorInitialLevel, std::string("18.6"), std::string());
            EXPECT_GATED(after(2012.1), basin->m_GrateLevelMode, 1, 0);
            EXPECT_GATED(after(2012.1), basin->m_GrateLevel, std::string("19.5"), std::string());
        }
        // Overtopping belongs to the culvert alone and so stands outside the loop over both
        // basins.
        EXPECT_GATED(after(2004.29), culvert->m_OvertoppingMode, 1, 0);
        EXPECT_GATED(after(2004.29), culvert->m_OvertoppingFlows.size(), 2u, 0u);
        auto* headwall = Find<CHeadwall>("HW1");
        ASSERT_NE(headwall, nullptr);
        EXPECT_EQ(headwall->m_EntryLossCoefficient, "0.6");

        // ----- Bridge with its opening section.
        auto* bridge = Find<CBridge>("B1");
        ASSERT_NE(bridge, nullptr);
        {
            SCOPED_TRACE("bridge opening");
            // The opening is stored like a channel section, so the same checks serve here and for
            // the creek. The trace tells the two calls apart in a failure.
            ExpectFixtureSection(bridge->GetOpeningSection(), v);
        }
        EXPECT_EQ(bridge->m_PierType, 2);
        ASSERT_EQ(bridge->m_PierOffsets.size(), 2u);
        EXPECT_FLOAT_EQ(bridge->m_PierOffsets[1], 2.5f);
        EXPECT_EQ(bridge->m_AbutmentType, 1);
        EXPECT_EQ(bridge->m_DeckTopLevel, "22");
        // The default is the text "1.7", as for the weir of a basin, although the gates differ:
        // 1.28 here and 1.27 there.
        EXPECT_GATED(after(1.28), bridge->m_WeirCoefficient, std::string("1.5"), std::string("1.7"));
        EXPECT_GATED(after(2006.04), bridge->m_ExpectedMaximumFlow, std::string("12"), std::string());
        EXPECT_GATED(after(2006.06), bridge->m_DownstreamLevelAtFlow, std::string("21.0"), std::string());

        // ----- Channels.
        auto* channel = Find<CChannel>("Chnl1");
        ASSERT_NE(channel, nullptr);
        EXPECT_FLOAT_EQ(channel->m_LeftSlope, 2.0f);
        EXPECT_FLOAT_EQ(channel->m_RightSlope, 1.5f);
        EXPECT_FLOAT_EQ(channel->m_BaseWidth, 1.0f);
        EXPECT_FLOAT_EQ(channel->m_Depth, 0.5f);
        EXPECT_GATED(after(98.61), channel->m_Roofed, 1, 0);
        EXPECT_EQ(channel->m_RepresentativeSection, 0);
        // For files up to 2008.07 the number of sections is left open; only the trapezoid values
        // above are required of them.
        if (after(2008.07)) { EXPECT_EQ(channel->GetSectionCount(), 2); }
        // Kinds 3 to 5 carry their section-reversed flag as printout level, taken when the writing
        // program (item 2, after 2014.08) is of 2018.03 or later.
        EXPECT_GATED(after(2014.08), channel->m_SectionReversed, 1, 0);
        auto* creek = Find<CIrregularChannel>("Crk1");
        ASSERT_NE(creek, nullptr);
        ASSERT_EQ(creek->GetSectionCount(), 2);
        // Absent means -1 here, whereas the channel above has 0 for the same member.
        EXPECT_GATED(after(2005.13), creek->m_RepresentativeSection, 1, -1);
        {
            SCOPED_TRACE("creek section 2");
            // The second section is the harder one to get right: its record starts where the first
            // ends, so a field too many or too few in the first would shift everything in it.
            ExpectFixtureSection(*creek->GetSection(1), v);
        }
        auto* multi = Find<CMultiChannel>("MC1");
        ASSERT_NE(multi, nullptr);
        ASSERT_EQ(multi->GetMemberCount(), 3);
        EXPECT_EQ(multi->GetMember(0)->m_Kind, kKindChannel);
        EXPECT_EQ(multi->GetMember(1)->m_Kind, kKindIrregularChannel);
        // Asserted because the cast below is a static one and does no check: with another kind it
        // would read a wrong object.
        ASSERT_EQ(multi->GetMember(2)->m_Kind, kKindCircularChannel);
        EXPECT_FLOAT_EQ(static_cast<CCircularChannel*>(multi->GetMember(2))->m_Diameter, 600.0f);
        EXPECT_EQ(multi->GetMember(1)->GetSectionCount(), 2);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(multi->GetMember(i)->m_SubChannel, 1) << i;

        // ----- Overflow route.
        auto* route = Find<COverflowRoute>("OF1");
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->GetVertexCount(), 3);
        EXPECT_DOUBLE_EQ(route->GetFirstVertex()->m_X, 190.0);
        EXPECT_FLOAT_EQ(route->m_TravelTime, 4.5f);
        // Without stored spill data the mode is 2, the crest level -1 and the rows none; of the
        // listed files only 1.05 is in that state.
        EXPECT_GATED(after(1.1), route->m_SpillMode, 1, 2);
        EXPECT_GATED_FLOAT(after(1.1), route->m_CrestLevel, 20.8f, -1.0f);
        EXPECT_GATED(after(1.1), route->GetSpillRowCount(), 2, 0);
        // Section ids of files below 2001.134 are renumbered against the data base's sections.
        if (after(2001.134) || !after(2000.2)) { EXPECT_GATED(after(2000.2), route->m_SectionId, 3, -1); }
        // The file 2000.2 equals this gate and so still shows an empty slope and an area share of
        // -1. The file 2001.10 is the first to hold them.
        EXPECT_GATED(after(2000.2), route->m_Slope, std::string("1.2"), std::string());
        EXPECT_GATED_FLOAT(after(2000.2), route->m_DownstreamAreaShare, 50.0f, -1.0f);
        // The fallbacks 0.3 and 0.6 are those of the cross-section, while the written 0.25 and 0.5
        // differ from the section's own 0.4 and 0.7, so values taken from the wrong record would
        // show.
        EXPECT_GATED_FLOAT(after(2001), route->m_SafeDepthMajor, 0.25f, 0.3f);
        EXPECT_GATED_FLOAT(after(2001), route->m_SafeDepthVelocity, 0.5f, 0.6f);
        EXPECT_GATED(after(2001), route->m_SafeDepthMode, 1, 0);
        EXPECT_GATED(after(2001.062), route->m_ReachLength, std::string("40"), std::string());
        EXPECT_GATED(after(2001.062), route->m_RoutingTexts[2], std::string("0.7"), std::string());
        EXPECT_GATED(after(2001.062), route->m_RoutingMethod, 2, 0);
        EXPECT_GATED(after(2002.08), route->m_KcMSource, 1, 0);
        EXPECT_GATED(after(2002.081), route->m_ChannelCondition, 2, 0);
        EXPECT_GATED(after(2006.05), route->m_SagWeirType, 2, -1);
        // An absent third text is "10" and not empty, unlike most absent texts here.
        EXPECT_GATED(after(2006.05), route->m_SagWeirTexts[2], std::string("12"), std::string("10"));
        EXPECT_GATED(after(2006.05), route->GetSagWeirRowCount(), 1, 0);
        EXPECT_GATED_FLOAT(after(2009.03), route->m_RoutePeakFlow, 0.9f, 0.0f);
        // A typed travel time, stored after 2016.01 and taken for older files.
        EXPECT_EQ(route->m_TravelTimeMode, 1);
        // Files before 2018.06 measure the polyline against the stored length (the background makes
        // them): 50 m against (2 × √(15² + 10²)) / 2.5 = 14.4 m is no polyline, so a straight line.
        EXPECT_GATED(after(2018.04), route->m_LengthMeasureMode, 0, 1);
        // The stored length stays, whichever way the measuring mode was settled.
        EXPECT_FLOAT_EQ(route->m_Length, 50.0f);

        // ----- Pump and devices.
        auto* pump = Find<CPump>("Pump1");
        ASSERT_NE(pump, nullptr);
        EXPECT_EQ(pump->m_SpillMode, 1);
        auto* brake = Find<CHydroBrake>("HB1");
        ASSERT_NE(brake, nullptr);
        EXPECT_DOUBLE_EQ(brake->m_Coefficients[7], 0.8);
        EXPECT_EQ(brake->m_StoredTexts[1], "h2");
        // Older files hold no crest level for the brake, and nothing is required of it there.
        if (after(2009.07)) { EXPECT_FLOAT_EQ(brake->m_CrestLevel, 19.9f); }
        auto* orifice = Find<COrifice>("Or1");
        ASSERT_NE(orifice, nullptr);
        EXPECT_EQ(orifice->m_Diameter, "150");
        EXPECT_DOUBLE_EQ(orifice->m_DischargeCoefficient, 0.65);
        // Files up to 2018.03 know the orifice by its diameter only, so it must come back as not
        // rectangular and with an empty width.
        EXPECT_GATED(after(2018.03), orifice->m_Rectangular, 1, 0);
        EXPECT_GATED(after(2018.03), orifice->m_Width, std::string("200"), std::string());
        if (after(2012.12)) {  // the own position of orifices and weirs is kept
            EXPECT_DOUBLE_EQ(orifice->m_X, 175.0);
            EXPECT_DOUBLE_EQ(orifice->m_Y, 45.0);
        }
        auto* weir = Find<CWeir>("W1");
        ASSERT_NE(weir, nullptr);
        EXPECT_EQ(weir->m_WeirType, 3);
        EXPECT_EQ(weir->m_WeirCrestLength, "2");
        EXPECT_EQ(weir->m_SideSlope, "0.5");
        EXPECT_EQ(weir->m_WeirCrestLevel, "20.1");

        // ----- Background (after 1.3) and long sections (after 1.29; the datum after 98.57).
        ASSERT_EQ(g_BackgroundShapes.GetCount(), after(1.3) ? 4 : 0);
        if (after(1.3)) {
            std::vector<CBkgShape*> shapes;
            for (CBkgShape* shape : g_BackgroundShapes) shapes.push_back(shape);
            auto* line = dynamic_cast<CBkgLine*>(shapes[0]);
            auto* polyline = dynamic_cast<CBkgPolyLine*>(shapes[1]);
            auto* arc = dynamic_cast<CBkgArc*>(shapes[2]);
            auto* text = dynamic_cast<CBkgText*>(shapes[3]);
            // The four casts are checked together before any of them is used. They also fix the
            // order, since each position in the list must hold its own class of shape.
            ASSERT_TRUE(line && polyline && arc && text);
            EXPECT_DOUBLE_EQ(line->m_Y2, 100.0);
            EXPECT_FLOAT_EQ(line->m_LineWidth, 1.0f);
            ASSERT_EQ(polyline->m_Coordinates.size(), 6u);
            EXPECT_DOUBLE_EQ(polyline->m_Coordinates[3], 30.0);
            EXPECT_DOUBLE_EQ(arc->m_StartX, 20.0);
            EXPECT_DOUBLE_EQ(arc->m_SecondY, 20.0);
            EXPECT_EQ(text->m_Text, "Smith Street");
            EXPECT_DOUBLE_EQ(text->m_Angle, 15.0);
            EXPECT_GATED(after(2009.06), text->m_HorizontalAlign, 6, 0);
            EXPECT_GATED(after(2009.06), text->m_VerticalAlign, 24, 0);
        }
        // "N1 to Out" keeps its route wherever the pipe joins the two nodes; "Pit1 to Gone" never.
        ASSERT_EQ(g_LongSections.GetCount(), after(1.29) ? 1 : 0);
        if (after(1.29)) {
            EXPECT_EQ(g_LongSections.GetHead()->m_Title, "N1 to Out");
            EXPECT_FLOAT_EQ(g_LongSections.GetHead()->m_StartingChainage, 100.0f);
            // Of the listed files only 1.3 has a long section without a datum, which must then be
            // 0; 98.58 is just past the gate and gives 5.
            EXPECT_GATED_FLOAT(after(98.57), g_LongSections.GetHead()->m_DatumElevation, 5.0f, 0.0f);
        }
    }
}

} // namespace

/*
 * Checks the values ResetProjectGlobals gives the program's global variables in its two modes,
 * Construct and Clear. Some options are switched on by the mere presence of a marker file. Most
 * tests answer that question with a lookup of their own, while the last one passes none and points
 * PLUVIX_DATA_DIR at a temporary folder instead. The globals belong to the whole process and are
 * not put back afterwards, so each test runs a Construct before it checks anything.
 */
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "exchange/cad/Globals.h"
#include "exchange/gis/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "rainfall/Globals.h"
#include "solvers/Globals.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The set is captured by value, so the returned function still works once the parameter is gone.
// An empty set answers false for every name.
MarkerFileTest Markers(std::set<std::string> present)
{
    return [present](const std::string& name) { return present.count(name) > 0; };
}

// Passing an empty set keeps marker files on the machine running the tests from switching on
// options that are expected to be 0.
void Construct() { ResetProjectGlobals(ProjectGlobalsReset::Construct, Markers({})); }

struct IntValue {
    const char* name;
    int* global;
    int expected;
};
struct RealValue {
    const char* name;
    // A copy rather than a pointer, so float globals widen to double and share one table with the
    // doubles. The copy is taken when the table is built, which therefore has to happen after
    // Construct.
    double actual;
    double expected;
};
struct TextValue {
    const char* name;
    const std::string* global;
    const char* expected;
};

TEST(ProjectGlobals, ConstructorValues)
{
    Construct();
    const std::vector<IntValue> ints = {
        {"g_EnsembleMode", &g_EnsembleMode, 1},
        {"g_Arr87Procedures", &g_Arr87Procedures, 1},
        {"g_UseCompleteStorms", &g_UseCompleteStorms, 0},
        {"g_StormSelectionMode", &g_StormSelectionMode, 0},
        {"g_MajorStormChoice", &g_MajorStormChoice, 2},
        {"g_MinorStormChoice", &g_MinorStormChoice, 2},
        {"g_UseMultiCore", &g_UseMultiCore, 1},
        {"g_ReservedInt1", &g_ReservedInt1, 2},
        {"g_ReservedInt2", &g_ReservedInt2, 1},
        {"g_ChainageSpare", &g_ChainageSpare, 0},
        {"g_PrintCurrentWindowOnly", &g_PrintCurrentWindowOnly, 0},
        {"g_PrintAsRaster", &g_PrintAsRaster, 1},
        {"g_RunoffRoutingLayout", &g_RunoffRoutingLayout, -1},
        {"g_ChainageDownstream", &g_ChainageDownstream, 1},
        {"g_AllowSmallerPipes", &g_AllowSmallerPipes, 0},
        {"g_RunMode", &g_RunMode, 1},
        {"g_ShowBackground", &g_ShowBackground, 1},
        {"g_ShowCatchments", &g_ShowCatchments, 1},
        {"g_ShowOverflowRoutes", &g_ShowOverflowRoutes, 1},
        {"g_FrictionFormula", &g_FrictionFormula, 1},
        {"g_ChannelFrictionMode", &g_ChannelFrictionMode, 1},
        {"g_CrossSectionFrictionMode", &g_CrossSectionFrictionMode, 1},
        {"g_UserTimeStepSet", &g_UserTimeStepSet, 0},
        {"g_NetworkFromGis", &g_NetworkFromGis, 0},
        {"g_ExtrapolateSections", &g_ExtrapolateSections, 0},
    };
    for (const IntValue& v : ints) EXPECT_EQ(*v.global, v.expected) << v.name;

    // The limits with an f suffix are expected as floats: 0.1f widened to double is about
    // 0.1000000015, too far from 0.1 for EXPECT_DOUBLE_EQ, which allows only four units in the
    // last place.
    const std::vector<RealValue> reals = {
        {"g_ClimateChangeFactor", g_ClimateChangeFactor, 1.0},
        {"g_ProceduresVersion", g_ProceduresVersion, 2020.061},
        {"g_HiddenFactor", g_HiddenFactor, 1.0},
        {"g_NodeSymbolSize", g_NodeSymbolSize, 4.0},
        {"g_MapScale", g_MapScale, 1.0},
        {"g_MapOffset", g_MapOffset, 0.0},
        {"g_MinFallAcrossPits", g_MinFallAcrossPits, 30.0},
        {"g_MinServiceClearance", g_MinServiceClearance, 0.1f},
        {"g_MinPipeSlope", g_MinPipeSlope, 0.01f},
        {"g_MinPitFreeboard", g_MinPitFreeboard, 0.15f},
        {"g_RunDuration", g_RunDuration, 60.0},
    };
    for (const RealValue& v : reals) EXPECT_DOUBLE_EQ(v.actual, v.expected) << v.name;

    const std::vector<TextValue> texts = {
        {"g_MajorAep", &g_MajorAep, "1%"},
        {"g_MinorAep", &g_MinorAep, "20%"},
        {"g_MaxSolutionPointSpacing", &g_MaxSolutionPointSpacing, "50"},
        {"g_SensitivityPavedArea", &g_SensitivityPavedArea, "10"},
        {"g_SensitivityGrassedTime", &g_SensitivityGrassedTime, "20"},
        {"g_DxfPitLayer", &g_DxfPitLayer, ""},
    };
    for (const TextValue& v : texts) EXPECT_EQ(*v.global, v.expected) << v.name;

    // The global is a pointer to one of the storm lists, so the addresses are compared. The burst
    // list goes with g_UseCompleteStorms being 0 above.
    EXPECT_EQ(g_EnsembleStormList, &g_BurstStormList);
    EXPECT_EQ(g_BackgroundColour, 0xC0C0C0u);
    for (int i = 0; i < kRunStormChoices; ++i) {
        EXPECT_EQ(g_MajorStorms[i], -1);
        EXPECT_EQ(g_MinorEnsembleStorms[i], -1);
    }
}

TEST(ProjectGlobals, ConstructorMakesTheOneRationalMethodModel)
{
    Construct();
    // Without this the index would still be 0 from the first Construct, and the last check could
    // not show that the second one sets it.
    g_DefaultModelIndex = 5;
    Construct(); // the models of the earlier construction are deleted, not kept beside the new one
    // An ASSERT, because GetHead below needs a list that has an entry.
    ASSERT_EQ(g_HydrologicalModels.GetCount(), 1);
    const CLossModel* model = g_HydrologicalModels.GetHead();
    EXPECT_EQ(model->m_Name, "Rational Method");
    EXPECT_EQ(model->m_Type, 4);
    EXPECT_EQ(g_DefaultHydrologicalModel, model);
    EXPECT_EQ(g_DefaultModelIndex, 0);
}

TEST(ProjectGlobals, ClearSetsOnlyWhatDeleteContentsResets)
{
    Construct();
    // Construct leaves the offset at 0 and Clear makes it 50, so this value tells the two modes
    // apart.
    EXPECT_EQ(g_MapOffset, 0.0);

    // From here to the pipe label mode, each value differs from the one expected after the clear,
    // so a skipped reset shows up: 12 nodes must become 0, and a pipe label mode of 7 must become
    // 1.
    g_MapScale = 2.5;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 2000.0;
    g_NodeSymbolSize = 9.0;
    g_NodeCount = 12;
    g_LinkCount = 11;
    g_CatchmentCount = 3;
    g_BasinCount = 2;
    g_IrregularChannelCount = 1;
    g_CatchmentLabelMode = 0;
    g_PipeLabelMode = 7;
    // Construct gives 1 and "1%" for these two, so finding 2 and "5%" after the clear proves that
    // neither was set again.
    g_RunMode = 2;
    g_MajorAep = "5%";

    ResetProjectGlobals(ProjectGlobalsReset::Clear);
    EXPECT_EQ(g_MapOffset, 50.0);
    EXPECT_EQ(g_MapScale, 1.0);
    EXPECT_EQ(g_MapOriginX, 0.0);
    EXPECT_EQ(g_MapOriginY, 0.0);
    EXPECT_EQ(g_NodeSymbolSize, 4.0);
    for (int counter : {g_NodeCount, g_LinkCount, g_CatchmentCount, g_BasinCount, g_IrregularChannelCount})
        EXPECT_EQ(counter, 0);
    for (int mode : {g_PipeLabelMode, g_NodeLabelMode, g_ChannelLabelMode, g_IrregularLabelMode,
                     g_CatchmentLabelMode, g_OverflowRouteLabelMode})
        EXPECT_EQ(mode, 1);
    // Options that only the constructor sets survive a clear.
    EXPECT_EQ(g_RunMode, 2);
    EXPECT_EQ(g_MajorAep, "5%");
    EXPECT_EQ(g_HydrologicalModels.GetCount(), 1);
}

TEST(ProjectGlobals, MarkerFilesSwitchTheirOptions)
{
    struct Case {
        const char* marker;
        int* global;
    };
    const std::vector<Case> cases = {
        {"ExtrapolateXS.yes", &g_ExtrapolateSections},
        {"EnableBetaFeatures.yes", &g_BetaFeatures},
        {"EnableCompleteStorms.yes", &g_CompleteStormsEnabled},
    };
    for (const Case& c : cases) {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, Markers({c.marker}));
        // Every option is checked for every marker. With only EnableBetaFeatures.yes present,
        // g_BetaFeatures must be 1 and the other two 0, which catches a marker tied to the wrong
        // option as well as a 1 left over from the pass before.
        for (const Case& other : cases) EXPECT_EQ(*other.global, other.global == c.global ? 1 : 0) << c.marker;
    }
    // The clear does not read them again.
    ResetProjectGlobals(ProjectGlobalsReset::Construct, Markers({"ExtrapolateXS.yes"}));
    ResetProjectGlobals(ProjectGlobalsReset::Clear);
    EXPECT_EQ(g_ExtrapolateSections, 1);
}

TEST(ProjectGlobals, MarkerFilesAndDataBaseOfTheProgramDataFolder)
{
    TempFolder data;
    const char* old = std::getenv("PLUVIX_DATA_DIR");
    // Copied before setenv, which may invalidate the text getenv returned. After that, old is only
    // compared with null.
    const std::string previous = old ? old : "";
    setenv("PLUVIX_DATA_DIR", data.Path().c_str(), 1);
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // reset looks for it.
    std::ofstream(data.File("EnableCompleteStorms.yes")) << "contents are never read";

    ResetProjectGlobals(ProjectGlobalsReset::Construct);
    EXPECT_EQ(g_CompleteStormsEnabled, 1);
    EXPECT_EQ(g_ExtrapolateSections, 0);
    EXPECT_EQ(g_BetaFeatures, 0);
    EXPECT_EQ(g_DefaultDataBasePath, data.File("Pluvix.db1"));

    // A variable that was not set is removed again rather than left as an empty string. The checks
    // above are EXPECTs, so a failed one still reaches this point.
    if (old)
        setenv("PLUVIX_DATA_DIR", previous.c_str(), 1);
    else
        unsetenv("PLUVIX_DATA_DIR");
}

} // namespace

/*
 * Puts the project-wide globals back to known values, in one of three variants chosen by the
 * caller. ResetProjectGlobals is the single entry and hands the work to local helpers that assign
 * the globals directly and return nothing. The Clear variant runs one helper and stops, while the
 * other two share the sequence of Construct helpers. Construct adds the reading of the marker
 * files, and BeforeRead adds the stored items that the shared helpers do not cover. A new global
 * therefore has to go into the helper whose variants should reset it.
 */
#include "app/ProjectGlobals.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "exchange/cad/Globals.h"
#include "exchange/gis/Globals.h"
#include "overflow/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "platform/Paths.h"
#include "rainfall/Globals.h"
#include "solvers/Globals.h"
#include "solvers/PressureSolver.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <algorithm>
#include <iterator>

namespace {

void ConstructEnsembleDefaults()
{
    g_EnsembleMode = 1;
    g_UseCompleteStorms = 0;
    // This pointer and g_UseCompleteStorms have to agree: 0 goes with the burst list.
    // OnProjectOptions sets the two together for the same reason.
    g_EnsembleStormList = &g_BurstStormList;
    g_EnsembleResultKind = 0;
    g_LegacyEnsembleFile = 0;
    g_Arr87Procedures = 1;
    g_ClimateChangeFactor = 1.0f;
}

void ReadMarkerFiles(const MarkerFileTest& markerFileExists)
{
    // An empty function object tests as false, and the default test takes its place. The
    // conditional yields a temporary, which the const reference keeps alive until the end of this
    // function.
    const MarkerFileTest& exists = markerFileExists ? markerFileExists : MarkerFileTest(MarkerFileExists);
    g_ExtrapolateSections = exists("ExtrapolateXS.yes") ? 1 : 0;
    g_BetaFeatures = exists("EnableBetaFeatures.yes") ? 1 : 0;
    g_CompleteStormsEnabled = exists("EnableCompleteStorms.yes") ? 1 : 0;
}

void ConstructRunAndFileOptions()
{
    g_StormSelectionMode = 0;
    g_MajorAep = "1%";
    g_MinorAep = "20%";
    g_ResultsEveryTimeStep = 0;
    g_ProceduresVersion = 2020.061;
    g_BasicModelAvailable = 0;
    g_SerializingProjectFile = 0;
    g_UseMultiCore = 1;
    g_OscillationCheckFlag = 0;
    g_OscillationFoundFlag = 0;
    g_OscillationDampingUsed = 0;
    g_ResultsAtStorageStepOnly = 0;
    g_HiddenOption1 = 0;
    g_HiddenOption2 = 0;
    g_HiddenOption3 = 0;
    g_HiddenOption4 = 0;
    g_HiddenFactor = 1.0f;
    g_ReservedInt1 = 2;
    g_ReservedInt2 = 1;
    g_ChainageSpare = 0;
    g_ReservedInt4 = 0;
    g_ReservedInt5 = 0;
    g_ReservedInt6 = 0;
    // Kept as text, since the options dialog edits it as text and OnProjectOptions compares it as
    // text.
    g_MaxSolutionPointSpacing = "50";
    g_PrintCurrentWindowOnly = 0;
    g_PrintAsRaster = 1;
    g_RunoffRoutingLayout = -1;
    g_UnsteadyHydraulics = 0;
    g_NetworkFromGis = 0;
    g_NetworkPeakInflowSum = 0.0f;
    g_LevelsAssignedMessageShown = 0;
}

void ConstructHydrologicalModels()
{
    // The default pointer refers to an entry of this list, so it is cleared together with the list
    // and set again only when the new model exists.
    g_HydrologicalModels.DeleteAllAndClear();
    g_DefaultHydrologicalModel = nullptr;
    g_DefaultModelIndex = -1;
    g_ReopenCatchmentDialog = 0;
    g_RoofedAreasUsed = 0;
    // Type 4 is the value OnProjectOptions tests when it decides on the menu.
    auto* model = new CLossModel("Rational Method", 4);
    g_HydrologicalModels.AddTail(model);
    g_DefaultHydrologicalModel = model;
    // The list was emptied above, so the model just added is its first entry, index 0. Pointer and
    // index must name the same entry.
    g_DefaultModelIndex = 0;
}

void ConstructDesignAndViewOptions()
{
    g_NodeSymbolSize = 4.0;
    g_MapScale = 1.0;
    // The constructor's offset is 0, whereas Clear() sets 50. The variant that runs last therefore
    // decides the offset: BeforeRead after Clear leaves 0.
    g_MapOffset = 0.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
    g_ChainageDownstream = 1;
    g_DxfPitLayer.clear();
    g_DxfPipeLayer.clear();
    g_DxfBackgroundLayer.clear();
    g_DxfScreenDC = nullptr;
    g_MinFallAcrossPits = 30.0f;
    // The options dialog shows this value and the pit freeboard multiplied by 1000, so 0.1 appears
    // as 100 and 0.15 as 150. The minimum fall across pits is already held as displayed, 30.
    g_MinServiceClearance = 0.1f;
    g_MinPipeSlope = 0.01f;
    g_MinPitFreeboard = 0.15f;
    g_AllowSmallerPipes = 0;
    g_AlignSoffits = 0;
    g_SensitivityRun = 0;
    g_RunPurpose = 0;
    g_RunMode = 1;
    g_SensitivityPavedArea = "10";
    g_SensitivitySupplementaryArea = "10";
    g_SensitivityGrassedArea = "10";
    g_SensitivityPavedTime = "20";
    g_SensitivityGrassedTime = "20";
    g_ShowBackground = 1;
    g_ShowCatchments = 1;
    g_ShowOverflowRoutes = 1;
    g_RunDuration = 60.0f;
    g_MajorStormChoice = 2;
    g_MinorStormChoice = 2;
    g_DefaultSagBlockingFactor = 0.0f;
    g_DefaultOnGradeBlockingFactor = 0.0f;
}

void ConstructStormChoices()
{
    // The bounds come from the arrays themselves, so each slot gets -1 even if an array's size
    // changes.
    std::fill(std::begin(g_MajorStorms), std::end(g_MajorStorms), -1);
    std::fill(std::begin(g_MinorStorms), std::end(g_MinorStorms), -1);
    std::fill(std::begin(g_MajorEnsembleStorms), std::end(g_MajorEnsembleStorms), -1);
    std::fill(std::begin(g_MinorEnsembleStorms), std::end(g_MinorEnsembleStorms), -1);
}

void ConstructDataBaseAndFriction()
{
    // "Pluvix.db1" of the program-data folder.
    g_DefaultDataBasePath = JoinPath(ProgramDataFolder(), "Pluvix.db1");
    g_FrictionFormula = 1;
    g_LastPipeTypeIndex = -1;
    g_LastPipeSizeIndex = -1;
    g_ChannelFrictionMode = 1;
    g_CrossSectionFrictionMode = 1;
    g_BackgroundColour = 0xC0C0C0;
    g_UserTimeStepSet = 0;
    g_LegacyBlockingFile = 0;
    g_LegacyRationalModelFile = 0;
}

// The stored values that the constructor leaves to the program's start: a file that lacks them must
// not inherit them from the project open before.
void ResetStoredItemsToStartValues()
{
    g_ResultsVersion.clear();
    g_MinorIfdTable.clear();
    g_MajorIfdTable.clear();
    g_IfdDepthsTable.clear();
    g_RationalIfdDepthsTable.clear();
    g_BomPolynomialTable.clear();
    // The loop runs over addresses because a list of the strings themselves would hold copies, and
    // clearing those would leave the globals untouched.
    for (std::string* text : {&g_Ifd2Year1Hour, &g_Ifd2Year12Hour, &g_Ifd2YearSpare, &g_Ifd2Year72Hour,
                              &g_Ifd50Year1Hour, &g_Ifd50Year12Hour, &g_Ifd50YearSpare, &g_Ifd50Year72Hour, &g_IfdF2,
                              &g_IfdF50, &g_IfdSkew})
        text->clear();
    std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
    g_MajorStormAri.clear();
    g_MinorStormAri.clear();

    // No results: the run's globals as before any run.
    g_ResultsAvailable = 0;
    g_RunStormCount = 0;
    g_RunStormSet = 0;
    g_UnsteadyHydraulics = 0;
    g_LiteHydraulics = 0;
    // Sets the length as well as the values: afterwards there are kMaxRunStorms zeros, whatever
    // size the last run left.
    g_StepCounts.assign(kMaxRunStorms, 0);
    g_RunLog.clear();
    g_RunLog2.clear();

    g_ViewSetting1 = 0;
    g_ViewSetting2 = 0;
    g_ViewSetting3 = 0;
    g_AnimationSpeed = 2.0f;
    g_LegacyOutletInvert.clear();
    g_CrossSectionIdsRenumbered = 0;

    // These are the twelve counters of NameCounterAddresses() plus the headwall counter. A new
    // name counter needs an entry here, or it would carry on from the project open before.
    for (int* counter : {&g_BridgeCounter, &g_CatchmentNameCounter, &g_ChannelNameCounter,
                         &g_CircularChannelNameCounter, &g_BasinNameCounter, &g_CulvertNameCounter,
                         &g_IrregularChannelNameCounter, &g_MultiChannelNameCounter, &g_NodeNameCounter,
                         &g_OverflowRouteNameCounter, &g_PipeNameCounter, &g_PitNameCounter, &g_HeadwallNameCounter})
        *counter = 1;
    // Only BeforeRead restarts the id counter; Clear and Construct leave it alone.
    g_NextElementId = 1;
}

void Clear()
{
    // The elements are gone: none stays in view, and the drawing starts at the zoom that every
    // initial update of the plan view gives.
    g_VisibleElements.RemoveAll();
    g_OrderedNodes.RemoveAll();
    g_DrawingZoom = 2.0;
    // Only the tallies are zeroed here. The elements themselves are in g_ShapeList, which the
    // document empties.
    g_CatchmentCount = 0;
    g_IrregularChannelCount = 0;
    g_BasinCount = 0;
    g_NodeCount = 0;
    g_LinkCount = 0;

    g_PipeLabelMode = 1;
    g_NodeLabelMode = 1;
    g_ChannelLabelMode = 1;
    g_IrregularLabelMode = 1;
    g_CatchmentLabelMode = 1;
    g_OverflowRouteLabelMode = 1;

    g_NodeSymbolSize = 4.0;
    g_MapScale = 1.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
}

} // namespace

void ResetProjectGlobals(ProjectGlobalsReset kind, const MarkerFileTest& markerFileExists)
{
    // The basic model's pressure records live only for one solver call; none survive a reset.
    EmptyPressureRecords();
    // Returns before the Construct helpers, so options, hydrological models and storm choices
    // survive a Clear.
    if (kind == ProjectGlobalsReset::Clear) {
        Clear();
        return;
    }
    // In the order the document's constructor sets them.
    ConstructEnsembleDefaults();
    // Skipped for BeforeRead, so opening a project does not change the switches found at start-up.
    if (kind == ProjectGlobalsReset::Construct) ReadMarkerFiles(markerFileExists);
    ConstructRunAndFileOptions();
    ConstructHydrologicalModels();
    ConstructDesignAndViewOptions();
    ConstructStormChoices();
    ConstructDataBaseAndFriction();
    // Construct leaves these items out, so a caller that needs them at their start values has to
    // ask for BeforeRead.
    if (kind == ProjectGlobalsReset::BeforeRead) ResetStoredItemsToStartValues();
}

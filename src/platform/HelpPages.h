/*
 * Gives callers and tests one shared set of help file names. Each constant is a bare file name
 * without a folder, so it has to be joined to the help folder before the page can be opened. The
 * array at the end refers to the constants by name, so a changed string also changes what is
 * checked there. A constant that is added but not entered in kAll still compiles and merely
 * escapes that check.
 */
#pragma once
// The pages of the help (res/help/, installed as <program folder>/help/) that the program opens.
// Every Help button, help command and help message box names its page from this table, so that
// the tests can check that each page ships with the program.

namespace HelpPage {
// The inline keyword gives each constant one definition for the whole program, however many source
// files include the header. constexpr fixes the pointer and const protects the characters.
inline constexpr const char* kIntroduction = "Introduction.htm";
// Like many names here this one contains spaces, so code that puts it into a URL must encode them,
// and a shell command line needs quotes.
inline constexpr const char* kOverview = "Pluvix Help December 2002.htm";
inline constexpr const char* kDescription = "Description PS.htm";
inline constexpr const char* kProjectOptions = "Project options PS.htm";
// Elements
inline constexpr const char* kPit = "Pit PS.htm";
inline constexpr const char* kOldPit = "Old Pit PS.htm";
// The endings .htm and .html are mixed in this table. The ending is part of each string and cannot
// be derived from the rest of the name.
inline constexpr const char* kQudmDesign = "QUDM design procedures.html";
inline constexpr const char* kBaseflow = "Baseflow PS.htm";
inline constexpr const char* kInflowHydrograph = "User-provided inflow hydrograph PS.htm";
inline constexpr const char* kOutletNode = "Outlet node PS.htm";
inline constexpr const char* kDetentionBasin = "Detention basin PS.htm";
inline constexpr const char* kHeadwall = "Headwall PS.htm";
inline constexpr const char* kCulvert = "Culvert PS.htm";
inline constexpr const char* kBridge = "Bridge PS.htm";
inline constexpr const char* kPipe = "Pipe PS.htm";
inline constexpr const char* kPrismaticChannel = "Prismatic channel PS.htm";
inline constexpr const char* kIrregularChannel = "Irregular channel PS.htm";
inline constexpr const char* kMultiChannel = "Multi-channel PS.htm";
inline constexpr const char* kSurveyData = "Survey data PS.htm";
inline constexpr const char* kOverflowRoute = "Overflow route PS.html";
inline constexpr const char* kOverflowRouteFromStorage = "Overflow route from a detention basin or headwall.html";
inline constexpr const char* kOverflowRouteDataBase = "Overflow route data base PS.htm";
inline constexpr const char* kPump = "Pump PS.html";
inline constexpr const char* kOrifice = "Orifice PS.html";
inline constexpr const char* kWeir = "Weir PS.htm";
inline constexpr const char* kSubCatchment = "Sub-catchment PS.htm";
inline constexpr const char* kSubCatchmentRational = "Sub-catchment rational method PS.htm";
// The two sub-catchment dialogs spell this page's name differently; both pages ship.
inline constexpr const char* kIlClSubCatchment = "IL-CL sub-catchment PS.html";
// Differs from the name above only in the case of one letter, "IL-Cl" against "IL-CL". On a
// case-sensitive file system these are two separate files, so folding the case or merging the
// constants would leave one of them unused.
inline constexpr const char* kIlClSubCatchmentOfSubCatchDlg = "IL-Cl sub-catchment PS.html";
inline constexpr const char* kRorbLayout = "RORB model layout.htm";
inline constexpr const char* kWbnmLayout = "WBNM model layout.htm";
inline constexpr const char* kRaftsLayout = "RAFTS model layout.htm";
// Data bases and hydrological models
inline constexpr const char* kPipeDataBase = "Pipe data base PS.htm";
inline constexpr const char* kPitDataBase = "Pit data base PS.htm";
inline constexpr const char* kDefaultDataBase = "Default data base DB.htm";
inline constexpr const char* kHydrologicalModels = "Hydrological model DB.htm";
inline constexpr const char* kIlClModel = "ARR2016 IL-CL hydrological model.html";
inline constexpr const char* kOkrimModel = "OKRIM hydrological model PS.htm";
inline constexpr const char* kStorageRoutingModel = "Storage routing hydrological model PS.htm";
inline constexpr const char* kRationalModel = "Rational method model PS.htm";
// Rainfall
inline constexpr const char* kRainfallData = "Rainfall data PS.htm";
// The rational method has its own page beside the general one for sub-catchments, models and
// rainfall; a renamed set means changing kSubCatchmentRational, kRationalModel and this constant.
inline constexpr const char* kRationalRainfall = "Rainfall data for rational method PS.htm";
inline constexpr const char* kIfdData = "IFD data PS.htm";
inline constexpr const char* kArr87Pattern = "ARR87 pattern DB.htm";
inline constexpr const char* kArr2016Rainfall = "Inputting ARR2016 rainfall data.html";
inline constexpr const char* kSelectStorms = "Select Storms PSs.htm";
inline constexpr const char* kCustomiseStorms = "Customise storms PS.htm";
// Analysis, views and printing
inline constexpr const char* kSensitivity = "Sensitivity testing DB.htm";
inline constexpr const char* kCustomiseText = "Customise text DB.htm";
inline constexpr const char* kPrinting = "Printing to DB.htm";
// New constants belong above kAll, because its initializer can only name what has already been
// declared.
inline constexpr const char* kDxfLongSections = "Exporting DXF long sections.htm";

// Every page above, for the checks that they ship.
inline constexpr const char* kAll[] = {
    kIntroduction, kOverview, kDescription, kProjectOptions, kPit, kOldPit, kQudmDesign, kBaseflow,
    kInflowHydrograph, kOutletNode, kDetentionBasin, kHeadwall, kCulvert, kBridge, kPipe,
    kPrismaticChannel, kIrregularChannel, kMultiChannel, kSurveyData, kOverflowRoute,
    kOverflowRouteFromStorage, kOverflowRouteDataBase, kPump, kOrifice, kWeir, kSubCatchment,
    kSubCatchmentRational, kIlClSubCatchment, kIlClSubCatchmentOfSubCatchDlg, kRorbLayout, kWbnmLayout,
    kRaftsLayout, kPipeDataBase, kPitDataBase, kDefaultDataBase, kHydrologicalModels, kIlClModel,
    kOkrimModel, kStorageRoutingModel, kRationalModel, kRainfallData, kRationalRainfall, kIfdData,
    kArr87Pattern, kArr2016Rainfall, kSelectStorms, kCustomiseStorms, kSensitivity, kCustomiseText,
    kPrinting, kDxfLongSections};
} // namespace HelpPage

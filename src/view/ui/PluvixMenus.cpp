/*
 * Holds the contents of the plan view's menu bars as flat tables of path and command id. Build
 * joins the parts in the order of the bar, and the resource number decides which storm selection
 * and analysis rows go in. MenuResource keeps one finished table per bar for the life of the
 * program. CPluvixView::AttachToFrame turns the rows into menus, making a menu the first time its
 * path turns up, so the order of rows is the order on the screen.
 */
#include "view/ui/PluvixMenus.h"

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "view/ui/PluvixView.h"

namespace {

// The menus that all three bars share before and after the Project and Run menus.
void AddFileEditViewDraw(std::vector<MenuEntry>& m)
{
    // Rows of one menu must spell its path alike, ampersands included, because AttachToFrame looks
    // menus up by that text: "&File|Import" beside "&File|&Import" would make a second submenu. In
    // a text, "&" marks the access key and a tab sets off the shortcut. Id 0 makes a separator
    // whatever the last part says. The "Recent File" row is a place holder: AttachToFrame puts the
    // frame's recent-file actions there and does not use its text.
    m.insert(m.end(), {
        {"&File|&New\tCtrl+N", kIdFileNew},
        {"&File|&Open...\tCtrl+O", kIdFileOpen},
        {"&File|&Close", kIdFileClose},
        {"&File|&Save\tCtrl+S", kIdFileSave},
        {"&File|Save &As...", kIdFileSaveAs},
        {"&File|-", 0},
        {"&File|&Import|Import &DXF file...", kIdImportDxf},
        {"&File|&Import|&ESRI Shapefiles...", kIdImportShapefiles},
        {"&File|&Import|&Mapinfo MIF Files...", kIdImportMif},
        {"&File|&Import|PLUVIX &XML file...", kIdImportXml},
        {"&File|&Import|Me&rge File...", kIdImportMerge},
        {"&File|&Import|&Okrim Files...", kIdImportOkrim},
        {"&File|&Import|PLUVIX &Database (DB1) File...", kIdImportDataBase},
        {"&File|&Export|DXF &Plan...", kIdExportDxfPlan},
        {"&File|&Export|DXF &Long Section...", kIdExportDxfLongSection},
        {"&File|&Export|&ESRI Shapefiles...", kIdExportShapefiles},
        {"&File|&Export|&Mapinfo Files...", kIdExportMif},
        {"&File|&Export|PLUVIX &XML file...", kIdExportXml},
        {"&File|&Export|Me&rge File...", kIdExportMerge},
        {"&File|&Export|&Tuflow TS1 Files...", kIdExportTs1},
        {"&File|&Export|&12D Connection Data File...", kIdExport12d},
        {"&File|&Export|Pluvix &Template File...", kIdExportTemplate},
        {"&File|-", 0},
        {"&File|&Print Diagram...\tCtrl+P", kIdFilePrint},
        {"&File|P&rint Setup...", kIdFilePrintSetup},
        {"&File|-", 0},
        {"&File|Recent File", kIdFileMruFile1},
        {"&File|-", 0},
        {"&File|E&xit", kIdAppExit},

        {"&Edit|&Undo", kIdUndo},
        {"&Edit|&Redo", kIdRedo},
        {"&Edit|-", 0},
        {"&Edit|Cu&t\tCtrl+X", kIdEditCut},
        {"&Edit|&Copy\tCtrl+C", kIdEditCopy},
        {"&Edit|&Paste\tCtrl+V", kIdEditPaste},
        {"&Edit|&Delete\tDel", kIdDeleteShape},
        {"&Edit|-", 0},
        {"&Edit|&Find\tCtrl+F", kIdFind},
        {"&Edit|Find ?????", kIdFindIncomplete},
        {"&Edit|-", 0},
        {"&Edit|Copy &Data to Spreadsheet", kIdCopyDataToSpreadsheet},
        {"&Edit|Copy &Results to Spreadsheet", kIdCopyResultsToSpreadsheet},
        {"&Edit|Paste Data &from Spreadsheet", kIdPasteDataFromSpreadsheet},
        {"&Edit|Copy Check &HGL to Spreadsheet", kIdCopyCheckHgl},
        {"&Edit|Copy &Notes to Spreadsheet", kIdCopyNotes},

        {"&View|Zoom &Factor", kIdZoomFactor},
        {"&View|Zoom &Window", kIdZoomWindow},
        {"&View|Zoom &Extents", kIdZoomExtents},
        {"&View|&Pan", kIdPan},
        {"&View|&Index Sheet", kIdIndexSheet},
        {"&View|-", 0},
        {"&View|&Trim Drawing Edges", kIdTrimDrawingEdges},
        {"&View|E&xtend Drawing Area...", kIdExtendDrawingArea},
        {"&View|C&rop Drawing Area...", kIdCropDrawingArea},
        {"&View|-", 0},
        {"&View|&Large Text", kIdLargeText},
        {"&View|Show &Catchments", kIdShowCatchments},
        {"&View|&Background", kIdToggleBackground},
        {"&View|Background C&olour...", kIdBackgroundColour},
        {"&View|Property &Balloons", kIdPropertyBalloons},
        {"&View|Flood &Mapping", kIdFloodMapping},
        {"&View|Customise &Text...", kIdCustomiseText},
        {"&View|-", 0},
        {"&View|Last Run &Report", kIdLastRunReport},
        {"&View|&Animation", kIdAnimation},

        {"&Draw|&Node", kIdDrawNode},
        {"&Draw|Drainage &Pit", kIdDrawPit},
        {"&Draw|&Headwall", kIdDrawHeadwall},
        {"&Draw|&Bridge", kIdDrawBridge},
        {"&Draw|&Detention Basin", kIdDrawBasin},
        {"&Draw|-", 0},
        {"&Draw|P&ipe", kIdDrawPipe},
        {"&Draw|Pr&ismatic Channel", kIdDrawPrismaticChannel},
        {"&Draw|Irre&gular Channel", kIdDrawIrregularChannel},
        {"&Draw|&Multi Channel", kIdDrawMultiChannel},
        {"&Draw|&Overflow Route", kIdDrawOverflowRoute},
        {"&Draw|&RORB / WBNM Stream", kIdDrawStream},
        {"&Draw|-", 0},
        {"&Draw|Pu&mp", kIdDrawPump},
        {"&Draw|&Weir", kIdDrawWeir},
        {"&Draw|Or&ifice", kIdDrawOrifice},
        {"&Draw|-", 0},
        {"&Draw|&Sub-Catchment", kIdDrawCatchment},
    });
}

// The bars differ here in the storm selection alone. The ensemble bar gets one command for major
// and minor storms together, the main bar gets two separate ones, and the Rational Method bar gets
// none.
void AddProject(std::vector<MenuEntry>& m, int resource)
{
    m.push_back({"&Project|&Rainfall Data...", kIdRainfallData});
    // These rows go in between Rainfall Data and Hydrological Models, which is why the first row
    // is pushed on its own and the common rest is inserted afterwards.
    if (resource == kEnsembleMenuResource) {
        m.push_back({"&Project|&Select Major/Minor Storms", kIdSelectMajorMinorStorms});
    } else if (resource == kMainMenuResource) {
        m.push_back({"&Project|&Select Major Storms", kIdSelectMajorStorms});
        m.push_back({"&Project|Select &Minor Storms", kIdSelectMinorStorms});
    }
    m.insert(m.end(), {
        {"&Project|&Hydrological Models...", kIdHydrologicalModels},
        {"&Project|&Options...", kIdProjectOptions},
        {"&Project|D&escription...", kIdProjectDescription},
        {"&Project|-", 0},
        {"&Project|&Pipe Data Base...", kIdPipeDataBase},
        {"&Project|P&it Data Base...", kIdPitDataBase},
        {"&Project|O&verflow Route Data Base...", kIdOverflowRouteDataBase},
        {"&Project|&Default Data Base", kIdDefaultDataBase},
    });
}

// The Rational Method bar offers two analyses, the other bars six: major and minor storms for the
// Lite, Full unsteady and Basic models.
void AddRun(std::vector<MenuEntry>& m, int resource)
{
    if (resource == kRationalMenuResource) {
        // These rows use the same command ids as the Basic model rows of the other bars, with
        // shorter texts, so one handler and one enabling rule serve both. GetCommandState supplies
        // the longer text again when the default model is not a Rational one.
        m.insert(m.end(), {
            {"&Run|&Analyse major storms", kIdAnalyseMajorBasic},
            {"&Run|Analyse &minor storms", kIdAnalyseMinorBasic},
        });
    } else {
        m.insert(m.end(), {
            {"&Run|&Analyse major storms - Lite hydraulic model", kIdAnalyseMajorLite},
            {"&Run|Analyse &minor storms - Lite hydraulic model", kIdAnalyseMinorLite},
            {"&Run|Analyse major storms - &Full unsteady hydraulic model", kIdAnalyseMajorFull},
            {"&Run|Analyse minor storms - Full &unsteady hydraulic model", kIdAnalyseMinorFull},
            {"&Run|Ana&lyse major storms - Basic hydraulic model", kIdAnalyseMajorBasic},
            {"&Run|Anal&yse minor storms - Basic hydraulic model", kIdAnalyseMinorBasic},
        });
    }
    // The Mills row is in the table, but ChooseFrameMenu takes its action out of the menus
    // afterwards. The three Quantities rows have one more level in their path and so end up in a
    // submenu of Run.
    m.insert(m.end(), {
        {"&Run|-", 0},
        {"&Run|&Design", kIdDesign},
        {"&Run|-", 0},
        {"&Run|&Revise Pit Loss Coefficients Using QUDM Charts", kIdReviseLossesQudm},
        {"&Run|&Revise Pit Loss Coefficients Using Mills Equation", kIdReviseLossesMills},
        {"&Run|Revise &Overflow Route Travel Times", kIdReviseOverflowTravelTimes},
        {"&Run|&Quantities|&View", kIdQuantitiesView},
        {"&Run|&Quantities|&Print", kIdQuantitiesPrint},
        {"&Run|&Quantities|&Copy to Clipboard", kIdQuantitiesCopy},
    });
}

void AddHelp(std::vector<MenuEntry>& m)
{
    m.insert(m.end(), {
        {"&Help|&Contents", kIdHelpContents},
        {"&Help|&Using Help", kIdHelpUsing},
        {"&Help|Check for &Updates", kIdCheckForUpdates},
        {"&Help|&Download latest version", kIdDownloadLatestVersion},
        {"&Help|-", 0},
        {"&Help|&About PLUVIX...", kIdAppAbout},
    });
}

// The order of the calls is the order of the menus on the bar: File, Edit, View and Draw, then
// Project, Run and Help.
std::vector<MenuEntry> Build(int resource)
{
    std::vector<MenuEntry> m;
    AddFileEditViewDraw(m);
    AddProject(m, resource);
    AddRun(m, resource);
    AddHelp(m);
    return m;
}

} // namespace

const std::vector<MenuEntry>& MenuResource(int resource)
{
    // The tables are built at the first call and then kept, so the references handed out stay
    // valid and later calls cost nothing. The entries hold plain pointers to string literals,
    // which live as long as the program; a path put together at run time would need an owner of
    // its own.
    static const std::vector<MenuEntry> kMain = Build(kMainMenuResource);
    static const std::vector<MenuEntry> kRational = Build(kRationalMenuResource);
    static const std::vector<MenuEntry> kEnsemble = Build(kEnsembleMenuResource);
    static const std::vector<MenuEntry> kNone;
    switch (resource) {
    case kMainMenuResource: return kMain;
    case kRationalMenuResource: return kRational;
    case kEnsembleMenuResource: return kEnsemble;
    // An unknown number yields a table without rows, so a caller can loop over the result without
    // a test.
    default: return kNone;
    }
}


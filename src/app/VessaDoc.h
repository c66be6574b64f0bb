#pragma once
// The project document: the one open drainage project of the program. It owns the project-wide
// state (the network, the storms, the hydrological models, the data bases and the options, held in
// the subsystems' globals) and runs its life: construction, new project, reading, closing and the
// end of the program.

#include "platform/DC.h"
#include "platform/Document.h"
#include "platform/Geometry.h"
#include "platform/SafePtrList.h"
#include "platform/Services.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CArchive;
class LongSectionDefinition;
struct FileResult;
class cadshape;
class ImportRow;
class shapelist;

// What "Headwall Overflow Route Default Values" returns for the overflow routes that leave headwalls
// in old projects: the spill mode (0 weir equation, 1 table), the weir's coefficient and crest
// length as typed, and the table's level and discharge texts.
class CHeadwallOverflowDefaults : public CDialogData {
public:
    int m_SpillMode = 0;
    std::string m_WeirCoefficient;
    std::string m_CrestLength;
    std::vector<std::string> m_Levels;
    std::vector<std::string> m_Flows;
};

class CVessaDoc : public CDocument {
public:
    // How the file dialogs describe project files.
    static constexpr const char* kFileFilter = "PLUVIX Files (*.pvx)|*.pvx||";
    static constexpr const char* kDefaultExtension = "pvx";

    // Builds the state of a freshly started program: every project-wide option at its default, one
    // "Rational Method" model as the default model, an empty network, one storm of 30 minutes and
    // the GIS attribute columns.
    CVessaDoc();
    // Deletes everything the document owns (the end of the program).
    ~CVessaDoc() override;

    // A new project: the emptied document, then the default data base. A default data base that is
    // damaged or of an unknown format is reported and the project starts with empty data bases.
    bool OnNewDocument() override;
    // Reads the project file. A file that cannot be opened (a folder among them), is too large to be
    // held in memory, is refused or is found damaged leaves the open project as it was (with a
    // message) and gives false.
    bool OnOpenDocument(const std::string& path) override;
    // The reading of OnOpenDocument over the bytes of a project file already in memory; path names
    // the file in messages and in the items that depend on the file's place. The same refusals and
    // the same guarantee: false leaves the open project as it was.
    bool ReadProjectBytes(std::vector<std::uint8_t> bytes, const std::string& path);
    // Writes the project file; the earlier file is replaced only once the new one is complete and on
    // the disk. A file marked read-only is refused with the permission message; a link is written
    // through to its file, whose permissions stay.
    bool OnSaveDocument(const std::string& path) override;
    // Every save: whether results go into the file (asked once unless the person said not to ask
    // again), and before a save with results a backup copy without results beside the file.
    bool DoSave(const std::string& path, bool replace = true) override;
    // Empties the project before a new project and before a file is read: element counters, labels
    // and map transform reset, the title lines back to their placeholders, the network emptied.
    void DeleteContents() override;

    // Deletes every hydrological model and leaves no default model.
    void ClearHydrologicalModels();

    // The project file: written when the archive is storing, read when it is loading. A file of the
    // UK edition or of a later format is refused with a message (RefusedFile() then tells so).
    // Throws CArchiveException when the stream ends early or is inconsistent.
    void Serialize(CArchive& ar);
    // The storms block of the project file.
    void SerializeStorms(CArchive& ar);
    bool RefusedFile() const { return m_RefusedFile; }

    // Empties the network and the background after an aborted load: no results, the title lines
    // become the stored second project text.
    void ClearNetworkAndBackground();
    // False, with the basic model offered, when the network holds a bridge; otherwise the basic model
    // is not offered and the result is true.
    bool UpdateBasicModelMenu();
    // Old files: pipes that end at the outlet take the stored outlet invert, fixed (status 3).
    void ApplyLegacyOutletInvert();
    // Every overflow route leaving a headwall takes the default spill data, then checks its data.
    void ApplyHeadwallOverflowDefaults(const CHeadwallOverflowDefaults& defaults);

    // ----- Project-menu and background commands (app/DocumentCommands.cpp). Each returns what the
    // plan view must do afterwards (DocumentViewUpdate flags, 0 for nothing).

    // Project / Default Data Base: "Select Default Data Base for New Projects"; after OK the default
    // data base is loaded at once into an empty drawing, else the person is told when it will be used.
    unsigned OnDefaultDataBase();
    // Project / Description: the job description dialog with the description and the title block.
    unsigned OnProjectDescription();
    // Project / Hydrological Models: the models dialog; after a change the sub-catchments follow the
    // new default model and the menu bar is chosen again.
    unsigned OnHydrologicalModels();
    // Project / Options: "Project Options"; the options change only when something changed, which
    // marks the project modified and discards the results.
    unsigned OnProjectOptions();
    // Every pit's pit loss coefficient by the Mills equation, after a Yes.
    unsigned OnSetPitLossCoefficients();
    // Run / Revise Overflow Route Travel Times: every overflow route's computed travel time, after a Yes.
    unsigned OnReviseOverflowTravelTimes();
    // View / Background: shows or hides the background drawing.
    unsigned OnToggleBackground();
    // View / Background Colour...: the colour dialog with the background colour.
    unsigned OnBackgroundColour();
    // The help's overview page.
    unsigned OnHelpOverview();

    // ----- Exports of the network and its results (exchange/gis/ExportCommands.cpp).

    // File / Export / ESRI Shapefiles...: the six-layer shapefile set, with the last run's peak
    // results when there are any.
    unsigned OnExportShapefiles();
    // File / Export / Mapinfo Files...: the six-layer MapInfo MIF/MID set, with the last run's peak
    // results when there are any; asks for a projection when the header text has no "CoordSys".
    unsigned OnExportMapinfo();
    // File / Export / Tuflow TS1 Files: three ".ts1" time-series files per storm of the last run.
    unsigned ExportTs1Files();
    // File / Export / 12D Connection Data File: the names of the data bases for 12d.
    unsigned Export12dConnectionData();
    // The enabling rule of the document's commands and of the menu items whose rule the document
    // keeps; handled is false for any other command.
    struct CommandRule {
        bool handled = false;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
    };
    CommandRule GetCommandRule(int id) const;

    // ----- Imports of network data (exchange/gis/ImportBuilders.cpp). Each builder turns one row of
    // an import into an element of its kind: it finds the element by id, ends or name, or creates it,
    // copies the given cells into it and appends what it refuses to the import report.

    // Sub-catchments; layout 0 standard, 6 storage-routing, 8 storage-routing with slope and roughness.
    bool ImportCatchmentRecord(const ImportRow& row, std::string& report, int layout);
    // A sub-catchment row of the shapefile, MapInfo or XML import: cells 3 to 8 are the paved, grassed
    // and supplementary shares and times, 9 to 17 the lengths, slopes and roughnesses, 18 the lag, as
    // the exports write them. Under an initial and continuing loss default model these cells are
    // read as the three-part layout of the spreadsheet (EIA, pervious and RIA), whose cells 3 to 17
    // are the same; cell 18, the lag here but the rainfall multiplier there, is not read. The layout
    // the last paste chose stays for the next paste.
    bool ImportExportedCatchmentRecord(const ImportRow& row, std::string& report);
    // Detention basins (the spreadsheet paste); the basin, or null.
    cadshape* ImportDetentionBasinRecord(const ImportRow& row, std::string& report, bool rawCoordinates);
    // Plain nodes, headwalls and pits. False only when the element was neither found nor creatable,
    // or on a duplicate id in an import into an empty drawing.
    bool ImportNodeRecord(const ImportRow& row, std::string& report, bool rawCoordinates);
    // Overflow routes; new routes go into the container given.
    bool ImportOverflowRouteRecord(const ImportRow& row, std::string& report, int layout, shapelist& receiver);
    // Pipes; id -1 for none.
    bool ImportPipeRecord(const ImportRow& row, std::string& report, int id);
    // One service crossing or one surveyed ground point, given by its map position, along a pipe.
    bool ImportServiceRow(ImportRow& row, std::string& report, bool rawCoordinates);
    bool ImportSurveyRow(ImportRow& row, std::string& report, bool rawCoordinates);
    // After an import into an empty drawing: scales and moves the imported nodes into a drawing of
    // 1280 x 960 and sets the map transform to match. False, with a message and nothing changed,
    // when the import holds no node or all its nodes share one position (no scale can be found).
    bool FitImportedNetwork();
    // Keeps long imported surveys to their controlling points.
    void ThinImportedSurveys();

    // The program's XML network file (exchange/gis/XmlFile.cpp). The commands ask for the file through
    // the file service; the ...File forms take the path. An import that fails leaves the project as
    // it was. Each returns what the plan view must do afterwards (DocumentViewUpdate flags).
    unsigned ExportXmlFile();
    unsigned ImportXmlFile();
    bool WriteXmlFile(const std::string& path);
    unsigned ReadXmlFile(const std::string& path);

    // The shapefile set import (exchange/gis/ShapefileImport.cpp). The command asks for a file of the
    // set; ImportShapefileSet reads the set of the chosen path. An import that fails or is stopped
    // leaves the project as it was. Each returns what the plan view must do afterwards.
    unsigned OnImportShapefiles();
    unsigned ImportShapefileSet(const std::string& chosenPath);

    // The MapInfo MIF/MID set import (exchange/gis/MifImport.cpp), in the same two forms; the node
    // layer's header lines become the MapInfo header text.
    unsigned OnImportMapinfo();
    unsigned ImportMifSet(const std::string& chosenPath);

    // Merge files (exchange/gis/MergeFile.cpp): the whole network and background drawing written for
    // joining into another project, and the join of such a file into this one on the two nodes both
    // share by name. A merge that is refused or fails leaves the project as it was.
    unsigned ExportMergeFile();
    unsigned ImportMergeFile();
    bool WriteMergeFile(const std::string& path);
    unsigned ReadMergeFile(const std::string& path);

    // DXF (exchange/cad/DxfCommands.cpp). File / Export / DXF Plan...: the plan in map units through
    // the shipped template; ExportDxfPlan writes it to the chosen path (".dxf" added when the name
    // holds no "."). WriteBackgroundDxf writes the background drawing alone (the GIS exports, beside
    // their set). File / Import / DXF File...: while the network holds elements the drawing joins the
    // background; into an empty drawing it becomes pipes and pits (fileNew runs first when the
    // project has no storms). A refused network import leaves the project as it was. Each command
    // returns what the plan view must do afterwards.
    // WriteDxfPlanFile and WriteBackgroundDxf put the drawing in place only when it is complete and
    // say why when it cannot be written (false then).
    unsigned OnExportDxfPlan();
    unsigned ExportDxfPlan(const std::string& chosenPath);
    bool WriteDxfPlanFile(const std::string& chosenPath);
    bool WriteBackgroundDxf(const std::string& fileName);
    unsigned OnImportDxf(const std::function<void()>& fileNew);
    unsigned ImportDxfFile(const std::string& path, const std::function<void()>& fileNew);
    // The spreadsheet exchange (exchange/sheet/). Edit / Copy Data to Spreadsheet and Copy Results to
    // Spreadsheet put a tab-separated text on the clipboard and change nothing in the project; Edit /
    // Paste Data from Spreadsheet reads such a text from the clipboard as one step (applied whole, or
    // the project left as it was). Each returns what the plan view must do afterwards.
    unsigned OnCopyDataToSpreadsheet();
    unsigned OnCopyResultsToSpreadsheet();
    unsigned OnPasteDataFromSpreadsheet();

    // A copy of the open project in memory, and the project put back from such a copy (silently).
    std::vector<std::uint8_t> KeepProjectCopy();
    void RestoreProjectCopy(const std::vector<std::uint8_t>& bytes);

    // Set by every import before its first row: the network held no element.
    int m_ImportIntoEmptyDrawing = 0;
    // Set by the spreadsheet paste of a sub-catchment section: 2 impervious and pervious areas,
    // 3 EIA, pervious and RIA areas.
    int m_CatchmentPasteLayout = 2;

    // ----- Members in declared order
    int m_LegacyInt1 = -1;
    int m_LegacyInt2 = -1;
    std::string m_RainfallProcedureText;  // "2016" while ensemble storms are in use
    int m_KeepResults = 1;                // save results with the project
    int m_DontAskResults = 0;             // do not ask again whether to save results
    std::string m_ProjectText1;
    std::string m_ProjectText5;
    std::string m_ProjectText6;
    std::string m_ProjectText4;
    CSafePtrList<cadshape> m_PendingElements;  // emptied at the start of every read and write
    // The elements in network order (not owned), rebuilt by every set-up of the network for a run.
    CSafePtrList<cadshape> m_NetworkOrderList;
    int m_ProjectInt1 = 0;
    std::string m_ProjectText2;
    std::string m_TitleLine1;
    std::string m_TitleLine2;
    std::string m_TitleLine3;
    // The drawing area in drawing units (width, height).
    CSize m_DrawingSize{0, 0};
    std::string m_JobDescription;
    // The text at the top of every exported ".mif" file: reset at each initial update of the view,
    // replaced by an imported node layer's header lines, and given a "CoordSys" line by the export.
    std::string m_MapInfoHeader = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n";
    std::array<int, 10> m_MajorStormFlags{};
    std::array<int, 10> m_MinorStormFlags{};
    std::array<float, 4> m_ScaleFactors{1.0f, 1.0f, 1.0f, 1.0f};

    // ----- Long sections: the DXF long-section export (exchange/cad/LongSectionExport.cpp) and the
    // animation (view/Animation.cpp). Kept for the project's run, not stored.

    // File / Export / DXF Long Section...: the saved routes, then the preview of the chosen one.
    unsigned ExportDxfLongSection();
    // Draws the current long section into the DXF file (when fileName is not empty) and on the device
    // context (when given): 1 done, 0 failed (a missing template or an output that cannot be opened,
    // with a message; no current long section, silently).
    int DrawDxfLongSection(const std::string& fileName, int results, float scaleRatio, float datum,
                           float startingChainage, CDC* dc);
    // The current long section when it is still one of g_LongSections, else null.
    LongSectionDefinition* CurrentLongSection() const;

    LongSectionDefinition* m_CurrentLongSection = nullptr;  // not owned: an entry of g_LongSections
    int m_CurrentLongSectionIndex = -1;
    float m_LongSectionScaleRatio = 0.0f;   // horizontal to 1 vertical
    float m_LongSectionDatum = 0.0f;        // m; written by MeasureLongSectionRoute's callers
    int m_LongSectionResults = 1;           // draw the grade line and flows
    float m_PipeLineMultiplier = 1.0f;
    float m_PitLineMultiplier = 1.0f;
    float m_OtherLineMultiplier = 1.0f;
    float m_TextSizeMultiplier = 1.0f;
    int m_RouteHintShown = 0;               // the mouse-route hint was shown for this project
    std::string m_AnimationFromName;        // the remembered animation route
    std::string m_AnimationToName;

private:
    // reconnect: attach the link ends and check the rules of connection first (every save); the
    // snapshot of the open project taken before another file is read writes it as it is, silently.
    void WriteProject(CArchive& ar, bool reconnect);
    void WriteSnapshot(CArchive& ar);
    void ReadProject(CArchive& ar);
    void ReadNamedNodes(CArchive& ar);
    void SerializeLongSections(CArchive& ar);
    void SerializeBackgroundShapes(CArchive& ar);
    void DeleteBackgroundShapes();
    void ConvertStormFlagsToStormNumbers();
    // The steps between and after the items of a file that is read.
    void ChooseDefaultModel();
    bool AfterNetworkSection();  // false when the network section was aborted: the read ends
    void AfterFrictionItems();
    void CorrectRunStormSet();
    void RenumberOverflowCrossSections();
    void AfterBasicModelItem();
    void AfterOptionItems(const std::string& path);  // path: the file being read
    void AfterLastItem();
    // The results the file holds made displayable: the run storms found again, the worst case
    // selected and every storm's peaks taken from its stored series.
    void RestoreStoredResults();
    void ApplyChainageDirectionToPipes();
    void DropLongSectionsWithoutRoute();
    void UpgradeOldPipeSizes();
    void UpgradeHeadwallOverflows();
    void CheckOverflowRouteLengths();
    void RecomputeBasinVolumes();
    void ConvertOldIlClCatchments();

    void RestoreSnapshot(const std::vector<std::uint8_t>& bytes);
    void ResetForRead();

    bool m_RefusedFile = false;
    bool m_Restoring = false;  // reading back the open project after a failed open: nothing is asked
    bool m_AepChangedSinceResults = false;
};

// What the plan view does after a command of the document.
enum DocumentViewUpdate : unsigned {
    kViewRepaint = 1,             // the plan is drawn again at the next paint
    kViewRedrawNow = 2,           // the plan is drawn again at once
    kViewClearResults = 4,        // the results are discarded (CPluvixView::ClearResults)
    kViewChooseMenu = 8,          // the frame's menu bar is chosen again for the default model
    kViewUpdateCompleteFlags = 16, // the view's data-complete flags are refreshed
    kViewTrimDrawingEdges = 32     // the drawing edges are trimmed to the network (CPluvixView::TrimDrawingEdges)
};

// The data of the job description dialog ("CJobDescriptionDlg"): the comments (control 1010), which
// hold the project's description, and the description (control 102, at the top), which holds the
// three title-block lines joined by "\r\n".
class CJobDescriptionData : public CDialogData {
public:
    std::string m_Comments;
    std::string m_Description;
};

// The data of the hydrological models dialog ("CLossModelsDlg"): the runoff-routing layout (-1 none,
// 0 RORB, 1 RAFTS, 2 WBNM) in and out, and whether anything changed. The dialog changes the models
// and the default model itself.
class CLossModelsData : public CDialogData {
public:
    int m_Layout = -1;
    int m_Changed = 0;
};

// The data of "Select Default Data Base for New Projects" ("CSelectDefaultDataBase"): the chosen file
// name and the position of the chosen entry; on OK the dialog has made the file the default data
// base named by g_DefaultDataBasePath.
class CSelectDefaultDataBaseData : public CDialogData {
public:
    std::string m_FileName;
    int m_Selection = -1;
};

// The data of the system's colour dialog ("CColorDialog"): the colour shown first and the one chosen.
class CColourDialogData : public CDialogData {
public:
    COLORREF m_Colour = 0;
};

// The title block of the job description dialog: the three lines joined by "\r\n".
std::string JoinTitleBlock(const std::string& line1, const std::string& line2, const std::string& line3);
// Splits an edited title-block text back into three lines: with c the position of its first "\r"
// and l that of its last "\n" (-1 when none), line 1 is the first c characters, line 2 the l - c - 3
// characters from c + 2, line 3 everything after l (the whole text without a line feed).
void SplitTitleBlock(const std::string& text, std::string& line1, std::string& line2, std::string& line3);

// The twelve element name counters in the order the project file keeps them.
std::array<int*, 12> NameCounterAddresses();
std::array<int, 12> NameCounters();

// True when the project's hydrological models hold a Rational Method model (type code 4).
bool HasRationalMethodModel();

// What the "Save Results?" dialog exchanges: its "Dont ask me again" box. The dialog returns 1
// (Yes) or 2 (No).
class CSaveResultsData : public CDialogData {
public:
    int m_DontAsk = 0;
};

// The name of the backup copy without results that a save with results writes first: the project's
// name with "_Backup" before its extension ("a.pvx" -> "a_Backup.pvx"); a backup's own name stays.
std::string BackupPathFor(const std::string& projectPath);

// What the person is told when a project file cannot be opened (a folder included), is too large to
// be read into memory, or cannot be written (for want of permission: the message of
// DeleteFileWithPermissionCheck; otherwise with the system's reason).
std::string ProjectCannotBeOpenedMessage(const std::string& path);
std::string ProjectTooLargeMessage(const std::string& path);
std::string ProjectCannotBeWrittenMessage(const std::string& path, const FileResult& result);


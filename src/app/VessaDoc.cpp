#include "app/VessaDoc.h"

#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/DBField.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include "app/Globals.h"
#include "analysis/Globals.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"
#include "view/Globals.h"
#include "view/BkgShape.h"
#include "view/LongSection.h"

namespace {

constexpr const char* kTitlePlaceholders[3] = {"TITLE BLOCK LINE 1", "TITLE BLOCK LINE 2", "TITLE BLOCK LINE 3"};

} // namespace

CVessaDoc::CVessaDoc() : CDocument(kFileFilter, kDefaultExtension)
{
    // Options, the ensemble defaults, marker files, the one "Rational Method" model, the map
    // transform, design parameters, storm choices and the default data base's path.
    ResetProjectGlobals(ProjectGlobalsReset::Construct);

    if (g_ShapeList) {
        g_ShapeList->DeleteAll(this);
        delete g_ShapeList;
    }
    g_ShapeList = new shapelist();

    // The first storm of a new program: 30 minutes in 5-minute steps.
    g_StormList.AddTail(new CStorm(30.0f, 5.0f));

    InitGisAttributeFields();
}

CVessaDoc::~CVessaDoc()
{
    ::DeleteBackgroundShapes();
    ClearHydrologicalModels();
    g_PipeTypeList.RemoveAll();
    g_PitFamilyList.clear();
    g_StormList.DeleteAllAndClear();
    g_BurstStormList.DeleteAllAndClear();
    g_CompleteStormList.DeleteAllAndClear();
    if (g_ShapeList) {
        g_ShapeList->DeleteAll(this);
        delete g_ShapeList;
        g_ShapeList = nullptr;
    }
    g_OldPitTypeList.clear();
    g_OverflowCrossSectionList.clear();
    DeleteLongSections();
    g_NamedNodes.RemoveAll();
}

bool CVessaDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return false;
    // A default data base that cannot be opened leaves the pipe data base empty, without a message.
    g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath);
    DeleteLongSections();
    return true;
}

void CVessaDoc::DeleteContents()
{
    ResetProjectGlobals(ProjectGlobalsReset::Clear);
    m_TitleLine1 = kTitlePlaceholders[0];
    m_TitleLine2 = kTitlePlaceholders[1];
    m_TitleLine3 = kTitlePlaceholders[2];
    if (g_ShapeList) g_ShapeList->DeleteAll(this);
    m_ProjectText2.clear();
}

void CVessaDoc::ClearHydrologicalModels()
{
    g_HydrologicalModels.DeleteAllAndClear();
    g_DefaultHydrologicalModel = nullptr;
}

bool HasRationalMethodModel()
{
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) {
        const CLossModel* model = g_HydrologicalModels.GetNext(pos);
        if (model && model->m_Type == 4) return true;
    }
    return false;
}

namespace {

// The version text at the head of a project file's bytes, or empty when they do not begin with one.
// Only the head is looked at: a version text is a few characters long.
std::string PeekFileVersion(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kHead = 512;
    CArchive peek(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::min(bytes.size(), kHead)));
    try {
        return CutVersionText(peek.ReadString());
    } catch (const CArchiveException&) {
        return std::string();
    }
}

} // namespace

std::string BackupPathFor(const std::string& projectPath)
{
    // Only the file's own extension changes; a backup is its own backup.
    const std::filesystem::path path(projectPath);
    const std::string stem = path.stem().string();
    if (ToLowerAscii(stem).ends_with("_backup")) return projectPath;
    return (path.parent_path() / (stem + "_Backup" + path.extension().string())).string();
}

std::string ProjectCannotBeOpenedMessage(const std::string& path)
{
    return "Cannot open the file " + path + ".";
}

std::string ProjectCannotBeWrittenMessage(const std::string& path)
{
    return "The file " + path + " could not be written.  The file on disk is unchanged.";
}

bool CVessaDoc::OnOpenDocument(const std::string& path)
{
    CArchive file(CArchive::load);
    if (!file.LoadFromFile(path)) {
        AfxMessageBox(ProjectCannotBeOpenedMessage(path), MB_OK | MB_ICONERROR);
        return false;
    }
    // A project named on the command line is read before the plan view is on the screen.
    if (g_PlanViewState == 0) AfxMessageBox("PLUVIX is opening the file.  Please click OK to continue.");
    return ReadProjectBytes(file.GetBytes(), path);
}

bool CVessaDoc::ReadProjectBytes(std::vector<std::uint8_t> bytes, const std::string& path)
{
    CArchive ar(std::move(bytes), path);
    // A file of the UK edition or of a later format is refused before anything of the open project
    // is touched.
    const std::string version = PeekFileVersion(ar.GetBytes());
    if (version.find("UK") != std::string::npos) {
        AfxMessageBox("PLUVIX cannot read this file.  It was created with the UK version of PLUVIX.");
        return false;
    }
    if (VersionNumber(version) > VersionNumber(kNewestFormatVersion)) {
        AfxMessageBox("PLUVIX cannot read this file.  It was created with a later version of PLUVIX.  Suggest you "
                      "update to the latest version of PLUVIX.");
        return false;
    }

    // The open project is kept as a project file in memory, so that a file found damaged half-way
    // through its reading cannot leave a half-read project behind.
    CArchive snapshot(CArchive::store);
    WriteSnapshot(snapshot);

    ResetForRead();
    DeleteContents();
    try {
        Serialize(ar);
        if (!m_RefusedFile) return true;
    } catch (const CArchiveException& error) {
        AfxMessageBox(error.what(), MB_OK | MB_ICONERROR);
    } catch (const std::exception&) {
        // A record that found its own data impossible (and may have said why) ends the read too: the
        // file is damaged, the open project comes back.
        AfxMessageBox(CArchiveException(CArchiveException::generic, path).what(), MB_OK | MB_ICONERROR);
    }
    RestoreSnapshot(snapshot.GetBytes());
    return false;
}

void CVessaDoc::ResetForRead()
{
    // Items that an older file does not hold take their defaults, never the values of the project
    // open before. The marker-file switches were read when the program started and stay.
    ResetProjectGlobals(ProjectGlobalsReset::BeforeRead);
    // Overflow cross-sections come from the file's data base block (or its oldest list, item 89).
    g_OverflowCrossSectionList.clear();
    m_LegacyInt1 = m_LegacyInt2 = -1;
    m_RainfallProcedureText.clear();
    m_ProjectText1.clear();
    m_ProjectText4.clear();
    m_ProjectText5.clear();
    m_ProjectText6.clear();
    m_ProjectInt1 = 0;
    m_DrawingSize = CSize(0, 0);
    m_JobDescription.clear();
    m_MajorStormFlags.fill(0);
    m_MinorStormFlags.fill(0);
    m_ScaleFactors.fill(1.0f);
}

namespace {

// Takes every message of the open project while it is read back after a failed open: the person
// was told why the file could not be opened, and the project they keep has nothing new to say.
// Questions are answered No, so that nothing is changed on their behalf.
class UnshownMessages final : public CMessageService {
public:
    int ShowMessage(const std::string&, const std::string&, unsigned style, const std::function<void()>&) override
    {
        const unsigned buttons = style & MB_TYPEMASK;
        if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return IDNO;
        return DefaultButtonOfStyle(style);
    }
};

} // namespace

void CVessaDoc::RestoreSnapshot(const std::vector<std::uint8_t>& bytes)
{
    UnshownMessages unshown;
    PlatformServices services = InstalledServices();
    services.messages = &unshown;
    ScopedServices silent(services);
    m_Restoring = true;
    ResetForRead();
    DeleteContents();
    try {
        CArchive back(bytes);
        Serialize(back);
    } catch (const CArchiveException&) {
        // The program's own bytes always read back; should they not, the project is left empty
        // rather than half-read.
        DeleteContents();
    }
    m_Restoring = false;
}

bool CVessaDoc::OnSaveDocument(const std::string& path)
{
    if (g_PlanViewState == 0) AfxMessageBox("PLUVIX is opening the file.  Please click OK to continue.");
    CArchive ar(CArchive::store, path);
    Serialize(ar);
    if (!ar.Close()) {
        AfxMessageBox(ProjectCannotBeWrittenMessage(path), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool CVessaDoc::DoSave(const std::string& path, bool replace)
{
    const bool resultsNeverSaved = !g_DefaultHydrologicalModel || g_DefaultHydrologicalModel->m_Type == 4 ||
                                   (g_ShapeList && g_ShapeList->m_Template);
    if (resultsNeverSaved) {
        if (g_ResultsAvailable) {
            g_ResultsAvailable = 0;
            const bool saved = CDocument::DoSave(path, replace);
            g_ResultsAvailable = 1;
            return saved;
        }
    } else {
        if (g_ResultsAvailable && !m_DontAskResults) {
            CSaveResultsData data;
            data.m_DontAsk = m_DontAskResults;
            m_KeepResults = DialogService().RunDialog("CSaveResultsDlg", data) == 1 ? 1 : 0;
            m_DontAskResults = data.m_DontAsk;
        }
        // Before results are saved, the project as it was last opened or saved is kept without results
        // under a backup name.
        if (g_ResultsAvailable && m_KeepResults && !MarkerFileExists("PVXBackup.no") && !GetPathName().empty()) {
            const std::string current = GetPathName();
            const std::string backup = BackupPathFor(current);
            g_ResultsAvailable = 0;
            CDocument::DoSave(backup, true);
            SetPathName(current, false);
            g_ResultsAvailable = 1;
        }
    }
    const int results = g_ResultsAvailable;
    if (!m_KeepResults) g_ResultsAvailable = 0;
    const bool saved = CDocument::DoSave(path, replace);
    g_ResultsAvailable = results;
    return saved;
}

#include "app/VessaDoc.h"

#include "app/Messages.h"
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
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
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

// Said after the read error of a default data base that a new project could not use.
constexpr const char* kEmptyDataBasesNote =
    "The new project starts with empty pipe, pit and overflow route data bases.";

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
    // One that is damaged, or of a format this program does not know, is reported, and the project
    // starts with empty data bases: the program keeps running.
    std::string readError;
    try {
        g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath);
    } catch (const CArchiveException& error) {
        readError = error.what();
    } catch (const std::exception&) {
        // A record that found its own data impossible: the file is damaged all the same.
        readError = CArchiveException(CArchiveException::generic, g_DefaultDataBasePath).what();
    }
    if (!readError.empty()) {
        g_PipeTypeList.RemoveAll();
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        g_OverflowCrossSectionList.clear();
        g_PitDataFormat = 1;  // an empty data base holds pit families, as the program's own do
        AfxMessageBox(readError + "  " + kEmptyDataBasesNote, MB_OK | MB_ICONERROR);
    }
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

std::string ProjectTooLargeMessage(const std::string& path)
{
    return "The file " + path + " is too large to open: there is not enough memory to read it.  The open project "
                                "is unchanged.";
}

std::string ProjectCannotBeWrittenMessage(const std::string& path, const FileResult& result)
{
    if (result.IsFolderProblem()) return NoFolderWritePermissionMessage(path);
    if (result.IsPermissionProblem()) return NoWritePermissionMessage(path);
    return "The file " + path + " could not be written (" + result.Reason() + ").  The file on disk is unchanged.";
}

bool CVessaDoc::OnOpenDocument(const std::string& path)
{
    // The file's bytes are read once and handed on, never copied: a project file takes its own size
    // in memory while it is read.
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    if (read.kind == FileResult::tooLarge) {
        AfxMessageBox(ProjectTooLargeMessage(path), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!read) {
        // A folder, a missing or unreadable file: the same one line as every file that cannot be opened.
        AfxMessageBox(ProjectCannotBeOpenedMessage(path), MB_OK | MB_ICONERROR);
        return false;
    }
    // A project named on the command line is read before the plan view is on the screen.
    if (g_PlanViewState == 0) AfxMessageBox("PLUVIX is opening the file.  Please click OK to continue.");
    return ReadProjectBytes(std::move(bytes), path);
}

bool CVessaDoc::ReadProjectBytes(std::vector<std::uint8_t> bytes, const std::string& path)
{
    // A file of the UK edition or of a later format is refused before anything of the open project
    // is touched.
    const std::string version = PeekFileVersion(bytes);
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
    try {
        WriteSnapshot(snapshot);
    } catch (const std::bad_alloc&) {
        // Not even the open project's copy fits beside the file: nothing has been touched yet.
        AfxMessageBox(ProjectTooLargeMessage(path), MB_OK | MB_ICONERROR);
        return false;
    }

    std::string failure;
    {
        CArchive ar(std::move(bytes), path);
        ResetForRead();
        DeleteContents();
        try {
            Serialize(ar);
            if (!m_RefusedFile) return true;
        } catch (const CArchiveException& error) {
            failure = error.what();
        } catch (const std::bad_alloc&) {
            // The project the file holds needs more memory than the program can have.
            failure = ProjectTooLargeMessage(path);
        } catch (const std::exception&) {
            // A record that found its own data impossible (and may have said why) ends the read too:
            // the file is damaged, the open project comes back.
            failure = CArchiveException(CArchiveException::generic, path).what();
        }
        // The file's bytes go before the open project is read back, so that the memory they took is
        // free for it again.
    }
    if (!failure.empty()) AfxMessageBox(failure, MB_OK | MB_ICONERROR);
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
    if (g_ShapeList) g_ShapeList->m_ReadingProjectCopy = 1;
    try {
        CArchive back(bytes);
        Serialize(back);
    } catch (const std::exception&) {
        // The program's own bytes always read back, in the memory they took before; should they not,
        // the project is left empty rather than half-read.
        DeleteContents();
    }
    if (g_ShapeList) g_ShapeList->m_ReadingProjectCopy = 0;
    m_Restoring = false;
}

bool CVessaDoc::OnSaveDocument(const std::string& path)
{
    if (g_PlanViewState == 0) AfxMessageBox("PLUVIX is opening the file.  Please click OK to continue.");
    CArchive ar(CArchive::store, path);
    Serialize(ar);
    if (!ar.Close()) {
        AfxMessageBox(ProjectCannotBeWrittenMessage(path, ar.GetFileResult()), MB_OK | MB_ICONERROR);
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

std::vector<std::uint8_t> CVessaDoc::KeepProjectCopy()
{
    CArchive snapshot(CArchive::store);
    WriteSnapshot(snapshot);
    return snapshot.GetBytes();
}

void CVessaDoc::RestoreProjectCopy(const std::vector<std::uint8_t>& bytes)
{
    const bool modified = IsModified();
    RestoreSnapshot(bytes);
    SetModifiedFlag(modified);
}

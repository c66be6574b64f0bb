/*
 * Carries out two commands on the whole project: writing a template file and emptying the project.
 * The export asks for the type, then for the file, and either has the pipe type list save the data
 * base or serializes the document while the network is flagged as a template. The reset works
 * directly on the program's global options, counters and lists, so a new global that belongs to a
 * project has to be reset there too.
 */
#include "view/ProjectCommands.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "exchange/gis/Globals.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/Globals.h"
#include "platform/Archive.h"
#include "structures/Globals.h"

#include <cstdlib>
#include <exception>

namespace {

// Sets the network's template flag for the lifetime of the object and clears it after, also when
// the write fails or throws.
class TemplateFlagGuard {
public:
    // The destructor sets 0 and does not restore an earlier value, so two guards must not be
    // nested: the inner one would end the template state of the outer one.
    TemplateFlagGuard()
    {
        if (g_ShapeList) g_ShapeList->m_Template = 1;
    }
    ~TemplateFlagGuard()
    {
        if (g_ShapeList) g_ShapeList->m_Template = 0;
    }
    TemplateFlagGuard(const TemplateFlagGuard&) = delete;
    TemplateFlagGuard& operator=(const TemplateFlagGuard&) = delete;
};

bool WriteTemplateProject(CVessaDoc& document, const std::string& path)
{
    // Declared before the archive and so destroyed after it: the flag still holds while the
    // archive is closed or destroyed.
    TemplateFlagGuard templateFlag;
    CArchive ar(CArchive::store, path);
    try {
        document.Serialize(ar);
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_OK | MB_ICONERROR);
        return false;
    }
    // Closing can fail although Serialize did not throw, so the file counts as written only after
    // this test.
    if (!ar.Close()) {
        AfxMessageBox(ProjectCannotBeWrittenMessage(path, ar.GetFileResult()), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace

bool ExportTemplateFile(CVessaDoc& document)
{
    CExportTemplateFileData data;
    if (DialogService().RunDialog("CExportTemplateFileDlg", data) != IDOK) return false;
    const bool dataBaseOnly = data.m_FileType == 1;
    // Tested before the file dialog, so the user is not asked for a name that could not be used.
    if (dataBaseOnly && g_PitDataFormat == 0) {
        AfxMessageBox("You cannot export a .DB1 file from this job because it uses the old pit data base format.  "
                      "You can however export a .PVX file as a template.");
        return false;
    }
    FileChoice choice;
    choice.open = false;
    if (dataBaseOnly) {
        choice.defaultExtension = "DB1";
        choice.initialPath = "*.DB1";
        choice.filter = "Pluvix Data Base File (*.DB1) ||";
    } else {
        choice.defaultExtension = "PVX";
        choice.initialPath = "*.PVX";
        choice.filter = "Pluvix File (*.PVX) ||";
    }
    const std::optional<std::string> path = FileDialogService().ChooseFile(choice);
    if (!path) return false;
    if (dataBaseOnly) return g_PipeTypeList.SaveDataBase(*path);
    return WriteTemplateProject(document, *path);
}

void ResetToEmptyProject(CVessaDoc& document)
{
    g_KeepAllStepResults = 0;
    // The version is kept both as a number and as text; the number is what comparisons such as the
    // one for overflow routes in the reports use.
    g_ProceduresVersion = std::atof(kProgramVersion);
    g_FileVersion = kProgramVersion;
    g_BasicModelAvailable = 0;
    g_FrictionFormula = 1;
    g_OnGradeBlockageMode = 1;
    g_NetworkFromGis = 0;
    g_NamedNodes.RemoveAll();
    document.m_TitleLine1.clear();
    document.m_TitleLine2.clear();
    document.m_TitleLine3.clear();
    if (g_ShapeList) g_ShapeList->DeleteAll(&document);
    // No path at all: the next save asks for a name instead of writing a file called "Untitled".
    document.ClearPathName();
    document.SetTitle("Untitled");
    g_UserTimeStepSet = 0;
    g_CatchmentNameCounter = 1;
    g_BridgeCounter = 1;
    g_NextElementId = 1;
    g_CulvertNameCounter = 1;
    g_CircularChannelNameCounter = 1;
    g_ChannelNameCounter = 1;
    g_IrregularChannelNameCounter = 1;
    g_HeadwallNameCounter = 1;
    g_BasinNameCounter = 1;
    g_PipeNameCounter = 1;
    g_OverflowRouteNameCounter = 1;
    g_MultiChannelNameCounter = 1;
    g_NodeNameCounter = 1;
    g_PitNameCounter = 1;
    // A data base that fails to load is reported, but the project has been emptied by then and the
    // reset carries on.
    try {
        g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath);
    } catch (const std::exception& error) {
        AfxMessageBox(error.what(), MB_OK | MB_ICONERROR);
    }
    g_BasinStorageByArea = 1;
}

/*
 * Runs the user's commands on the project's data bases through dialogs and message boxes. A change
 * to the pipe data base goes straight into the global list, may be saved as the default, and then
 * flows on to the pipes of the network. An import reads the chosen archive first, asks how to
 * treat each data base and only then merges. For the default data base, a listing supplies the
 * file names and a second function accepts one of them. Results come back as true or false, and a
 * user's refusal counts as false.
 */
#include "conveyance/DataBaseEditing.h"

#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>

namespace {

// Kind 0 matches an element of any kind, so it asks whether the network holds anything at all. A
// null shape list counts as an empty network.
bool NetworkHasElementOfKind(int kind)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (kind == 0 || e->m_Kind == kind) return true;
    return false;
}

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() && ToLowerAscii(text.substr(0, start.size())) == ToLowerAscii(start);
}

// "data/Pluvix.db1" gives "data"; a bare file name gives ".", so that a name appended with a slash
// still lands in the current folder.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

bool EditPipeDataBase()
{
    CPipeDataBaseDlgData data;
    data.m_NetworkHasPipes = NetworkHasElementOfKind(kKindPipe) ? 1 : 0;
    DialogService().RunDialog("CPipeDataBaseDlg", data);
    // The editor changes the data base at once: whichever way it was closed, its changes stand.
    if (!data.m_Changed) return false;
    if (AfxMessageBox("Do you want to save the pipe data base changes in Pluvix.db1?  Pluvix.db1 is used each time "
                      "you start a new file.",
                      MB_YESNO) == IDYES)
        g_PipeTypeList.SaveDataBase(g_DefaultDataBasePath);
    // Runs whether or not the file was saved. The sizes get their final numbers and order before
    // the pipes are refreshed from them.
    g_PipeTypeList.NumberAndSortSizes();
    if (g_ShapeList) g_ShapeList->RefreshPipeSizes();
    return true;
}

bool ImportDataBaseFile()
{
    const auto path = ChooseDataBaseFileToOpen();
    if (!path) return false;
    CArchive ar(CArchive::load);
    if (!ar.LoadFromFile(*path)) return false;

    CImportDBOptionsData options;
    options.m_ShowNote = NetworkHasElementOfKind(0) ? 1 : 0;
    if (DialogService().RunDialog("CImportDBOptionsDlg", options) != IDOK) return false;
    // The Replace choices are not offered while the drawing holds elements.
    if (options.m_ShowNote) {
        for (int* choice : {&options.m_PitChoice, &options.m_PipeChoice, &options.m_SectionChoice})
            if (*choice == kImportReplace) *choice = kImportIgnore;
    }
    // The archive's own exception comes first so that its message is shown as it stands; any other
    // standard exception is turned into a general archive error made with the path.
    try {
        ImportDataBase(ar, options.m_PitChoice, options.m_PipeChoice, options.m_SectionChoice);
    } catch (const CArchiveException& error) {
        AfxMessageBox(error.what());
        return false;
    } catch (const std::exception&) {
        AfxMessageBox(CArchiveException(CArchiveException::generic, *path).what());
        return false;
    }
    return true;
}

std::vector<std::string> ListDefaultDataBaseChoices(const std::string& folder, bool& oldFound)
{
    oldFound = false;
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code constructor a folder that cannot be opened gives an empty loop, and so
    // an empty list, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        const std::string name = entry.path().filename().string();
        // The length test keeps size() - 4 from wrapping round on names shorter than the
        // extension.
        if (name.size() < 4 || ToLowerAscii(name.substr(name.size() - 4)) != ".db1") continue;
        if (IsReadOnly(entry.path().string())) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // Takes out at most one name. The list is already sorted, so the order decides which of
    // several matches goes.
    const auto removeFirst = [&names](const std::string& start) {
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&start](const std::string& name) { return StartsWithNoCase(name, start); });
        if (found == names.end()) return false;
        names.erase(found);
        return true;
    };
    removeFirst("PLUVIX.db1");
    oldFound = removeFirst("PLUVIX_OLD.db1");
    return names;
}

bool AcceptDefaultDataBaseChoice(const std::string& fileName, bool oldFound)
{
    if (fileName.empty()) {
        AfxMessageBox("Please select a data base file name.");
        return false;
    }
    const std::string backup = FolderOf(g_DefaultDataBasePath) + "/Pluvix_old.db1";
    if (oldFound) {
        if (AfxMessageBox(fileName +
                              " will be copied to C:\\ProgramData\\Pluvix\\PLUVIX.DB1 which is the default file always "
                              "used by Pluvix for new projects.\nThe existing PLUVIX.DB1 file will be saved as "
                              "PLUVIX_OLD.DB1.  The existing PLUVIX_OLD.DB1 will be overwritten.  If you need this file "
                              "you should rename it before continuing.  Are you ready to continue?",
                          MB_YESNO, "Warning") == IDNO)
            return false;
        // Reached only after the warning was answered, because the earlier backup cannot be
        // recovered from here on.
        DeleteFileWithPermissionCheck(backup);
    }
    // The chosen file must read as a data base; the current default is kept as the backup and the
    // chosen file takes its place. Any failure has been reported and leaves the default as it was.
    if (!ReplaceDefaultDataBase(g_ProgramFolder + "/" + fileName)) return false;
    AfxMessageBox("The selected data base will be used each time you start Pluvix and for all new projects.  It will "
                  "not be used for projects already created.");
    return true;
}

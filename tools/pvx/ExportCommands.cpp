/*
 * Commands that write an opened project's network in exchange formats, and two that read such a
 * set into a new project. The exporters that take a folder name their files after the project, and
 * they depend on the shared g_ShapeList, which is filled by opening a project first. Whether
 * result columns are written follows g_ResultsAvailable. Both imports run through one function
 * that finds the node layer, prepares an empty project, calls the document's import and saves.
 * Failures return 1, and most print their reason to stderr.
 */
#include "ExportCommands.h"

#include "Session.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "exchange/cad/LongSectionExport.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/MifExport.h"
#include "exchange/gis/ShapefileExport.h"
#include "exchange/gis/ShapefileImport.h"
#include "exchange/gis/Ts1Export.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Joins the folder and the project's file name less its last extension: "jobs/town.v2.prj" with
// the folder "out" gives "out/town.v2", a base to which the endings of the set are added.
std::string BaseInFolder(const std::string& projectPath, const std::string& folder)
{
    return (std::filesystem::path(folder) / std::filesystem::path(projectPath).stem()).string();
}

bool IsFolder(const std::string& folder)
{
    // With the error code passed in, a path that is missing or can't be examined gives false
    // instead of throwing, so it gets the same message as a plain file.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    std::fprintf(stderr, "pvx: %s is not a folder\n", folder.c_str());
    return false;
}

} // namespace

// Opens nothing itself: the network must already be in g_ShapeList, and the path serves only to
// name the set.
int ExportShapefileSet(const std::string& projectPath, const std::string& folder)
{
    if (!g_ShapeList || !IsFolder(folder)) return 1;
    const std::string base = BaseInFolder(projectPath, folder);
    const bool withResults = g_ResultsAvailable != 0;
    // The suffix goes into the result field names before the writer runs, since the writer is told
    // only whether to include results, not what to call them.
    if (withResults) {
        std::string suffix;
        DefaultResultSuffix(suffix);
        RenameResultFields(suffix);
    }
    std::string failedPath;
    std::string unfitValues;
    FileResult result;
    const bool written = WriteShapefileSet(*g_ShapeList, base, withResults, failedPath, unfitValues, &result);
    // Done before the outcome is looked at, so the imported attributes are cleared after a failed
    // write as well.
    ClearImportedAttributes(*g_ShapeList);
    if (!written) {
        std::fprintf(stderr, "pvx: %s\n", ProjectCannotBeWrittenMessage(failedPath, result).c_str());
        return 1;
    }
    if (!unfitValues.empty()) std::fprintf(stderr, "pvx: values too long for their columns:\n%s", unfitValues.c_str());
    std::printf("shapefile set: %s%s\n", base.c_str(), withResults ? " (with results)" : "");
    // Values too long for their columns don't stop the set: its base name is still printed, but
    // the exit code is 1 so that a calling script notices.
    return unfitValues.empty() ? 0 : 1;
}

int ExportTs1Set(const std::string& projectPath, const std::string& folder, double stepMinutes)
{
    if (!g_ShapeList || !IsFolder(folder)) return 1;
    std::string lastFiles[3];
    std::string failedPath;
    if (!WriteTs1Files(*g_ShapeList, BaseInFolder(projectPath, folder), stepMinutes, projectPath, lastFiles,
                       failedPath)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", failedPath.c_str());
        return 1;
    }
    // The number is worked out, not counted from the disk: three files for each storm of the run,
    // so 4 storms print 12.
    std::printf("ts1 files: %d\n", 3 * g_RunStorms.GetCount());
    return 0;
}

int ProjectExportShapefiles(const std::string& path, const std::string& folder)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    return ExportShapefileSet(path, folder);
}

int ProjectExportMif(const std::string& path, const std::string& folder)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    if (!g_ShapeList || !IsFolder(folder)) return 1;
    const std::string base = BaseInFolder(path, folder);
    std::string suffix;
    // Without results the suffix stays empty.
    if (g_ResultsAvailable) DefaultResultSuffix(suffix);
    // A copy, so the line that may be added below goes into the exported files and leaves the
    // document's own header as it was.
    std::string header = session.document.m_MapInfoHeader;
    if (header.find("CoordSys") == std::string::npos) header += MapProjectionCoordSys(0, 0) + "\n";
    std::string failedPath;
    FileResult result;
    if (!WriteMifSet(*g_ShapeList, base, header, suffix, failedPath, &result)) {
        std::fprintf(stderr, "pvx: %s\n", ProjectCannotBeWrittenMessage(failedPath, result).c_str());
        return 1;
    }
    std::printf("mif set: %s%s\n", base.c_str(), g_ResultsAvailable ? " (with results)" : "");
    return 0;
}

int ProjectExport12d(const std::string& path, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    // The data written comes from the global pipe type list, not from the document object, so the
    // project has to be opened before this call.
    if (!g_PipeTypeList.WriteConnectionDataFile(out)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("written: %s\n", out.c_str());
    return 0;
}

namespace {

// The node layer of the set named by a folder (which must hold exactly one) or by its base name.
bool FindNodeLayer(const std::string& folderOrBase, const std::string& ending, std::string& nodes)
{
    // Whatever is not a folder counts as a base name: "net/town" with the ending "_Nodes.shp"
    // gives "net/town_Nodes.shp". Whether that file exists is not checked here; it is left to the
    // import.
    nodes = folderOrBase + ending;
    std::error_code error;
    if (!std::filesystem::is_directory(folderOrBase, error)) return true;
    // Emptied so that an empty path after the loop means no match, and a filled one inside it
    // means a second match.
    nodes.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folderOrBase, error)) {
        const std::string name = entry.path().filename().string();
        // The name must be longer than the ending, which passes over a file called just
        // "_Nodes.shp" and keeps the subtraction from going below zero. The comparison is
        // case-sensitive.
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
            if (!nodes.empty()) {
                std::fprintf(stderr, "pvx: %s holds more than one set; name its base\n", folderOrBase.c_str());
                return false;
            }
            nodes = entry.path().string();
        }
    }
    if (nodes.empty()) {
        std::fprintf(stderr, "pvx: %s holds no %s file\n", folderOrBase.c_str(), ending.c_str());
        return false;
    }
    return true;
}

// The layer is looked for before a session exists, so a wrong folder ends the command early. The
// member pointer selects the document's import, which gets the path of the node layer alone; a
// return of 0 from it means nothing was imported, and then no project is saved.
int ImportSetIntoNewProject(const std::string& folderOrBase, const std::string& ending, const std::string& out,
                            unsigned (CVessaDoc::*import)(const std::string&), bool needsOkrimModel)
{
    std::string nodes;
    if (!FindNodeLayer(folderOrBase, ending, nodes)) return 1;
    Session session;
    if (!session.document.OnNewDocument()) return 1;
    WarnWithoutDefaultDataBase();
    // The MapInfo import reads sub-catchments for an Okrim default model only: the new project gets
    // one, as an engineer would choose before importing.
    if (needsOkrimModel && (!g_DefaultHydrologicalModel || g_DefaultHydrologicalModel->m_Type != 1)) {
        auto* okrim = new COkrimLossModel();
        okrim->m_Name = "Okrim";
        // Added to the list as well as made the default, so the default is one of the project's
        // own models.
        g_HydrologicalModels.AddTail(okrim);
        g_DefaultHydrologicalModel = okrim;
    }
    if ((session.document.*import)(nodes) == 0) {
        std::printf("imported: nothing\nelements: %d\n", g_ShapeList->CountElements());
        return 1;
    }
    if (!session.document.OnSaveDocument(out)) return 1;
    std::printf("read: %s\nelements: %d\nwritten: %s\n", nodes.c_str(), g_ShapeList->CountElements(), out.c_str());
    return 0;
}

} // namespace

int ProjectExportDxfLongSection(const std::string& path, const std::string& top, const std::string& bottom,
                                const std::string& out)
{
    Session session;
    // As the program sets it at start: the DXF template is read from the program folder.
    g_ProgramFolder = ProgramFolder();
    if (!session.document.OnOpenDocument(path)) return 1;
    if (!WriteDxfLongSectionFile(session.document, top, bottom, out)) return 1;
    std::printf("written: %s\n", out.c_str());
    return 0;
}

int ProjectImportShapefiles(const std::string& folderOrBase, const std::string& out)
{
    return ImportSetIntoNewProject(folderOrBase, "_Nodes.shp", out, &CVessaDoc::ImportShapefileSet, false);
}

int ProjectImportMif(const std::string& folderOrBase, const std::string& out)
{
    return ImportSetIntoNewProject(folderOrBase, "_Nodes.mif", out, &CVessaDoc::ImportMifSet, true);
}

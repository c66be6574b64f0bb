// The document's export commands of the shapefile set, the TUFLOW time series and the 12d
// connection data.

#include "exchange/gis/ExportCommands.h"
#include "exchange/gis/FileChoiceHelpers.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/MifExport.h"
#include "exchange/gis/ShapefileExport.h"
#include "exchange/gis/Ts1Export.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Files.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <cstdio>
#include <string>

const char* const kShapefileExportIntroMessage =
    "You are about to export data to a set of 6 ESRI shapefiles.  These include "
    "data for nodes (including pits etc), pipes, pipe survey data, services crossing pipes, "
    "catchments and overflow routes.\r\n\r\n"
    "Each shapefile comprises a set of 3 files with the extensions SHP, SHX and DBF so that a "
    "total of 18 files will be used.  You can select any one of these existing SHP files and PLUVIX will "
    "update all 18 files.  Or you can enter a new name and PLUVIX will create 18 new files based "
    "on variations of that name (eg enter MyJob to create MyJob_Pipes.shp, etc).\r\n\r\nThe next step is to "
    "specify the file name.  Continue?";

const char* const kMifExportIntroMessage =
    "You are about to export data to a set of 6 MIF files.  These include "
    "data for nodes (including pits etc), pipes, pipe survey data, services crossing pipes, "
    "catchments and overflow routes.\r\n\r\n"
    "Each MIF comprises a set of 2 files with the extensions MIF and MID so that a "
    "total of 12 files will be created.  You can select any one of these existing MIF files and PLUVIX will "
    "update all 12 files.  Or you can enter a new name and PLUVIX will create 12 new files based "
    "on variations of that name (eg enter MyJob to create MyJob_Pipes.mif, etc).\r\n\r\nThe next step is to "
    "specify the file name.  Continue?";

// Both set exports use this text, after reading the existing files has failed. Yes goes on and
// overwrites them; any other answer ends the export before a file has been written.
const char* const kShapefilesInconsistentMessage =
    "The existing GIS files are not consistent with the current network.  "
    "The existing files will be overwritten and any existing results in these files will be lost.  "
    "Do you want to continue?";

const char* const kTs1WithoutRunMessage =
    "There are no hydrographs of a run to export.  Run the analysis, then export the TS1 files.";

const char* const kTs1AfterEnsemblesMessage =
    "You cannot export TS1 files after running Ensembles of Storms. You need to run Individual Storms (see Project "
    "/ Options) before you can export TS1 files.";

namespace {

// Tests by opening, so a file that exists but cannot be opened counts the same as one that is
// absent. The handle is closed at once and nothing is read from it.
bool CanRead(const std::string& path)
{
    std::FILE* file = OpenRegularFile(path);
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The save-file dialog of an export.
std::optional<std::string> ChooseExportFile(const char* filter, const char* extension, const char* initialName)
{
    return ChooseExchangeFile(false, filter, extension, initialName);
}

} // namespace

std::optional<std::string> ChooseExchangeFile(bool open, const std::string& filter, const std::string& extension,
                                              const std::string& initialPath)
{
    FileChoice choice;
    choice.open = open;
    choice.filter = filter;
    choice.defaultExtension = extension;
    choice.initialPath = initialPath;
    return FileDialogService().ChooseFile(choice);
}

// Returns 0 on each path, whether the set is written, the person declines or the write fails, so a
// caller cannot tell these apart. The order matters: names and existing results are settled first,
// then the set is written, then the background drawing.
unsigned CVessaDoc::OnExportShapefiles()
{
    if (!g_ShapeList) return 0;
    shapelist& container = *g_ShapeList;
    if (AfxMessageBox(kShapefileExportIntroMessage, MB_YESNO) != IDYES) return 0;
    const std::optional<std::string> chosen = ChooseExportFile("ESRI Shapefiles (*.shp) ||", "shp", "*.shp");
    if (!chosen) return 0;
    std::string path = *chosen;
    // The base name drops the last four characters, which the dialog makes ".shp".
    if (path.size() < 4 || !NamesEqualIgnoringCase(path.substr(path.size() - 4), ".shp")) path += ".shp";
    const std::string base = ShapefileSetBaseName(path);

    // Without results the dialog is skipped, the result names stay at their defaults and
    // addToExisting stays false, so existing tables are not read.
    const bool withResults = g_ResultsAvailable != 0;
    bool addToExisting = false;
    ShapefileResultNames names;
    if (withResults) {
        CCustomiseGISResultNamesData data;
        std::string suffix;
        if (DefaultResultSuffix(suffix)) data.m_Suffix = suffix;
        // A 1 preselects adding to existing files. It is enough that either the chosen file or the
        // pipes file of its set can be opened; with neither, the 0 also disables that option in
        // the dialog.
        data.m_Choice = CanRead(path) || CanRead(base + "_Pipes.shp") ? 1 : 0;
        if (DialogService().RunDialog("CCustomiseGISResultNames", data) != IDOK) return 0;
        // The fields are renamed before the existing tables are read, because the reader is given
        // the names returned here.
        names = RenameResultFields(data.m_Suffix);
        addToExisting = data.m_Choice == 1;
    }
    // Existing results have to be read before the write, which replaces the files holding them.
    // From here on the elements may carry imported attributes, so each way out clears them.
    if (addToExisting && !ReadExistingShapefileResults(container, base, names)) {
        // A failed read may have left attributes from some of the files. Clearing them now means
        // that a Yes below writes the current network without a partial mix of older results.
        ClearImportedAttributes(container);
        if (AfxMessageBox(kShapefilesInconsistentMessage, MB_YESNO) != IDYES) return 0;
    }
    std::string failedPath;
    std::string unfitValues;
    FileResult result;
    const bool written = WriteShapefileSet(container, base, withResults, failedPath, unfitValues, &result);
    // The attributes serve this one export, so they go whether or not the write succeeded, and
    // before the failure branch can return.
    ClearImportedAttributes(container);
    if (!written) {
        // A file that cannot be made gets the program's own words; any other failure its reason.
        if (result.kind == FileResult::cannotCreate || result.kind == FileResult::isFolder)
            AfxMessageBox(kCannotOpenShapefilesMessage);
        else
            AfxMessageBox(ProjectCannotBeWrittenMessage(failedPath, result), MB_OK | MB_ICONERROR);
        return 0;
    }
    // The background drawing goes beside the set.
    if (!g_BackgroundShapes.IsEmpty()) WriteBackgroundDxf(base + ".dxf");
    // Reached after a successful write: the values listed were left out, and the rest of the set
    // stands.
    if (!unfitValues.empty())
        AfxMessageBox("These values are too long for a column of a shapefile table and were not written:\r\n" +
                      unfitValues);
    return 0;
}

// Goes through the same steps as OnExportShapefiles, with two differences: the suffix is handed to
// reader and writer instead of renaming fields, and the header must hold a coordinate system
// before the set is written.
unsigned CVessaDoc::OnExportMapinfo()
{
    if (!g_ShapeList) return 0;
    shapelist& container = *g_ShapeList;
    if (AfxMessageBox(kMifExportIntroMessage, MB_YESNO) != IDYES) return 0;
    const std::optional<std::string> chosen = ChooseExportFile("Mapinfo MIF files (*.mif) ||", "mif", "*.mif");
    if (!chosen) return 0;
    std::string path = *chosen;
    // The length is tested first because size() - 4 on a shorter name would wrap to a huge
    // unsigned number and make substr throw. "MyJob" becomes "MyJob.mif", while "MyJob.MIF" stays
    // as it is.
    if (path.size() < 4 || !NamesEqualIgnoringCase(path.substr(path.size() - 4), ".mif")) path += ".mif";
    const std::string base = ShapefileSetBaseName(path);

    // The result columns of this layout are declared with the suffix; the descriptors of
    // g_GisFields keep their names.
    std::string suffix;
    bool addToExisting = false;
    if (g_ResultsAvailable) {
        CCustomiseGISResultNamesData data;
        if (DefaultResultSuffix(suffix)) data.m_Suffix = suffix;
        // For "MyJob.mif" this tries MyJob.mif and then MyJob_Pipes.mif. Cutting four characters
        // is possible here because path ends in ".mif" by now.
        data.m_Choice = CanRead(path) || CanRead(path.substr(0, path.size() - 4) + "_Pipes.mif") ? 1 : 0;
        if (DialogService().RunDialog("CCustomiseGISResultNames", data) != IDOK) return 0;
        // The text confirmed in the dialog replaces the default suffix, even when it has been
        // emptied.
        suffix = data.m_Suffix;
        addToExisting = data.m_Choice == 1;
    }
    if (addToExisting && !ReadExistingMifResults(container, base, suffix)) {
        ClearImportedAttributes(container);
        if (AfxMessageBox(kShapefilesInconsistentMessage, MB_YESNO) != IDYES) return 0;
    }
    // The projection is asked for once: its CoordSys text is added to the document's own header,
    // so a later export finds it and skips the dialog. Cancelling and a choice that yields no text
    // both give an empty string, and both end the export.
    if (m_MapInfoHeader.find("CoordSys") == std::string::npos) {
        CMapProjectionData projection;
        const std::string coordSys = DialogService().RunDialog("CMapProjectionDlg", projection) == IDOK
                                         ? MapProjectionCoordSys(projection.m_Category, projection.m_Member)
                                         : std::string();
        if (coordSys.empty()) {
            // Attributes read from the existing files can still be on the elements here, so this
            // early return has to clear them as well.
            ClearImportedAttributes(container);
            return 0;
        }
        m_MapInfoHeader += coordSys + "\n";
    }
    std::string failedPath;
    FileResult result;
    const bool written = WriteMifSet(container, base, m_MapInfoHeader, suffix, failedPath, &result);
    ClearImportedAttributes(container);
    if (!written) AfxMessageBox(ProjectCannotBeWrittenMessage(failedPath, result), MB_OK | MB_ICONERROR);
    // The background drawing goes beside a complete set.
    if (written && !g_BackgroundShapes.IsEmpty()) WriteBackgroundDxf(base + ".dxf");
    return 0;
}

unsigned CVessaDoc::ExportTs1Files()
{
    if (!g_ShapeList || !g_ResultsAvailable) return 0;
    // Both conditions have to hold; in ensemble mode with another storm selection the export goes
    // on.
    if (g_EnsembleMode && g_StormSelectionMode == 0) {
        AfxMessageBox(kTs1AfterEnsemblesMessage);
        return 0;
    }
    // Results read with a project keep their peaks but not the storms of the run: no hydrographs to
    // write.
    if (g_RunStorms.IsEmpty()) {
        AfxMessageBox(kTs1WithoutRunMessage);
        return 0;
    }
    const std::optional<std::string> chosen = ChooseExportFile("Tuflow TS1 Files (*.ts1) ||", "ts1", "*.ts1");
    if (!chosen) return 0;
    CTuflowData data;
    if (DialogService().RunDialog("CTuflowDlg", data) != IDOK) return 0;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // along with steps below 0.1 or above 10 minutes.
    if (!(data.m_TimeStep >= 0.1 && data.m_TimeStep <= 10.0)) return 0;
    std::string lastFiles[3];
    std::string failedPath;
    // On failure failedPath names the file for the message; on success lastFiles supplies the
    // three example names shown at the end.
    if (!WriteTs1Files(*g_ShapeList, Ts1BaseName(*chosen), data.m_TimeStep, GetPathName(), lastFiles, failedPath)) {
        AfxMessageBox("Unable to write to file " + failedPath +
                      ".  If this file is in use by another application please close it and try again.");
        return 0;
    }
    // The count is worked out from the storms of the run: 4 storms are announced as 12 files.
    AfxMessageBox(Format("PLUVIX has created %d .ts1 files - 3 per storm (eg %s, %s and %s)",
                         3 * g_RunStorms.GetCount(), lastFiles[0].c_str(), lastFiles[1].c_str(),
                         lastFiles[2].c_str()));
    return 0;
}

// Takes its data from the pipe type list, so unlike the other exports it needs neither an open
// network nor results.
unsigned CVessaDoc::Export12dConnectionData()
{
    const std::optional<std::string> chosen =
        ChooseExportFile("Text Files (*.txt) ||", "txt", "PluvixConnectionData.txt");
    if (!chosen) return 0;
    if (!g_PipeTypeList.WriteConnectionDataFile(*chosen)) AfxMessageBox("ERROR: Failed to write PluvixConnectionData.txt");
    return 0;
}

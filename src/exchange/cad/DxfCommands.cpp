// The document's DXF commands: File / Export / DXF Plan..., the background drawing written beside a
// GIS set, and File / Import / DXF File... (a background drawing, or a new network in an empty
// drawing).

#include "exchange/cad/DxfCommands.h"

#include "app/TextRoutines.h"
#include "app/VessaDoc.h"
#include "exchange/cad/DxfFile.h"
#include "exchange/cad/DxfWriter.h"
#include "exchange/cad/Globals.h"
#include "exchange/gis/FileChoiceHelpers.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "rainfall/Globals.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <cstdio>
#include <fstream>

namespace {

// The pipe ends follow their nodes again and the project counts as changed (what the plan view's
// refresh after an edit does to the model).
void RefreshDrawing(CVessaDoc& document)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindPipe) e->UpdateEndPoints();
    document.SetModifiedFlag(true);
}


// Puts a drawing in place; a drawing that cannot be written is named with the reason.
bool CommitDxfFile(CSafeFileSet& files, const std::string& path)
{
    if (files.Commit()) return true;
    AfxMessageBox(ProjectCannotBeWrittenMessage(path, files.Result()), MB_OK | MB_ICONERROR);
    return false;
}

} // namespace

std::string DefaultDxfPlanName(const std::string& projectPath)
{
    return projectPath.substr(0, projectPath.find('.')) + ".dxf";
}

std::string DxfPlanPath(const std::string& chosen)
{
    const std::size_t slash = chosen.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    return name.find('.') == std::string::npos ? chosen + ".dxf" : chosen;
}

// ---------------------------------------------------------------------------------------------
// Export

unsigned CVessaDoc::OnExportDxfPlan()
{
    const std::optional<std::string> chosen =
        ChooseExchangeFile(false, "DXF Files (*.dxf) ||", "dxf", DefaultDxfPlanName(GetPathName()));
    if (!chosen) return 0;
    return ExportDxfPlan(*chosen) | kViewRepaint;
}

unsigned CVessaDoc::ExportDxfPlan(const std::string& chosenPath)
{
    WriteDxfPlanFile(chosenPath);
    return kViewRepaint;
}

bool CVessaDoc::WriteDxfPlanFile(const std::string& chosenPath)
{
    RefreshDrawing(*this);
    std::ifstream templateFile(DxfTemplatePath(), std::ios::binary);
    if (!templateFile) {
        ShowMissingDxfTemplateMessage();
        return false;
    }
    DXFfile reader(this, nullptr);
    // The drawing takes the place of an earlier one only when complete.
    CSafeFileSet files;
    const std::string path = DxfPlanPath(chosenPath);
    std::FILE* output = files.Open(path);
    if (output) WriteDxfPlan(reader, output, templateFile);
    return CommitDxfFile(files, path);
}

bool CVessaDoc::WriteBackgroundDxf(const std::string& fileName)
{
    RefreshDrawing(*this);
    std::ifstream templateFile(DxfTemplatePath(), std::ios::binary);
    if (!templateFile) {
        ShowMissingDxfTemplateMessage();
        return false;
    }
    DXFfile reader(this, nullptr);
    CSafeFileSet files;
    std::FILE* output = files.Open(fileName);
    if (output) WriteBackgroundDxfEntities(reader, output, templateFile);
    return CommitDxfFile(files, fileName);
}

// ---------------------------------------------------------------------------------------------
// Import

unsigned CVessaDoc::OnImportDxf(const std::function<void()>& fileNew)
{
    const std::optional<std::string> chosen = ChooseExchangeFile(true, "Drawing Files (*.dxf) ||", "dxf", "*.dxf");
    if (!chosen) return 0;
    return ImportDxfFile(*chosen, fileNew);
}

unsigned CVessaDoc::ImportDxfFile(const std::string& path, const std::function<void()>& fileNew)
{
    if (g_ShapeList->GetHead()) {
        // Background import.
        OfferToReplaceBackground();
        DXFfile reader(this, nullptr);
        reader.ReadBackgroundFile(path);
        g_ShowBackground = 1;
        return kViewRedrawNow;
    }

    // Network import into the empty drawing.
    if (g_StormList.IsEmpty() && fileNew) fileNew();
    DXFfile reader(this, nullptr);
    CReadDXFData data;
    data.m_FileName = path;
    ProgressService().SetStatusText("Reading DXF file.  Please wait...");
    if (FindInStringNoCase(path, ".dxf") && reader.ListLayers(path))
        for (const auto& name : reader.LayerNames()) data.m_LayerNames.push_back(*name);
    // A number out of range refuses the file at once (the message has been given).
    if (reader.RefusedNumber()) return kViewRepaint;
    if (DialogService().RunDialog("CReadDXFDlg", data) != IDOK) return kViewRepaint;

    SetModifiedFlag(true);
    // The project as it was: a refused import leaves nothing of itself behind.
    const std::vector<std::uint8_t> before = KeepProjectCopy();
    DXFfile importer(this, nullptr);
    const int built = importer.ImportNetwork(path, data.m_PipeLayer, data.m_PitLayer, data.m_BackgroundLayer);
    g_PipeLengthsUnscaled = 0;
    if (!built) {
        RestoreProjectCopy(before);
        g_DxfPipeLayer = data.m_PipeLayer;
        g_DxfPitLayer = data.m_PitLayer;
        g_DxfBackgroundLayer = data.m_BackgroundLayer;
        return kViewRepaint;
    }
    unsigned update = kViewUpdateCompleteFlags | kViewRedrawNow;
    if (importer.KeptSegmentCount() > 1) {
        update |= kViewClearResults;
        SetModifiedFlag(true);
        ProgressService().SetStatusText("Setting up internal data.  Please wait.");
        g_ShapeList->ReconnectNetwork(nullptr, 0);
        if (AfxMessageBox(kDxfScaleQuestion, MB_YESNO, kDxfScaleQuestionTitle) == IDYES) g_PipeLengthsUnscaled = 1;
        AfxMessageBox(kDxfDirectionHint, MB_OK | MB_ICONINFORMATION, "Hint");
        ProgressService().SetStatusText("Press F1 for help.");
    }
    g_ShapeList->ReconnectNetwork(nullptr, 0);
    g_ShapeList->RemoveSelfLoops();
    g_ShapeList->UpdateVisibility(static_cast<CPluvixView*>(nullptr));
    return update;
}

void ReadBackgroundDxfBeside(const std::string& path)
{
    if (!CanOpenForReading(path)) return;
    OfferToReplaceBackground();
    DXFfile reader(nullptr, nullptr);
    reader.ReadBackgroundFile(path);
    g_ShowBackground = 1;
}

/*
 * Two commands that return 0 for success and 1 for a refusal: one opens a project and writes its
 * plan as a drawing, the other imports a drawing into an empty project and saves it. Each works
 * through its own Session, whose document does the reading and writing. The program folder is set
 * before the drawing is written or read, and the imported elements are then found in the shared
 * g_ShapeList.
 */
#include "DxfCommands.h"

#include "Session.h"

#include "app/Globals.h"
#include "exchange/cad/DxfCommands.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <cstdio>

namespace {

// Fills the folder only while it is empty, so a value set earlier stays in force.
void UseProgramFolder()
{
    if (g_ProgramFolder.empty()) g_ProgramFolder = ProgramFolder();
}

} // namespace

int ProjectExportDxf(const std::string& path, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    UseProgramFolder();
    // A drawing that cannot be written is named, with the reason, by the program's own message.
    if (!session.document.WriteDxfPlanFile(out)) return 1;
    std::printf("written: %s\n", DxfPlanPath(out).c_str());
    return 0;
}

int ProjectImportDxf(const std::string& in, const std::string& out, const std::string& pipeLayer,
                     const std::string& pitLayer, const std::string& backgroundLayer)
{
    Session session;
    UseProgramFolder();
    if (!session.document.OnNewDocument()) return 1;
    WarnWithoutDefaultDataBase();
    // The layer dialog, answered with the layers given; the file's layers are printed.
    DialogService().RegisterDialog("CReadDXFDlg", [&](CDialogData& data) {
        auto& layers = static_cast<CReadDXFData&>(data);
        std::string names;
        for (const std::string& name : layers.m_LayerNames) names += (names.empty() ? "" : ", ") + name;
        std::printf("layers: %s\n", names.c_str());
        layers.m_PipeLayer = pipeLayer;
        layers.m_PitLayer = pitLayer;
        layers.m_BackgroundLayer = backgroundLayer;
        return IDOK;
    });
    session.document.ImportDxfFile(in, {});
    // Success is judged by the network itself: with a missing or empty list nothing is saved.
    if (!g_ShapeList || !g_ShapeList->GetHead()) {
        std::printf("imported: nothing\n");
        return 1;
    }
    if (!session.document.OnSaveDocument(out)) return 1;
    std::printf("elements: %d\nwritten: %s\n", g_ShapeList->CountElements(), out.c_str());
    return 0;
}

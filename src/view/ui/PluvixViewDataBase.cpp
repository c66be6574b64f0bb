// The view's commands on the project's data bases.

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "conveyance/DataBaseEditing.h"
#include "structures/PitDataBaseEditing.h"
#include "overflow/CrossSectionDataBase.h"
#include "view/ui/PluvixView.h"

// Gives the frame's data base commands their handlers and runs the editors behind them. Each id is
// stored in m_Handlers and connected through RunCommand, and each handler calls a free function
// that reports whether something changed. If so, the document is marked modified, and the three
// editors, unlike the import, also redraw the plan.
void CPluvixView::ConnectDataBaseCommands()
{
    if (!m_Frame) return;
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdPipeDataBase, [this] { OnPipeDataBase(); }},
        {kIdImportDataBase, [this] { OnImportDataBase(); }},
        {kIdPitDataBase, [this] { OnPitDataBase(); }},
        {kIdOverflowRouteDataBase, [this] { OnOverflowRouteDataBase(); }},
    };
    for (const auto& [id, handler] : handlers) {
        m_Handlers[id] = handler;
        m_Frame->ConnectCommand(id, [this, id = id] { RunCommand(id); });
    }
}

void CPluvixView::OnPipeDataBase()
{
    // A false answer leaves the modified flag and the plan as they were.
    if (EditPipeDataBase()) {
        m_Document.SetModifiedFlag(true);
        InvalidatePlan();
    }
}

void CPluvixView::OnPitDataBase()
{
    if (EditPitDataBase()) {
        m_Document.SetModifiedFlag(true);
        InvalidatePlan();
    }
}

void CPluvixView::OnImportDataBase()
{
    if (ImportDataBaseFile()) m_Document.SetModifiedFlag(true);
}

void CPluvixView::OnOverflowRouteDataBase()
{
    if (EditOverflowCrossSectionDataBase()) {
        m_Document.SetModifiedFlag(true);
        InvalidatePlan();
    }
}

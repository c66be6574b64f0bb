// Edit Data of a plain node: the "Node" dialog, or the "Outlet Node" dialog for a node at an outlet.

#include "model/Node.h"

#include "app/UndoHistory.h"
#include "hydrology/Globals.h"
#include "model/Conveyance.h"
#include "model/NodeDialogData.h"
#include "model/PlanViewAccess.h"
#include "platform/Services.h"
#include "rainfall/Globals.h"

#include <memory>
#include <utility>

namespace {

// The outlet levels of the storm list in use: the ensemble list's under the ensemble procedures.
CSafePtrList<float>& OutletLevelsInUse(Node& node)
{
    return g_EnsembleMode ? node.m_EnsembleOutletLevels : node.m_OutletLevels;
}

int StormsInUse()
{
    const CSafePtrList<CStorm>* storms = g_EnsembleMode ? g_EnsembleStormList : &g_StormList;
    return storms ? storms->GetCount() : 0;
}

bool IsOutlet(const Node& node)
{
    if (node.m_OutgoingLink) return false;
    POSITION pos = node.m_IncomingLinks.GetHeadPosition();
    while (pos) {
        const CConveyance* link = node.m_IncomingLinks.GetNext(pos);
        if (link && link->m_Kind != kKindStream) return true;
    }
    return false;
}

} // namespace

bool Node::EditData(CPluvixView* view)
{
    if (!g_DefaultHydrologicalModel) {
        AfxMessageBox("Please select the default hydrological model under the Project / Hydrological Models menu item, "
                      "then try again.");
        return false;
    }
    if (IsOutlet(*this)) {
        if (StormsInUse() == 0) {
            AfxMessageBox("Please enter rainfall data and select storms before editing data for this node.");
            return false;
        }
        // The undo step holds the node as it was before any dialog opened.
        std::unique_ptr<cadshape> before = CUndoHistory::SaveElementData(this);
        COutletNodeDlgData data;
        data.m_Node = this;
        data.m_Name = m_Name;
        data.m_SurfaceLevel = m_SurfaceLevelText;
        data.m_Comments = m_Comments;
        data.m_BaseFlow = m_BaseFlow;
        data.m_NoteFlag = m_OutgoingRoutes.IsEmpty() ? 0 : 1;
        CSafePtrList<float>& levels = OutletLevelsInUse(*this);
        POSITION pos = levels.GetHeadPosition();
        while (pos) {
            const float* level = levels.GetNext(pos);
            data.m_Levels.push_back(level ? *level : -999.0f);
        }
        if (DialogService().RunDialog("COutletNodeDlg", data) != IDOK) return false;
        RecordDataChangeStep(view, this, std::move(before));
        m_Comments = data.m_Comments;
        SetName(data.m_Name);
        m_BaseFlow = data.m_BaseFlow;
        m_SurfaceLevelText = data.m_SurfaceLevel;
        // One level per entry the list already holds.
        pos = levels.GetHeadPosition();
        for (std::size_t i = 0; pos; ++i) {
            float* level = levels.GetNext(pos);
            if (level && i < data.m_Levels.size()) *level = data.m_Levels[i];
        }
        return true;
    }

    // The inflow hydrograph dialog changes the node itself while the node dialog is open: the undo
    // step's copy of the node is taken before the dialog opens.
    std::unique_ptr<cadshape> before = CUndoHistory::SaveElementData(this);
    CNodeDlgData data;
    data.m_Node = this;
    data.m_Name = m_Name;
    data.m_SurfaceLevel = m_SurfaceLevelText;
    data.m_BaseFlow = m_BaseFlow;
    data.m_Comments = m_Comments;
    if (DialogService().RunDialog("CNodeDlg", data) != IDOK) return false;
    if (data.m_Name == m_Name && data.m_SurfaceLevel == m_SurfaceLevelText && data.m_BaseFlow == m_BaseFlow &&
        data.m_Comments == m_Comments && !data.m_DataChanged)
        return false;
    RecordDataChangeStep(view, this, std::move(before));
    SetName(data.m_Name);
    m_SurfaceLevelText = data.m_SurfaceLevel;
    m_BaseFlow = data.m_BaseFlow;
    m_Comments = data.m_Comments;
    return true;
}

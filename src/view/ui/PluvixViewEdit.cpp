// The plan view's editing state that every editing command shares: the results and completeness
// flags, Undo and Redo, and the deletion of the selected element.

#include "view/ui/PluvixView.h"

#include "analysis/Globals.h"
#include "analysis/RunCommands.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/UndoHistory.h"
#include "app/VessaDoc.h"
#include "model/Cadshape.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/qt/QtImageDC.h"
#include "conveyance/Pipe.h"
#include "view/Globals.h"
#include "view/ui/TraceFrame.h"

#include <QLabel>
#include "view/ui/PipeLongSectDlg.h"
#include "view/ui/TableFrame.h"

#include <QComboBox>

// ---------------------------------------------------------------------------------------------
// Results and completeness

void CPluvixView::ClearResults()
{
    g_RunLog.clear();
    CloseAllTraceFrames();
    DeleteGraphWindows();
    if (g_ResultsAvailable) {
        g_ResultsAvailable = 0;
        InvalidatePlan();
        viewport()->update();
        if (m_ResultsCaption) m_ResultsCaption->hide();
        DeleteTableFrames();
        if (g_ResultsStormCombo) g_ResultsStormCombo->hide();
    }
    g_RunStorms.RemoveAll();
    g_RunStormCount = 0;
}

void CPluvixView::UpdateDataCompleteFlags(int revalidate)
{
    const DataCompleteFlags flags = ComputeDataCompleteFlags(g_ShapeList, revalidate);
    m_AllDataComplete = flags.m_AllDataComplete;
    m_PipeDesignDataComplete = flags.m_PipeDesignDataComplete;
    m_PitDesignDataComplete = flags.m_PitDesignDataComplete;
}

// ---------------------------------------------------------------------------------------------
// Undo and Redo

void CPluvixView::OnUndo()
{
    if (!m_pUndoHistory->CanUndo()) return;
    m_pUndoHistory->Undo();
    UpdateDataCompleteFlags(0);
    // The network the project holds changed.
    m_Document.SetModifiedFlag(true);
}

void CPluvixView::OnRedo()
{
    if (!GetCommandState(kIdRedo).enabled) return;
    m_pUndoHistory->Redo();
    UpdateDataCompleteFlags(0);
    m_Document.SetModifiedFlag(true);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void CPluvixView::DeleteSelectedElement(int more)
{
    cadshape* element = m_pSelected;
    if (!element || !g_ShapeList) return;
    // The element, its grips and its label leave the picture.
    CQtImageDC& dc = PlanDC();
    element->Deselect(&dc);
    m_pSelected = nullptr;
    element->DrawLabel(&dc, 0);
    element->Draw(this, &dc);
    viewport()->update();

    // Nothing in the network keeps it; a node takes the completeness of what it leaves with it.
    if (g_ShapeList->DisconnectElement(element) && element->m_IsNode) {
        m_AllDataComplete = m_PipeDesignDataComplete = m_PitDesignDataComplete = 0;
    }
    g_ShapeList->RemoveShape(element);
    ForgetElement(this, element);
    if (more) return;

    FinishDeletion();
    // The history owns the element from now on.
    m_pUndoHistory->RecordStep(element, CUndoHistory::kDelete, 1.0);
}

void CPluvixView::FinishDeletion()
{
    g_ShapeList->ReconnectNetwork(this, 1);
    if (g_RedrawAfterTopology) g_RedrawAfterTopology = 0;
    UpdateVisibility();
    InvalidatePlan();
    m_Document.SetModifiedFlag(true);
    ClearResults();
    UpdateDataCompleteFlags(0);
    if (g_ShapeList->CountElements() == 0) {
        m_Document.UpdateBasicModelMenu();
        UpdateRunMenu();
        g_ProceduresVersion = 2020.061;
    }
}

// The plan view's keys of its own, taken before the other windows of the frame see them: Ctrl+U
// brings a project up to the program's procedures. (Esc is the view's key handler; Ctrl+F and
// Ctrl+P are the shortcuts of Edit / Find and File / Print Diagram.)

#include "view/ui/PluvixView.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"

#include <QKeySequence>
#include <QShortcut>

namespace {

// The procedures version of this program, as the project file stores it.
constexpr double kCurrentProceduresVersion = 2020.061;

} // namespace

void CPluvixView::InstallViewKeys()
{
    auto* updateProcedures = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), this);
    updateProcedures->setObjectName("UpdateProceduresKey");
    updateProcedures->setContext(Qt::WindowShortcut);
    connect(updateProcedures, &QShortcut::activated, this, [this] { OnUpdateProcedures(); });
}

void CPluvixView::OnUpdateProcedures()
{
    if (g_ProceduresVersion == kCurrentProceduresVersion) return;
    if (AfxMessageBox(kUpdateProceduresQuestion, MB_YESNO | MB_DEFBUTTON2) != IDYES) return;
    g_ProceduresVersion = kCurrentProceduresVersion;
    // From now on the results are kept at the storage step only.
    g_KeepAllStepResults = 0;
    ClearResults();
}

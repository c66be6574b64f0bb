// The plan view's Run menu: the Analyse commands, the pit-loss revisions, sensitivity testing, the
// storm selections of the Project menu, the basic-model commands of the Run menu and the caption of
// the results the plan shows.

#include "view/ui/PluvixView.h"

#include "analysis/Globals.h"
#include "analysis/RunCommands.h"
#include "analysis/RunDriver.h"
#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "rainfall/RainfallCommands.h"
#include "rainfall/StormSelection.h"
#include "view/Globals.h"
#include "view/ui/PluvixMenus.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>

#include <cmath>

namespace {

// The Run menu of a menu bar, or null.
QMenu* RunMenuOf(const std::vector<QMenu*>& menus)
{
    for (QMenu* menu : menus)
        if (menu->title() == "&Run") return menu;
    return nullptr;
}

}  // namespace

void CPluvixView::ConnectRunCommands()
{
    if (!m_Frame) return;
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdAnalyseMajorBasic, [this] { OnAnalyse(kIdAnalyseMajorBasic); }},
        {kIdAnalyseMinorBasic, [this] { OnAnalyse(kIdAnalyseMinorBasic); }},
        {kIdAnalyseMajorLite, [this] { OnAnalyse(kIdAnalyseMajorLite); }},
        {kIdAnalyseMinorLite, [this] { OnAnalyse(kIdAnalyseMinorLite); }},
        {kIdAnalyseMajorFull, [this] { OnAnalyse(kIdAnalyseMajorFull); }},
        {kIdAnalyseMinorFull, [this] { OnAnalyse(kIdAnalyseMinorFull); }},
        {kIdReviseLossesQudm, [this] { OnReviseLossesQudm(); }},
        {kIdReviseLossesMills, [this] { OnReviseLossesMills(); }},
        {kIdSensitivityTesting, [this] { OnSensitivityTesting(); }},
    };
    for (const auto& [id, handler] : handlers) {
        m_Handlers[id] = handler;
        m_Frame->ConnectCommand(id, [this, id = id] { RunCommand(id); });
    }
}

// ---------------------------------------------------------------------------------------------
// Runs

void CPluvixView::OnAnalyse(int commandId)
{
    // The Lite commands refuse orifices and weirs before anything else: the results shown stay.
    const bool lite = commandId == kIdAnalyseMajorLite || commandId == kIdAnalyseMinorLite;
    if (lite && CRunDriver::CheckLiteModelDevices()) return;
    // Every run starts from no results: the windows of the last run close and its log goes.
    ClearResults();
    CRunDriver driver(&m_Document);
    switch (commandId) {
    case kIdAnalyseMajorBasic: driver.OnAnalyseMajorBasic(); break;
    case kIdAnalyseMinorBasic: driver.OnAnalyseMinorBasic(); break;
    case kIdAnalyseMajorLite: driver.OnAnalyseMajorLite(); break;
    case kIdAnalyseMinorLite: driver.OnAnalyseMinorLite(); break;
    case kIdAnalyseMajorFull: driver.OnAnalyseMajorFull(); break;
    case kIdAnalyseMinorFull: driver.OnAnalyseMinorFull(); break;
    default: return;
    }
    ShowRunResults(driver.m_StormSelector);
}

void CPluvixView::OnSensitivityTesting()
{
    if (!EditSensitivityChanges()) return;
    ClearResults();
    CRunDriver driver(&m_Document);
    RunSensitivityRun(driver);
    ShowRunResults(driver.m_StormSelector);
}

void CPluvixView::OnReviseLossesQudm()
{
    if (ReviseLossesQudm() != PitLossRevision::kRevised) return;
    m_Document.SetModifiedFlag(true);
    InvalidatePlan();
    ClearResults();
}

void CPluvixView::OnReviseLossesMills()
{
    if (!g_ResultsAvailable) {
        AfxMessageBox(kRevisePitLossesNeedsRunMessage);
        return;
    }
    ApplyDocumentUpdate(m_Document.OnSetPitLossCoefficients());
}

// ---------------------------------------------------------------------------------------------
// Storm selections

void CPluvixView::OnSelectMajorStorms() { OnRainfallCommand(RunSelectStormsCommand(kMajorStormSet)); }

void CPluvixView::OnSelectMinorStorms() { OnRainfallCommand(RunSelectStormsCommand(kMinorStormSet)); }

void CPluvixView::OnSelectMajorMinorStorms() { OnRainfallCommand(RunSelectMajorMinorStormsCommand()); }

// ---------------------------------------------------------------------------------------------
// Run menu and caption

void CPluvixView::UpdateRunMenu()
{
    if (!m_Frame) return;
    const auto found = m_MenuBars.find(m_CurrentMenu);
    if (found == m_MenuBars.end()) return;
    // Under the Rational Method the two commands are the only runs there are: its menu keeps them.
    if (m_CurrentMenu == kRationalMenuResource) return;
    if (!g_BasicModelAvailable) {
        for (QMenu* menu : found->second)
            for (QAction* action : menu->actions()) {
                const int id = action->property("commandId").toInt();
                if (id == kIdAnalyseMajorBasic || id == kIdAnalyseMinorBasic) menu->removeAction(action);
            }
        return;
    }
    QMenu* run = RunMenuOf(found->second);
    if (!run) return;
    const QList<QAction*> actions = run->actions();
    if (actions.size() > 5 && actions[5]->property("commandId").toInt() == kIdAnalyseMinorBasic) return;
    // A menu that holds the commands elsewhere (the Rational Method's, at the top) keeps them there.
    for (QAction* action : actions)
        if (action->property("commandId").toInt() == kIdAnalyseMinorBasic) return;
    QAction* major = m_Frame->FindOrAddCommand(kIdAnalyseMajorBasic, "&Analyse major storms");
    QAction* minor = m_Frame->FindOrAddCommand(kIdAnalyseMinorBasic, "Analyse &minor storms");
    auto insertAt = [run](int position, QAction* action) {
        const QList<QAction*> now = run->actions();
        if (position < now.size())
            run->insertAction(now[position], action);
        else
            run->addAction(action);
    };
    insertAt(4, major);
    insertAt(5, minor);
}

void CPluvixView::DrawResultsCaption()
{
    const ResultsCaption caption = ComposeResultsCaption(g_RunLog);
    if (!caption.m_Shown) {
        if (m_ResultsCaption) m_ResultsCaption->clear();
        return;
    }
    if (!m_ResultsCaption) {
        m_ResultsCaption = new QLabel(viewport());
        m_ResultsCaption->setObjectName("EnsembleCaption");
        m_ResultsCaption->setFrameShape(QFrame::Box);
        m_ResultsCaption->setAutoFillBackground(true);
        m_ResultsCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    const QFontMetrics metrics(m_ResultsCaption->font());
    m_ResultsCaption->move(0, 0);
    m_ResultsCaption->resize(55 * metrics.averageCharWidth(),
                             static_cast<int>(metrics.height() * caption.m_LineFactor));
    QString text = QString::fromStdString(caption.m_Text);
    text.replace("\r\n", "\n");
    m_ResultsCaption->setText(text);
    m_ResultsCaption->update();
    // Whether the caption or the storm box shows is the plan drawing's choice.
    InvalidatePlan();
}

/*
 * Shows one period of an inflow hydrograph at a time and keeps the controls and m_Editor in step.
 * StoreFields takes the controls into the editor and ShowFields puts the editor's state back, with
 * the graph reading the same editor. Leaving a number field, moving the period bar and closing
 * work through StoreFields, while a paste changes the editor directly. OnInitDialog has to run
 * before the dialog is shown, as DoModal sees to, because it gives the editor its hydrograph.
 */
#include "model/ui/PitHydrographDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Hyetograph.h"
#include "rainfall/Storm.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLabel>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Numbers show as whole numbers when their fraction is below 0.00001, as in the storm editor.
void ShowWholeOrFloat(QWidget* dialog, int id, float value)
{
    // Only the part above the floor counts: 5.000001 leaves about 0.000001 and shows as 5, while
    // 4.999999 leaves nearly 1 and goes to FormatFloatForEdit.
    const double fraction = value - std::floor(static_cast<double>(value));
    SetItemText(dialog, id, fraction < 0.00001 ? Format("%d", static_cast<int>(std::floor(value))) : FormatFloatForEdit(value));
}

} // namespace

CPitHydrographDlg::CPitHydrographDlg(int resourceId, CPitHydrographData& data, QWidget* parent)
    : QDialog(parent), m_Data(data)
{
    setObjectName("CPitHydrographDlg");
    setProperty("resource", resourceId);
    setWindowTitle("Pit Inflow Hydrograph");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(this, "Hydrograph duration (mins)"), 0, 0);
    grid->addWidget(NewEdit(this, kIdDuration), 0, 1);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(NewLabel(this, "Hydrograph specified in"));
    stepRow->addWidget(NewEdit(this, kIdStep));
    stepRow->addWidget(NewLabel(this, "minute intervals"));
    grid->addLayout(stepRow, 1, 0, 1, 2);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(NewLabel(this, "Time (mins)"));
    QLineEdit* label = NewEdit(this, kIdPeriodLabel);
    label->setReadOnly(true);
    periodRow->addWidget(label);
    periodRow->addWidget(new CStepperBar(this, kIdPeriodBar, [this] { OnPeriodLineUp(); }, [this] { OnPeriodLineDown(); }));
    periodRow->addWidget(NewLabel(this, "Flow (cu.m/s)", kIdUnits));
    periodRow->addWidget(NewEdit(this, kIdFlow));
    grid->addLayout(periodRow, 2, 0, 1, 2);
    grid->addWidget(NewLabel(this, "Comments"), 3, 0);
    grid->addWidget(NewEdit(this, kIdComments), 3, 1);
    layout->addLayout(grid);
    QGroupBox* group = NewGroup(this, "Flow enters", kIdFlowEntersGroup);
    auto* groupLayout = new QHBoxLayout(group);
    NewRadioGroup(group, {{"Inside the pit", kIdInsidePit}, {"At the surface", kIdAtSurface}}, groupLayout);
    layout->addWidget(group);
    // The view is given a callback instead of values, so each call describes the editor as it is
    // then, and ShowFields needs only to ask for a repaint.
    m_Graph = new CHyetographView(this, [this] {
        HyetographSpec spec;
        spec.storm = m_Editor.m_CurrentStorm;
        spec.duration = m_Editor.m_Duration;
        spec.step = m_Editor.m_PatternStep;
        spec.bars = false;
        spec.verticalTitle = "Flow (cu.m/s)";
        return spec;
    });
    layout->addWidget(m_Graph);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = NewButton(this, "OK", 1);
    QPushButton* paste = NewButton(this, "&Paste", kIdPaste);
    QPushButton* help = NewButton(this, "&Help", kIdHelp);
    buttons->addWidget(ok);
    buttons->addWidget(paste);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(paste, &QPushButton::clicked, this, &CPitHydrographDlg::OnPaste);
    connect(help, &QPushButton::clicked, this,
            [] { HelpService().OpenHelpPage(HelpPage::kInflowHydrograph); });
    // Only these three fields store on losing focus; the comments and the choice of entry are
    // picked up by the next StoreFields, whatever starts it.
    for (int id : {kIdDuration, kIdStep, kIdFlow}) DialogItem(this, id)->installEventFilter(this);
    ArrangeDialog(this);
}

void CPitHydrographDlg::OnInitDialog()
{
    if (!m_Data.m_IsPit) ShowItem(this, kIdFlowEntersGroup, false);
    // A plain node has no choice of entry, so the editor gets -1 in its place. Without a
    // hydrograph the editor is left unopened.
    if (m_Data.m_Hydrograph) m_Editor.OpenHydrograph(*m_Data.m_Hydrograph, m_Data.m_IsPit ? m_Data.m_FlowEnters : -1);
    m_Data.m_Changed = 0;
    ShowFields();
}

int CPitHydrographDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPitHydrographDlg::ShowFields()
{
    ShowWholeOrFloat(this, kIdDuration, m_Editor.m_Duration);
    ShowWholeOrFloat(this, kIdStep, m_Editor.m_PatternStep);
    ShowWholeOrFloat(this, kIdFlow, m_Editor.m_PeriodIntensity);
    SetItemText(this, kIdPeriodLabel, m_Editor.m_PeriodLabel);
    SetItemText(this, kIdComments, m_Editor.m_Comments);
    CDataExchange dx{false, this};
    int enters = m_Editor.m_FlowEnters;
    ExchangeRadio(&dx, {kIdInsidePit, kIdAtSurface}, enters);
    // The repaint asked for below meets the editor's redraw request, so the request is cleared
    // here.
    m_Editor.m_Redraw = 0;
    m_Graph->update();
}

bool CPitHydrographDlg::StoreFields()
{
    // Anything that moves the focus during the exchange could lead back here through eventFilter.
    // The flag stops that second pass, which reports false, so an accept made meanwhile does not
    // close the dialog.
    if (m_Storing) return false;
    m_Storing = true;
    // Starting from the editor's own values means that what is not read below, such as the entry
    // choice of a plain node, is stored back unchanged.
    HydrographFieldValues values = m_Editor.CurrentFields();
    CDataExchange dx{true, this};
    // The chain stops at the first refusal: a step of 0.05 fails the range check and the flow is
    // not read. The editor is then untouched, and the typed texts stay in the controls to be
    // corrected.
    const bool read = ExchangeFloat(&dx, kIdDuration, values.duration) && ExchangeFloat(&dx, kIdStep, values.step) &&
                      CheckFloatRange(&dx, kIdStep, values.step, 0.1f, 360.0f) &&
                      ExchangeFloat(&dx, kIdFlow, values.flow);
    if (read) {
        ExchangeText(&dx, kIdComments, values.comments);
        if (m_Data.m_IsPit) ExchangeRadio(&dx, {kIdInsidePit, kIdAtSurface}, values.flowEnters);
        m_Editor.StoreFields(values);
        // Showing the fields again makes the controls agree with what the editor holds after
        // storing.
        ShowFields();
    }
    m_Storing = false;
    return read;
}

bool CPitHydrographDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The visibility test keeps focus changes of a hidden dialog from storing. The result is not
    // needed here, since a refused entry stays in its field and accept tests it again.
    if (event->type() == QEvent::FocusOut && !m_Storing && isVisible()) StoreFields();
    return QDialog::eventFilter(watched, event);
}

void CPitHydrographDlg::OnPaste()
{
    // A paste that the editor turns down leaves the controls alone; otherwise their contents are
    // replaced from the editor.
    if (m_Editor.PasteHydrograph(ClipboardService().GetText())) ShowFields();
}

void CPitHydrographDlg::OnPeriodLineUp()
{
    // The controls hold a single period, so storing it is handed over together with the move and
    // the new display. Up means the earlier period, and the last argument is true for the later
    // one.
    stormkit::MoveAfterApply(this, true, [this] { return StoreFields(); }, [this] { return m_Editor.PreviousPeriod(); },
                             [this] { ShowFields(); }, false);
}

void CPitHydrographDlg::OnPeriodLineDown()
{
    stormkit::MoveAfterApply(this, true, [this] { return StoreFields(); }, [this] { return m_Editor.NextPeriod(); },
                             [this] { ShowFields(); }, true);
}

void CPitHydrographDlg::accept()
{
    // A refused field keeps the dialog open and the results below unset.
    if (!StoreFields()) return;
    m_Data.m_Changed = m_Editor.m_Changed;
    m_Data.m_FlowEnters = m_Editor.m_FlowEnters;
    QDialog::accept();
}

// A refused field therefore holds the dialog open on Esc too, and a successful Esc makes DoModal
// return IDOK.
void CPitHydrographDlg::reject() { accept(); }

/*
 * Shows and edits the storms of the rainfall ensembles, one storm and one period at a time. The
 * state lives in m_Editor: ExchangeData copies it to the widgets, and ApplyEdits reads the
 * widgets, checks them and passes them back through ApplyValues. Changing ensemble, stepping and
 * OK all go through ApplyEdits, while Refresh brings fields, buttons and graph into line
 * afterwards. Two flags keep this from looping: m_Filling mutes the combo handlers while code
 * fills them, and m_Applying stops ApplyEdits from being entered again.
 */
#include "rainfall/ui/RainARR2016Dlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/Messages.h"
#include "platform/Services.h"
#include "app/ui/DialogExchange.h"
#include "platform/Text.h"
#include "rainfall/EnsembleImport.h"
#include "rainfall/Hyetograph.h"
#include "rainfall/PreburstDepths.h"
#include "rainfall/Storm.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace stormkit;

CRainARR2016Dlg::CRainARR2016Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CRainARR2016Dlg");
    setWindowTitle("AR&R 2019 Rainfall Ensembles");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    int row = 0;
    left->addWidget(new QLabel("AEP", this), row, 0);
    m_AepCombo = Named(new QComboBox(this), 110);
    left->addWidget(m_AepCombo, row++, 1);
    left->addWidget(new QLabel("Burst Duration", this), row, 0);
    m_DurationCombo = Named(new QComboBox(this), 1616);
    left->addWidget(m_DurationCombo, row++, 1);
    auto* stormRow = new QHBoxLayout;
    stormRow->addWidget(new QLabel("Storm", this));
    auto* number = Edit(this, 275);
    // The storm number is for display only; the stepper beside it changes the storm.
    number->setReadOnly(true);
    stormRow->addWidget(number);
    stormRow->addWidget(Label(this, 1618, "of 0"));
    stormRow->addWidget(new CStepperBar(this, 276, [this] { OnStormLineUp(); }, [this] { OnStormLineDown(); }));
    stormRow->addStretch();
    left->addLayout(stormRow, row++, 0, 1, 2);
    left->addWidget(new QLabel("Storm Name", this), row, 0);
    left->addWidget(Edit(this, 176, kElementNameLength), row++, 1);
    left->addWidget(new QLabel("Storm Duration (mins)", this), row, 0);
    left->addWidget(Edit(this, 104), row++, 1);
    left->addWidget(new QLabel("Antecedent Moisture Condition", this), row, 0);
    left->addWidget(Edit(this, 147), row++, 1);
    left->addWidget(Label(this, 1647, "Pre-burst Depth (mm)"), row, 0);
    left->addWidget(Edit(this, 148), row++, 1);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel("Period (mins)", this));
    auto* label = Edit(this, 180);
    FitFieldToText(label, "10020 to 10080");  // the last period of a week-long storm
    label->setReadOnly(true);
    periodRow->addWidget(label);
    periodRow->addWidget(new CStepperBar(this, 278, [this] { OnPeriodLineUp(); }, [this] { OnPeriodLineDown(); }));
    periodRow->addWidget(new QLabel("Rainfall Intensity (mm/h)", this));
    periodRow->addWidget(Edit(this, 128));
    periodRow->addWidget(Button(this, 1326, "Paste"));
    left->addLayout(periodRow, row++, 0, 1, 2);
    left->addWidget(new QLabel("Comments", this), row, 0);
    left->addWidget(Edit(this, 141, kElementNameLength), row++, 1);
    // The view is given a function instead of fixed values, so each spec is built from the
    // editor's state at the time of the call. After a change it needs only an update, not new
    // data.
    m_Hyetograph = new CHyetographView(this, [this] {
        HyetographSpec spec;
        spec.storm = m_Editor.m_CurrentStorm;
        spec.duration = m_Editor.m_Duration;
        spec.step = m_Editor.m_PatternStep;
        return spec;
    });
    left->addWidget(m_Hyetograph, row++, 0, 1, 2);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* ok = Named(new QPushButton("OK", this), 1);
    auto* cancel = Named(new QPushButton("Cancel", this), 2);
    // With auto-default off, pressing Enter in an edit field does not pick OK or Cancel as the
    // button to press.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* add = Button(this, 1551, "Add ARR 2019 Storms");
    auto* preburst = Button(this, 1631, "Import Pre Burst Rainfall for all storms");
    auto* bom = Button(this, 1630, "BOM Data");
    auto* deleteEnsemble = Button(this, 1613, "Delete Current Ensemble");
    auto* help = Button(this, 106, "&Help");
    for (QPushButton* button : {ok, cancel, add, preburst, bom, deleteEnsemble, help}) right->addWidget(button);
    right->addStretch();
    layout->addLayout(right);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &CRainARR2016Dlg::OnAddStorms);
    connect(preburst, &QPushButton::clicked, this, &CRainARR2016Dlg::OnImportPreburst);
    connect(bom, &QPushButton::clicked, this, &CRainARR2016Dlg::OnBomData);
    connect(deleteEnsemble, &QPushButton::clicked, this, [] { AfxMessageBox("Not yet implemented"); });
    connect(help, &QPushButton::clicked, this,
            [] { HelpService().OpenHelpPage(HelpPage::kArr2016Rainfall); });
    for (QComboBox* combo : {m_AepCombo, m_DurationCombo}) {
        // Qt reports only the new index, so each combo carries the index last shown in a property,
        // for OnComboChanged to go back to. It starts at -1, no selection, until ExchangeData
        // records a real one.
        combo->setProperty("previous", -1);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            if (m_Filling) return;
            OnComboChanged(combo, combo->property("previous").toInt());
        });
    }
    // The textEdited signal is sent for the user's typing and not for setText, so filling the
    // field from ExchangeData does not call SetName.
    connect(findChild<QLineEdit*>("176"), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_Editor.SetName(text.toStdString()); });
    findChild<QLineEdit*>("104")->installEventFilter(this);

    // Opening.
    deleteEnsemble->hide();
    findChild<QPushButton*>("1326")->hide();
    // Hiding the pre-burst field does not take it out of the exchange: ExchangeData still fills
    // it, and ApplyEdits still reads and range-checks it.
    if (g_CompleteStormsEnabled && g_UseCompleteStorms == 1) {
        findChild<QLabel*>("1647")->hide();
        findChild<QLineEdit*>("148")->hide();
        preburst->hide();
    }
    // The order matters: Open prepares the lists that FillEnsembleLists copies, and Refresh can
    // then select the current ensemble among the items.
    m_Editor.Open();
    FillEnsembleLists();
    Refresh();
    ArrangeDialog(this);
}

// Clearing and adding items moves the current index, which would run OnComboChanged for a choice
// the user never made, so m_Filling is set throughout. The selection left behind is not meaningful
// until Refresh follows.
void CRainARR2016Dlg::FillEnsembleLists()
{
    m_Filling = true;
    m_AepCombo->clear();
    m_DurationCombo->clear();
    for (const std::string& label : m_Editor.m_AepLabels) m_AepCombo->addItem(QString::fromStdString(label));
    for (const std::string& text : m_Editor.m_DurationTexts) m_DurationCombo->addItem(QString::fromStdString(text));
    m_Filling = false;
}

// The filter is installed on the storm duration field alone, so leaving that field applies all the
// edits at once. The event is always passed on, so normal focus handling still takes place.
bool CRainARR2016Dlg::eventFilter(QObject* watched, QEvent* event)
{
    // A message box raised during ApplyEdits can itself take the focus away, hence the m_Applying
    // test. Focus lost while the dialog is not visible is ignored.
    if (event->type() == QEvent::FocusOut && !m_Applying && isVisible()) ApplyEdits();
    return QDialog::eventFilter(watched, event);
}

void CRainARR2016Dlg::ExchangeData(bool save)
{
    if (save) return; // reading goes through ApplyEdits
    m_Filling = true;
    CDataExchange dx{false, this};
    ExchangeText(&dx, 110, m_Editor.m_Aep);
    ExchangeText(&dx, 1616, m_Editor.m_BurstDuration);
    // Recorded after the texts have been set, so that "previous" is the ensemble now shown.
    m_AepCombo->setProperty("previous", m_AepCombo->currentIndex());
    m_DurationCombo->setProperty("previous", m_DurationCombo->currentIndex());
    ExchangeText(&dx, 176, m_Editor.m_Name);
    ExchangeText(&dx, 141, m_Editor.m_Comments);
    ExchangeText(&dx, 180, m_Editor.m_PeriodLabel);
    ExchangeText(&dx, 1618, m_Editor.m_CountLabel);
    int number = m_Editor.m_StormNumber;
    ExchangeInt(&dx, 275, number);
    // Without a current storm the intensity, duration and moisture fields are blanked so that no
    // figures of an earlier storm remain, while the pre-burst depth is still shown from the
    // editor.
    if (m_Editor.m_CurrentStorm) {
        ExchangeFloat(&dx, 128, m_Editor.m_PeriodIntensity);
        ExchangeFloat(&dx, 104, m_Editor.m_Duration);
        ExchangeFloat(&dx, 148, m_Editor.m_Preburst);
        ExchangeFloat(&dx, 147, m_Editor.m_Amc);
    } else {
        for (int id : {104, 128, 147}) findChild<QLineEdit*>(QString::number(id))->clear();
        ExchangeFloat(&dx, 148, m_Editor.m_Preburst);
    }
    m_Filling = false;
}

// Returns true only if the editor took the values; callers treat false as a reason to stay on the
// current storm. A call made while another is running also returns false.
bool CRainARR2016Dlg::ApplyEdits()
{
    if (m_Applying) return false;
    m_Applying = true;
    // Starting from the editor's current values means that whatever is not read below, such as the
    // numbers when there is no storm, goes back unchanged.
    EnsembleEditorValues values = m_Editor.CurrentValues();
    CDataExchange dx{true, this};
    ExchangeText(&dx, 110, values.aep);
    ExchangeText(&dx, 1616, values.burstDuration);
    ExchangeText(&dx, 176, values.name);
    ExchangeText(&dx, 141, values.comments);
    bool read = true;
    if (m_Editor.m_CurrentStorm) {
        // The chain stops at the first field that fails, so later fields are not read. Pre-burst
        // depth must lie between 0 and 100 and the moisture condition between 1 and 4; intensity
        // and duration get no range check here.
        read = ExchangeFloat(&dx, 128, values.intensity) && ExchangeFloat(&dx, 104, values.duration) &&
               ExchangeFloat(&dx, 148, values.preburst) && CheckFloatRange(&dx, 148, values.preburst, 0.0f, 100.0f) &&
               ExchangeFloat(&dx, 147, values.amc) && CheckFloatRange(&dx, 147, values.amc, 1.0f, 4.0f);
    }
    bool applied = false;
    if (read) {
        applied = m_Editor.ApplyValues(values);
        // This runs with m_Applying still set, so focus changes during the refresh cannot start
        // another apply. After a failure there is no refresh, and the user's text stays in the
        // fields to be corrected.
        if (applied) Refresh();
    }
    m_Applying = false;
    return applied;
}

void CRainARR2016Dlg::Refresh()
{
    ExchangeData(false);
    UpdateButtons();
    m_Editor.m_Redraw = 0;
    m_Hyetograph->update();
}

// The BOM Data button is usable only while there is a table for OnBomData to show.
void CRainARR2016Dlg::UpdateButtons() { findChild<QPushButton*>("1630")->setEnabled(!g_IfdDepthsTable.empty()); }

void CRainARR2016Dlg::OnComboChanged(QComboBox* combo, int previousIndex)
{
    if (!ApplyEdits()) {
        // The edits of the storm shown were not taken: it stays on the page, its ensemble chosen.
        m_Filling = true;
        // Putting the old index back changes the combo again, so m_Filling must be set around it
        // or this handler would call itself.
        combo->setCurrentIndex(previousIndex);
        m_Filling = false;
        return;
    }
    // The edits belong to the storm on the page, so they are applied before SelectEnsemble moves
    // to the ensemble named by the two combos.
    CDataExchange dx{true, this};
    ExchangeText(&dx, 110, m_Editor.m_Aep);
    ExchangeText(&dx, 1616, m_Editor.m_BurstDuration);
    m_Editor.SelectEnsemble();
    Refresh();
}

void CRainARR2016Dlg::OnAddStorms()
{
    // Disabled for the length of the import. The early return restores it through UpdateButtons,
    // the other path through Refresh.
    findChild<QPushButton*>("1630")->setEnabled(false);
    const EnsembleImportResult result = ConfirmEnsembleImport() ? ImportEnsembleStorms() : EnsembleImportResult::Cancelled;
    if (result == EnsembleImportResult::Cancelled || result == EnsembleImportResult::Refused) {
        UpdateButtons();
        return;
    }
    // The storms were replaced: the dialog starts afresh from the list in use.
    m_Editor.Open();
    FillEnsembleLists();
    Refresh();
}

void CRainARR2016Dlg::OnImportPreburst()
{
    if (ImportPreburstDepths() != PreburstImportResult::Done) return;
    // The editor keeps its own copy of the depth, so it is reloaded from the storm. Otherwise
    // Refresh would show the old depth and the next ApplyEdits would submit it again.
    if (m_Editor.m_CurrentStorm) m_Editor.m_Preburst = m_Editor.m_CurrentStorm->m_PreburstDepth;
    Refresh();
}

void CRainARR2016Dlg::OnBomData() { ShowReportDialog(g_IfdDepthsTable, "These storms are based on the following BOM data"); }

void CRainARR2016Dlg::OnStormLineUp()
{
    // The four step handlers differ only in the step they ask for, and up means previous. Each
    // passes ApplyEdits and Refresh as callbacks, giving StepStormTable access to this dialog's
    // fields.
    StepStormTable(this, m_Editor, StormStep::PreviousStorm, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainARR2016Dlg::OnStormLineDown()
{
    StepStormTable(this, m_Editor, StormStep::NextStorm, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainARR2016Dlg::OnPeriodLineUp()
{
    StepStormTable(this, m_Editor, StormStep::PreviousPeriod, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainARR2016Dlg::OnPeriodLineDown()
{
    StepStormTable(this, m_Editor, StormStep::NextPeriod, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainARR2016Dlg::accept()
{
    // If the values are refused the dialog stays open with the text as typed.
    if (!ApplyEdits()) return;
    QDialog::accept();
}

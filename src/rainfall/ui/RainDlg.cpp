/*
 * Lets the user edit the storms one at a time, with the values held in m_Editor and the numbered
 * controls as a view of them. ExchangeData fills the controls from the editor, and ApplyEdits
 * reads them back, checks them and refreshes the view. The commands that add a single storm run
 * ApplyEdits first and stop if it refuses, because the Refresh that follows overwrites whatever is
 * still only typed. m_Applying marks a read in progress, so that a focus change during it cannot
 * start a second one.
 */
#include "rainfall/ui/RainDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "platform/Text.h"
#include "rainfall/Hyetograph.h"
#include "rainfall/Storm.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace stormkit;

namespace {

// Duration, intensity and step show as whole numbers when their fraction is below 0.00001.
void ShowWholeOrFloat(QWidget* dialog, int id, float value)
{
    auto* edit = dialog->findChild<QLineEdit*>(QString::number(id));
    if (!edit) return;
    // The distance to the floor is never negative, so one test serves all values. About 25.000005
    // leaves 0.000005 and shows as 25, while 24.999998 leaves 0.999998 and goes to
    // FormatFloatForEdit instead of being rounded up.
    const double fraction = value - std::floor(static_cast<double>(value));
    edit->setText(QString::fromStdString(fraction < 0.00001 ? Format("%d", static_cast<int>(std::floor(value)))
                                                            : FormatFloatForEdit(value)));
}

} // namespace

CRainDlg::CRainDlg(int resourceId, QWidget* parent) : QDialog(parent)
{
    setObjectName("CRainDlg");
    setProperty("resource", resourceId);
    setWindowTitle("Rainfall Data");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QGridLayout;
    int row = 0;
    auto* stormRow = new QHBoxLayout;
    stormRow->addWidget(new QLabel("Storm", this));
    auto* number = Edit(this, 275);
    number->setReadOnly(true);
    stormRow->addWidget(number);
    stormRow->addWidget(new QLabel("of", this));
    auto* count = Edit(this, 274);
    count->setReadOnly(true);
    stormRow->addWidget(count);
    stormRow->addWidget(new CStepperBar(this, 276, [this] { OnStormLineUp(); }, [this] { OnStormLineDown(); }));
    stormRow->addStretch();
    left->addLayout(stormRow, row++, 0, 1, 2);
    left->addWidget(new QLabel("Storm Name", this), row, 0);
    left->addWidget(Edit(this, 176, kElementNameLength), row++, 1);
    left->addWidget(new QLabel("Annual Recurrence Interval (years)", this), row, 0);
    auto* ari = Edit(this, 108);
    ari->setMaxLength(3);
    left->addWidget(ari, row++, 1);
    left->addWidget(new QLabel("Storm Duration (mins)", this), row, 0);
    left->addWidget(Edit(this, 104), row++, 1);
    left->addWidget(new QLabel("Pattern Time Step (mins)", this), row, 0);
    left->addWidget(Edit(this, 127), row++, 1);
    left->addWidget(new QLabel("Antecedent Moisture Condition", this), row, 0);
    left->addWidget(Edit(this, 147), row++, 1);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel("Period (mins)", this));
    auto* label = Edit(this, 180);
    FitFieldToText(label, "10020 to 10080");  // the last period of a week-long storm
    label->setReadOnly(true);
    periodRow->addWidget(label);
    periodRow->addWidget(new CStepperBar(this, 278, [this] { OnPeriodLineUp(); }, [this] { OnPeriodLineDown(); }));
    m_UnitsLabel = Label(this, 1023, "Rainfall Intensity (mm/h)");
    periodRow->addWidget(m_UnitsLabel);
    periodRow->addWidget(Edit(this, 128));
    auto* paste = Button(this, 1326, "<-  Paste");
    periodRow->addWidget(paste);
    left->addLayout(periodRow, row++, 0, 1, 2);
    left->addWidget(new QLabel("Comments", this), row, 0);
    auto* comments = Edit(this, 141, kElementNameLength);
    left->addWidget(comments, row++, 1);
    // The view gets a function instead of fixed values, so each call describes the storm,
    // duration, step and mode that the editor holds at that moment.
    m_Hyetograph = new CHyetographView(this, [this] {
        HyetographSpec spec;
        spec.storm = m_Editor.m_CurrentStorm;
        spec.duration = m_Editor.m_Duration;
        spec.step = m_Editor.m_PatternStep;
        spec.bars = m_Editor.m_RainfallMode != 0;
        const QString units = m_UnitsLabel->text();
        // The axis title follows the text of the units label. "Rainfall Intensity (mm/h)" gives
        // "Intensity (mm/h)", and a label with neither unit is taken as a flow.
        spec.verticalTitle = units.contains("mm/h") ? "Intensity (mm/h)"
                             : units.contains("(in/h)") ? "Intensity (in/h)"
                                                        : "Flow (cu.m/s)";
        return spec;
    });
    left->addWidget(m_Hyetograph, row++, 0, 1, 2);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* add = Button(this, 103, "Add a &New Storm");
    auto* addArr = Button(this, 105, "Add one ARR87 storm");
    auto* addMany = Button(this, 110, "Add multiple ARR87 storms");
    auto* addSynthetic = Button(this, 109, "Add Synthetic Storm");
    auto* remove = Button(this, 107, "&Delete Current Storm");
    auto* help = Button(this, 106, "&Help");
    auto* ok = Named(new QPushButton("OK", this), 1);
    auto* cancel = Named(new QPushButton("Cancel", this), 2);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then press OK or Cancel.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    for (QPushButton* button : {ok, cancel, add, addArr, addMany, addSynthetic, remove, help}) right->addWidget(button);
    right->addStretch();
    layout->addLayout(right);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &CRainDlg::OnAddNewStorm);
    connect(addArr, &QPushButton::clicked, this, &CRainDlg::OnAddArr87Storm);
    connect(addMany, &QPushButton::clicked, this, &CRainDlg::OnAddArr87Storms);
    connect(addSynthetic, &QPushButton::clicked, this, &CRainDlg::OnAddSyntheticStorm);
    connect(remove, &QPushButton::clicked, this, &CRainDlg::OnDeleteStorm);
    connect(paste, &QPushButton::clicked, this, &CRainDlg::OnPaste);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kRainfallData); });
    // Duration, intensity and time step are applied as soon as the focus leaves them; the other
    // fields wait for the next ApplyEdits.
    for (int id : {104, 128, 127}) findChild<QLineEdit*>(QString::number(id))->installEventFilter(this);

    // The editor has to be opened before the exchange, which copies the editor's values into the
    // controls.
    m_Editor.Open();
    ExchangeData(false);
    ArrangeDialog(this);
}

// Commits a watched field when it loses the focus and turns Enter in the intensity field into a
// step to the next period. A message box raised by ApplyEdits takes the focus too, which is why
// m_Applying is tested. Enter is reported as handled, so the dialog does not act on it as well.
bool CRainDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !m_Applying && isVisible()) {
        ApplyEdits();
    } else if (event->type() == QEvent::KeyPress && watched->objectName() == "128") {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnEnterInIntensity();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CRainDlg::ExchangeData(bool save)
{
    if (save) return; // reading goes through ApplyEdits, which checks the ranges
    CDataExchange dx{false, this};
    int count = m_Editor.m_StormCount;
    int number = m_Editor.m_StormNumber;
    ExchangeInt(&dx, 274, count);
    ExchangeInt(&dx, 275, number);
    ShowWholeOrFloat(this, 128, m_Editor.m_PeriodIntensity);
    ShowWholeOrFloat(this, 104, m_Editor.m_Duration);
    ShowWholeOrFloat(this, 127, m_Editor.m_PatternStep);
    ExchangeText(&dx, 180, m_Editor.m_PeriodLabel);
    ExchangeText(&dx, 141, m_Editor.m_Comments);
    ExchangeText(&dx, 176, m_Editor.m_Name);
    ExchangeFloat(&dx, 147, m_Editor.m_Amc);
    ExchangeText(&dx, 108, m_Editor.m_Ari);
}

// A nested call returns false, which its caller treats like a refused value. The values start as a
// copy of the editor's own, so whatever the controls do not supply stays as it was.
bool CRainDlg::ApplyEdits()
{
    if (m_Applying) return false;
    m_Applying = true;
    StormEditorValues values = m_Editor.CurrentValues();
    CDataExchange dx{true, this};
    // The chain stops at the first refusal, so later fields are neither read nor checked. A step
    // of 0.5 fails the range of 1 to 360, and the moisture condition is then not looked at.
    const bool read = ExchangeFloat(&dx, 128, values.intensity) && ExchangeFloat(&dx, 104, values.duration) &&
                      ExchangeFloat(&dx, 127, values.step) && CheckFloatRange(&dx, 127, values.step, 1.0f, 360.0f) &&
                      ExchangeFloat(&dx, 147, values.amc) && CheckFloatRange(&dx, 147, values.amc, 1.0f, 4.0f);
    // Nothing reaches the editor until all the numbers have passed. Refresh runs while m_Applying
    // is still set and rewrites the fields in their display format.
    if (read) {
        ExchangeText(&dx, 141, values.comments);
        ExchangeText(&dx, 176, values.name);
        ExchangeText(&dx, 108, values.ari);
        m_Editor.ApplyValues(values);
        Refresh();
    }
    m_Applying = false;
    return read;
}

void CRainDlg::Refresh()
{
    ExchangeData(false);
    DrawHyetograph();
}

// update() only schedules a repaint, so several calls in a row can end in a single drawing.
void CRainDlg::DrawHyetograph()
{
    m_Editor.m_Redraw = 0;
    m_Hyetograph->update();
}

void CRainDlg::OnAddNewStorm()
{
    if (!ApplyEdits()) return;
    m_Editor.AddEmptyStorm();
    Refresh();
}

void CRainDlg::OnAddArr87Storm()
{
    if (!ApplyEdits()) return;
    m_Editor.AddArr87Storm();
    Refresh();
}

void CRainDlg::OnAddArr87Storms()
{
    m_Editor.AddArr87Storms();
    Refresh();
}

void CRainDlg::OnAddSyntheticStorm()
{
    if (!ApplyEdits()) return;
    m_Editor.AddSyntheticStorm();
    Refresh();
}

// The fields are not read first, since they describe the storm that is being deleted.
void CRainDlg::OnDeleteStorm()
{
    m_Editor.DeleteCurrentStorm();
    Refresh();
}

void CRainDlg::OnPaste()
{
    m_Editor.Paste(ClipboardService().GetText());
    Refresh();
}

// Hands ApplyEdits and Refresh to the shared stepping routine as callbacks. The four line handlers
// differ only in the StormStep they pass; up means previous and down means next.
void CRainDlg::OnStormLineUp()
{
    StepStormTable(this, m_Editor, StormStep::PreviousStorm, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainDlg::OnStormLineDown()
{
    StepStormTable(this, m_Editor, StormStep::NextStorm, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainDlg::OnPeriodLineUp()
{
    StepStormTable(this, m_Editor, StormStep::PreviousPeriod, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainDlg::OnPeriodLineDown()
{
    StepStormTable(this, m_Editor, StormStep::NextPeriod, [this] { return ApplyEdits(); }, [this] { Refresh(); });
}

void CRainDlg::OnEnterInIntensity()
{
    // A second Enter within the same clock second is swallowed.
    const std::time_t now = std::time(nullptr);
    // The clock counts whole seconds, so it is not a full second's delay: Enter at 10.9 s and
    // again at 11.1 s steps twice, while 10.1 s and 10.9 s step once.
    if (now == m_LastEnter) return;
    m_LastEnter = now;
    OnPeriodLineDown();
}

void CRainDlg::accept()
{
    // This copy must be taken before ApplyEdits replaces the editor's values, because CheckOk is
    // given the state from before the final read. If CheckOk refuses, the dialog stays open and
    // shows the editor's current values.
    const StormEditorValues before = m_Editor.CurrentValues();
    if (!ApplyEdits()) return;
    if (!m_Editor.CheckOk(before)) {
        Refresh();
        return;
    }
    QDialog::accept();
}

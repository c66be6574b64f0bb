/*
 * Runs two small modal dialogs that follow the same cycle. DoModal hands the caller's data to
 * OnInitDialog, which copies it to m_Data and fills the controls; accept reads the controls back
 * into m_Data, and only then does DoModal copy m_Data to the caller. A cancelled dialog therefore
 * leaves the caller's data as it was, whatever happened to m_Data meanwhile. RegisterPrintDialogs
 * ties both classes to names, and the data passed under a name must be of that dialog's own type
 * because the cast is unchecked.
 */
#include "view/ui/PrintDialogs.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Printout Level of Detail

CPrintoutDetailDlg::CPrintoutDetailDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CPrintoutDetailDlg");
    setWindowTitle("Printout Level of Detail");
    auto* layout = new QVBoxLayout(this);
    auto* modes = new QVBoxLayout;
    NewRadioGroup(this, {{"As per Project Options", 1196}, {"You specify", 134}}, modes);
    layout->addLayout(modes);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(NewEdit(this, 102));
    auto* spin = new QScrollBar(Qt::Vertical, this);
    spin->setObjectName("1065");
    // The bar serves only as a pair of arrows. Resting at 0 in the middle of its range, it has
    // room to step either way.
    spin->setRange(-1000, 1000);
    spin->setValue(0);
    spin->setFixedHeight(28);
    levelRow->addWidget(spin);
    levelRow->addStretch();
    layout->addLayout(levelRow);
    connect(spin, &QAbstractSlider::actionTriggered, this, [this, spin](int action) {
        // The upper arrow of a vertical bar steps back (SingleStepSub), the lower one forward.
        if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub)
            OnSpin(true);
        else if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd)
            OnSpin(false);
        // actionTriggered comes before the bar takes over its new position, so setting it back
        // here keeps the value at 0 and the next click starts from the middle again. A drag
        // matches neither branch and is simply undone.
        spin->setSliderPosition(0);
    });
    QLabel* note = NewLabel(this, "Note: Level 1 is most cryptic.  Level 5 contains most information.");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(NewOkCancelRow(this));
    ArrangeDialog(this);
}

void CPrintoutDetailDlg::OnInitDialog(const CPrintoutDetailData& data)
{
    m_Data = data;
    CDataExchange dx{false, this};
    // The mode is the position in the id list: 0 for 1196, 1 for 134. The list must keep the same
    // order here, in OnSpin and in accept.
    ExchangeRadio(&dx, {1196, 134}, m_Data.m_Mode);
    ExchangeInt(&dx, 102, m_Data.m_Level);
}

void CPrintoutDetailDlg::OnSpin(bool up)
{
    // The level as typed so far; a text that is no number leaves the level it had.
    CDataExchange read{true, this};
    int level = m_Data.m_Level;
    if (ExchangeInt(&read, 102, level)) m_Data.m_Level = level;
    // Using the arrows selects "You specify" even when the level is already at its limit.
    m_Data.m_Mode = 1;
    // The limits only stop the step and do not pull a typed level into range: 5 stays 5, a typed 9
    // stays 9 on the upper arrow and becomes 8 on the lower. The range check is left to accept.
    if (up && m_Data.m_Level < 5) ++m_Data.m_Level;
    if (!up && m_Data.m_Level > 1) --m_Data.m_Level;
    CDataExchange write{false, this};
    ExchangeRadio(&write, {1196, 134}, m_Data.m_Mode);
    ExchangeInt(&write, 102, m_Data.m_Level);
}

void CPrintoutDetailDlg::accept()
{
    CDataExchange dx{true, this};
    int mode = m_Data.m_Mode;
    int level = m_Data.m_Level;
    ExchangeRadio(&dx, {1196, 134}, mode);
    // The range is checked only once the text has been read as a number, and in both modes. A
    // failure keeps the dialog open, with m_Data untouched because the values are still in locals.
    if (!ExchangeInt(&dx, 102, level) || !CheckIntRange(&dx, 102, level, 1, 5)) return;
    m_Data.m_Mode = mode;
    m_Data.m_Level = level;
    QDialog::accept();
}

int CPrintoutDetailDlg::DoModal(CPrintoutDetailData& data)
{
    OnInitDialog(data);
    if (exec() != QDialog::Accepted) return IDCANCEL;
    data = m_Data;
    return IDOK;
}

// ---------------------------------------------------------------------------------------------
// Export Pluvix Template File

CExportTemplateFileDlg::CExportTemplateFileDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CExportTemplateFileDlg");
    setWindowTitle("Export Pluvix Template File");
    auto* layout = new QVBoxLayout(this);
    auto* types = new QVBoxLayout;
    // Type 0 is .PVX and type 1 is .DB1, by position; the id lists in OnInitDialog and accept
    // follow this order.
    NewRadioGroup(this, {{".PVX", 1450}, {".DB1", 132}}, types);
    layout->addLayout(types);
    for (const char* text :
         {"Note:  A PVX file is simply the current job minus all pipes, pits etc.  It contains all the current "
          "hydrological models, rainfall data, and pipe pit and overflow route data base information.  You can use it "
          "as template for new jobs in the same area.",
          "A DB1 file contains only the pipe, pit and overflow route data base information.  It is in the same format "
          "as the files distributed with Pluvix for NSW, QLD etc."}) {
        QLabel* note = NewLabel(this, text);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addLayout(NewOkCancelRow(this));
    // Only the text changes: the button keeps its IDOK id and still leads to accept. The row must
    // exist before the button can be looked up.
    if (auto* next = qobject_cast<QAbstractButton*>(DialogItem(this, IDOK))) next->setText("Next");
    resize(460, 220);
    ArrangeDialog(this);
}

void CExportTemplateFileDlg::OnInitDialog(const CExportTemplateFileData& data)
{
    m_Data = data;
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {1450, 132}, m_Data.m_FileType);
}

void CExportTemplateFileDlg::accept()
{
    CDataExchange dx{true, this};
    // There is nothing to validate here, so the choice is read straight into m_Data.
    ExchangeRadio(&dx, {1450, 132}, m_Data.m_FileType);
    QDialog::accept();
}

int CExportTemplateFileDlg::DoModal(CExportTemplateFileData& data)
{
    OnInitDialog(data);
    if (exec() != QDialog::Accepted) return IDCANCEL;
    data = m_Data;
    return IDOK;
}

void RegisterPrintDialogs()
{
    // Each call builds a new dialog, so nothing carries over from one run to the next except
    // through the data.
    DialogService().RegisterDialog("CPrintoutDetailDlg", [](CDialogData& data) {
        CPrintoutDetailDlg dialog(DialogParentWindow());
        return dialog.DoModal(static_cast<CPrintoutDetailData&>(data));
    });
    DialogService().RegisterDialog("CExportTemplateFileDlg", [](CDialogData& data) {
        CExportTemplateFileDlg dialog(DialogParentWindow());
        return dialog.DoModal(static_cast<CExportTemplateFileData&>(data));
    });
}

/*
 * Asks for the font scale, extent and image type of a print and lets the user set up the printer
 * first. DoModal fills the dialog from the caller's data through OnInitDialog and copies m_Data
 * back only after accept has checked the input. OnSetup works on a printer copy of its own and
 * leaves the result in m_Data, so a set-up followed by Cancel never reaches the caller.
 * UpdateScaleEdit ties the scale field to the chosen extent.
 */
#include "view/ui/PrnFontDlg.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"
#include "platform/qt/PrinterService.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CPrnFontDlg::CPrnFontDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CPrnFontDlg");
    setWindowTitle("Print");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Font Scaling Factor", 102);
    layout->addLayout(grid);
    QLabel* fontNote = NewLabel(this,
                                "Note:  If you are not satisfied with the printer font, you can use a larger or smaller "
                                "font by specifying a \"Font Scaling Factor\" larger or smaller than 1.  This factor is "
                                "used for the full diagram only.");
    fontNote->setWordWrap(true);
    layout->addWidget(fontNote);
    auto* extent = new QVBoxLayout;
    QButtonGroup* extentGroup = NewRadioGroup(this, {{"Full diagram", 243}, {"Current window only", 244}}, extent);
    layout->addLayout(extent);
    auto* image = new QVBoxLayout;
    NewRadioGroup(this, {{"Vector image", 1465}, {"Raster image", 1464}}, image);
    layout->addLayout(image);
    QLabel* imageNote = NewLabel(this, "Note:  On some printers vector images look better, on others the reverse is true.");
    imageNote->setWordWrap(true);
    layout->addWidget(imageNote);
    QBoxLayout* buttons = NewOkCancelRow(this, 9, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kPrinting); });
    QPushButton* setup = NewButton(this, "&Setup...", 272);
    // Inserting at count - 1 puts the button before the last item of the row.
    buttons->insertWidget(buttons->count() - 1, setup);
    connect(setup, &QPushButton::clicked, this, [this] { OnSetup(); });
    layout->addLayout(buttons);
    // idClicked reports only clicks by the user, not buttons set by code, so OnInitDialog has to
    // call UpdateScaleEdit itself.
    connect(extentGroup, &QButtonGroup::idClicked, this, [this] { UpdateScaleEdit(); });
    resize(420, 300);
    ArrangeDialog(this);
}

void CPrnFontDlg::OnSetup()
{
    // Without printer settings there is nothing to start from, and the button does nothing.
    if (!m_Data.m_PrinterSettings) return;
    // The set-up starts from the printer in use, in landscape; the view's own printer changes only
    // when the print is started with OK.
    auto chosen = std::make_shared<CPrinterSettings>();
    CopyPrinterSettings(m_Data.m_PrinterSettings->m_Printer, chosen->m_Printer);
    chosen->m_Printer.setPageOrientation(QPageLayout::Landscape);
    // Cancelling drops the copy and leaves m_Data as it was, including an earlier set-up.
    if (!PrinterService().RunPrintSetup(chosen->m_Printer, this)) return;
    GetPrinterNames(chosen->m_Printer, m_Data.m_DeviceName, m_Data.m_DriverName, m_Data.m_PortName);
    // The orientation is read back because the user may have changed it in the set-up. "No" is the
    // default button and turns only the page; the printer chosen stays.
    if (chosen->m_Printer.pageLayout().orientation() == QPageLayout::Portrait) {
        const int answer = AfxMessageBox("You have chosen to print in Portrait mode.  Network diagrams look better in "
                                         "landscape mode.  Do you really want to print in Portrait mode?",
                                         MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION, "Warning");
        if (answer == IDNO) chosen->m_Printer.setPageOrientation(QPageLayout::Landscape);
    }
    // m_Data takes over the copy, and a set-up made earlier in the same dialog is replaced.
    m_Data.m_LockedSettings = std::move(chosen);
    m_Data.m_Caption = "Printing to " + m_Data.m_DeviceName + " on " + m_Data.m_PortName;
    setWindowTitle(QString::fromStdString(m_Data.m_Caption));
}

void CPrnFontDlg::UpdateScaleEdit()
{
    auto* whole = qobject_cast<QRadioButton*>(DialogItem(this, 243));
    EnableItem(this, 102, whole && whole->isChecked());
}

// The direction does not matter: both calls only set the title from m_Caption, which replaces the
// constructor's "Print".
void CPrnFontDlg::Exchange(bool)
{
    setWindowTitle(QString::fromStdString(m_Data.m_Caption));
}

void CPrnFontDlg::OnInitDialog(const CPrnFontData& data)
{
    m_Data = data;
    CDataExchange dx{false, this};
    ExchangeFloat(&dx, 102, m_Data.m_FontScale);
    ExchangeRadio(&dx, {243, 244}, m_Data.m_Extent);
    ExchangeRadio(&dx, {1465, 1464}, m_Data.m_Image);
    Exchange(false);
    // This must come after the extent has been exchanged, since it reads the state of button 243.
    UpdateScaleEdit();
}

int CPrnFontDlg::DoModal(CPrnFontData& data)
{
    OnInitDialog(data);
    if (exec() != QDialog::Accepted) return IDCANCEL;
    data = m_Data;
    return IDOK;
}

void CPrnFontDlg::accept()
{
    CDataExchange dx{true, this};
    float scale = m_Data.m_FontScale;
    // The scale must lie between 0.02 and 50. An entry of 0.01 is refused: the dialog stays open,
    // m_FontScale keeps its old value and the two choices are not read yet.
    if (!ExchangeFloat(&dx, 102, scale) || !CheckFloatRange(&dx, 102, scale, 0.02f, 50.0f)) return;
    m_Data.m_FontScale = scale;
    ExchangeRadio(&dx, {243, 244}, m_Data.m_Extent);
    ExchangeRadio(&dx, {1465, 1464}, m_Data.m_Image);
    Exchange(true);
    QDialog::accept();
}

void RegisterPrnFontDialog()
{
    // The cast is unchecked, so whoever runs this name must pass a CPrnFontData.
    DialogService().RegisterDialog("CPrnFontDlg", [](CDialogData& data) {
        CPrnFontDlg dialog(DialogParentWindow());
        return dialog.DoModal(static_cast<CPrnFontData&>(data));
    });
}

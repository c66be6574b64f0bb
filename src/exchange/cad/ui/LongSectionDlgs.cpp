/*
 * Builds and runs the three windows of the long-section export: a route picker, a form of drawing
 * settings, and a preview that can save, print or customise the drawing. Each window holds a
 * reference to a data object owned by the caller, which must outlive it, and hands the real work
 * (adding routes, drawing, saving) to that object. Callers reach the windows by name through the
 * dialog service, so RegisterLongSectionDialogs has to run before one is requested. The exit code
 * tells the caller how a window was left, while the results stay in the data object.
 */
#include "exchange/cad/ui/LongSectionDlgs.h"
#include "app/ui/DialogLayout.h"

#include "app/ui/DialogExchange.h"
#include "platform/HelpPages.h"
#include "platform/qt/QtImageDC.h"
#include "platform/qt/QtPrinterDC.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The control id is kept only as the object name, so a button must get its id here for the helpers
// that take a dialog and a number, such as EnableItem and DialogItem, to have something to find.
QPushButton* AddButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // Qt makes buttons inside a dialog auto-default, so Enter in an edit field could press one of
    // them. With this off, Enter presses a button only where one is made the default explicitly,
    // as OK is in the customise window.
    button->setAutoDefault(false);
    return button;
}

// The object name ties the field to the id that the ExchangeFloatText and CheckFloatRange calls
// use. Changing an id here means changing it in both the constructor and accept of
// CLongSectionDlg2a.
QLineEdit* AddEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Step 1

CLongSectionDlg1::CLongSectionDlg1(CLongSectionDlg1Data& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CLongSectionDlg1");
    setWindowTitle("Export DXF Long Section - Step 1");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Select a route", this));
    m_List = new QListWidget(this);
    m_List->setObjectName("131");
    left->addWidget(m_List);
    auto* note = new QLabel(kLongSectionNote, this);
    note->setWordWrap(true);
    left->addWidget(note);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    QPushButton* next = AddButton(this, kLongSectionNext, "Next >>");
    QPushButton* cancel = AddButton(this, 2, "Cancel");
    QPushButton* mouse = AddButton(this, kLongSectionAdd, "Add a Route (using mouse)");
    QPushButton* keyboard = AddButton(this, 135, "Add a Route (using keyboard)");
    QPushButton* remove = AddButton(this, 132, " Remove a Route");
    QPushButton* help = AddButton(this, 9, "Help");
    for (QPushButton* button : {next, cancel, mouse, keyboard, remove, help}) right->addWidget(button);
    right->addStretch();
    layout->addLayout(right);

    // List rows and route indexes are the same numbers: the rows are filled in the order of
    // Titles(), and every later change is made to the data and the list together. Sorting the list
    // would break m_ChosenIndex and RemoveRoute.
    for (const std::string& title : m_Data.Titles()) m_List->addItem(QString::fromStdString(title));
    if (m_List->count() > 0) m_List->setCurrentRow(0);
    UpdateButtons();

    // Next is the one way out that stores the chosen row. UpdateButtons keeps it disabled while
    // the list is empty, so that a route is there to choose.
    connect(next, &QPushButton::clicked, this, [this] {
        m_Data.m_ChosenIndex = m_List->currentRow();
        done(kLongSectionNext);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Adding with the mouse needs the drawing behind this modal window, so the dialog closes with
    // its own code and leaves the rest to the caller.
    connect(mouse, &QPushButton::clicked, this, [this] { done(kLongSectionAdd); });
    // Adding by keyboard keeps the dialog open. Only the last title is appended, which relies on
    // AddRouteByKeyboard putting the new route at the end; the new row is then selected. A false
    // result leaves the list alone.
    connect(keyboard, &QPushButton::clicked, this, [this] {
        if (!m_Data.AddRouteByKeyboard()) return;
        const std::vector<std::string> titles = m_Data.Titles();
        m_List->addItem(QString::fromStdString(titles.back()));
        m_List->setCurrentRow(m_List->count() - 1);
        UpdateButtons();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_List->currentRow();
        if (row < 0) return;
        // The data drops its route first and answers with the row to select next, negative for
        // none. That row is applied after the item is taken out, so it counts in the shortened
        // list: with three routes, once row 2 is gone only 0 and 1 can be selected.
        const int select = m_Data.RemoveRoute(row);
        // takeItem hands ownership of the item to the caller, so it has to be deleted here.
        delete m_List->takeItem(row);
        if (select >= 0) m_List->setCurrentRow(select);
        UpdateButtons();
    });
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kDxfLongSections); });
    ArrangeDialog(this);
}

// Removing a route and going on both need a route to act on. Call this after each change to the
// number of rows.
void CLongSectionDlg1::UpdateButtons()
{
    const bool any = m_List->count() > 0;
    EnableItem(this, 132, any);
    EnableItem(this, kLongSectionNext, any);
}

// ---------------------------------------------------------------------------------------------
// Customise

CLongSectionDlg2a::CLongSectionDlg2a(CLongSectionDlg2aData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_Opened(data)
{
    // m_Opened was copied from the data before this point and is not changed afterwards, so accept
    // can still compare against the values the window opened with.
    setObjectName("CLongSectionDlg2a");
    setWindowTitle("Customise Long Section Drawing");
    auto* layout = new QVBoxLayout(this);
    auto* lines = new QGroupBox("Line width multipliers", this);
    auto* linesForm = new QFormLayout(lines);
    linesForm->addRow("Pit lines", AddEdit(this, 102));
    linesForm->addRow("Pipe lines", AddEdit(this, 103));
    linesForm->addRow("Other lines", AddEdit(this, 104));
    layout->addWidget(lines);
    auto* form = new QFormLayout;
    form->addRow("Text size multiplier", AddEdit(this, 105));
    form->addRow("Starting Chainage (m)", AddEdit(this, 106));
    layout->addLayout(form);
    auto* results = new QCheckBox("Show HGL and Flow", this);
    results->setObjectName("287");
    layout->addWidget(results);
    auto* aspect = new QGroupBox("Aspect Ratio", this);
    auto* aspectForm = new QFormLayout(aspect);
    aspectForm->addRow("Horizontal to 1 Vertical", AddEdit(this, 107));
    layout->addWidget(aspect);
    auto* datumForm = new QFormLayout;
    datumForm->addRow("Datum Elev (m)", AddEdit(this, 108));
    layout->addLayout(datumForm);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = AddButton(this, 1, "OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, 2, "Cancel");
    QPushButton* help = AddButton(this, 9, "Help");
    for (QPushButton* button : {ok, cancel, help}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CLongSectionDlg2a::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kDxfLongSections); });

    // The false flag sends values from the data to the controls; accept uses true for the opposite
    // direction. A new setting needs a line in both places.
    CDataExchange dx{false, this};
    ExchangeFloatText(&dx, 102, m_Data.m_PitLines);
    ExchangeFloatText(&dx, 103, m_Data.m_PipeLines);
    ExchangeFloatText(&dx, 104, m_Data.m_OtherLines);
    ExchangeFloatText(&dx, 105, m_Data.m_TextSize);
    ExchangeFloatText(&dx, 106, m_Data.m_StartingChainage);
    ExchangeCheck(&dx, 287, m_Data.m_ShowResults);
    ExchangeFloatText(&dx, 107, m_Data.m_ScaleRatio);
    ExchangeFloatText(&dx, 108, m_Data.m_Datum);
    ArrangeDialog(this);
}

void CLongSectionDlg2a::accept()
{
    // Values are read into a copy: a refusal leaves the data as it was.
    CLongSectionDlg2aData values = m_Data;
    CDataExchange dx{true, this};
    // Each field is read and then checked before the next one, so the first refusal ends the
    // attempt with the window still open. Line widths may run from 0 to 4 and the text size from
    // 0.25 to 4: a text size of 0.2 is refused, while a line width of 0.2 passes. Starting
    // chainage, aspect ratio and datum only have to be read successfully.
    if (!ExchangeFloatText(&dx, 102, values.m_PitLines)) return;
    if (!CheckFloatRange(&dx, 102, values.m_PitLines, 0.0f, 4.0f)) return;
    if (!ExchangeFloatText(&dx, 103, values.m_PipeLines)) return;
    if (!CheckFloatRange(&dx, 103, values.m_PipeLines, 0.0f, 4.0f)) return;
    if (!ExchangeFloatText(&dx, 104, values.m_OtherLines)) return;
    if (!CheckFloatRange(&dx, 104, values.m_OtherLines, 0.0f, 4.0f)) return;
    if (!ExchangeFloatText(&dx, 105, values.m_TextSize)) return;
    if (!CheckFloatRange(&dx, 105, values.m_TextSize, 0.25f, 4.0f)) return;
    if (!ExchangeFloatText(&dx, 106, values.m_StartingChainage)) return;
    ExchangeCheck(&dx, 287, values.m_ShowResults);
    if (!ExchangeFloatText(&dx, 107, values.m_ScaleRatio)) return;
    if (!ExchangeFloatText(&dx, 108, values.m_Datum)) return;
    // This has to come before the assignment, because it works on the copy: whatever it adjusts
    // there reaches the caller's data only through the next line.
    values.AcceptChanges(m_Opened);
    m_Data = values;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Preview

CDxfPreviewArea::CDxfPreviewArea(CDxfPreviewData& data, QWidget* parent) : QWidget(parent), m_Data(data)
{
    setObjectName("277");
}

// Redraws the whole long section for each paint, into an off-screen image of the widget's current
// size, and then copies that image to the screen. Resizing therefore gives a newly scaled drawing,
// not a stretched one.
void CDxfPreviewArea::paintEvent(QPaintEvent*)
{
    // A widget can be laid out with no height, as in a very low window, and an image needs at
    // least one pixel each way.
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    CQtImageDC dc(w, h);
    // The image is filled with white first so that the parts Draw leaves untouched have a defined
    // background.
    dc.PatBlt(0, 0, w, h, WHITENESS);
    m_Failed = !m_Data.Draw(dc, 1, w, h);
    QPainter painter(this);
    painter.drawImage(0, 0, dc.Image());
    // The zero timer puts the close off until control is back in the event loop, since closing the
    // window from inside its own paint event would upset Qt. Naming the dialog as the timer's
    // context drops the call if the dialog is destroyed first.
    if (m_Failed) {
        // A drawing that fails closes the preview, as cancelled.
        if (auto* dialog = qobject_cast<QDialog*>(window())) QTimer::singleShot(0, dialog, &QDialog::reject);
    }
}

CDxfPreview::CDxfPreview(CDxfPreviewData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CDxfPreview");
    setWindowTitle("Long Section Drawing - Preview");
    // Cleared at each opening, so the flag speaks only of this preview session.
    m_Data.m_Changed = 0;
    m_Area = new CDxfPreviewArea(m_Data, this);
    QPushButton* save = AddButton(this, 1388, "Save as DXF");
    QPushButton* print = AddButton(this, 105, "Print");
    QPushButton* customise = AddButton(this, 4, "Customise");
    QPushButton* close = AddButton(this, 2, "Close");
    QPushButton* help = AddButton(this, 9, "Help");
    connect(save, &QPushButton::clicked, this, [this] { m_Data.SaveAsDxf(); });
    connect(print, &QPushButton::clicked, this, [this] { Print(); });
    // Customise reports whether there is something new to show. repaint draws at once, so a
    // drawing that fails with the new settings also closes the preview, through paintEvent.
    connect(customise, &QPushButton::clicked, this, [this] {
        if (m_Data.Customise()) m_Area->repaint();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kDxfLongSections); });
    resize(760, 560);
    ArrangeDialog(this);
}

// The preview has no Qt layout; this places its children by hand. The drawing area takes
// everything but a strip of 30 pixels at the bottom. At 760 by 560 the area is 760 by 530, and the
// buttons stand at y 530 with x at 20, 120, 220, 320 and 420.
void CDxfPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_Area->setGeometry(0, 0, w, std::max(0, h - 30));
    // The order of the ids is the order of the buttons from left to right. A sixth button needs
    // its id here and a higher loop limit, or it is never placed.
    const int ids[] = {1388, 105, 4, 2, 9};
    for (int i = 0; i < 5; ++i)
        if (QWidget* button = DialogItem(this, ids[i])) button->setGeometry(20 + 100 * i, h - 30, 70, 20);
}

// Prints through the same Draw call as the screen, given the printer's page size in device pixels
// instead of the widget's size.
void CDxfPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the print dialog is made, so that the dialog starts from landscape and the user
    // can still change it.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName("PLUVIX");
    QPrintDialog dialog(&printer, this);
    // The drawing is a single page, so a page range or a selection would have no meaning.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted) return;
    // Set only after the user has accepted, so the early return above has no cursor to restore.
    // Override cursors stack in Qt: any return added below must also restore this one.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CQtPrinterDC dc(printer);
    // Pages may be started only in a document that has opened; a result of zero or less skips the
    // drawing and goes straight to restoring the cursor.
    if (dc.StartDoc("PLUVIX") > 0) {
        dc.StartPage();
        m_Data.Draw(dc, 3, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.EndPage();
        dc.EndDoc();
    }
    QGuiApplication::restoreOverrideCursor();
}

// Each handler casts the general data object to the type its window needs. The cast is unchecked,
// so a caller must pass the data class that belongs to the name it asks for.
void RegisterLongSectionDialogs()
{
    DialogService().RegisterDialog("CLongSectionDlg1", [](CDialogData& data) {
        CLongSectionDlg1 dialog(static_cast<CLongSectionDlg1Data&>(data), DialogParentWindow());
        const int result = dialog.exec();
        // The two private exit codes pass through unchanged; anything else, such as Cancel or the
        // window's close button, becomes IDCANCEL, because Qt's own rejected code is 0.
        return result == kLongSectionNext || result == kLongSectionAdd ? result : IDCANCEL;
    });
    DialogService().RegisterDialog("CLongSectionDlg2a", [](CDialogData& data) {
        CLongSectionDlg2a dialog(static_cast<CLongSectionDlg2aData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CDxfPreview", [](CDialogData& data) {
        CDxfPreview dialog(static_cast<CDxfPreviewData&>(data), DialogParentWindow());
        // The preview has no accepting button, so the outcome is IDCANCEL however it is closed;
        // what happened in it is left in the data.
        dialog.exec();
        return IDCANCEL;
    });
}

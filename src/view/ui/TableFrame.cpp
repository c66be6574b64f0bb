// The result-table window and its registry of 12 slots.

#include "view/ui/TableFrame.h"

#include "app/Globals.h"
#include "app/Messages.h"
#include "view/Globals.h"
#include "view/ResultTables.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextOption>

#include <algorithm>
#include <cstdlib>

namespace {

// Height of the header text above the rows: 55 pixels, or more when the text font needs it for the
// four lines of a header (two blank lines above the column titles and their units).
constexpr int kHeaderHeight = 55;
constexpr int kHeaderLines = 4;

int HeaderHeight(const QPlainTextEdit* header)
{
    // The larger of the two heights wins: with a line spacing of 13 pixels the four lines need 4 *
    // 13 + 2 = 54, so 55 stays; with 16 they need 66 and the header grows.
    return std::max(kHeaderHeight, static_cast<int>(kHeaderLines * QFontMetricsF(header->font()).lineSpacing()) + 2);
}
// An edit control's default tab stops are 32 dialog units apart.
constexpr int kDefaultTabStop = 32;

QFont TableFont()
{
    const LOGFONT& lf = (g_LargeText ? g_LargeLabelFont : g_LabelFont).GetDescription();
    QFont font(lf.lfFaceName[0] ? QString::fromLatin1(lf.lfFaceName) : QStringLiteral("Sans Serif"));
    // A LOGFONT height may be negative, which means character height instead of cell height; the
    // sign is dropped because Qt takes positive pixel sizes. Zero means "no preference" and
    // becomes 13.
    font.setPixelSize(lf.lfHeight != 0 ? std::abs(lf.lfHeight) : 13);
    // Rounds to the nearest hundred inside 100 to 900, so 650 becomes 700 and 420 becomes 400. A
    // weight of 0 leaves Qt's default.
    if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp((lf.lfWeight + 50) / 100 * 100, 100, 900)));
    return font;
}

QPlainTextEdit* MakeEdit(QWidget* parent, const char* name, bool border)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(TableFont());
    if (!border) {
        edit->setFrameShape(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->document()->setDocumentMargin(0);
    } else {
        // A bar that is always present keeps the text area equally wide whether or not the rows
        // fit.
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return edit;
}

// Tab stops in dialog template units: a dialog unit is a quarter of the font's average character
// width. Without stops the edit's default stops apply, every 32 units.
void ApplyTabStops(QPlainTextEdit* edit, const std::vector<int>& dialogUnits)
{
    // With an average character width of 8 pixels a unit is 2 pixels, so a stop at 40 units lies
    // 80 pixels from the left edge.
    const double unit = QFontMetricsF(edit->font()).averageCharWidth() / 4.0;
    QTextOption option = edit->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    for (int stop : dialogUnits) tabs.append(QTextOption::Tab(stop * unit, QTextOption::LeftTab));
    option.setTabs(tabs);
    option.setTabStopDistance(kDefaultTabStop * unit);
    // defaultTextOption() returned a copy, so the changed stops take effect only once the option
    // is set back.
    edit->document()->setDefaultTextOption(option);
}

// Runs from both closeEvent and the destructor. The second call finds no matching slot and does
// nothing, so the order of the two does not matter.
void ReleaseSlot(const CTableFrame* frame)
{
    for (CTableFrame*& slot : g_TableFrames)
        if (slot == frame) slot = nullptr;
}

// "\r\n" of the table texts as the edit controls show them.
QString EditText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.remove(QLatin1Char('\r'));
    return shown;
}

} // namespace

CTableFrame::CTableFrame(const QRect& frame, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("CTableFrame");
    // Closing also deletes the window, so an instance must come from new and its pointer must not
    // be kept past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_MenuBar = new QMenuBar(this);
    QMenu* file = m_MenuBar->addMenu("&File");
    file->addAction("&Close", this, [this] { RunCommand(kIdTableClose); })->setData(kIdTableClose);
    file->addAction("Close &All Tables", this, [this] { RunCommand(kIdTableCloseAll); })->setData(kIdTableCloseAll);
    QMenu* edit = m_MenuBar->addMenu("&Edit");
    edit->addAction("&Copy to Clipboard", this, [this] { RunCommand(kIdTableCopy); })->setData(kIdTableCopy);
    m_BodyEdit = MakeEdit(this, "999", true);
    m_HeaderEdit = MakeEdit(this, "998", false);
    // Both edits must exist by now, because ResetTable sets their tab stops and texts; resizeEvent
    // likewise needs the menu bar and both edits.
    ResetTable();
    setGeometry(frame);
}

CTableFrame::~CTableFrame() { ReleaseSlot(this); }

void CTableFrame::ResetTable()
{
    m_Title.clear();
    m_HeaderText.clear();
    m_BodyText.clear();
    ApplyTabStops(m_BodyEdit, {});
    ApplyTabStops(m_HeaderEdit, {});
    UpdateTexts();
}

void CTableFrame::SetTabStops(const std::vector<int>& dialogUnits)
{
    ApplyTabStops(m_BodyEdit, dialogUnits);
    ApplyTabStops(m_HeaderEdit, dialogUnits);
}

// The string members are the master copy and keep their "\r\n"; the edits receive a converted
// copy. After changing a member, call this to make the change visible.
void CTableFrame::UpdateTexts()
{
    setWindowTitle(QString::fromStdString(m_Title));
    m_HeaderEdit->setPlainText(EditText(m_HeaderText));
    m_BodyEdit->setPlainText(EditText(m_BodyText));
}

void CTableFrame::OnClose() { close(); }

// The windows are gathered first because each close() clears an entry of g_TableFrames. This
// window goes last; its deletion is deferred to the event loop, so the object still exists while
// the function finishes.
void CTableFrame::OnCloseAll()
{
    std::vector<CTableFrame*> open;
    for (CTableFrame* frame : g_TableFrames)
        if (frame && frame != this) open.push_back(frame);
    for (CTableFrame* frame : open) frame->close();
    close();
}

void CTableFrame::OnCopyToClipboard()
{
    // Built from the members and not from the edits, so the copy covers the whole table whatever
    // is selected on screen.
    ResultTable table;
    table.title = m_Title;
    table.header = m_HeaderText;
    table.body = m_BodyText;
    CopyTextToClipboard(TableClipboardText(table));
}

bool CTableFrame::RunCommand(int id)
{
    switch (id) {
    case kIdTableClose: OnClose(); return true;
    case kIdTableCloseAll: OnCloseAll(); return true;
    case kIdTableCopy: OnCopyToClipboard(); return true;
    default: return false;
    }
}

void CTableFrame::closeEvent(QCloseEvent* event)
{
    // The slot is free at once; the window itself goes when the event loop deletes it.
    ReleaseSlot(this);
    hide();
    event->accept();
}

void CTableFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int top = m_MenuBar->sizeHint().height();
    const int w = event->size().width();
    m_MenuBar->setGeometry(0, 0, w, top);
    const int header = HeaderHeight(m_HeaderEdit);
    m_HeaderEdit->setGeometry(0, top, w, header);
    // The body takes what the menu bar and header leave: at a height of 300 with 22 and 55 above
    // it, 223 pixels. A window shorter than both gives 0, not a negative height.
    m_BodyEdit->setGeometry(0, top + header, w, std::max(0, event->size().height() - top - header));
}

CTableFrame* FindOldestTableFrame()
{
    CTableFrame* oldest = nullptr;
    for (CTableFrame* frame : g_TableFrames)
        if (frame && (!oldest || frame->m_CreationNumber < oldest->m_CreationNumber)) oldest = frame;
    return oldest;
}

void DeleteTableFrames()
{
    for (CTableFrame*& slot : g_TableFrames) {
        CTableFrame* frame = slot;
        // Cleared before the delete, so the array never holds a dangling pointer and the
        // destructor's ReleaseSlot finds nothing left to clear. Deleting directly bypasses
        // closeEvent and does not wait for the event loop.
        slot = nullptr;
        delete frame;
    }
}

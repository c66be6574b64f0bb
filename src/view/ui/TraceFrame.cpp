/*
 * Shows result graphs in top-level windows and manages the slots that hold them. OpenTraceFrame
 * picks a free slot or reuses the oldest window, then applies the chart to it. The screen and the
 * clipboard picture share one rendering path through the client area, while printing goes through
 * PrintGraph on a printer context. g_TraceFrames and g_TraceFrameCount are shared state: a window
 * leaves the count once, with m_Closing as the guard, whether it is closed from the menu, by the
 * close box or deleted with its parent.
 */
#include "view/ui/TraceFrame.h"

#include "app/ui/DialogExchange.h"
#include "platform/Services.h"
#include "platform/qt/QtImageDC.h"
#include "platform/qt/PrinterService.h"
#include "platform/qt/QtPrinterDC.h"
#include "view/Globals.h"
#include "view/ui/PluvixView.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/ReportVolume.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace {

// The client area: the graph drawn on a device context over an image of its size.
class CTraceClient : public QWidget {
public:
    CTraceClient(CTraceFrame* frame, QWidget* parent) : QWidget(parent), m_Frame(frame)
    {
        setObjectName("GraphClientArea");
        // Qt then does not erase the background first, which suits a paintEvent that covers the
        // whole area with one image.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(200, 150);
    }

    QImage Render() const
    {
        // At least one pixel each way, so a client area without extent still gives a valid image.
        CQtImageDC dc(std::max(1, width()), std::max(1, height()));
        m_Frame->DrawGraph(&dc, kGraphOnScreen, 1.0);
        // The deep copy gives the caller pixels that do not depend on the device context, which is
        // destroyed on return.
        return dc.Image().copy();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (window()->isMinimized()) return;
        painter.drawImage(0, 0, Render());
    }

private:
    CTraceFrame* m_Frame;
};

} // namespace

// The constructor neither takes a slot nor counts the window. OpenTraceFrame does both straight
// afterwards, and the destructor relies on that count having been made.
CTraceFrame::CTraceFrame(CPluvixView* owner, const QRect& rect, const std::string& caption)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint)
{
    m_Owner = owner;
    setObjectName("CTraceFrame");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_MenuBar = new QMenuBar(this);
    layout->setMenuBar(m_MenuBar);
    m_Client = new CTraceClient(this, this);
    layout->addWidget(m_Client);
    BuildMenu();
    setGeometry(rect);
}

CTraceFrame::~CTraceFrame()
{
    // A window deleted with its view, without being closed, is one window fewer as well.
    if (!m_Closing) --g_TraceFrameCount;
    for (CTraceFrame*& slot : g_TraceFrames)
        if (slot == this) slot = nullptr;
}

void CTraceFrame::BuildMenu()
{
    auto add = [this](QMenu* menu, const char* text, int id, auto handler) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        // The command id doubles as the object name, which is how FindCommand finds the action
        // again.
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu* file = m_MenuBar->addMenu("&File");
    QAction* print = add(file, "&Print...\tCtrl+P", kIdGraphPrint, [this] { OnPrint(); });
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    addAction(print);
    add(file, "&Close", kIdGraphClose, [this] { CloseGraphWindow(); });
    add(file, "Close &All Graphs", kIdGraphCloseAll, [this] { OnCloseAllGraphs(); });
    QMenu* edit = m_MenuBar->addMenu("&Edit");
    add(edit, "&Copy Graph to Clipboard", kIdGraphCopyPicture, [this] { OnCopyGraph(); });
    add(edit, "Copy &Numbers to Clipboard", kIdGraphCopyNumbers, [this] { OnCopyNumbers(); });
    QMenu* properties = m_MenuBar->addMenu("&Properties");
    QAction* volume = add(properties, "&Volume", kIdGraphVolume, [this] { OnVolume(); });
    // Checked again each time the menu opens, so the Volume entry follows the graph shown at that
    // moment.
    connect(properties, &QMenu::aboutToShow, this, [this, volume] { volume->setEnabled(IsVolumeCommandEnabled()); });
}

QAction* CTraceFrame::FindCommand(int id) const { return m_MenuBar->findChild<QAction*>(QString::number(id)); }

void CTraceFrame::OnCaptionChanged()
{
    setWindowTitle(QString::fromStdString(m_WindowTitle));
    // The result is used without a null check, so the Volume action must stay in BuildMenu under
    // this id.
    FindCommand(kIdGraphVolume)->setEnabled(IsVolumeCommandEnabled());
    m_Client->update();
}

void CTraceFrame::CloseGraphWindow()
{
    if (m_Closing) return;
    // Set before close(), because closeEvent runs inside that call and would otherwise count the
    // window a second time. With three windows open the count goes to 2 here and stays 2 through
    // closeEvent and the destructor.
    m_Closing = true;
    --g_TraceFrameCount;
    // The slot is free at once, although the window goes only when the events are next served.
    for (CTraceFrame*& slot : g_TraceFrames)
        if (slot == this) slot = nullptr;
    close();
}

void CTraceFrame::closeEvent(QCloseEvent* event)
{
    // The system close box closes the window the same way as File / Close.
    if (!m_Closing) {
        m_Closing = true;
        --g_TraceFrameCount;
        for (CTraceFrame*& slot : g_TraceFrames)
            if (slot == this) slot = nullptr;
    }
    event->accept();
}

void CTraceFrame::OnCloseAllGraphs()
{
    // CloseGraphWindow only sets entries of this array to null and never moves them, so closing
    // while walking it is sound. This window is left for last.
    for (CTraceFrame* frame : g_TraceFrames)
        if (frame && frame != this) frame->CloseGraphWindow();
    CloseGraphWindow();
}

// The cast holds because the constructor makes m_Client a CTraceClient and nothing here replaces
// it.
QImage CTraceFrame::RenderClientArea() { return static_cast<CTraceClient*>(m_Client)->Render(); }

void CTraceFrame::OnCopyGraph()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(RenderClientArea());
}

bool CTraceFrame::PrintTo(QPrinter& printer)
{
    // Chosen before the device context is built on the printer, so the context starts out with a
    // landscape page.
    printer.setPageOrientation(QPageLayout::Landscape);
    const QPrinterInfo info(printer);
    std::string device = printer.printerName().toStdString();
    // A PDF printer may have no printer name; its output file name then stands in as the device.
    if (device.empty() && printer.outputFormat() == QPrinter::PdfFormat) device = printer.outputFileName().toStdString();
    const std::string port = info.location().toStdString();
    CQtPrinterDC dc(printer);
    return PrintGraph(&dc, device, port);
}

void CTraceFrame::OnPrint()
{
    // The default printer, without a print dialog; without any printer, a PDF file the person
    // chooses, and then a word of where it went.
    QPrinter printer(QPrinter::HighResolution);
    if (PrinterService().TakeDefaultPrinter(printer)) {
        PrintTo(printer);
        return;
    }
    // The PDF route is only for a system without printers. If one is installed but could not be
    // taken as the default, the person gets a message instead.
    if (PrinterService().AnyPrinterInstalled()) {
        AfxMessageBox("Cannot print to this printer.  Please contact Merelane.");
        return;
    }
    if (!ChoosePdfFileForPrinting(printer, windowTitle().toStdString())) return;
    const std::string path = printer.outputFileName().toStdString();
    if (PrintTo(printer)) AfxMessageBox(PrintedToPdfMessage("graph", path));
}

// ---------------------------------------------------------------------------------------------
// The windows of g_TraceFrames

CTraceFrame* FindOldestTraceFrame()
{
    CTraceFrame* oldest = nullptr;
    for (CTraceFrame* frame : g_TraceFrames)
        if (frame && (!oldest || frame->m_CreationNumber < oldest->m_CreationNumber)) oldest = frame;
    return oldest;
}

CTraceFrame* OpenTraceFrame(CPluvixView* view, int& counter, const ResultChart& chart)
{
    CTraceFrame* frame = nullptr;
    int freeSlot = -1;
    for (int i = 0; i < kTraceFrameSlots; ++i)
        if (!g_TraceFrames[i]) {
            freeSlot = i;
            break;
        }
    if (freeSlot < 0) {
        // With every slot taken, the oldest window is emptied and reused. It keeps its slot and
        // position, and the count does not change.
        frame = FindOldestTraceFrame();
        if (!frame) return nullptr;
        frame->ClearForNewGraph();
    } else {
        // The right half of the view's window, 0.6 of its height, 20 pixels lower per open window.
        // The view's window rectangle as the system gives it: right and bottom just outside.
        QRect viewRect;
        // Without a view the rectangle stays empty, and the minimum sizes below give a window of
        // 200 by 150 at the left edge.
        if (view) viewRect = QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
        const int right = viewRect.x() + viewRect.width();
        const int shift = 20 * g_TraceFrameCount;
        const int left = right / 2;
        const int top = viewRect.y() + shift;
        // Example: a view at (100, 50) of 1000 by 800 with two graphs open gives right 1100, left
        // 550, shift 40, top 90 and bottom 510 + 40 = 550, so a window of 550 by 460.
        const int bottom = static_cast<int>(0.6 * (viewRect.y() + viewRect.height())) + shift;
        // A view so low on the screen that the rule leaves no height still gets a usable window.
        const QRect frameRect(left, top, std::max(200, right - left), std::max(150, bottom - top));
        frame = new CTraceFrame(view, frameRect, chart.windowTitle);
        // Slot and count are taken together, since closing or deleting the window gives both back.
        g_TraceFrames[freeSlot] = frame;
        ++g_TraceFrameCount;
    }
    // A reused window gets a new number too, so it becomes the newest and the next reuse picks
    // another one when several are open.
    frame->m_CreationNumber = ++counter;
    frame->ApplyChart(chart);
    // Also restores a reused window that was minimized or maximized.
    frame->showNormal();
    frame->raise();
    return frame;
}

void CloseAllTraceFrames()
{
    for (CTraceFrame* frame : g_TraceFrames)
        if (frame) frame->CloseGraphWindow();
    // The windows are deleted later, when events are served; m_Closing keeps their destructors
    // from lowering the count below this 0.
    g_TraceFrameCount = 0;
}

void RegisterGraphDialogs()
{
    DialogService().RegisterDialog("CReportVolume", [](CDialogData& data) {
        // Whoever runs the dialog under this name must pass a CReportVolumeData, as the cast is
        // unchecked.
        auto& report = static_cast<CReportVolumeData&>(data);
        CReportVolume dialog(report.m_Line1, report.m_Line2, DialogParentWindow());
        dialog.exec();
        return IDOK;
    });
    // A CPrnFontDlg entry that is already registered is kept.
    if (!DialogService().HasDialog("CPrnFontDlg")) RegisterPrnFontDialog();
}

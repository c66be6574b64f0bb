/*
 * Prints through one QPainter whose active state also tells whether a job is open. StartDoc,
 * StartPage or the first drawing begins it, and EndDoc, AbortDoc or the destructor ends it.
 * EndPage merely counts, and the StartPage that follows asks for the new sheet.
 */
#include "platform/qt/QtPrinterDC.h"

#include "platform/qt/QtImageDC.h"

#include <QPrinter>

namespace {
constexpr int kPrintError = -1;
}

CQtPrinterDC::CQtPrinterDC(QPrinter& printer) : CQtPainterDC(false), m_Printer(printer) { SetPrinting(true); }

CQtPrinterDC::~CQtPrinterDC()
{
    // The printer is held by reference and must outlive this object, because an open job is
    // finished on it here.
    if (m_Painter.isActive()) m_Painter.end();
}

int CQtPrinterDC::GetDeviceCaps(int index) const
{
    const int resolution = m_Printer.resolution();
    const QPageLayout layout = m_Printer.pageLayout();
    switch (index) {
    case PHYSICALWIDTH: return layout.fullRectPixels(resolution).width();
    case PHYSICALHEIGHT: return layout.fullRectPixels(resolution).height();
    case PHYSICALOFFSETX: return layout.paintRectPixels(resolution).left();
    case PHYSICALOFFSETY: return layout.paintRectPixels(resolution).top();
    default: return CommonDeviceCaps(index, resolution, resolution, true);
    }
}

std::unique_ptr<CDC> CQtPrinterDC::CreateCompatibleDC()
{
    auto screen = std::make_unique<CQtImageDC>(1, 1);
    screen->SetResolution(m_Printer.resolution(), m_Printer.resolution());
    return screen->CreateCompatibleDC();
}

QPaintDevice* CQtPrinterDC::MetricsDevice() const { return &m_Printer; }

CSize CQtPrinterDC::DeviceSize() const
{
    const QRect printable = m_Printer.pageLayout().paintRectPixels(m_Printer.resolution());
    return CSize(printable.width(), printable.height());
}

QPainter* CQtPrinterDC::ActivePainter()
{
    if (m_Painter.isActive()) return &m_Painter;
    if (!m_Painter.begin(&m_Printer)) return nullptr;
    // begin() resets the render hints, so this has to follow it.
    m_Painter.setRenderHint(QPainter::Antialiasing, false);
    return &m_Painter;
}

int CQtPrinterDC::StartDoc(const std::string& documentName)
{
    if (m_Painter.isActive()) return kPrintError;
    // The name has to be set before ActivePainter begins the job.
    m_Printer.setDocName(QString::fromStdString(documentName));
    m_PagesEnded = 0;
    return ActivePainter() ? 1 : kPrintError;
}

int CQtPrinterDC::StartPage()
{
    if (!ActivePainter()) return kPrintError;
    // The job starts on its first sheet; each page after an ended one takes a new sheet.
    if (m_PagesEnded > 0 && !m_Printer.newPage()) return kPrintError;
    return 1;
}

int CQtPrinterDC::EndPage()
{
    if (!m_Painter.isActive()) return kPrintError;
    // Leaving the sheet change to StartPage keeps a blank sheet off the end: a job of two pages
    // calls newPage once.
    ++m_PagesEnded;
    return 1;
}

int CQtPrinterDC::EndDoc()
{
    if (!m_Painter.isActive()) return kPrintError;
    return m_Painter.end() ? 1 : kPrintError;
}

int CQtPrinterDC::AbortDoc()
{
    if (!m_Painter.isActive()) return kPrintError;
    // The abort comes first, since ending the painter alone would finish the job normally.
    m_Printer.abort();
    m_Painter.end();
    return 1;
}

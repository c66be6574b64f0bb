// The view's printing of the plan and its commands on the project file as a whole: the template
// export and File / Close.

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "platform/Services.h"
#include "platform/qt/PrinterService.h"
#include "platform/qt/QtPrinterDC.h"
#include "view/Globals.h"
#include "view/PlanPrinting.h"
#include "view/ProjectCommands.h"
#include "view/TraceGraph.h"
#include "view/ui/PluvixView.h"

#include <QApplication>
#include <QCursor>

void CPluvixView::ConnectPrintCommands()
{
    if (!m_Frame) return;
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdFilePrint, [this] { OnFilePrint(); }},
        {kIdExportTemplate, [this] { OnExportTemplate(); }},
        {kIdFileClose, [this] { OnFileClose(); }},
    };
    for (const auto& [id, handler] : handlers) {
        m_Handlers[id] = handler;
        m_Frame->ConnectCommand(id, [this, id = id] { RunCommand(id); });
    }
}

void CPluvixView::TakeDefaultPrinter()
{
    auto printer = std::make_shared<CPrinterSettings>();
    m_PrinterDevice.clear();
    m_PrinterDriver.clear();
    m_PrinterPort.clear();
    if (!PrinterService().TakeDefaultPrinter(printer->m_Printer)) {
        m_pPrinterMode.reset();
        return;
    }
    printer->m_Printer.setPageOrientation(QPageLayout::Landscape);
    GetPrinterNames(printer->m_Printer, m_PrinterDevice, m_PrinterDriver, m_PrinterPort);
    m_pPrinterMode = std::move(printer);
}

bool CPluvixView::TakePdfPrinter()
{
    auto printer = std::make_shared<CPrinterSettings>();
    std::string name = m_Document.GetTitle();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pvx") == 0) name.resize(name.size() - 4);
    if (!ChoosePdfFileForPrinting(printer->m_Printer, name)) return false;
    printer->m_Printer.setPageOrientation(QPageLayout::Landscape);
    GetPrinterNames(printer->m_Printer, m_PrinterDevice, m_PrinterDriver, m_PrinterPort);
    m_pPrinterMode = std::move(printer);
    return true;
}

void CPluvixView::OnFilePrint()
{
    // Without any printer the print goes to a PDF file; asking for a default printer could only be
    // answered No.
    bool toPdfFile = false;
    while (m_PrinterDevice.empty() || !m_pPrinterMode) {
        if (!PrinterService().AnyPrinterInstalled()) {
            if (!TakePdfPrinter()) return;
            toPdfFile = true;
            break;
        }
        if (AfxMessageBox("Please go to Windows Control Panel and select a default printer.  When you have done this "
                          "please click Yes to continue, or you can click No to cancel now.",
                          MB_YESNO) != IDYES)
            return;
        TakeDefaultPrinter();
    }
    // The PDF file is chosen for this print only: the next print asks again (or finds a printer).
    struct ForgetPdfPrinter {
        CPluvixView* view;
        bool active;
        ~ForgetPdfPrinter()
        {
            if (!active) return;
            view->m_PrinterDevice.clear();
            view->m_PrinterDriver.clear();
            view->m_PrinterPort.clear();
            view->m_pPrinterMode.reset();
        }
    } forget{this, toPdfFile};
    const std::string pdfFile = toPdfFile ? m_PrinterPort : std::string();

    CPrnFontData options;
    options.m_Caption = "Printing to " + m_PrinterDevice + " on " + m_PrinterPort;
    options.m_FontScale = 1.0f;
    options.m_Extent = g_PrintCurrentWindowOnly;
    options.m_Image = g_PrintAsRaster;
    options.m_PrinterSettings = m_pPrinterMode;
    if (DialogService().RunDialog("CPrnFontDlg", options) != IDOK) return;
    if (options.m_LockedSettings) {
        m_pPrinterMode = options.m_LockedSettings;
        m_PrinterDevice = options.m_DeviceName;
        m_PrinterDriver = options.m_DriverName;
        m_PrinterPort = options.m_PortName;
    }
    g_PrintScale = options.m_FontScale;
    g_PrintCurrentWindowOnly = options.m_Extent;
    g_PrintAsRaster = options.m_Image;

    QPrinter& printer = m_pPrinterMode->m_Printer;
    printer.setDocName("PLUVIX");
    bool printed = false;
    {
        CQtPrinterDC dc(printer);
        if (!g_PrintAsRaster) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            printed = PrintPlanAsVector(&dc, this, options.m_FontScale);
            QApplication::restoreOverrideCursor();
        } else {
            setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            printed = PrintPlanAsRaster(&dc, this, g_PrintCurrentWindowOnly);
            QApplication::restoreOverrideCursor();
            setEnabled(true);
        }
    }
    // The person chose the file only because there is no printer: say where the diagram went. A
    // printer chosen with Setup prints where it says.
    if (printed && toPdfFile && !options.m_LockedSettings) AfxMessageBox(PrintedToPdfMessage("diagram", pdfFile));
}

void CPluvixView::OnExportTemplate() { ExportTemplateFile(m_Document); }

void CPluvixView::OnFileClose()
{
    if (!m_Document.SaveModified()) return;
    // The result windows refer to the elements: they go first.
    ClearResults();
    m_pSelected = nullptr;
    m_pPicked = nullptr;
    ResetToEmptyProject(m_Document);
    UpdateRunMenu();
    m_Document.SetModifiedFlag(false);
    InvalidatePlan();
}

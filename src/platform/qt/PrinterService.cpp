#include "platform/qt/PrinterService.h"

#include <QAbstractPrintDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace {

class CQtPrinterService final : public CPrinterService {
public:
    bool TakeDefaultPrinter(QPrinter& printer) override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return false;
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(info.printerName());
        return printer.isValid();
    }
    bool RunPrintSetup(QPrinter& printer, QWidget* parent) override
    {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunPrintDialog(QPrinter& printer, QWidget* parent) override
    {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
};

CQtPrinterService& QtPrinterService()
{
    static CQtPrinterService service;
    return service;
}

CPrinterService* g_InstalledPrinterService = nullptr;

} // namespace

CPrinterService& PrinterService()
{
    return g_InstalledPrinterService ? *g_InstalledPrinterService : QtPrinterService();
}

CPrinterService* InstallPrinterService(CPrinterService* service)
{
    CPrinterService* previous = g_InstalledPrinterService;
    g_InstalledPrinterService = service;
    return previous;
}

void CopyPrinterSettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat) to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setResolution(from.resolution());
    to.setPageLayout(from.pageLayout());
}

void GetPrinterNames(const QPrinter& printer, std::string& device, std::string& driver, std::string& port)
{
    device = printer.printerName().toStdString();
    driver.clear();
    port.clear();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (device.empty()) device = "PDF";
        port = printer.outputFileName().toStdString();
        return;
    }
    const QPrinterInfo info(printer);
    driver = info.makeAndModel().toStdString();
    port = info.location().toStdString();
}

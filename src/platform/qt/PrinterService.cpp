/*
 * Gives the program its printer access through one replaceable service, with Qt dialogs and
 * printer queries as the default. PrinterService picks the installed service or the Qt one at
 * every call, so a replacement takes effect at once. The free functions below work on a QPrinter
 * directly: they turn it to a PDF file, copy its settings or read its names.
 */
#include "platform/qt/PrinterService.h"

#include "platform/Services.h"

#include <QAbstractPrintDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <algorithm>
#include <optional>

namespace {

class CQtPrinterService final : public CPrinterService {
public:
    bool TakeDefaultPrinter(QPrinter& printer) override
    {
        // Without a default printer the function returns before it has changed anything in the
        // caller's printer.
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return false;
        // The printer may have been set to PDF output before, so it is put back to native output
        // before it is named.
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(info.printerName());
        return printer.isValid();
    }
    bool AnyPrinterInstalled() override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }
    bool RunPrintSetup(QPrinter& printer, QWidget* parent) override
    {
        QPrintDialog dialog(&printer, parent);
        // The set-up dialog offers no file, selection or page range; RunPrintDialog leaves the
        // dialog's options as Qt sets them.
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
    // Made at the first call, so it does not depend on the order in which static objects are set
    // up.
    static CQtPrinterService service;
    return service;
}

// Not owned: whoever installs a service keeps it alive until another, or null, is installed.
CPrinterService* g_InstalledPrinterService = nullptr;

} // namespace

CPrinterService& PrinterService()
{
    return g_InstalledPrinterService ? *g_InstalledPrinterService : QtPrinterService();
}

// The result may be null, which stands for the Qt service; passing it back in restores the earlier
// state.
CPrinterService* InstallPrinterService(CPrinterService* service)
{
    CPrinterService* previous = g_InstalledPrinterService;
    g_InstalledPrinterService = service;
    return previous;
}

bool ChoosePdfFileForPrinting(QPrinter& printer, const std::string& suggestedName)
{
    // A name that holds a folder separator would name another folder.
    std::string name = suggestedName.empty() ? std::string("PLUVIX") : suggestedName;
    // "North/South" is suggested as "North-South.pdf".
    std::replace(name.begin(), name.end(), '/', '-');
    FileChoice choice;
    choice.open = false;
    choice.title = "No printer is installed: print to a PDF file";
    choice.filter = "PDF Files (*.pdf)|*.pdf||";
    choice.defaultExtension = "pdf";
    choice.initialPath = name + ".pdf";
    const std::optional<std::string> path = FileDialogService().ChooseFile(choice);
    // Cancelling leaves the printer as it was, since its settings change only below.
    if (!path || path->empty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(*path));
    // A4 is 210 by 297 mm, about 2480 by 3508 dots at the resolution set below.
    printer.setPageSize(QPageSize(QPageSize::A4));
    // A raster print makes a bitmap of the page: 300 dots per inch keep it sharp and of a size the
    // machine can make at once.
    printer.setResolution(300);
    return true;
}

std::string PrintedToPdfMessage(const std::string& what, const std::string& path)
{
    // The caller gives what as a bare noun, such as "plan", because the article is already here.
    return "There is no printer on this computer.  The " + what + " was printed to the PDF file " + path + ".";
}

void CopyPrinterSettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    // Only native output is identified by a device name; for PDF output the file name copied next
    // says where the print goes.
    if (from.outputFormat() == QPrinter::NativeFormat) to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setResolution(from.resolution());
    // The page layout carries page size, orientation and margins together.
    to.setPageLayout(from.pageLayout());
}

void GetPrinterNames(const QPrinter& printer, std::string& device, std::string& driver, std::string& port)
{
    device = printer.printerName().toStdString();
    // Cleared first, so a PDF printer, which returns early, leaves no driver name from an earlier
    // call.
    driver.clear();
    port.clear();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // A nameless PDF printer shows as device "PDF", with its output file as the port.
        if (device.empty()) device = "PDF";
        port = printer.outputFileName().toStdString();
        return;
    }
    const QPrinterInfo info(printer);
    driver = info.makeAndModel().toStdString();
    port = info.location().toStdString();
}

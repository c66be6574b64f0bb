#pragma once
// The printers of the desktop, as the plan view and the text-file printer reach them: the default
// printer, the print set-up dialog and the print dialog. The program uses the Qt implementation;
// tests install one that prints into PDF files.

#include <QPrinter>

#include <memory>
#include <string>

class QWidget;

class CPrinterService {
public:
    virtual ~CPrinterService() = default;
    // Sets the printer to the desktop's default printer; false when there is none.
    virtual bool TakeDefaultPrinter(QPrinter& printer) = 0;
    // True when the desktop has at least one printer, the default one or another.
    virtual bool AnyPrinterInstalled() = 0;
    // The print set-up dialog on the printer (without printing to a file); true on OK.
    virtual bool RunPrintSetup(QPrinter& printer, QWidget* parent) = 0;
    // The print dialog on the printer; true on OK.
    virtual bool RunPrintDialog(QPrinter& printer, QWidget* parent) = 0;
};

// The installed service (the Qt one when none is installed).
CPrinterService& PrinterService();
// Installs a service (null: the Qt one) and returns the one installed before.
CPrinterService* InstallPrinterService(CPrinterService* service);

// The settings of one printer, held by the model's dialog data as an opaque record.
class CPrinterSettings {
public:
    CPrinterSettings() : m_Printer(QPrinter::HighResolution) {}
    QPrinter m_Printer;
};

// Many Linux desktops have no printer at all: what would go to the printer can go to a PDF file
// instead, through the same print path. Asks for the file (the platform's file choice, starting
// from the suggested name in the default folder) and sets the printer to write it. False when the
// person cancelled.
bool ChoosePdfFileForPrinting(QPrinter& printer, const std::string& suggestedName);
// What the person is told after such a print: where the file went.
std::string PrintedToPdfMessage(const std::string& what, const std::string& path);

// Copies what identifies a printer and how it prints: name, output format and file, resolution and
// page layout.
void CopyPrinterSettings(const QPrinter& from, QPrinter& to);

// The names the program shows of a printer: the device (a PDF printer without a name is named by its
// file), the driver (make and model) and the port (its location).
void GetPrinterNames(const QPrinter& printer, std::string& device, std::string& driver, std::string& port);

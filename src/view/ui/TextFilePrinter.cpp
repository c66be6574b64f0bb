/*
 * Settles which text file to print, lets the person pick a printer and hands both to
 * PrintTextFileOn, whose outcome becomes 1 or 0; a caller that already has a printer enters at
 * PrintFileOn.
 */
#include "view/ui/TextFilePrinter.h"

#include "platform/Paths.h"
#include "platform/qt/PrinterService.h"
#include "platform/qt/QtServices.h"

#include <QPrinter>
#include <QWidget>

CTextFilePrinter::CTextFilePrinter(QWidget* owner) : m_Owner(owner) {}

std::string CTextFilePrinter::DefaultFilePath() { return JoinPath(TemporaryFolder(), "~pipes.out"); }

int CTextFilePrinter::PrintFile(const std::string& title, const char* path)
{
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling ends here, before PrintFileOn, so the owner's enabled state is left as it was.
    if (!PrinterService().RunPrintDialog(printer, m_Owner)) return 1;
    if (!printer.isValid()) return 0;
    return PrintFileOn(printer, title, path);
}

int CTextFilePrinter::PrintFileOn(QPrinter& printer, const std::string& title, const char* path)
{
    // The whole path is used, however long: a path cut short would print another file.
    const std::string file = path && *path ? std::string(path) : DefaultFilePath();
    m_Page = 0;
    const bool printed = PrintTextFileOn(printer, title, file);
    if (printed) m_Page = 1;
    if (m_Owner) m_Owner->setEnabled(true);
    return printed ? 1 : 0;
}

#pragma once
// The printer of the program's plain-text reports: asks for a printer and prints a text file page by
// page in a 10-point fixed-pitch font, as the job "PLUVIX" (or the title given).

#include <string>

class QPrinter;
class QWidget;

class CTextFilePrinter {
public:
    // The owner window is the parent of the print dialog and is enabled again after printing.
    explicit CTextFilePrinter(QWidget* owner);

    // Prints the file (none given: "~pipes.out" in the temporary folder) after the print dialog.
    // 1 when printed or when the person cancelled, 0 on failure (no printer, a file that cannot be
    // read, a job that cannot be started).
    int PrintFile(const std::string& title, const char* path);
    // The same on a printer already chosen (a PDF file in the tests), without the dialog.
    int PrintFileOn(QPrinter& printer, const std::string& title, const char* path);

    // The file printed when no path is given.
    static std::string DefaultFilePath();

private:
    QWidget* m_Owner = nullptr;
    int m_Page = 0;
};

#pragma once
// The Qt implementations of the platform services: message boxes, file dialogs, the clipboard, help
// pages, report windows and the text-file printer, the desktop's opening of web pages, and the
// registry of element dialogs. The status bar's texts, progress control and Esc are the plan view's
// service (view/ui/StatusBarProgress.h), which the application adds to the set.
//
// The application owns one QtServices and installs its set:
//     QtServices qt;
//     qt.SetMainWindow(frame);
//     qt.SetProgramFolder(g_ProgramFolder);
//     PlatformServices services = qt.Services();
//     services.progress = &statusBarProgress;
//     InstallServices(services);

#include "platform/Services.h"

#include <QString>
#include <memory>
#include <string>

class QMainWindow;
class QPrinter;
class QTextDocument;

class QtServices {
public:
    QtServices();
    ~QtServices();
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

    // The frame: parent of the boxes and dialogs.
    void SetMainWindow(QMainWindow* frame);
    // The folder whose "help" folder holds the help pages.
    void SetProgramFolder(std::string folder);
    // The set to install; the pointers stay valid while this object lives.
    PlatformServices Services();

private:
    class Impl;
    std::unique_ptr<Impl> m_Impl;
};

// A file-dialog filter as the program writes it, "PLUVIX Files (*.pvx)|*.pvx|All Files (*.*)|*.*||",
// in Qt's form, "PLUVIX Files (*.pvx);;All Files (*)": the patterns of each entry replace a pattern
// list in brackets at the end of its description, ";" between patterns becomes a blank and "*.*"
// (any file on the system the filters were written for) becomes "*".
QString ConvertFileFilter(const std::string& filter);

// A typed save name without an extension gets the default extension ("report" + "txt" gives
// "report.txt"); a name that has one, or an empty extension, leaves the name as it is.
std::string AddDefaultExtension(const std::string& path, const std::string& extension);

// Fills the document with the text of an RTF report: paragraphs and line breaks, the colours of the
// colour table (\cf), bold, italic and underline; other formatting is left out. A text that does
// not begin with "{" is taken as plain text.
void ReadRichTextInto(const std::string& richText, QTextDocument& document);

// Prints a text file on the printer page by page in a 10-point fixed-pitch font, under the given
// document name; false when the file cannot be read or the printer cannot be started.
bool PrintTextFileOn(QPrinter& printer, const std::string& documentName, const std::string& path);

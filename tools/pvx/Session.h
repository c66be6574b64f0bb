#pragma once
// What every harness command that reads or writes project data runs in: message boxes printed to
// standard error (a question answered No unless the command says otherwise, any other box its default button), and a fresh document,
// whose construction gives every project-wide option the value a started program gives it. A
// database file is therefore read with the same defaults as the data base inside a project file.

#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

class HarnessMessages final : public CMessageService {
public:
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    const std::function<void()>&) override
    {
        std::lock_guard lock(m_Mutex);
        const unsigned type = style & MB_TYPEMASK;
        const bool question = type == MB_YESNO || type == MB_YESNOCANCEL;
        const int answer = question ? (answerYes && answerYes(text) ? IDYES : IDNO) : DefaultButtonOfStyle(style);
        std::fprintf(stderr, "pvx: [%s] %s\n", caption.empty() ? kApplicationName : caption.c_str(), text.c_str());
        return answer;
    }

    // The questions a command answers Yes (the design commands: whether to go on with the design).
    std::function<bool(const std::string&)> answerYes;

private:
    std::mutex m_Mutex;
};

// Report windows printed to standard error under their caption; nothing is printed on paper.
class HarnessReports final : public CReportService {
public:
    void ShowReport(const std::string& text, const std::string& title) override
    {
        std::fprintf(stderr, "pvx: [%s]\n%s\n", title.c_str(), text.c_str());
    }
    void ShowRichReport(const std::string& richText, const std::string& title, const std::string&) override
    {
        ShowReport(richText, title);
    }
    bool PrintTextFile(const std::string&, const std::string&) override { return false; }
};

// The harness's services for the length of a command, and the document they serve.
struct Session {
    HarnessMessages messages;
    HarnessReports reports;
    ScopedServices use{PlatformServices{.messages = &messages, .reports = &reports}};
    CVessaDoc document;
};

// A new project takes its pipe types and pit families from the default data base. Without one, every
// pipe of an import that names its type is refused as "Type not found": the imports into a new
// project name the cause first.
inline void WarnWithoutDefaultDataBase()
{
    if (CanOpenForReading(g_DefaultDataBasePath)) return;
    std::fprintf(stderr,
                 "pvx: the default data base %s is missing: the new project has no pipe types or pit families, so "
                 "every pipe that names a type is refused; set PLUVIX_DATA_DIR to the folder that holds "
                 "Pluvix.db1\n",
                 g_DefaultDataBasePath.c_str());
}

// What every fuzz target shares: platform services that show nothing and answer every question No,
// the one document of the process as a freshly started program has it, and the way a target reports
// a fault (a message and an abort, which libFuzzer keeps as a crash).
#pragma once

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "platform/Archive.h"
#include "platform/Services.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

// Questions are answered No (the document never changes a project of its own accord); every other
// box takes its default button. Nothing is shown.
class SilentMessages final : public CMessageService {
public:
    int ShowMessage(const std::string&, const std::string&, unsigned style, const std::function<void()>&) override
    {
        const unsigned buttons = style & MB_TYPEMASK;
        if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return IDNO;
        return DefaultButtonOfStyle(style);
    }
};

class SilentReports final : public CReportService {
public:
    void ShowReport(const std::string&, const std::string&) override {}
    void ShowRichReport(const std::string&, const std::string&, const std::string&) override {}
    bool PrintTextFile(const std::string&, const std::string&) override { return false; }
};

// No dialog is registered: every dialog is cancelled.
class NoDialogs final : public CDialogService {};

[[noreturn]] inline void Fault(const char* target, const char* what)
{
    std::fprintf(stderr, "%s fault: %s\n", target, what);
    std::abort();
}

// Inputs are named as a file in a folder that does not exist, so that nothing beside the "file"
// (a modifications file) is ever found and read.
inline constexpr const char* kInputPath = "/nonexistent-pluvix-fuzz/input.pvx";

// The silent services and the document of a freshly started program with a new project, without
// marker files. Made once per process; the document is deleted before the project's lists end, so
// that the leak check at the end of the process sees only what an input really lost.
struct DocumentState {
    SilentMessages messages;
    SilentReports reports;
    NoDialogs dialogs;
    std::unique_ptr<CVessaDoc> document;

    std::vector<std::uint8_t> Save() const
    {
        CArchive ar(CArchive::store);
        document->Serialize(ar);
        return ar.GetBytes();
    }
};

inline DocumentState* g_State = nullptr;

inline DocumentState& StartDocument()
{
    g_State = new DocumentState();
    PlatformServices services;
    services.messages = &g_State->messages;
    services.reports = &g_State->reports;
    services.dialogs = &g_State->dialogs;
    InstallServices(services);
    std::atexit([] {
        InstallServices(PlatformServices());
        delete g_State;
        g_State = nullptr;
    });
    g_State->document = std::make_unique<CVessaDoc>();
    ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    g_State->document->DeleteContents();
    g_FileVersion = kNewestFormatVersion;
    g_ResultsAvailable = 0;
    g_RunStormCount = 0;
    g_LoadAborted = 0;
    g_SerializingProjectFile = 0;
    return *g_State;
}

} // namespace fuzz

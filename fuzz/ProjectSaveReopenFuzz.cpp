// Fuzz target for saving what was read: every input that reads as a project file must save, open
// again, and give the same bytes on the third save as on the second (the first save may still
// change what the reader brought up to date; after that a save and an open change nothing).
//
// A refused or damaged input is an expected answer. A fault is a crash, a sanitizer report, a hang,
// a huge allocation, a saved project that does not open again, or a third save that differs from
// the second.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "platform/Archive.h"
#include "platform/Services.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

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

class NoDialogs final : public CDialogService {};

// A folder that does not exist: nothing beside the "file" is ever found and read.
constexpr const char* kInputPath = "/nonexistent-pluvix-fuzz/input.pvx";

struct FuzzState {
    SilentMessages messages;
    SilentReports reports;
    NoDialogs dialogs;
    std::unique_ptr<CVessaDoc> document;
};

FuzzState* g_Fuzz = nullptr;

std::vector<std::uint8_t> Save()
{
    CArchive ar(CArchive::store);
    g_Fuzz->document->Serialize(ar);
    return ar.GetBytes();
}

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "save and reopen fault: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_Fuzz = new FuzzState();
    PlatformServices services;
    services.messages = &g_Fuzz->messages;
    services.reports = &g_Fuzz->reports;
    services.dialogs = &g_Fuzz->dialogs;
    InstallServices(services);
    std::atexit([] {
        InstallServices(PlatformServices());
        delete g_Fuzz;
        g_Fuzz = nullptr;
    });
    g_Fuzz->document = std::make_unique<CVessaDoc>();
    ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    g_Fuzz->document->DeleteContents();
    g_FileVersion = kNewestFormatVersion;
    g_ResultsAvailable = 0;
    g_RunStormCount = 0;
    g_LoadAborted = 0;
    g_SerializingProjectFile = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CVessaDoc& document = *g_Fuzz->document;
    if (!document.ReadProjectBytes(std::vector<std::uint8_t>(data, data + size), kInputPath)) return 0;
    const std::vector<std::uint8_t> first = Save();
    if (!document.ReadProjectBytes(first, kInputPath)) Fault("the first save does not open");
    const std::vector<std::uint8_t> second = Save();
    if (!document.ReadProjectBytes(second, kInputPath)) Fault("the second save does not open");
    if (Save() != second) Fault("the third save differs from the second");
    return 0;
}

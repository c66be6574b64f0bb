// Fuzz target for the project reader: every input is read as a project file into the one document
// of the process, exactly as a file chosen with File Open is read.
//
// A refused or damaged file is an expected answer. A fault is a crash, a sanitizer report, a hang, a
// huge allocation, or a refused file that leaves the open project changed: after a refusal the
// document must still write the bytes of the project that was open before.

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

// Inputs are named as a file in a folder that does not exist, so that nothing beside the "file"
// (a modifications file) is ever found and read.
constexpr const char* kInputPath = "/nonexistent-pluvix-fuzz/input.pvx";

struct FuzzState {
    SilentMessages messages;
    SilentReports reports;
    NoDialogs dialogs;
    std::unique_ptr<CVessaDoc> document;
    std::vector<std::uint8_t> freshBytes;  // the fresh project as the document writes it
};

FuzzState* g_Fuzz = nullptr;

std::vector<std::uint8_t> WriteOpenProject()
{
    CArchive ar(CArchive::store);
    g_Fuzz->document->Serialize(ar);
    return ar.GetBytes();
}

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "project reader fault: %s\n", what);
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
    // The document owns the project's lists; it is deleted before the lists themselves end, so that
    // the leak check at the end of the process sees only what an input really lost.
    std::atexit([] {
        InstallServices(PlatformServices());
        delete g_Fuzz;
        g_Fuzz = nullptr;
    });

    // A freshly started program with a new project, without marker files.
    g_Fuzz->document = std::make_unique<CVessaDoc>();
    const auto noMarkerFiles = [](const std::string&) { return false; };
    ResetProjectGlobals(ProjectGlobalsReset::Construct, noMarkerFiles);
    g_Fuzz->document->DeleteContents();
    g_FileVersion = kNewestFormatVersion;
    g_ResultsAvailable = 0;
    g_RunStormCount = 0;
    g_LoadAborted = 0;
    g_SerializingProjectFile = 0;

    // The fresh project is read once through the reader, so that every input starts from the state a
    // read leaves, and the oracle compares like with like.
    const std::vector<std::uint8_t> first = WriteOpenProject();
    if (!g_Fuzz->document->ReadProjectBytes(first, kInputPath)) Fault("the fresh project does not read back");
    g_Fuzz->freshBytes = WriteOpenProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CVessaDoc& document = *g_Fuzz->document;
    const bool read = document.ReadProjectBytes(std::vector<std::uint8_t>(data, data + size), kInputPath);
    if (read) {
        // Back to the fresh project, so that every input meets the same open project.
        if (!document.ReadProjectBytes(g_Fuzz->freshBytes, kInputPath)) Fault("the fresh project does not read back");
    }
    if (WriteOpenProject() != g_Fuzz->freshBytes)
        Fault(read ? "the fresh project read back differs" : "a refused file changed the open project");
    return 0;
}

// Fuzz target for the project reader: every input is read as a project file into the one document
// of the process, exactly as a file chosen with File Open is read.
//
// A refused or damaged file is an expected answer. A fault is a crash, a sanitizer report, a hang, a
// huge allocation, or a refused file that leaves the open project changed: after a refusal the
// document must still write the bytes of the project that was open before.

#include "FuzzServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> g_FreshBytes;  // the fresh project as the document writes it

[[noreturn]] void Fault(const char* what) { fuzz::Fault("project reader", what); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::DocumentState& state = fuzz::StartDocument();
    // The fresh project is read once through the reader, so that every input starts from the state a
    // read leaves, and the oracle compares like with like.
    if (!state.document->ReadProjectBytes(state.Save(), fuzz::kInputPath)) Fault("the fresh project does not read back");
    g_FreshBytes = state.Save();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::DocumentState& state = *fuzz::g_State;
    CVessaDoc& document = *state.document;
    const bool read = document.ReadProjectBytes(std::vector<std::uint8_t>(data, data + size), fuzz::kInputPath);
    if (read) {
        // Back to the fresh project, so that every input meets the same open project.
        if (!document.ReadProjectBytes(g_FreshBytes, fuzz::kInputPath)) Fault("the fresh project does not read back");
    }
    if (state.Save() != g_FreshBytes)
        Fault(read ? "the fresh project read back differs" : "a refused file changed the open project");
    return 0;
}

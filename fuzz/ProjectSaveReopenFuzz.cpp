// Fuzz target for saving what was read: every input that reads as a project file must save, open
// again, and give the same bytes on the third save as on the second (the first save may still
// change what the reader brought up to date; after that a save and an open change nothing).
//
// A refused or damaged input is an expected answer. A fault is a crash, a sanitizer report, a hang,
// a huge allocation, a saved project that does not open again, or a third save that differs from
// the second.

#include "FuzzServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

[[noreturn]] void Fault(const char* what) { fuzz::Fault("save and reopen", what); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartDocument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::DocumentState& state = *fuzz::g_State;
    CVessaDoc& document = *state.document;
    if (!document.ReadProjectBytes(std::vector<std::uint8_t>(data, data + size), fuzz::kInputPath)) return 0;
    const std::vector<std::uint8_t> first = state.Save();
    if (!document.ReadProjectBytes(first, fuzz::kInputPath)) Fault("the first save does not open");
    const std::vector<std::uint8_t> second = state.Save();
    if (!document.ReadProjectBytes(second, fuzz::kInputPath)) Fault("the second save does not open");
    if (state.Save() != second) Fault("the third save differs from the second");
    return 0;
}

// Fuzz target for merge files: every input is joined into the example project as File / Import /
// Merge File joins it. A refused merge must leave the project as it was.
#include "ReaderFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    const std::string path = reader.folder.Write("input.mrg", std::string_view(reinterpret_cast<const char*>(data), size));
    const unsigned done = reader.Document().ReadMergeFile(path);
    fuzz::EndInput(done == 0, true);
    return 0;
}

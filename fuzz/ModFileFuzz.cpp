// Fuzz target for the change file beside a project (".MOD"): every input is the change file of the
// example project, merged as opening the project merges it when the person agrees.
#include "ReaderFuzz.h"

#include "model/Globals.h"
#include "model/Shapelist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    reader.folder.Write("EXAMPLE.MOD", std::string_view(reinterpret_cast<const char*>(data), size));
    reader.messages.answerYes = true;
    g_ShapeList->MergeModFile(nullptr, &reader.Document(), reader.folder.File("example.pvx"));
    fuzz::EndInput(false, false);
    return 0;
}

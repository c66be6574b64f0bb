// Fuzz target for the program's XML network file: every input is read as File / Import / XML reads
// it, into a new project (an even first byte) or into the example project (odd). A refused file must
// leave the project as it was.
#include "ReaderFuzz.h"

namespace {
std::vector<std::uint8_t> g_Empty;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ReaderState& reader = fuzz::StartReader(true);
    // The new project beside the example: the data base alone.
    const std::vector<std::uint8_t> example = reader.openProject;
    reader.Document().DeleteContents();
    if (const std::string dataBase = fuzz::FuzzDataFile(PLUVIX_FUZZ_DATABASE); !dataBase.empty())
        g_PipeTypeList.LoadDataBase(dataBase);
    if (!reader.Document().ReadProjectBytes(reader.Save(), fuzz::kInputPath)) fuzz::Fault("xml", "no new project");
    g_Empty = reader.Save();
    if (!reader.Document().ReadProjectBytes(example, fuzz::kInputPath)) fuzz::Fault("xml", "no example project");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    const bool intoNew = size > 0 && (data[0] & 1) == 0;
    const std::vector<std::uint8_t> example = reader.openProject;
    if (intoNew) {
        if (!reader.Document().ReadProjectBytes(g_Empty, fuzz::kInputPath)) fuzz::Fault("xml", "no new project");
        reader.openProject = g_Empty;
    }
    const std::string path = reader.folder.Write("input.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    const unsigned done = reader.Document().ReadXmlFile(path);
    fuzz::EndInput(done == 0, true);
    if (intoNew) {
        reader.openProject = example;
        if (!reader.Document().ReadProjectBytes(example, fuzz::kInputPath)) fuzz::Fault("xml", "no example project");
    }
    return 0;
}

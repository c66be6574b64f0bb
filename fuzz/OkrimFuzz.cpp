// Fuzz target for the files of the older Okrim program: the first part of an input is the pipe data
// file, the second (when there is one) the run and rainfall file, read as File / Import / Okrim reads
// them into a new project. An input whose first part is empty is read as a run file alone.
#include "ReaderFuzz.h"

#include "exchange/cad/OkrimImport.h"
#include "model/Globals.h"
#include "model/Shapelist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    const std::vector<std::string_view> parts = fuzz::SplitParts(data, size);
    const std::string pipe = reader.folder.Write("PIPE.DAT", parts[0]);
    const std::string run = parts.size() > 1 ? reader.folder.Write("RUN.DAT", parts[1]) : std::string();
    if (parts[0].empty() && !run.empty()) {
        const int read = shapelist::ImportOkrimRunFile(run);
        fuzz::EndInput(read == 0, true);
        return 0;
    }
    int runResult = -1;
    const int read = ImportOkrimFiles(reader.Document(), run, pipe, &runResult);
    fuzz::EndInput(read == 0, false);
    return 0;
}

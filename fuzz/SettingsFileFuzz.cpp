// Fuzz target for the settings file (Pluvix.cfg): every input is read as the program reads its
// settings at start-up.
// With PLUVIX_FUZZ_WRITE_SEED set the target writes the settings file of a fresh start there
// and ends (the script's seed).
#include "ReaderFuzz.h"

#include "view/SettingsFile.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(false);
    if (const char* seed = std::getenv("PLUVIX_FUZZ_WRITE_SEED")) {
        const std::vector<std::uint8_t> bytes = SettingsFileBytes(kDefaultViewOptions, "/home/user/projects");
        std::FILE* out = std::fopen(seed, "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::exit(1);
        std::fclose(out);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    const std::string path = reader.folder.Write("Pluvix.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
    ViewOptions options = kDefaultViewOptions;
    ReadSettingsFile(path, options);
    fuzz::EndInput(false, false);
    return 0;
}

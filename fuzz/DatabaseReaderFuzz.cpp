// Fuzz target for the data base reader: every input is read as a data base file (.db1), the block
// that File Open of a data base and every project file hold, into lists of its own.
//
// The block is read as the program reads it, into the project's pit-family and cross-section lists
// (the writer writes those). A damaged file is an expected answer (the archive's exception). A fault is a crash, a sanitizer
// report, a hang, a huge allocation, any other exception, or a data base that reads but does not
// write the same bytes again after it is read back: the second write must equal the first.

#include "FuzzServices.h"

#include "conveyance/PipeType.h"
#include "platform/Archive.h"
#include "platform/Services.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

fuzz::SilentMessages* g_Messages = nullptr;

[[noreturn]] void Fault(const char* what) { fuzz::Fault("data base reader", what); }

// Reads the bytes into fresh lists and writes them back; false when the bytes are damaged.
bool ReadAndWrite(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& written)
{
    CPipeTypeList types;
    try {
        CArchive in(bytes, "input.db1");
        types.SerializeDataBase(in);
    } catch (const CArchiveException&) {
        return false;
    }
    CArchive out(CArchive::store);
    types.SerializeDataBase(out);
    written = out.GetBytes();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_Messages = new fuzz::SilentMessages();
    PlatformServices services;
    services.messages = g_Messages;
    InstallServices(services);
    std::atexit([] {
        InstallServices(PlatformServices());
        delete g_Messages;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> first;
    try {
        if (!ReadAndWrite(std::vector<std::uint8_t>(data, data + size), first)) return 0;
        std::vector<std::uint8_t> second;
        if (!ReadAndWrite(first, second)) Fault("the written data base does not read back");
        if (second != first) Fault("the data base read back writes other bytes");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Fault("an exception other than the archive's");
    }
    return 0;
}

// pvx: works on PLUVIX projects without windows. Tests and benchmarks use it to run the model whole.

#include "NetworkGenerator.h"

#include "model/Shapelist.h"
#include "platform/Archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: pvx <command> [arguments]\n"
               "The headless harness of PLUVIX: works on drainage projects without opening a window.\n"
               "\n"
               "commands:\n"
               "  help                               show this text\n"
               "  network-write <elements> <file>    write the network section of a generated network\n"
               "  network-read <file>                read a network section and tell what it holds\n"
               "  network-roundtrip <elements>       write a generated network, read it back, write it\n"
               "                                     again and compare the two sections byte for byte\n",
               out);
}

// A count of elements from the command line; -1 when the text is not one.
int ParseCount(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 10000000) return -1;
    return static_cast<int>(value);
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Owns the elements of a container for the length of a command.
struct Network {
    shapelist list;
    ~Network() { list.DeleteAll(nullptr); }
};

int NetworkWrite(const char* countText, const std::string& path)
{
    const int count = ParseCount(countText);
    if (count < 0) {
        std::fprintf(stderr, "pvx: \"%s\" is not a number of elements\n", countText);
        return 2;
    }
    Network network;
    GenerateNetwork(network.list, count);
    const std::vector<std::uint8_t> bytes = WriteNetworkSection(network.list);
    if (!WriteFile(path, bytes)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("elements: %d\nbytes: %zu\n", count, bytes.size());
    return 0;
}

int NetworkRead(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::fprintf(stderr, "pvx: cannot read %s\n", path.c_str());
        return 1;
    }
    Network network;
    try {
        ReadNetworkSection(network.list, std::move(bytes), path);
    } catch (const CArchiveException& e) {
        std::fprintf(stderr, "pvx: %s (%s)\n", e.what(), e.GetDetail().c_str());
        return 1;
    }
    std::printf("elements: %d\n", network.list.CountElements());
    return 0;
}

int NetworkRoundTrip(const char* countText)
{
    const int count = ParseCount(countText);
    if (count < 0) {
        std::fprintf(stderr, "pvx: \"%s\" is not a number of elements\n", countText);
        return 2;
    }
    Network first;
    GenerateNetwork(first.list, count);
    const std::vector<std::uint8_t> written = WriteNetworkSection(first.list);
    Network second;
    try {
        ReadNetworkSection(second.list, written, "generated network");
    } catch (const CArchiveException& e) {
        std::fprintf(stderr, "pvx: %s (%s)\n", e.what(), e.GetDetail().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> rewritten = WriteNetworkSection(second.list);
    const int read = second.list.CountElements();
    std::printf("elements: %d\nread: %d\nbytes: %zu\n", count, read, written.size());
    if (read != count || rewritten != written) {
        std::puts("the second section differs from the first");
        return 1;
    }
    std::puts("identical");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    const std::string command = argv[1];
    try {
        if (command == "network-write" && argc == 4) return NetworkWrite(argv[2], argv[3]);
        if (command == "network-read" && argc == 3) return NetworkRead(argv[2]);
        if (command == "network-roundtrip" && argc == 3) return NetworkRoundTrip(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pvx: %s\n", e.what());
        return 1;
    }
    if (command == "network-write" || command == "network-read" || command == "network-roundtrip") {
        std::fprintf(stderr, "pvx: wrong arguments for \"%s\"\n\n", argv[1]);
        PrintUsage(stderr);
        return 2;
    }
    std::fprintf(stderr, "pvx: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}

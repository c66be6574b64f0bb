// pvx: works on PLUVIX projects without windows. Tests and benchmarks use it to run the model whole.

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: pvx <command> [arguments]\n"
               "The headless harness of PLUVIX: works on drainage projects without opening a window.\n"
               "\n"
               "commands:\n"
               "  help  show this text\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    std::fprintf(stderr, "pvx: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}

// pvx: works on PLUVIX projects without windows. Tests and benchmarks use it to run the model whole.

#include "NetworkGenerator.h"

#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <algorithm>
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
               "                                     again and compare the two sections byte for byte\n"
               "  db-print <file.db1>                read a database file and print its pipe types, pit\n"
               "                                     families and overflow cross-sections\n"
               "  db-write <in.db1> <out.db1>        read a database file and write it in the newest format\n"
               "  db-from-text <in.txt> <out.db1>    write a database file from its readable text form\n",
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

std::string Points(const std::vector<float>& x, const std::vector<float>& y)
{
    std::string text;
    for (std::size_t i = 0; i < x.size(); ++i) text += Format(" (%g, %g)", static_cast<double>(x[i]), static_cast<double>(y[i]));
    return text;
}

int DataBasePrint(const std::string& path)
{
    if (!g_PipeTypeList.LoadDataBase(path)) {
        std::fprintf(stderr, "pvx: cannot open %s\n", path.c_str());
        return 1;
    }
    std::string out = Format("format: %d\ntitle: %s\npit data format: %d\npipe types: %d\n", g_DataBaseFormat,
                             g_PipeTypeList.m_Title.c_str(), g_PitDataFormat, g_PipeTypeList.GetTypeCount());
    for (const auto& type : g_PipeTypeList.m_Types) {
        out += Format("type \"%s\" shape %d k %g n %g C %g cover %g sizes %d\n", type->m_Name.c_str(), type->m_Shape,
                      static_cast<double>(type->m_k), static_cast<double>(type->m_n), static_cast<double>(type->m_C),
                      static_cast<double>(type->m_MinCover), type->GetSizeCount());
        for (const auto& size : type->m_Sizes) {
            out += Format("  size \"%s\" diameter %g width %g height %g wall %g slope %g trench \"%s\" excluded %d\n",
                          size->m_NominalSize.c_str(), static_cast<double>(size->m_InternalDiameter),
                          static_cast<double>(size->m_Width), static_cast<double>(size->m_Height),
                          static_cast<double>(size->m_WallThickness), static_cast<double>(size->m_MinSlope),
                          size->m_TrenchWidth.c_str(), size->m_ExcludedFromDesign);
        }
    }
    if (g_PitDataFormat <= 0) {
        out += Format("old pit types: %zu\n", g_OldPitTypeList.size());
        for (const auto& pit : g_OldPitTypeList) out += Format("  pit \"%s\"\n", pit->m_Name.c_str());
    } else {
        out += Format("pit families: %zu\n", g_PitFamilyList.size());
        for (const auto& family : g_PitFamilyList) {
            out += Format("family \"%s\" sizes %d\n", family->m_Name.c_str(), family->GetSizeCount());
            for (const auto& pit : family->m_Sizes) {
                out += Format("  size \"%s\" on-grade%s\n    sag%s\n", pit->m_Name.c_str(),
                              Points(pit->m_OnGradeFlow, pit->m_OnGradeCaptured).c_str(),
                              Points(pit->m_SagDepth, pit->m_SagCapacity).c_str());
            }
        }
    }
    out += Format("cross-sections: %zu\n", g_OverflowCrossSectionList.size());
    for (const auto& section : g_OverflowCrossSectionList) {
        out += Format("section %d \"%s\" points%s\n", section->m_Id, section->m_Name.c_str(),
                      Points(section->m_UserX, section->m_UserRL).c_str());
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

int DataBaseWrite(const std::string& in, const std::string& out)
{
    if (!g_PipeTypeList.LoadDataBase(in)) {
        std::fprintf(stderr, "pvx: cannot open %s\n", in.c_str());
        return 1;
    }
    if (!g_PipeTypeList.SaveDataBase(out)) return 1;
    std::printf("written: %s\n", out.c_str());
    return 0;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

float FieldNumber(const std::vector<std::string>& fields, std::size_t index, float blank)
{
    if (index >= fields.size() || fields[index].empty()) return blank;
    return static_cast<float>(std::atof(fields[index].c_str()));
}

// Reads the readable form of a database (see res/database) into the project's data bases.
bool ReadDataBaseText(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    g_PipeTypeList.RemoveAll();
    g_PitFamilyList.clear();
    g_OverflowCrossSectionList.clear();
    g_PitDataFormat = 1;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto f = SplitFields(line);
        if (f[0] == "title" && f.size() == 2) {
            g_PipeTypeList.m_Title = f[1];
        } else if (f[0] == "type" && f.size() == 7) {
            auto type = std::make_unique<CPipeType>();
            type->m_Name = f[1];
            type->m_Shape = static_cast<int>(FieldNumber(f, 2, 0));
            type->m_k = FieldNumber(f, 3, 0.3f);
            type->m_n = FieldNumber(f, 4, 0.013f);
            type->m_C = FieldNumber(f, 5, 80.0f);
            type->m_MinCover = FieldNumber(f, 6, 0.6f);
            g_PipeTypeList.AppendType(std::move(type));
        } else if (f[0] == "size" && f.size() == 8 && g_PipeTypeList.GetTypeCount() > 0) {
            CPipeType& type = *g_PipeTypeList.m_Types.back();
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = f[1];
            size->m_InternalDiameter = FieldNumber(f, 2, 0);
            size->m_WallThickness = FieldNumber(f, 3, 0);
            size->m_Width = FieldNumber(f, 4, 0);
            size->m_Height = FieldNumber(f, 5, 0);
            size->m_MinSlope = FieldNumber(f, 6, 0.005f);
            size->m_TrenchWidth = f[7].empty() ? Format("%g", static_cast<double>(type.DefaultTrenchWidth(*size))) : f[7];
            if (!type.AppendSize(size)) {
                error = Format("line %d: a second size %s", number, f[1].c_str());
                return false;
            }
        } else if (f[0] == "section" && f.size() == 7) {
            std::vector<float> x, rl;
            const char* p = f[6].c_str();
            char* end = nullptr;
            for (;;) {
                const float a = std::strtof(p, &end);
                if (end == p) break;
                p = end;
                const float b = std::strtof(p, &end);
                if (end == p) {
                    error = Format("line %d: an offset without a level", number);
                    return false;
                }
                p = end;
                x.push_back(a);
                rl.push_back(b);
            }
            if (x.size() < 2 || x.size() > CCrossSection::kMaxPoints) {
                error = Format("line %d: a section needs 2 to %d points", number, CCrossSection::kMaxPoints);
                return false;
            }
            auto section = std::make_unique<CCrossSection>();
            section->m_Name = f[1];
            section->m_MainN = f[2];
            section->m_SafeDepthMajor = FieldNumber(f, 3, 0.3f);
            section->m_SafeDepthMinor = FieldNumber(f, 4, 0.3f);
            section->m_SafeDepthVelocity = FieldNumber(f, 5, 0.6f);
            section->SetPoints(x, rl);
            section->ComputeBedLevel();
            section->m_BankLevel = std::min(rl.front(), rl.back());
            section->m_SafeWidthMajor = section->TopWidthAtDepth(section->m_SafeDepthMajor);
            section->m_SafeWidthMinor = section->TopWidthAtDepth(section->m_SafeDepthMinor);
            section->m_Id = static_cast<int>(g_OverflowCrossSectionList.size());
            g_OverflowCrossSectionList.push_back(std::move(section));
        } else {
            error = Format("line %d: not a record of a database text", number);
            return false;
        }
    }
    return true;
}

int DataBaseFromText(const std::string& in, const std::string& out)
{
    std::string error;
    if (!ReadDataBaseText(in, error)) {
        std::fprintf(stderr, "pvx: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    // The connection-data text of the standard file goes beside it.
    g_DefaultDataBasePath = out;
    if (!g_PipeTypeList.SaveDataBase(out)) return 1;
    std::printf("written: %s\n", out.c_str());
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
        if (command == "db-print" && argc == 3) return DataBasePrint(argv[2]);
        if (command == "db-write" && argc == 4) return DataBaseWrite(argv[2], argv[3]);
        if (command == "db-from-text" && argc == 4) return DataBaseFromText(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pvx: %s\n", e.what());
        return 1;
    }
    if (command == "network-write" || command == "network-read" || command == "network-roundtrip" ||
        command == "db-print" || command == "db-write" || command == "db-from-text") {
        std::fprintf(stderr, "pvx: wrong arguments for \"%s\"\n\n", argv[1]);
        PrintUsage(stderr);
        return 2;
    }
    std::fprintf(stderr, "pvx: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}

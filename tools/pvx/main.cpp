// pvx: works on PLUVIX projects without windows. Tests and benchmarks use it to run the model whole.

#include "BalanceProject.h"
#include "DxfCommands.h"
#include "ExportCommands.h"
#include "NetworkGenerator.h"
#include "ProjectCommands.h"
#include "ShippedFiles.h"
#include "RunCommands.h"
#include "Session.h"
#include "SheetCommands.h"

#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/InletCapacity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A generated project holds at most this many nodes.
constexpr int kMaxGeneratedProjectNodes = 100000;

// The text is kept by hand, apart from the code that acts on it. A command that is added or
// renamed has to be changed in three places: here, in the chain of tests in main, and in the list
// of names at the end of main. The caller picks the stream: stdout when help was asked for, stderr
// when the arguments were refused.
void PrintUsage(std::FILE* out)
{
    // Written with fputs, not fprintf, because the text holds percent signs, as in "1 % AEP",
    // which a format function would take for conversions.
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
               "  db-from-text <in.txt> <out.db1>    write a database file from its readable text form\n"
               "  project-write <nodes> <file.pvx>   write a generated project: a chain of nodes joined by\n"
               "                                     pipes, a pit, sub-catchments and an overflow route\n"
               "  roundtrip <in.pvx> <out.pvx>       read a project and write it back\n"
               "  export-xml <file.pvx> <out.xml>    write the project's network as an XML network file\n"
               "  export-merge <file.pvx> <out.mrg>  write the project's network as a merge file\n"
               "  import-merge <in.mrg> <into.pvx> <out.pvx>\n"
               "                                     join a merge file into a project and save the result\n"
               "  import-xml <in.xml> <out.pvx> [<into.pvx>]\n"
               "                                     import an XML network file into a new project (or into\n"
               "                                     the project into.pvx) and write it as out.pvx\n"
               "  import-okrim <pipe.dat> [<run.dat>] <out.pvx>\n"
               "                                     import an Okrim pipe data file (and run and rainfall\n"
               "                                     file) into a new project and write it as out.pvx\n"
               "  dump <file.pvx>                    read a project and list its options, storms, models\n"
               "                                     and elements\n"
               "  bench-project <pits> <storms> <file.pvx> [broken|inflows|ensembles]\n"
               "                                     write a generated dendritic network of pits, each\n"
               "                                     with a sub-catchment and an overflow route, and its\n"
               "                                     storms: the network the run benchmarks time (broken:\n"
               "                                     the last pit has no outlet pipe, so that its data are\n"
               "                                     incomplete and a run refuses it; inflows: no rain, every\n"
               "                                     pit takes a triangular inflow of 0 to 0.03 to 0 m3/s\n"
               "                                     over 60 minutes, and the storms last 120 minutes, so\n"
               "                                     that the unsteady models run 187.5 minutes; ensembles:\n"
               "                                     the storms are 1 % AEP bursts in ensembles of ten)\n"
               "  balance-project <file.pvx> [full]  write the small network of the water-balance checks:\n"
               "                                     sag pits, an on-grade pit with bypass, a headwall, a\n"
               "                                     basin and overflow routes of every routing method\n"
               "                                     (full: without the RORB and WBNM streams, which the\n"
               "                                     full unsteady model refuses)\n"
               "  run <file.pvx> [--model basic|lite|full] [--storms major|minor] [--threads N]\n"
               "      [--out results.csv] [--quantities q.txt] [--rational-table r.txt] [--hgl-check h.txt]\n"
               "      [--log log.rtf] [--peaks peaks.csv] [--solve-settled] [--rework-outside]\n"
               "      [--shp folder] [--ts1 folder] [--ts1-step minutes] [--save out.pvx]\n"
               "                                     run the analysis as the window's Analyse command does\n"
               "                                     and write each element's worst-case peak flow, peak\n"
               "                                     level and peak runoff as CSV; one summary line; exit\n"
               "                                     code 1, with the reason, when an element's data are\n"
               "                                     incomplete, a check before the run refuses it or a\n"
               "                                     storm failed; the quantities report, the Rational\n"
               "                                     Method results table (Rational Method projects only)\n"
               "                                     and the check-HGL table as the program copies them;\n"
               "                                     the shapefile set with the results and the TUFLOW\n"
               "                                     TS1 files (3 per storm, step 0.1 to 10 min, default 1)\n"
               "                                     named after the project in the folders\n"
               "                                     (--log: the run log, empty when the run wrote none);\n"
               "                                     without --model the basic model when the project's\n"
               "                                     Run menu offers it, else the full unsteady model; the\n"
               "                                     basic model is refused where the menu does not offer it;\n"
               "                                     --peaks: every storm's peaks and the worst case of\n"
               "                                     every link and node at full precision, for comparing\n"
               "                                     runs; --save: the project with its results saved\n"
               "                                     after the run as File / Save writes it;\n"
               "                                     --solve-settled: the basic model's steps make all\n"
               "                                     their pressure solutions after they settle, and a line\n"
               "                                     says how many settled and whether any moved after that;\n"
               "                                     --rework-outside: the basic model works out every node\n"
               "                                     outside the pressure network after every solution,\n"
               "                                     also when nothing it reads has moved\n"
               "  export-shp <file.pvx> <folder>     write the network as a set of six shapefile layers\n"
               "                                     <folder>/<project>_Pipes.shp, _Nodes.shp, ...\n"
               "  import-shp <folder|base> <out.pvx> read a shapefile set (base_Nodes.shp, ...) into a new\n"
               "                                     project and write it as out.pvx\n"
               "  export-mif <file.pvx> <folder>     write the network as a set of six MapInfo MIF/MID layers\n"
               "                                     <folder>/<project>_Pipes.mif, _Pipes.mid, ...\n"
               "  export-12d <file.pvx> <out.txt>    write the 12d connection data of the data bases\n"
               "  export-dxf <file.pvx> <out.dxf>    write the plan as a DXF drawing in map units\n"
               "  import-dxf <in.dxf> <out.pvx> [pipe layer] [pit layer] [background layer]\n"
               "                                     read a DXF drawing into a new project: lines of the\n"
               "                                     pipe layer (default PIPES) as pipes, circles and\n"
               "                                     inserts of the pit layer (default PITS) as pits\n"
               "  export-dxf-longsection <file.pvx> <top> <bottom> <out.dxf>\n"
               "                                     write the DXF long section of the route from the node\n"
               "                                     named top down to the node named bottom\n"
               "  quantities <file.pvx> <out.txt>    write the project's quantities report (pipe lengths by\n"
               "                                     type and size, trench excavation) as text\n"
               "  tables <file.pvx> [--model basic|lite|full] [--storms major|minor] [--peak] <out.txt>\n"
               "                                     run the analysis and write every element's result\n"
               "                                     tables as the table windows copy them (--peak: the\n"
               "                                     peak tables only)\n"
               "  design <file.pvx> <out.pvx> [--minor|--major]\n"
               "                                     design the network and save the designed project:\n"
               "                                     --minor (the default) sizes the new pipes with the\n"
               "                                     minor storms (Run / Design of the view); --major sizes\n"
               "                                     pits and pipes with the minor and major storms (Run /\n"
               "                                     Design of the document); exit code 1 when the design\n"
               "                                     did not complete\n"
               "  project-fixture <version> <file.pvx> [results]\n"
               "                                     write a project file of that format version, item by\n"
               "                                     item from the file layout (with stored results)\n"
               "  standard-storms <file.pvx>         write the standard storms that a new project starts\n"
               "                                     from (res/StandardStorms.pvx)\n"
               "  example-project <file.pvx> [<data base.db1>]\n"
               "                                     write the example project (res/examples/Example.pvx)\n"
               "                                     with the pipe types, pit families and road sections of\n"
               "                                     the data base (the shipped default data base)\n"
               "  copy-data <file.pvx> <out.txt>     write the text Edit / Copy Data to Spreadsheet puts on\n"
               "                                     the clipboard\n"
               "  paste-data <file.pvx> <in.txt> <out.pvx>\n"
               "                                     paste a spreadsheet text into the project as Edit / Paste\n"
               "                                     Data from Spreadsheet does and save it as out.pvx; exit\n"
               "                                     code 1, nothing written, when the paste was not applied\n"
               "  copy-results <file.pvx> <out.txt> [--model basic|lite|full] [--storms major|minor]\n"
               "                                     run the analysis and write the text Edit / Copy Results\n"
               "                                     to Spreadsheet puts on the clipboard\n"
               "  import-mif <folder|base> <out.pvx> read a MapInfo MIF/MID set (base_Nodes.mif, ...) into a\n"
               "                                     new project and write it as out.pvx\n"
               "Questions asked while a project is read are answered No; every message goes to standard\n"
               "error.\n",
               out);
}

// The run options --model and --storms with their values: true when the option was one of them
// (good then says whether its value is known), the index moved past the value.
bool ParseModelOption(const std::string& option, bool hasValue, char** argv, int& i, RunOptions& options, bool& good)
{
    // An option that stands last on the command line has no value, so neither test matches and the
    // function returns false. The callers then treat it like an option they do not know.
    if (option == "--model" && hasValue) {
        // The index is left on the value itself; the increment of the caller's for loop then steps
        // to the next option. The value is stored before it is checked, so options must not be
        // used once good is false.
        options.model = argv[++i];
        good = options.model == "basic" || options.model == "lite" || options.model == "full";
        return true;
    }
    if (option == "--storms" && hasValue) {
        options.storms = argv[++i];
        good = options.storms == "major" || options.storms == "minor";
        return true;
    }
    return false;
}

// A count of elements from the command line; -1 when the text is not one.
int ParseCount(const char* text)
{
    // The end pointer tells a number from other text: it stays at the start for "" or "abc", and
    // stops at the x of "12x", so these give -1. A number too large for long comes back from
    // strtol as the largest long, which the upper limit refuses, so errno need not be read. Zero
    // is a valid count here; callers that need at least 1 test for it themselves.
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 10000000) return -1;
    return static_cast<int>(value);
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // Reduces the result of ReadWholeFile to success or failure; the callers word their own
    // message around the path.
    return static_cast<bool>(ReadWholeFile(path, bytes));
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The same reduction for writing. Callers have the whole content in memory before they get
    // here, so an error while it is being built leaves the target file untouched.
    return static_cast<bool>(WriteFileSafely(path, bytes));
}

// Owns the elements of a container for the length of a command.
struct Network {
    shapelist list;
    // Cleaning up in the destructor covers the early returns and the exceptions as well. The
    // commands that read a section declare their Network before the try block, so elements that
    // were read before an error are released too.
    ~Network() { list.DeleteAll(nullptr); }
};

// Returns 2 for a count that cannot be used and 1 for a file that cannot be written, the same
// split main uses between wrong arguments and failed work. The section is built in full before the
// file is opened for writing.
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

// Success here means that the section was parsed to the end without a CArchiveException; the
// number printed is counted from the elements in the list, not taken from the file.
int NetworkRead(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::fprintf(stderr, "pvx: cannot read %s\n", path.c_str());
        return 1;
    }
    Network network;
    try {
        // The buffer is handed over and must not be used after this call. The path goes along only
        // as a label: the round trip passes the words "generated network" in the same place.
        ReadNetworkSection(network.list, std::move(bytes), path);
    } catch (const CArchiveException& e) {
        // Caught here and not left to main, because main prints only what(), while this message
        // adds the detail of the archive error.
        std::fprintf(stderr, "pvx: %s (%s)\n", e.what(), e.GetDetail().c_str());
        return 1;
    }
    std::printf("elements: %d\n", network.list.CountElements());
    return 0;
}

// Generates a network, writes it to memory, reads that into a second list and writes it again. No
// file is involved, so a difference can only come from the generator, the writer or the reader.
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
        // The bytes are passed without a move, unlike in NetworkRead, since they are compared with
        // the second section further down.
        ReadNetworkSection(second.list, written, "generated network");
    } catch (const CArchiveException& e) {
        std::fprintf(stderr, "pvx: %s (%s)\n", e.what(), e.GetDetail().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> rewritten = WriteNetworkSection(second.list);
    const int read = second.list.CountElements();
    std::printf("elements: %d\nread: %d\nbytes: %zu\n", count, read, written.size());
    // Two tests are needed. The byte comparison finds values that changed on the way through; the
    // count ties the result to the number asked for, which two equal sections alone would not
    // prove. For an argument of 100 both lists must come to 100 elements and the sections must
    // match in length and content.
    if (read != count || rewritten != written) {
        std::puts("the second section differs from the first");
        return 1;
    }
    std::puts("identical");
    return 0;
}

// Gives one " (x, y)" per point with a leading space, so callers put no space before it: x {0,
// 0.5} and y {0, 0.4} give " (0, 0) (0.5, 0.4)". The loop runs over x alone, so y must be at least
// as long. Empty lists give an empty text.
std::string Points(const std::vector<float>& x, const std::vector<float>& y)
{
    std::string text;
    for (std::size_t i = 0; i < x.size(); ++i) text += Format(" (%g, %g)", static_cast<double>(x[i]), static_cast<double>(y[i]));
    return text;
}

// Loading fills the global lists, and the listing is then read from those. The text is gathered in
// one string and printed at the end, so a database that cannot be opened leaves nothing on
// standard output.
int DataBasePrint(const std::string& path)
{
    Session session;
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
    // The pit data format decides which of two lists is printed: 0 or below means the old flat
    // list of pit types, above 0 the families with their sizes. ReadDataBaseText sets the format
    // to 1, so a database made from text is listed by families.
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
    // The names from the database are already part of this string, so it must go out through
    // fputs; a percent sign in a name would upset a printf.
    std::fputs(out.c_str(), stdout);
    return 0;
}

// The conversion happens by loading and saving: LoadDataBase brings the file into the global
// lists, and SaveDataBase writes them from there.
int DataBaseWrite(const std::string& in, const std::string& out)
{
    Session session;
    if (!g_PipeTypeList.LoadDataBase(in)) {
        std::fprintf(stderr, "pvx: cannot open %s\n", in.c_str());
        return 1;
    }
    // The connection-data text of the standard file goes beside it.
    g_DefaultDataBasePath = out;
    // The default path is assigned first so that it is in place while the save runs. The "written"
    // line appears only after the save reported success.
    if (!g_PipeTypeList.SaveDataBase(out)) return 1;
    std::printf("written: %s\n", out.c_str());
    return 0;
}

// Cuts at each bar and keeps empty fields, because the record readers go by exact field counts and
// take an empty field as "use the default". "size|300||" gives four fields: "size", "300" and two
// empty ones. The result has at least one field, even for an empty line, so f[0] can be read
// without a test. There is no escape, so a name cannot contain a bar.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        // After a bar at the end of the line, start equals the length of the line. substr allows
        // that position and returns an empty text, which becomes the last field.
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


// "key=value" fields of a generator line, after its keyword.
bool ReadKeyValues(const std::vector<std::string>& fields,
                   const std::function<bool(const std::string&, const std::string&)>& take, std::string& error)
{
    // Starts at 1 because field 0 is the keyword of the record. The pairs are handed over in the
    // order of the line, and the loop stops at the first one refused; what was taken before that
    // stays stored, so the target must not be used after false.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        // Only the first equals sign divides the field, so a value may contain further ones.
        const std::size_t equals = fields[i].find('=');
        if (equals == std::string::npos) {
            error = Format("\"%s\" is not key=value", fields[i].c_str());
            return false;
        }
        const std::string key = fields[i].substr(0, equals);
        const std::string value = fields[i].substr(equals + 1);
        if (!take(key, value)) {
            error = Format("\"%s\" is not an input of this generator", key.c_str());
            return false;
        }
    }
    return true;
}

// The comparison is exact, including upper and lower case. The index returned is the grate type
// that the inlet data store; callers test for -1 before they go on.
int GrateTypeOf(const std::string& name)
{
    for (int i = 0; i < kGrateTypeCount; ++i) {
        if (name == kGrateTypeNames[i]) return i;
    }
    return -1;
}

// Fills the inlet data from the fields and then checks them as a whole, because the limits can
// only be judged once the last field has been read. A key that is not given leaves the value d
// came with. After false, d may be partly filled and error holds the reason without a line number,
// which the caller adds.
bool ReadStreetInlet(const std::vector<std::string>& f, StreetInletData& d, std::string& error)
{
    // Set to -1 so that a record without inlet= can be told from one that names the first type,
    // whose index is 0.
    d.inletType = -1;
    const bool read = ReadKeyValues(f, [&](const std::string& key, const std::string& value) {
        // Converted before the key is known. For inlet and grate, whose values are names, the
        // number is not used.
        const double x = std::atof(value.c_str());
        if (key == "inlet") {
            for (int i = 0; i < 3; ++i) {
                if (value == kInletTypeNames[i]) d.inletType = i;
            }
            // True is returned for an unknown name as well. The type then stays -1, and the test
            // after the reading gives the message that lists the permitted names; returning false
            // here would say that "inlet" is not an input at all.
            return true;
        }
        // Stores the type and tests it in one expression; a name that is not in the table gives -1
        // and so ends the reading.
        if (key == "grate") return (d.grateType = GrateTypeOf(value)) >= 0;
        if (key == "road-crossfall") d.roadCrossfall = x;
        else if (key == "gutter-crossfall") d.gutterCrossfall = x;
        else if (key == "inlet-crossfall") d.inletGutterCrossfall = x;
        else if (key == "grade") d.grade = x;
        else if (key == "gutter-width") d.gutterWidth = x;
        else if (key == "half-road-width") d.halfRoadWidth = x;
        else if (key == "gutter-depth") d.gutterDepth = x;
        else if (key == "face-slope") d.gutterFaceSlope = x;
        else if (key == "road-n") d.roadN = x;
        else if (key == "gutter-n") d.gutterN = x;
        else if (key == "factor") d.adjustmentFactor = x;
        else if (key == "kerb-length") d.kerbLength = x;
        else if (key == "grate-width") d.grateWidth = x;
        else if (key == "grate-length") d.grateLength = x;
        else return false;
        return true;
    }, error);
    if (!read) return false;
    if (d.inletType < 0) {
        error = "inlet= must be \"Grate in Street\", \"Kerb in Street\" or \"Kerb + Grate in Street\"";
        return false;
    }
    // The ranges are tested after the inlet type, which is 0, 1 or 2 by now. The result carries
    // ready-made texts for the label and both limits, so the message needs no number formatting
    // here.
    if (const auto failure = FindStreetRangeFailure(d)) {
        error = Format("%s must be %s to %s", failure->label.c_str(), failure->minText.c_str(), failure->maxText.c_str());
        return false;
    }
    // Equal widths are refused too: a gutter of 0.45 needs a half road wider than 0.45. Written as
    // "not greater" and not as "less or equal", the test also refuses a value that is not a
    // number, which atof can return for the text "nan".
    if (!(d.halfRoadWidth > d.gutterWidth)) {
        error = "the half road width must exceed the gutter width";
        return false;
    }
    return true;
}

// Works like ReadStreetInlet, but without a type to choose: keys are stored first, ranges checked
// next, and the width of the grate last, since that check looks at several values together.
bool ReadSwaleInlet(const std::vector<std::string>& f, SwaleInletData& d, std::string& error)
{
    const bool read = ReadKeyValues(f, [&](const std::string& key, const std::string& value) {
        const double x = std::atof(value.c_str());
        if (key == "grate") return (d.grateType = GrateTypeOf(value)) >= 0;
        if (key == "bed-width") d.bedWidth = x;
        else if (key == "side-slope") d.sideSlope = x;
        else if (key == "depth") d.channelDepth = x;
        else if (key == "n") d.manningN = x;
        else if (key == "base-slope") d.baseSlope = x;
        else if (key == "grade") d.grade = x;
        else if (key == "grate-width") d.grateWidth = x;
        else if (key == "grate-length") d.grateLength = x;
        else return false;
        return true;
    }, error);
    if (!read) return false;
    if (const auto failure = FindSwaleRangeFailure(d)) {
        error = Format("%s must be %s to %s", failure->label.c_str(), failure->minText.c_str(), failure->maxText.c_str());
        return false;
    }
    if (FindSwaleGrateWidthError(d)) {
        error = kSwaleGrateWidthMessage;
        return false;
    }
    return true;
}

bool ReadSagInlet(const std::vector<std::string>& f, std::vector<InletTableRow>& rows, std::string& error)
{
    // Perimeter and area start at 0, which the check below refuses, so leaving either out is an
    // error. The depth may be left out: "perimeter=3" and "area=0.4" alone give a table up to 0.5
    // m.
    double perimeter = 0.0, area = 0.0, maxDepth = 0.5; // the wizard's depth when none is given
    const bool read = ReadKeyValues(f, [&](const std::string& key, const std::string& value) {
        const double x = std::atof(value.c_str());
        if (key == "perimeter") perimeter = x;
        else if (key == "area") area = x;
        else if (key == "max-depth") maxDepth = x;
        else return false;
        return true;
    }, error);
    if (!read) return false;
    // The first three tests are negated so that a value that is not a number fails them as well. A
    // maximum depth of exactly 5 is accepted.
    if (!(perimeter > 0.0) || !(area > 0.0) || !(maxDepth > 0.0) || maxDepth > 5.0) {
        error = "a sag inlet needs a perimeter and an area above 0 and a maximum depth of 0 to 5 m";
        return false;
    }
    const SagTable table = GenerateSagInletTable(perimeter, area, maxDepth);
    // The generator judges its own table. That is why this function builds the rows itself, while
    // the street and swale readers leave it to their caller: a table that is refused can still be
    // reported as an error of this record. The rows of the caller change only on success.
    if (!table.sensible) {
        error = kSagTableNotSensibleMessage;
        return false;
    }
    rows = table.rows;
    return true;
}

// Reads "x y x y ..." pairs; false for an odd count or a text that is not a number.
bool ReadPairs(const std::string& text, std::vector<float>& x, std::vector<float>& y)
{
    // Both lists are emptied first, so a second table record for the same pit replaces the first
    // one instead of adding to it.
    x.clear();
    y.clear();
    const char* p = text.c_str();
    char* end = nullptr;
    for (;;) {
        // strtof skips blanks and leaves end at p when no number follows. That happens at the end
        // of the text and at a word alike; the last line of the function tells the two apart.
        const float a = std::strtof(p, &end);
        if (end == p) break;
        p = end;
        const float b = std::strtof(p, &end);
        // A first number without a second: "0 0 0.1" ends here after one complete pair.
        if (end == p) return false;
        p = end;
        // The two values are added together and only once both were read, so the lists keep the
        // same length. "0 0 0.1 0.08" gives x {0, 0.1} and y {0, 0.08}.
        x.push_back(a);
        y.push_back(b);
    }
    while (*p == ' ' || *p == '\t') ++p;
    // After trailing blanks only the end of the text may remain, so "0 0 x" is refused. An empty
    // text is accepted with two empty lists; for a pit, the minimum of 2 points in CheckPitTables
    // catches that later.
    return *p == '\0';
}

// The checks the pit data base editor applies to a size's tables before it accepts them.
bool CheckPitTables(const CPitSize& pit, std::string& error)
{
    // This test must stay first: the checks further down read the last on-grade point and the
    // second sag point without looking whether they exist.
    if (pit.GetOnGradeCount() < 2 || pit.GetSagCount() < 2) {
        error = Format("pit \"%s\" needs at least 2 points in its on-grade and its sag table", pit.m_Name.c_str());
        return false;
    }
    if (pit.GetOnGradeCount() > 99 || pit.GetSagCount() > 99) {
        error = Format("pit \"%s\" has more than 99 points in a table", pit.m_Name.c_str());
        return false;
    }
    for (int i = 0; i < pit.GetOnGradeCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The small allowance lets through a captured flow that exceeds the arriving flow by
        // rounding only. With 0.1 arriving, 0.1 captured passes and 0.1001 is refused. The message
        // counts the points from 1.
        if (pit.m_OnGradeCaptured[k] > pit.m_OnGradeFlow[k] + 0.00001f) {
            error = Format("pit \"%s\": on-grade point %d captures more than arrives", pit.m_Name.c_str(), i + 1);
            return false;
        }
    }
    // Only the last point is held to this: earlier ones may capture the whole flow, but the table
    // has to end with some flow passing by. A last point of 0.5 arriving and 0.5 captured is
    // refused, 0.5 and 0.45 is accepted.
    if (pit.m_OnGradeCaptured.back() == pit.m_OnGradeFlow.back()) {
        error = Format("pit \"%s\": its last on-grade point captures everything", pit.m_Name.c_str());
        return false;
    }
    // Looks at the capacity of the second point, index 1; exactly 0.5 is still accepted.
    if (pit.m_SagCapacity[1] > 0.5f) {
        error = Format("pit \"%s\": the second sag point is above 0.5 m3/s", pit.m_Name.c_str());
        return false;
    }
    return true;
}

// Reads the readable form of a database (see res/database) into the project's data bases.
bool ReadDataBaseText(const std::string& path, std::string& error)
{
    std::error_code folder;
    std::ifstream in(path);
    // On some platforms a folder can be opened as a stream, so it is tested for separately. The
    // overload with an error code does not throw; if the test itself fails, the path counts as not
    // being a folder.
    if (!in || std::filesystem::is_directory(path, folder)) {
        error = "cannot open " + path;
        return false;
    }
    // The lists are emptied only after the file is open, so a wrong path leaves them as they were.
    // From here on the records go straight into the global lists, and a refused line leaves them
    // partly filled. After false the caller must not save them.
    g_PipeTypeList.RemoveAll();
    g_PitFamilyList.clear();
    g_OverflowCrossSectionList.clear();
    g_PitDataFormat = 1;
    std::string line;
    int number = 0;
    // Points to the pit whose tables are being read; the object belongs to its family. Null means
    // that no pit is open, and then a table record is refused.
    CPitSize* pit = nullptr;
    int pitLine = 0;
    // A pit can be checked only when its tables are complete, and the file has no record that ends
    // a pit. The check therefore runs when the next pit or family begins and once more at the end
    // of the file. With no open pit it succeeds.
    auto pitDone = [&]() {
        if (!pit || CheckPitTables(*pit, error)) return true;
        // The message gives the line of the pit record, not the line reached by now, which belongs
        // to the next record.
        error = Format("line %d: %s", pitLine, error.c_str());
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Files with CR LF line ends keep the CR when they are read on a platform that does not
        // convert them. Left in place, it would become part of the last field, and a blank line
        // would not look empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines have already been counted, so the line numbers in messages agree with a
        // text editor. A # starts a comment only in the first column.
        if (line.empty() || line[0] == '#') continue;
        const auto f = SplitFields(line);
        // A record is recognised by its keyword together with its exact number of fields, so a
        // record with a field too few or too many reaches the refusal at the end of the chain.
        if (f[0] == "title" && f.size() == 2) {
            g_PipeTypeList.m_Title = f[1];
        } else if (f[0] == "type" && f.size() == 7) {
            // Empty fields take the defaults: "type|Concrete|0||||" has seven fields and gives
            // shape 0, k 0.3, n 0.013, C 80 and a cover of 0.6.
            auto type = std::make_unique<CPipeType>();
            type->m_Name = f[1];
            type->m_Shape = static_cast<int>(FieldNumber(f, 2, 0));
            type->m_k = FieldNumber(f, 3, 0.3f);
            type->m_n = FieldNumber(f, 4, 0.013f);
            type->m_C = FieldNumber(f, 5, 80.0f);
            type->m_MinCover = FieldNumber(f, 6, 0.6f);
            g_PipeTypeList.AppendType(std::move(type));
        } else if (f[0] == "size" && f.size() == 8 && g_PipeTypeList.GetTypeCount() > 0) {
            // A size belongs to the type read last; the condition on the type count makes sure
            // that there is one.
            CPipeType& type = *g_PipeTypeList.m_Types.back();
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = f[1];
            size->m_InternalDiameter = FieldNumber(f, 2, 0);
            size->m_WallThickness = FieldNumber(f, 3, 0);
            size->m_Width = FieldNumber(f, 4, 0);
            size->m_Height = FieldNumber(f, 5, 0);
            size->m_MinSlope = FieldNumber(f, 6, 0.005f);
            // An empty trench width is worked out from the type and the size, so the dimensions
            // above must be set before this line. The result is stored as text, like a width given
            // in the file.
            size->m_TrenchWidth = f[7].empty() ? Format("%g", static_cast<double>(type.DefaultTrenchWidth(*size))) : f[7];
            // AppendSize refuses a size that the type already has, which is reported as an error
            // and not passed over.
            if (!type.AppendSize(size)) {
                error = Format("line %d: a second size %s", number, f[1].c_str());
                return false;
            }
        } else if (f[0] == "section" && f.size() == 7) {
            // The points are read in pairs as in ReadPairs, but here an odd count gets its own
            // message. "0 0.15 0.3 0" gives the offsets 0 and 0.3 with the levels 0.15 and 0.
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
            // Besides keeping the limit of the section, this ensures that the first and last level
            // read below exist.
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
            // The points go in first: ComputeBedLevel and TopWidthAtDepth are not given any and
            // work from what the section holds.
            section->SetPoints(x, rl);
            section->ComputeBedLevel();
            // The bank level is the lower of the two ends: ends at 0.15 and 0.2 give 0.15.
            section->m_BankLevel = std::min(rl.front(), rl.back());
            // The safe widths are not in the file. They are derived from the safe depths, which
            // must therefore be set before, 0.3 where the field is empty.
            section->m_SafeWidthMajor = section->TopWidthAtDepth(section->m_SafeDepthMajor);
            section->m_SafeWidthMinor = section->TopWidthAtDepth(section->m_SafeDepthMinor);
            // Taken before the section is added, so the ids are the positions in the list: 0 for
            // the first section, 1 for the second.
            section->m_Id = static_cast<int>(g_OverflowCrossSectionList.size());
            g_OverflowCrossSectionList.push_back(std::move(section));
        } else if (f[0] == "family" && f.size() == 2) {
            // Closes the last pit of the family before. The pointer is then cleared, so that a
            // table record directly after a family line is refused and does not end up in a pit of
            // the previous family.
            if (!pitDone()) return false;
            pit = nullptr;
            auto family = std::make_unique<CPitFamily>();
            family->m_Name = f[1];
            g_PitFamilyList.push_back(std::move(family));
        } else if (f[0] == "pit" && f.size() == 3 && !g_PitFamilyList.empty()) {
            // The check of the previous pit has to come before pit and pitLine are set to the new
            // one, since it reads both.
            if (!pitDone()) return false;
            auto size = std::make_unique<CPitSize>();
            size->m_Name = f[1];
            size->m_Comment = f[2];
            // Taken before the move below, which leaves size empty. The pit joins its family at
            // once, still without tables; the records that follow fill it through this pointer.
            pit = size.get();
            pitLine = number;
            g_PitFamilyList.back()->AppendSize(std::move(size));
        } else if (pit && (f[0] == "on-grade" || f[0] == "sag") && f.size() == 2) {
            const bool sag = f[0] == "sag";
            // The first list of each pair is what the water does at the pit, depth or arriving
            // flow; the second is what the pit takes in, capacity or captured flow.
            if (!ReadPairs(f[1], sag ? pit->m_SagDepth : pit->m_OnGradeFlow,
                           sag ? pit->m_SagCapacity : pit->m_OnGradeCaptured)) {
                error = Format("line %d: a table needs pairs of numbers", number);
                return false;
            }
            // At zero depth the capacity is set to 0 whatever the file says: "0 0.02 0.1 0.05" is
            // stored with the capacities 0 and 0.05. Both lists have the same length after
            // ReadPairs, so testing one is enough.
            if (sag && !pit->m_SagDepth.empty() && pit->m_SagDepth.front() == 0.0f) pit->m_SagCapacity.front() = 0.0f;
        } else if (pit && (f[0] == "on-grade-street" || f[0] == "on-grade-swale" || f[0] == "sag-inlet")) {
            // These three records describe an inlet and have its table generated. Their condition
            // leaves out the number of fields because the key=value inputs may be given in varying
            // number. The reason for a failure is kept apart in why, so that the line number can
            // be put before it.
            std::vector<InletTableRow> rows;
            std::string why;
            bool made;
            if (f[0] == "on-grade-street") {
                // A new object for each record, so that inputs of one inlet do not carry over to
                // the next.
                StreetInletData street;
                made = ReadStreetInlet(f, street, why);
                if (made) rows = GenerateStreetInletTable(street);
            } else if (f[0] == "on-grade-swale") {
                SwaleInletData swale;
                made = ReadSwaleInlet(f, swale, why);
                if (made) rows = GenerateSwaleInletTable(swale);
            } else {
                made = ReadSagInlet(f, rows, why);
            }
            if (!made) {
                error = Format("line %d: %s", number, why.c_str());
                return false;
            }
            // The sag inlet fills the sag table, the street and swale inlets the on-grade table. A
            // pit needs both, for example an on-grade-street and a sag-inlet record, and may mix
            // generated with written tables; CheckPitTables treats them alike.
            if (f[0] == "sag-inlet")
                InletTablePoints(rows, pit->m_SagDepth, pit->m_SagCapacity);
            else
                InletTablePoints(rows, pit->m_OnGradeFlow, pit->m_OnGradeCaptured);
        } else {
            // Besides unknown keywords this catches records out of order: a size before the first
            // type, a pit before the first family, a table without an open pit.
            error = Format("line %d: not a record of a database text", number);
            return false;
        }
    }
    // getline stops in the same way at the end of the file and at a read error; only bad() shows
    // the latter. Without this test a file that broke off would pass for a complete one.
    if (in.bad()) {
        error = Format("cannot read %s after line %d", path.c_str(), number);
        return false;
    }
    // No record follows the last pit, so its check is made here.
    return pitDone();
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
    // Saves the global lists that ReadDataBaseText has just filled, by the same call as
    // DataBaseWrite, so a database from text goes through the same writer as one read from a file.
    if (!g_PipeTypeList.SaveDataBase(out)) return 1;
    std::printf("written: %s\n", out.c_str());
    return 0;
}

} // namespace

// Dispatches by name and number of arguments together. A command whose arguments do not fit is not
// refused on the spot: it falls through the remaining tests to the end, where one message serves
// for it. The exit code is 2 for arguments that cannot be used, 1 for an exception, and otherwise
// what the command returns.
int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists. A call without a command
    // counts as a request for help and exits with 0.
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
        if (command == "project-write" && argc == 4) {
            const int count = ParseCount(argv[2]);
            // A text that is not a count comes back as -1 and shares the message with numbers
            // above the limit. Zero is allowed here, unlike in bench-project.
            if (count < 0 || count > kMaxGeneratedProjectNodes) {
                std::fprintf(stderr, "pvx: \"%s\" is not a number of nodes (0 to %d)\n", argv[2], kMaxGeneratedProjectNodes);
                return 2;
            }
            return ProjectWrite(count, argv[3]);
        }
        if (command == "standard-storms" && argc == 3) return StandardStormsWrite(argv[2]);
        if (command == "example-project" && (argc == 3 || argc == 4))
            return ExampleProjectWrite(argv[2], argc == 4 ? argv[3] : ShippedDataBasePath(ProgramFolder()));
        if (command == "bench-project" &&
            (argc == 5 || (argc == 6 && (std::strcmp(argv[5], "broken") == 0 || std::strcmp(argv[5], "inflows") == 0 ||
                                         std::strcmp(argv[5], "ensembles") == 0)))) {
            // ParseCount returns -1 for a text that is not a number, so the lower limit of 1
            // covers that case too.
            const int pits = ParseCount(argv[2]);
            const int storms = ParseCount(argv[3]);
            if (pits < 1 || pits > kMaxGeneratedProjectNodes || storms < 1 || storms > 10000) {
                std::fprintf(stderr, "pvx: \"%s %s\" are not numbers of pits (1 to %d) and storms (1 to 10000)\n", argv[2],
                             argv[3], kMaxGeneratedProjectNodes);
                return 2;
            }
            // The three flags look at the same argument, so at most one of them is true. Another
            // word does not get this far, because the condition of the command already refuses it.
            const bool broken = argc == 6 && std::strcmp(argv[5], "broken") == 0;
            const bool inflows = argc == 6 && std::strcmp(argv[5], "inflows") == 0;
            const bool ensembles = argc == 6 && std::strcmp(argv[5], "ensembles") == 0;
            return BenchProjectWrite(pits, storms, argv[4], broken, inflows, ensembles);
        }
        if (command == "balance-project" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "full") == 0)))
            return BalanceProjectWrite(argv[2], argc == 3);
        if (command == "run" && argc >= 3) {
            RunOptions options;
            bool good = true;
            // Options begin after the command and the project file. The loop ends at the first one
            // that is not good, and control then leaves this block for the "wrong arguments"
            // message at the end, without starting a run.
            for (int i = 3; i < argc && good; ++i) {
                const std::string option = argv[i];
                const bool hasValue = i + 1 < argc;
                // Also continues when the option was known but its value was not. ParseModelOption
                // has set good to false then, and the loop condition ends the loop.
                if (ParseModelOption(option, hasValue, argv, i, options, good)) continue;
                if (option == "--threads" && hasValue) {
                    // Text that is not a number gives -1 and fails the lower limit, so the two
                    // mistakes need no separate test.
                    options.threads = ParseCount(argv[++i]);
                    good = options.threads >= 1 && options.threads <= 1024;
                } else if (option == "--out" && hasValue) {
                    options.out = argv[++i];
                } else if (option == "--peaks" && hasValue) {
                    options.peaks = argv[++i];
                } else if (option == "--solve-settled") {
                    options.solveSettled = true;
                } else if (option == "--rework-outside") {
                    options.reworkOutside = true;
                } else if (option == "--log" && hasValue) {
                    options.log = argv[++i];
                } else if (option == "--quantities" && hasValue) {
                    options.quantities = argv[++i];
                } else if (option == "--rational-table" && hasValue) {
                    options.rationalTable = argv[++i];
                } else if (option == "--hgl-check" && hasValue) {
                    options.hglCheck = argv[++i];
                } else if (option == "--shp" && hasValue) {
                    options.shapefiles = argv[++i];
                } else if (option == "--save" && hasValue) {
                    options.save = argv[++i];
                } else if (option == "--ts1" && hasValue) {
                    options.ts1 = argv[++i];
                } else if (option == "--ts1-step" && hasValue) {
                    char* end = nullptr;
                    // An empty value passes the test on the end pointer, since there is nothing
                    // after it, but it reads as 0 and fails the lower limit. "1x" stops at the x
                    // and is refused there.
                    options.ts1Step = std::strtod(argv[++i], &end);
                    // The step the TUFLOW dialog accepts: 0.1 to 10 minutes.
                    good = end && *end == '\0' && options.ts1Step >= 0.1 && options.ts1Step <= 10.0;
                } else {
                    good = false;
                }
            }
            if (good) return ProjectRun(argv[2], options);
        }
        if (command == "tables" && argc >= 4) {
            RunOptions options;
            // The output file is the last argument, with the options between it and the project,
            // so it is taken before the loop.
            options.tables = argv[argc - 1];
            bool good = true;
            for (int i = 3; i + 1 < argc && good; ++i) {
                const std::string option = argv[i];
                // Looks one further than in run, so that an option cannot take the output file as
                // its value. In "tables p.pvx --model t.txt" argc is 5 and i is 3: 5 < 5 is false,
                // and the command is refused. With "--model lite t.txt" argc is 6 and "lite" is
                // taken.
                const bool hasValue = i + 2 < argc;
                if (ParseModelOption(option, hasValue, argv, i, options, good)) continue;
                if (option == "--peak") {
                    options.peakTablesOnly = true;
                } else {
                    good = false;
                }
            }
            if (good) return ProjectRun(argv[2], options);
        }
        // The flag passed on is true only for --major, so --minor and no option at all mean the
        // same.
        if (command == "design" && (argc == 4 || (argc == 5 && (std::strcmp(argv[4], "--minor") == 0 ||
                                                                 std::strcmp(argv[4], "--major") == 0))))
            return ProjectDesign(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "--major") == 0);
        if (command == "roundtrip" && argc == 4) return ProjectRoundTrip(argv[2], argv[3]);
        if (command == "quantities" && argc == 4) return ProjectQuantities(argv[2], argv[3]);
        if (command == "dump" && argc == 3) return ProjectDump(argv[2]);
        if (command == "export-merge" && argc == 4) return ProjectExportMerge(argv[2], argv[3]);
        if (command == "import-merge" && argc == 5) return ProjectImportMerge(argv[2], argv[3], argv[4]);
        if (command == "export-xml" && argc == 4) return ProjectExportXml(argv[2], argv[3]);
        if (command == "import-xml" && (argc == 4 || argc == 5))
            return ProjectImportXml(argv[2], argv[3], argc == 5 ? argv[4] : "");
        // The optional run file stands in the middle, so the output is taken from the end:
        // argument 3 when there are two files, argument 4 when there are three.
        if (command == "import-okrim" && (argc == 4 || argc == 5))
            return ProjectImportOkrim(argv[2], argc == 5 ? argv[3] : "", argv[argc - 1]);
        if (command == "export-shp" && argc == 4) return ProjectExportShapefiles(argv[2], argv[3]);
        if (command == "import-shp" && argc == 4) return ProjectImportShapefiles(argv[2], argv[3]);
        if (command == "export-mif" && argc == 4) return ProjectExportMif(argv[2], argv[3]);
        if (command == "export-12d" && argc == 4) return ProjectExport12d(argv[2], argv[3]);
        if (command == "export-dxf" && argc == 4) return ProjectExportDxf(argv[2], argv[3]);
        // The layers go by position, so the pit layer can be given only together with the pipe
        // layer, and the background layer only after both.
        if (command == "import-dxf" && argc >= 4 && argc <= 7)
            return ProjectImportDxf(argv[2], argv[3], argc > 4 ? argv[4] : "PIPES", argc > 5 ? argv[5] : "PITS",
                                    argc > 6 ? argv[6] : "");
        if (command == "export-dxf-longsection" && argc == 6)
            return ProjectExportDxfLongSection(argv[2], argv[3], argv[4], argv[5]);
        if (command == "copy-data" && argc == 4) return ProjectCopyData(argv[2], argv[3]);
        if (command == "paste-data" && argc == 5) return ProjectPasteData(argv[2], argv[3], argv[4]);
        if (command == "copy-results" && argc >= 4) {
            RunOptions options;
            options.spreadsheetResults = argv[3];
            bool good = true;
            for (int i = 4; i < argc && good; ++i) {
                const std::string option = argv[i];
                // The order of the two operands matters. ParseModelOption runs first and sets good
                // through its reference, and only then is good read; the other way round, an
                // unknown value would slip through. An option it does not know returns false and
                // so ends the loop as well.
                good = ParseModelOption(option, i + 1 < argc, argv, i, options, good) && good;
            }
            if (good) return ProjectRun(argv[2], options);
        }
        // The version is passed on as text; ProjectFixtureWrite has to make sense of it.
        if (command == "project-fixture" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "results") == 0)))
            return ProjectFixtureWrite(argv[2], argv[3], argc == 5);
        if (command == "import-mif" && argc == 4) return ProjectImportMif(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pvx: %s\n", e.what());
        return 1;
    }
    // Reached when no test above matched. This list separates a known command with unsuitable
    // arguments from an unknown one, so a new command must be added here too, or a wrong argument
    // count would be reported as "unknown command".
    if (command == "network-write" || command == "network-read" || command == "network-roundtrip" ||
        command == "db-print" || command == "db-write" || command == "db-from-text" || command == "project-write" ||
        command == "roundtrip" || command == "dump" || command == "project-fixture" || command == "bench-project" ||
        command == "balance-project" || command == "run" || command == "tables" || command == "design" || command == "standard-storms" ||
        command == "example-project" || command == "quantities" || command == "export-xml" || command == "import-xml" ||
        command == "export-merge" || command == "import-merge" || command == "import-okrim" ||
        command == "export-shp" || command == "import-shp" || command == "export-mif" || command == "export-12d" ||
        command == "export-dxf" || command == "import-dxf" || command == "export-dxf-longsection" ||
        command == "copy-data" || command == "paste-data" || command == "copy-results" || command == "import-mif") {
        // Message and usage go to stderr, which keeps standard output free for the results of
        // commands, for scripts that capture it.
        std::fprintf(stderr, "pvx: wrong arguments for \"%s\"\n\n", argv[1]);
        PrintUsage(stderr);
        return 2;
    }
    std::fprintf(stderr, "pvx: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}

/*
 * Writes the pipe network out as MapInfo MIF/MID layers, builds the CoordSys line for a chosen
 * projection, and reads result columns back from an earlier set. ReadExistingMifResults fills the
 * container's attribute-column lists and the elements' imported texts; WriteMifSet then declares
 * those columns between a layer's own columns and the new results. To carry results over, the read
 * has to come first, because a successful write replaces the files. Both directions walk the
 * container's list from its head, so rows and elements pair up by position as long as that order
 * stays the same.
 */
#include "exchange/gis/MifExport.h"

#include "app/TextRoutines.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/DBField.h"
#include "model/Cadshape.h"
#include "model/Shapelist.h"
#include "platform/Files.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Header text has to end with a line end, because the Columns line is appended straight after it.
// MapProjectionCoordSys returns its line without one, so whoever adds that line to a header must
// supply the line end.
const char* const kDefaultMifHeader = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n";

namespace {

// These four tests pick a layer's elements for both reading and writing; changing one changes
// which MID row an element is paired with. This one also guards the cast to CPipe in
// WriteMifLayers.
bool IsPipe(const cadshape* e) { return e->m_Kind == kKindPipe; }
bool IsNodeElement(const cadshape* e) { return e->m_IsNode != 0; }
bool IsRoute(const cadshape* e) { return e->m_Kind == kKindOverflowRoute; }
bool IsCatchment(const cadshape* e) { return e->m_Kind == kKindCatchment; }

// The box is centred on the false origin used in MapProjectionCoordSys: (-7745874.38492 +
// 8745874.38492) / 2 = 500000 across, and 10000000 up. The MGA box shares that centre and the ISG
// box is centred on 300000, 5000000, so offsets and bounds have to be changed together.
const char* const kAmgBounds = "Bounds (-7745874.38492,1999.40969607) (8745874.38492,19998000.5903)";
const char* const kMgaBounds = "Bounds (-7745844.29605,2035.05684549) (8745844.29605,19997964.9432)";
const char* const kIsgBounds = "Bounds (-7948679.1041,-5001401.27078) (8548679.1041,15001401.2708)";

// The state-grid members, in list order.
const char* const kStateGrids[] = {
    "ACT Standard Grid",
    "NSW Integrated Survey Grid (ISG) Zone 54/2",
    "NSW Integrated Survey Grid (ISG) Zone 54/3",
    "NSW Integrated Survey Grid (ISG) Zone 55/1",
    "NSW Integrated Survey Grid (ISG) Zone 55/2",
    "NSW Integrated Survey Grid (ISG) Zone 55/3",
    "NSW Integrated Survey Grid (ISG) Zone 56/1",
    "NSW Integrated Survey Grid (ISG) Zone 56/2",
    "NSW Integrated Survey Grid (ISG) Zone 56/3",
};

// Tied to the central meridian 99 in MapProjectionCoordSys: a member index is the zone less 47, so
// moving the first zone means moving that meridian too.
constexpr int kFirstZone = 47;
constexpr int kZoneCount = 12; // zones 47 to 58

// One line of a text file without its line end; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line)
{
    char buffer[1000];
    if (!std::fgets(buffer, sizeof buffer, file)) return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A blank line also gets here, as an empty string with true, so callers can tell it from the
    // end of the file.
    return true;
}

// The fields of a MID line split at double quotes and commas; runs of them separate one field from
// the next, so an empty field is lost unless it was padded first.
std::vector<std::string> SplitMidFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    // With "P1",7 the opening quote finds nothing to store, the closing quote stores P1, the comma
    // again finds nothing, and the 7 is stored after the loop because no separator follows it.
    for (char c : line) {
        if (c == '"' || c == ',') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// Where a layer's result columns are found: they are declared after the line holding marker, are
// recognised by one of resultNames, and start at the zero-based position firstColumn in a MID row.
// The list member selects the container's column list that receives them.
struct ResultLayer {
    const char* file;
    const char* marker;
    std::vector<const char*> resultNames;
    int firstColumn;
    int list;
    std::function<bool(const cadshape*)> belongs;
};

bool ReadLayerResults(shapelist& container, const std::string& base, const ResultLayer& layer, const std::string& suffix)
{
    std::FILE* mif = OpenRegularFile(base + layer.file + ".mif");
    std::FILE* mid = OpenRegularFile(base + layer.file + ".mid");
    // Closes whichever of the two files did open, so each early return can use it. Descriptors and
    // texts added before a failure stay in the container.
    auto fail = [&] {
        if (mif) std::fclose(mif);
        if (mid) std::fclose(mid);
        return false;
    };
    if (!mif || !mid) return fail();
    std::string line;
    // The search for result names must not start before the marker, since they also occur in a
    // layer's own columns: "V" is part of PLUVIXid and "DxV" part of SafeDxV.
    bool marked = false;
    while (!marked && ReadLine(mif, line)) marked = line.find(layer.marker) != std::string::npos;
    if (!marked) return fail();
    auto& fields = container.m_AttributeFields[static_cast<std::size_t>(layer.list)];
    int column = layer.firstColumn;
    while (ReadLine(mif, line) && line.rfind("Data", 0) != 0) {
        bool result = false;
        for (const char* name : layer.resultNames) result = result || line.find(name) != std::string::npos;
        if (!result) continue;
        // Counted before the suffix test, because a column that is not carried over still takes a
        // place in the MID row. For pipes with suffix B, Flow_A and V_A are 11 and 12, Flow_B and
        // V_B use up 13 and 14, and a following Flow_C is 15.
        const int number = column++;
        if (suffix.empty() || line.find(suffix) != std::string::npos) continue;
        // The whole declaration line serves as the name, so Declarations can write it back by
        // adding just a line end.
        auto* field = new CDBField(line, 0);
        field->m_Column = number;
        fields.AddTail(field);
    }
    // Takes one MID row per element of the layer, in list order. Rows are not searched for, so an
    // element added, removed or moved since the set was written shows up as a name mismatch or a
    // missing row.
    for (cadshape* e = container.GetHead(); e; e = e->m_Next) {
        if (!layer.belongs(e)) continue;
        if (!ReadLine(mid, line)) return fail();
        // Has to come before the split: in "P1","",3 the empty field would vanish and the 3 would
        // land at index 1 instead of 2, no longer matching m_Column.
        PadEmptyQuotedFields(line);
        const std::vector<std::string> values = SplitMidFields(line);
        if (values.empty() || values[0] != e->m_Name) return fail();
        POSITION pos = fields.GetHeadPosition();
        // Null when no column is carried over; the row's name is still checked, but no text is
        // stored.
        const CDBField* next = pos ? fields.GetNext(pos) : nullptr;
        for (std::size_t k = 0; k < values.size() && next; ++k) {
            // A single forward pass is enough because the descriptors were added in ascending
            // column order. With columns 11 and 12 wanted, values 0 to 10 are passed over, then
            // both are taken in turn, which keeps the texts in the same order as the descriptors.
            if (static_cast<int>(k) != next->m_Column) continue;
            e->m_ImportedAttributes.AddTail(new std::string(values[k]));
            next = pos ? fields.GetNext(pos) : nullptr;
        }
    }
    std::fclose(mif);
    std::fclose(mid);
    return true;
}

// The declarations of a layer: own columns, the carried-over ones, then the result columns.
std::string Declarations(int ownAndResultCount, const std::string& own, const CSafePtrList<CDBField>* carried,
                         const std::string& results)
{
    std::string text;
    // The caller's count covers own and result columns; carried ones are added here. Pipes with
    // two carried columns give 13 + 2, so "Columns 15".
    int count = ownAndResultCount;
    std::string carriedLines;
    if (carried) {
        POSITION pos = carried->GetHeadPosition();
        while (pos) {
            carriedLines += carried->GetNext(pos)->m_Name + "\n";
            ++count;
        }
    }
    // The MID rows must hold their values in this same order. Putting carried columns before the
    // new results also keeps the first result at the firstColumn that ReadLayerResults expects.
    return Format("Columns %d\n", count) + own + carriedLines + results + "Data\n\n";
}

// The two streams of a layer, collected in memory by the set until every file of it is complete.
struct FilePair {
    // The streams come from the set and are not closed here.
    std::FILE* mif = nullptr;
    std::FILE* mid = nullptr;
    bool Open(CSafeFileSet& files, const std::string& name, std::string& failedPath)
    {
        mif = files.Open(name + ".mif");
        if (!mif) {
            failedPath = name + ".mif";
            return false;
        }
        mid = files.Open(name + ".mid");
        if (!mid) {
            failedPath = name + ".mid";
            return false;
        }
        return true;
    }
};

// The layers' streams, written into the set (defined below).
bool WriteMifLayers(CSafeFileSet& files, shapelist& container, const std::string& base, const std::string& header,
                    const std::string& suffix, std::string& failedPath);

} // namespace

std::vector<std::string> MapProjectionCategories()
{
    return {"Non Earth", "Australian Map Grid (AGD 66)", "Australian Map Grid (AGD 84)",
            "Map Grid of Australia 1994 (MGA 94)", "Australian State Grids"};
}

std::vector<std::string> MapProjectionMembers(int category)
{
    // Stays empty for a category outside 0 to 4, which MapProjectionCoordSys relies on to reject
    // such a category.
    std::vector<std::string> members;
    const char* const zoneFormats[] = {"AMG Zone %d (AGD 66)", "AMG Zone %d (AGD 84)", "MGA Zone %d (GDA 94)"};
    if (category == 0) members.emplace_back("Non-Earth (metres)");
    if (category >= 1 && category <= 3)
        for (int zone = kFirstZone; zone < kFirstZone + kZoneCount; ++zone)
            members.push_back(Format(zoneFormats[category - 1], zone));
    if (category == 4)
        for (const char* grid : kStateGrids) members.emplace_back(grid);
    return members;
}

std::string MapProjectionCoordSys(int category, int member)
{
    const int count = static_cast<int>(MapProjectionMembers(category).size());
    // With an unknown category count is 0, so this one test covers both arguments and the table
    // lookups below stay in range.
    if (member < 0 || member >= count) return {};
    if (category == 0) return "CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)";
    if (category >= 1 && category <= 3) {
        // Indexed by category less 1, in the order of zoneFormats. Category 2, member 8 is zone
        // 55: datum 13 and central meridian 99 + 6 * 8 = 147.
        const int datum[] = {12, 13, 33};
        // Central meridian 99 for zone 47, 6 degrees more for each further zone.
        return Format("CoordSys Earth Projection 8, %d, \"m\", %d, 0, 0.9996, 500000, 10000000 ", datum[category - 1],
                      99 + 6 * member) +
               (category == 3 ? kMgaBounds : kAmgBounds);
    }
    // Just category 4 is left here. Its first member has parameters of its own, so the ISG formula
    // below counts from member 1: member 4, zone 55/2, gives 141 + 2 * 3 = 147.
    if (member == 0)
        return "CoordSys Earth Projection 8, 12, \"m\", 149.0092948333, 0, 1.000086, 200000, 4510193.4939000001 "
               "Bounds (-8049883.48351,-5492668.06908) (8449883.48351,14513055.0569)";
    // ISG zones 54/2 to 56/3: central meridians 141 to 155, 2 degrees apart.
    return Format("CoordSys Earth Projection 8, 12, \"m\", %d, 0, 0.99994, 300000, 5000000 ", 141 + 2 * (member - 1)) +
           kIsgBounds;
}

bool ReadExistingMifResults(shapelist& container, const std::string& base, const std::string& suffix)
{
    // Each number equals the count of own columns that WriteMifLayers declares for the layer, so a
    // column added there must be added here too. For routes, US_IL, DS_IL and Length follow the
    // marker; they match no result name and are already counted in the 15.
    const ResultLayer layers[] = {
        {"_Pipes", "NumPipes", {"Flow", "V"}, 11, shapelist::kPipeAttributeFields, IsPipe},
        {"_Nodes", "BoltDnLid", {"HGL"}, 12, shapelist::kNodeAttributeFields, IsNodeElement},
        {"_OverflowRoutes", "pctDS_Area", {"Flow", "D_", "DxV"}, 15, shapelist::kRouteAttributeFields, IsRoute},
        {"_Catchments", "GutQFactor", {"Flow"}, 23, shapelist::kCatchmentAttributeFields, IsCatchment},
    };
    for (const ResultLayer& layer : layers)
        if (!ReadLayerResults(container, base, layer, suffix)) return false;
    return true;
}

bool WriteMifSet(shapelist& container, const std::string& base, const std::string& header, const std::string& suffix,
                 std::string& failedPath, FileResult* result)
{
    CSafeFileSet files;
    if (!WriteMifLayers(files, container, base, header, suffix, failedPath)) {
        // The streams are held in memory at this stage, so a failed open is reported as lack of
        // memory; disk errors come from Commit below.
        if (result) *result = {FileResult::writeFailed, ENOMEM};
        return false;
    }
    if (files.Commit()) return true;
    failedPath = files.FailedPath();
    if (result) *result = files.Result();
    return false;
}

namespace {

bool WriteMifLayers(CSafeFileSet& files, shapelist& container, const std::string& base, const std::string& header,
                    const std::string& suffix, std::string& failedPath)
{
    const char* s = suffix.c_str();
    auto carried = [&](int list) { return &container.m_AttributeFields[static_cast<std::size_t>(list)]; };

    // Pipes with their survey points and service crossings.
    {
        // All three pairs are open at once because a single pass over the pipes writes to each of
        // them.
        FilePair pipes, survey, services;
        if (!pipes.Open(files, base + "_Pipes", failedPath)) return false;
        // Written with fputs rather than as a format string, so a percent sign in the header or a
        // carried declaration comes out unchanged.
        std::fputs((header + Declarations(13,
                                          "  Name char (11)\n  PLUVIXid decimal (5,0)\n"
                                          "  Length char (7)\n  UpStreamIL char (8)\n  DownStrmIL char (8)\n"
                                          "  Slope_pct char (6)\n  Type char (100)\n  NomDia char (20)\n"
                                          "  Roughness char (5)\n  Status char (8)\n  NumPipes char (3)\n",
                                          carried(shapelist::kPipeAttributeFields),
                                          Format("  Flow_%s char (7)\n  V_%s char(5)\n", s, s)))
                       .c_str(),
                   pipes.mif);
        if (!survey.Open(files, base + "_Survey", failedPath)) return false;
        std::fputs((header + "Columns 1\n  Elev char (8)\nData\n\n").c_str(), survey.mif);
        if (!services.Open(files, base + "_Services", failedPath)) return false;
        std::fputs((header + "Columns 2\n  BottomEl char (8)\n  ServHt char (6)\nData\n\n").c_str(), services.mif);
        for (cadshape* e = container.GetHead(); e; e = e->m_Next) {
            if (!IsPipe(e)) continue;
            auto* pipe = static_cast<CPipe*>(e);
            pipe->WriteMifRecord(pipes.mif, pipes.mid);
            pipe->WriteSurveyMifRecords(survey.mif, survey.mid);
            pipe->WriteServicesMifRecords(services.mif, services.mid);
        }
    }

    // The count member is own plus result columns without the carried ones: 12 + 1 for nodes, 23 +
    // 1 for catchments and 15 + 3 for routes. It must be kept in step with the declaration texts
    // by hand.
    struct Layer {
        const char* file;
        std::function<bool(const cadshape*)> belongs;
        int count;
        const char* own;
        int list;
        std::string results;
    };
    const Layer layers[] = {
        {"_Nodes", IsNodeElement, 13,
         "  Name char (11)\n  PLUVIXid decimal (5,0)\n  Type char (16)\n"
         "  Family char (100)\n  Size char (100)\n  PondingVol char (8)\n  Ku char (5)\n"
         "  SurfaceEl char (8)\n  PondDepth char (5)\n  BaseFlow char (6)\n"
         "  BlockFactr char (4)\n  BoltDnLid char (3)\n",
         shapelist::kNodeAttributeFields, Format("  HGL_%s char (8)\n", s)},
        {"_Catchments", IsCatchment, 24,
         "  Name char (11)\n  PLUVIXid decimal (5,0)\n  Area_ha char (9)\n"
         "  PavedPct char (5)\n  GrassedPct char (5)\n  SuppPct char (5)\n"
         "  PavedTime char (4)\n  GrassTime char (4)\n  SuppTime char (4)\n"
         "  PavedLen char (6)\n  GrassedLen char (6)\n  SuppLen char (6)\n"
         "  PavedSlope char (5)\n  GrassSlope char (5)\n  SuppSlope char (5)\n"
         "  PavedRough char (7)\n  GrassRough char (7)\n  SuppRough char (7)\n"
         "  LagTime char (4)\n  LagFactor char (4)\n  GutterLen char (6)\n"
         "  GutSlope char (6)\n  GutQFactor char (6)\n",
         shapelist::kCatchmentAttributeFields, Format("  Flow_%s char (7)\n", s)},
        {"_OverflowRoutes", IsRoute, 18,
         "  Name char (11)\n  PLUVIXid decimal (5,0)\n"
         "  TravelTime char (5)\n  SpillLevel char (9)\n  CrestLen char (6)\n"
         "  WeirCoeff char (4)\n  CrossSect char (100)\n  SafeDmajor char (6)\n"
         "  SafeDminor char (6)\n  SafeDxV char (5)\n  Slope_pct char (5)\n"
         "  pctDS_Area char (5)\n"
         "  US_IL char (8)\n  DS_IL char(8)\n  Length char(8)\n",
         shapelist::kRouteAttributeFields, Format("  Flow_%s char (8)\n  D_%s char (5)\n  DxV_%s char (5)\n", s, s, s)},
    };
    for (const Layer& layer : layers) {
        FilePair pair;
        if (!pair.Open(files, base + layer.file, failedPath)) return false;
        std::fputs((header + Declarations(layer.count, layer.own, carried(layer.list), layer.results)).c_str(),
                   pair.mif);
        // List order here fixes the row order that ReadLayerResults depends on when the set is
        // read again.
        for (cadshape* e = container.GetHead(); e; e = e->m_Next)
            if (layer.belongs(e)) e->WriteMifRecord(pair.mif, pair.mid);
    }
    return true;
}

} // namespace

// File / Export and File / Import of the program's XML network file.

#include "exchange/gis/XmlFile.h"
#include "exchange/gis/FileChoiceHelpers.h"
#include "exchange/gis/GisImport.h"

#include "app/ImportedNumbers.h"
#include "app/MapTransform.h"
#include "app/TextRoutines.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Catchment.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/RegularFile.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The command's scan reads lines 99 characters at a time, the block readers 98.
constexpr int kScanBuffer = 100;
constexpr int kBlockBuffer = 99;
constexpr std::size_t kMaxNodeName = 40;
constexpr double kNearEnough = 100.0; // squared distance, drawing units

// The line cut at its first CR or LF.
std::string CutAtLineEnd(const char* text)
{
    const std::size_t length = std::strcspn(text, "\r\n");
    return std::string(text, length);
}

bool ContainsIgnoringCase(const std::string& text, std::string_view part)
{
    return ToLowerAscii(text).find(ToLowerAscii(std::string(part))) != std::string::npos;
}

struct TaggedLine {
    std::string tag;   // up to and including the first ">"; empty when the line has none
    std::string value; // the rest of the line
};

TaggedLine SplitTag(const std::string& line)
{
    const std::size_t close = line.find('>');
    if (close == std::string::npos) return {};
    // Values are written with the markup characters as entities; they come back as they were.
    return {ToLowerAscii(line.substr(0, close + 1)), UnescapeXmlText(line.substr(close + 1))};
}

// Reads the lines of one block and hands each tagged line, with its line number, to the reader;
// true when the closing tag was met before the end of the file.
template <class OnLine>
bool ReadBlock(XmlLines& file, std::string_view closingTag, OnLine onLine)
{
    const std::string closing = ToLowerAscii(std::string(closingTag));
    char buffer[kBlockBuffer];
    while (file.Read(buffer, kBlockBuffer)) {
        const TaggedLine line = SplitTag(CutAtLineEnd(buffer));
        if (line.tag.empty()) continue;
        if (line.tag == closing) return true;
        onLine(line, file.Line());
    }
    return false;
}

// One coordinate of a position as the builders read it (a value the block does not give reads 0),
// and the line that gave it (0 when none did).
struct Coordinate {
    double value = 0.0;
    int line = 0;
    void Read(const std::string& text, int lineNumber)
    {
        value = std::atof(text.c_str());
        line = lineNumber;
    }
};

// Stops the reader when the position cannot be placed, naming the line of the coordinate refused (or,
// for a coordinate the block does not give, the line of the other). A position the block does not
// give at all is not looked at.
void CheckPosition(const Coordinate& x, const Coordinate& y, bool toDrawing)
{
    if (x.line == 0 && y.line == 0) return;
    const std::optional<double> bad = gisimport::CoordinateOutOfRange(x.value, y.value, toDrawing);
    if (!bad) return;
    const bool isX = std::isnan(*bad) ? std::isnan(x.value) : *bad == x.value;
    const Coordinate& held = isX ? x : y;
    throw XmlNumberOutOfRange{held.line != 0 ? held.line : (isX ? y : x).line, *bad};
}

// A position given by "<Xcoord>" and "<Ycoord>" lines.
struct Position {
    Coordinate x, y;
    void Note(const TaggedLine& line, int lineNumber)
    {
        if (line.tag == "<xcoord>") x.Read(line.value, lineNumber);
        if (line.tag == "<ycoord>") y.Read(line.value, lineNumber);
    }
    void Check(bool toDrawing) const { CheckPosition(x, y, toDrawing); }
};

// Puts the value of the tag into its cell when the tag is one of the table's.
struct TagCell {
    const char* tag;
    int cell;
};

template <std::size_t N>
bool StoreByTable(const TagCell (&table)[N], const TaggedLine& line, ImportRow& row)
{
    for (const TagCell& entry : table)
        if (line.tag == ToLowerAscii(entry.tag)) {
            row.SetCell(entry.cell, line.value);
            return true;
        }
    return false;
}

// The node nearest to a map point, when it lies within a squared distance of 100 drawing units.
Node* NodeNear(double x, double y)
{
    MapToDrawing(x, y);
    cadshape* nearest = g_ShapeList->FindNearest(x, y, shapelist::kNearestNodesOnly);
    if (!nearest || !nearest->m_IsNode) return nullptr;
    const double dx = nearest->m_X - x;
    const double dy = nearest->m_Y - y;
    if (dx * dx + dy * dy > kNearEnough) return nullptr;
    return dynamic_cast<Node*>(nearest);
}

std::string NodeNameCell(const Node& node) { return std::string(KeepFirstCharacters(node.m_Name, kMaxNodeName)); }

struct EndPoints {
    Coordinate usX, usY, dsX, dsY;
    bool Store(const TaggedLine& line, int lineNumber)
    {
        Coordinate* target = line.tag == "<u_s_xcoord>"   ? &usX
                             : line.tag == "<u_s_ycoord>" ? &usY
                             : line.tag == "<d_s_xcoord>" ? &dsX
                             : line.tag == "<d_s_ycoord>" ? &dsY
                                                          : nullptr;
        if (!target) return false;
        target->Read(line.value, lineNumber);
        return true;
    }
    // The names of the nodes at both ends into cells 1 and 2, when both lie near their points; an end
    // that cannot be placed stops the reader.
    void NameNodes(ImportRow& row) const
    {
        CheckPosition(usX, usY, true);
        CheckPosition(dsX, dsY, true);
        Node* upstream = NodeNear(usX.value, usY.value);
        Node* downstream = NodeNear(dsX.value, dsY.value);
        if (!upstream || !downstream) return;
        row.SetCell(1, NodeNameCell(*upstream));
        row.SetCell(2, NodeNameCell(*downstream));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Block readers

char* XmlLines::Read(char* buffer, int size)
{
    if (m_AtLineStart) ++m_Line;
    char* piece = std::fgets(buffer, size, m_File);
    m_AtLineStart = piece && std::strchr(piece, '\n');
    return piece;
}

bool ReadXmlNode(const std::string&, XmlLines& file, ImportRow& row, bool rawCoordinates)
{
    static const TagCell table[] = {
        {"<Name>", 0},       {"<Type>", 1},          {"<Family>", 2},        {"<Size>", 3},
        {"<PondingVol>", 4}, {"<Ku>", 5},            {"<SurfaceEl>", 6},     {"<PondDepth>", 7},
        {"<fBaseFlow>", 8},  {"<BlockFactr>", 9},    {"<Xcoord>", 10},       {"<Ycoord>", 11},
        {"<BoltDnLid>", 12}, {"<PLUVIXid>", 13},     {"<PitWidth>", 17},     {"<PitMisaligned>", 18},
        {"<SafePondDepthMinor>", 19},                {"<SafePondDepthMajor>", 20},
    };
    row.Clear();
    Position position;
    const bool closed = ReadBlock(file, "</Node>", [&](const TaggedLine& line, int lineNumber) {
        StoreByTable(table, line, row);
        position.Note(line, lineNumber);
    });
    if (closed) position.Check(!rawCoordinates);
    return closed;
}

bool ReadXmlPipe(const std::string&, XmlLines& file, ImportRow& row, int& id)
{
    static const TagCell table[] = {
        {"<Name>", 0},       {"<FromNode>", 1}, {"<ToNode>", 2},     {"<Length>", 3},  {"<UpStreamIL>", 4},
        {"<DownStrmIL>", 5}, {"<Type>", 7},     {"<NomDia>", 8},     {"<Roughness>", 10},
        {"<Status>", 11},    {"<NumPipes>", 12},
    };
    row.Clear();
    id = -1;
    EndPoints ends;
    const bool closed = ReadBlock(file, "</Pipe>", [&](const TaggedLine& line, int lineNumber) {
        if (StoreByTable(table, line, row) || ends.Store(line, lineNumber)) return;
        if (line.tag == "<pluvixid>" && line.value != "N/A") id = std::atoi(line.value.c_str());
    });
    const double length = std::atof(row.Cell(3).c_str());
    // A pipe without a length has no slope to give.
    if (length != 0.0)
        row.SetCell(6, Format("%.2lf", (std::atof(row.Cell(4).c_str()) - std::atof(row.Cell(5).c_str())) / length * 100.0));
    ends.NameNodes(row);
    return closed;
}

bool ReadXmlOverflowRoute(const std::string&, XmlLines& file, ImportRow& row)
{
    static const TagCell table[] = {
        {"<Name>", 0},      {"<TravelTime>", 3}, {"<SpillLevel>", 4}, {"<CrestLen>", 5},   {"<WeirCoeff>", 6},
        {"<CrossSect>", 7}, {"<SafeDMajor>", 8}, {"<SafeDMinor>", 9}, {"<SafeDxV>", 10},   {"<Slope>", 11},
        {"<DSAreaPct>", 12}, {"<PLUVIXid>", 14}, {"<USIL>", 15},      {"<DSIL>", 16},      {"<Len>", 17},
    };
    row.Clear();
    EndPoints ends;
    const bool closed = ReadBlock(file, "</OverFlowRoute>", [&](const TaggedLine& line, int lineNumber) {
        if (StoreByTable(table, line, row)) return;
        if (ends.Store(line, lineNumber) && line.tag == "<d_s_ycoord>") ends.NameNodes(row);
    });
    for (int cell : {0, 1, 2, 3, 4, 5, 6, 14})
        if (row.Cell(cell).find("N/A") != std::string::npos) row.SetCell(cell, "");
    return closed;
}

bool ReadXmlCatchment(const std::string&, XmlLines& file, ImportRow& row)
{
    static const TagCell table[] = {
        {"<Name>", 0},         {"<Area_ha>", 2},       {"<PavedPct>", 3},     {"<GrassedPct>", 4},
        {"<SuppPct>", 5},      {"<PavedTime>", 6},     {"<GrassTime>", 7},    {"<SuppTime>", 8},
        {"<PavedLen>", 9},     {"<GrassedLen>", 10},   {"<SuppLen>", 11},     {"<PavedSlope>", 12},
        {"<GrassedSlope>", 13}, {"<SuppSlope>", 14},   {"<PavedRough>", 15},  {"<GrassRough>", 16},
        {"<SuppRough>", 17},   {"<LagTime>", 18},      {"<GutterLen>", 19},   {"<GutSlope>", 20},
        {"<GutQFactor>", 21},
    };
    row.Clear();
    Coordinate x;
    return ReadBlock(file, "</Catchment>", [&](const TaggedLine& line, int lineNumber) {
        if (StoreByTable(table, line, row)) return;
        if (line.tag == "<xcoord>") x.Read(line.value, lineNumber);
        if (line.tag != "<ycoord>") return;
        Coordinate y;
        y.Read(line.value, lineNumber);
        CheckPosition(x, y, true);
        double px = x.value;
        double py = y.value;
        MapToDrawing(px, py);
        cadshape* nearest = g_ShapeList->FindNearest(px, py, shapelist::kNearestNodesOnly);
        if (nearest) row.SetCell(1, std::string(KeepFirstCharacters(nearest->m_Name, kMaxNodeName)));
    });
}

namespace {

// A survey point or service crossing, which the builder places through the map transform.
template <std::size_t N>
bool ReadPointBlock(XmlLines& file, std::string_view closingTag, const TagCell (&table)[N], ImportRow& row)
{
    row.Clear();
    Position position;
    const bool closed = ReadBlock(file, closingTag, [&](const TaggedLine& line, int lineNumber) {
        StoreByTable(table, line, row);
        position.Note(line, lineNumber);
    });
    if (closed) position.Check(true);
    return closed;
}

} // namespace

bool ReadXmlServices(const std::string&, XmlLines& file, ImportRow& row)
{
    static const TagCell table[] = {
        {"<PipeName>", 0}, {"<BottomEl>", 2}, {"<ServHt>", 3}, {"<Xcoord>", 4}, {"<Ycoord>", 5},
    };
    return ReadPointBlock(file, "</Services>", table, row);
}

bool ReadXmlPipeSurvey(const std::string&, XmlLines& file, ImportRow& row)
{
    static const TagCell table[] = {{"<PipeName>", 0}, {"<Elev>", 1}, {"<Xcoord>", 2}, {"<Ycoord>", 3}};
    return ReadPointBlock(file, "</PipeSurvey>", table, row);
}

// ---------------------------------------------------------------------------------------------
// Export

std::string FormatXmlNetwork()
{
    std::string text;
    for (cadshape* element = g_ShapeList->GetHead(); element; element = element->m_Next) {
        if (element->m_Kind == kKindPipe) {
            if (auto* pipe = dynamic_cast<CPipe*>(element)) pipe->WriteXml(text);
        } else if (element->m_Kind == kKindOverflowRoute) {
            if (auto* route = dynamic_cast<COverflowRoute*>(element)) route->WriteXml(text);
        } else if (element->m_Kind == kKindCatchment) {
            if (auto* catchment = dynamic_cast<CCatchment*>(element)) catchment->WriteXml(text);
        } else if (element->m_IsNode) {
            if (auto* node = dynamic_cast<Node*>(element)) node->WriteXml(text);
        }
    }
    return text;
}

unsigned CVessaDoc::ExportXmlFile()
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kXmlOldPitFormatExportMessage);
        return 0;
    }
    const std::optional<std::string> path = ChooseExchangeFile(false, kXmlFileFilter, "xml", "*.xml");
    if (!path) return 0;
    WriteXmlFile(*path);
    return 0;
}

bool CVessaDoc::WriteXmlFile(const std::string& path)
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kXmlOldPitFormatExportMessage);
        return false;
    }
    // Whole or not at all; a file that cannot be written is named with the reason.
    CTextFileWriter file;
    if (file.Open(path)) {
        file.WriteString(FormatXmlNetwork());
        if (file.Close()) return true;
    }
    AfxMessageBox(ProjectCannotBeWrittenMessage(path, file.Result()), MB_OK | MB_ICONERROR);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Import

unsigned CVessaDoc::ImportXmlFile()
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kXmlOldPitFormatImportMessage);
        return 0;
    }
    const std::optional<std::string> path = ChooseExchangeFile(true, kXmlFileFilter, "xml", "*.xml");
    if (!path) return 0;
    return ReadXmlFile(*path);
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

unsigned CVessaDoc::ReadXmlFile(const std::string& path)
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kXmlOldPitFormatImportMessage);
        return 0;
    }
    m_ImportIntoEmptyDrawing = g_ShapeList->GetHead() == nullptr ? 1 : 0;
    FilePtr file(OpenRegularFile(path));
    if (!file) {
        AfxMessageBox(Format("ERROR:  Cannot read from %s", path.c_str()));
        return 0;
    }
    const bool raw = m_ImportIntoEmptyDrawing && g_BackgroundShapes.IsEmpty();

    // The project as it was: an import that cannot be completed puts it back whole.
    const std::vector<std::uint8_t> before = KeepProjectCopy();
    shapelist routes; // new overflow routes, until they have a polyline
    auto refuse = [&](const std::string& message) -> unsigned {
        file.reset();
        while (cadshape* route = routes.GetHead()) {
            routes.RemoveShape(route);
            delete route;
        }
        RestoreProjectCopy(before);
        g_LoadAborted = 0;
        if (!message.empty()) AfxMessageBox(message, MB_OK | MB_ICONERROR);
        return 0;
    };
    auto unclosed = [&](const char* block) {
        return Format(kXmlUnclosedBlockMessage, path.c_str(), block);
    };

    std::string report = kXmlReportHeading;
    try {
        ImportRow row;
        char buffer[kScanBuffer];
        // Elements made during the import (sub-catchments, which the file names without an id, and
        // every element before it takes its id from the file) keep clear of the ids that later
        // blocks of the file give, so that those blocks are not refused as duplicates.
        // An id out of range refuses the file here, with its line.
        XmlLines scan(file.get());
        while (scan.Read(buffer, kScanBuffer)) {
            const TaggedLine line = SplitTag(CutAtLineEnd(buffer));
            if (line.tag != "<pluvixid>") continue;
            errno = 0;
            const long id = std::strtol(line.value.c_str(), nullptr, 10);
            if (errno == ERANGE || !IsImportableNumber(static_cast<double>(id)))
                return refuse(ImportedNumberMessage(path, scan.Line(), std::strtod(line.value.c_str(), nullptr)));
            if (id >= g_NextElementId) g_NextElementId = static_cast<int>(id) + 1;
        }
        std::rewind(file.get());
        // First pass: the nodes. A position out of range refuses the file here too, with its line.
        XmlLines nodes(file.get());
        while (nodes.Read(buffer, kScanBuffer)) {
            const std::string line = CutAtLineEnd(buffer);
            if (!ContainsIgnoringCase(line, "<Node>")) continue;
            if (!ReadXmlNode(line, nodes, row, raw)) return refuse(unclosed("Node"));
            ImportNodeRecord(row, report, raw);
            if (g_LoadAborted) return refuse("");
        }
        file.reset();
        if (raw && !FitImportedNetwork()) return refuse("");

        // Second pass: the links, sub-catchments, surveys and service crossings.
        file.reset(OpenRegularFile(path));
        if (!file) return refuse(Format("ERROR:  Cannot read from %s", path.c_str()));
        XmlLines links(file.get());
        while (links.Read(buffer, kScanBuffer)) {
            const std::string line = CutAtLineEnd(buffer);
            if (ContainsIgnoringCase(line, "<Pipe>")) {
                int id = -1;
                if (!ReadXmlPipe(line, links, row, id)) return refuse(unclosed("Pipe"));
                ImportPipeRecord(row, report, id);
                if (g_LoadAborted) return refuse("");
            } else if (ContainsIgnoringCase(line, "<PipeSurvey>")) {
                if (!ReadXmlPipeSurvey(line, links, row)) return refuse(unclosed("PipeSurvey"));
                ImportSurveyRow(row, report, false);
            } else if (ContainsIgnoringCase(line, "<Services>")) {
                if (!ReadXmlServices(line, links, row)) return refuse(unclosed("Services"));
                ImportServiceRow(row, report, false);
            } else if (ContainsIgnoringCase(line, "<Catchment>")) {
                if (!ReadXmlCatchment(line, links, row)) return refuse(unclosed("Catchment"));
                ImportExportedCatchmentRecord(row, report);
                if (g_LoadAborted) return refuse("");
            } else if (ContainsIgnoringCase(line, "<OverFlowRoute>")) {
                if (!ReadXmlOverflowRoute(line, links, row)) return refuse(unclosed("OverFlowRoute"));
                ImportOverflowRouteRecord(row, report, 0, routes);
            }
        }
        file.reset();
    } catch (const XmlNumberOutOfRange& bad) {
        return refuse(ImportedNumberMessage(path, bad.line, bad.value));
    } catch (const std::bad_alloc&) {
        return refuse(Format("ERROR:  Cannot read from %s", path.c_str()));
    }

    ApplyChainageDirectionToPipes();

    // The new overflow routes take a polyline and join the network.
    while (cadshape* head = routes.GetHead()) {
        routes.RemoveShape(head);
        auto* route = dynamic_cast<COverflowRoute*>(head);
        if (route && route->m_UpstreamNode) {
            route->AppendVertex(route->m_UpstreamNode->m_X, route->m_UpstreamNode->m_Y);
            route->BuildDefaultPolyline();
            if (PolyPoint* middle = route->GetMiddleVertex(); middle && middle->m_Next) {
                route->m_X = (middle->m_X + middle->m_Next->m_X) / 2.0;
                route->m_Y = (middle->m_Y + middle->m_Next->m_Y) / 2.0;
            }
        }
        g_ShapeList->AddShape(head);
    }

    if (report.size() > 84) ShowReportDialog(report, "Errors");
    g_ShapeList->ReconnectNetwork(nullptr, 1);
    ThinImportedSurveys();
    SetModifiedFlag(true);
    return kViewUpdateCompleteFlags | kViewClearResults | kViewRedrawNow;
}

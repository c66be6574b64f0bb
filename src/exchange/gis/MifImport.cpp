// File / Import / Mapinfo MIF Files: the six layers of a MapInfo set read line by line. The header of
// each ".mif" file maps its declared columns to the cells of an import row; every graphic object is
// paired with the next ".mid" row and handed to the element builders. Links and sub-catchments snap
// to the imported nodes, survey points and service crossings to the pipes, as in the shapefile import.

#include "exchange/gis/MifImport.h"

#include "app/ImportedNumbers.h"
#include "app/MapTransform.h"
#include "app/Messages.h"
#include "app/TextRoutines.h"
#include "app/VessaDoc.h"
#include "exchange/cad/DxfCommands.h"
#include "exchange/gis/GisImport.h"
#include "exchange/gis/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "exchange/gis/ShapefileImport.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/RegularFile.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

const char* const kMifImportIntroMessage =
    "You are about to import data from a set of 6 Mapinfo MIF files.  These include "
    "data for nodes (including pits etc), pipes, pipe survey data, services crossing pipes, "
    "catchments and overflow routes.\r\n\r\n"
    "Each MIF comprises a set of 2 files with the extensions MID and MIF so that a "
    "total of 12 files are needed.  You can select any one of these to open and PLUVIX will "
    "read all 12.  If there is a dxf file "
    "of the same name, a background layer will be imported from this file.  \r\n\r\nThe next step is to specify "
    "the file name.  Continue?";
const char* const kMifImportNeedsOkrimModelMessage =
    "Please specify an Okrim model as the default hydrological model, then try again.";
const char* const kMifImportNoUnderscoreMessage =
    "ERROR:  The file name must include an underscore followed by appropriate identifier (eg \"Test_nodes.mif\")";
const char* const kMifImportOpenFailedMessage =
    "Failed to open %s.  It may not exist or may be locked by another application.";
const char* const kMifImportInUseMessage = "Failed to open %s.  It may be in use by another application.";
const char* const kMifImportNonPlottingMessage =
    "ERROR:  Non plotting points in MID/MIF files are not supported (look for \"none\" in the MIF file.";
const char* const kMifImportPipePolylineMessage =
    "ERROR:  Pipe number %d in the .MIF file is a polyline with %d vertices.  Only 2 vertices are permitted.  "
    "Please fix it and try again.";
const char* const kMifImportRoutePolylineMessage =
    "ERROR:  Overflow route number %d in the .MIF file is a polyline with %d vertices.  Only 2 vertices are "
    "permitted.  Please fix it and try again.";
const char* const kMifImportRowsDoNotMatchMessage =
    "ERROR:  The objects in %s do not match the rows in %s.  Please fix the files and try again.";

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
bool ContainsIgnoringCase(const std::string& text, const char* part)
{
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}
bool BeginsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool ReadNumber(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str();
}

// Stops the import: the project is put back and the message (none when empty) shown.
struct ImportStop {
    std::string message;
};

enum class Layer { Nodes, Pipes, Catchments, Routes, Survey, Services };

constexpr int kSpareCell = 50;
constexpr std::size_t kMostColumns = 121;

// How a header line names a column: by its beginning (case-sensitive) or anywhere in it (any case).
struct ColumnTest {
    bool beginning;
    const char* name;
    int cell;
};

const std::vector<ColumnTest>& ColumnTests(Layer layer)
{
    static const std::vector<ColumnTest> nodes = {
        {true, "Name", 0},         {false, "PLUVIXid", 13},  {true, "Type", 1},        {false, "Family", 2},
        {true, "Size", 3},         {false, "PondingVol", 4}, {false, "Ku", 5},         {false, "SurfaceEl", 6},
        {false, "PondDepth", 7},   {false, "BaseFlow", 8},   {false, "BlockFactr", 9}, {false, "BoltDnLid", 12}};
    static const std::vector<ColumnTest> pipes = {
        {false, "Name", 0},       {false, "PLUVIXid", 13}, {false, "Length", 3},    {false, "UpStreamIL", 4},
        {false, "DownStrmIL", 5}, {false, "Slope_pct", 6}, {false, "Type", 7},      {false, "NomDia", 8},
        {false, "Roughness", 10}, {false, "Status", 11},   {false, "NumPipes", 12}};
    static const std::vector<ColumnTest> catchments = {
        {false, "Name", 0},        {false, "PLUVIXid", 100},  {false, "Area_ha", 2},     {false, "PavedPct", 3},
        {false, "GrassedPct", 4},  {false, "SuppPct", 5},     {false, "PavedTime", 6},   {false, "GrassTime", 7},
        {false, "SuppTime", 8},    {false, "PavedLen", 9},    {false, "GrassedLen", 10}, {false, "SuppLen", 11},
        {false, "PavedSlope", 12}, {false, "GrassSlope", 13}, {false, "SuppSlope", 14},  {false, "PavedRough", 15},
        {false, "GrassRough", 16}, {false, "SuppRough", 17},  {false, "LagTime", 18},    {false, "LagFactor", 18},
        {false, "GutterLen", 19},  {false, "GutSlope", 20},   {false, "GutQFactor", 21}};
    static const std::vector<ColumnTest> routes = {
        {false, "Name", 0},        {false, "PLUVIXid", 14},   {false, "TravelTime", 3}, {false, "SpillLevel", 4},
        {false, "CrestLen", 5},    {false, "WeirCoeff", 6},   {false, "CrossSect", 7},  {false, "SafeDmajor", 8},
        {false, "SafeDminor", 9},  {false, "SafeDxV", 10},    {false, "Slope_pct", 11}, {false, "pctDS_Area", 12},
        {false, "US_IL", 15},      {false, "DS_IL", 16},      {false, "Length", 17}};
    static const std::vector<ColumnTest> survey = {{false, "Elev", 0}};
    static const std::vector<ColumnTest> services = {{false, "BottomEl", 0}, {false, "ServHt", 1}};
    switch (layer) {
    case Layer::Nodes: return nodes;
    case Layer::Pipes: return pipes;
    case Layer::Catchments: return catchments;
    case Layer::Routes: return routes;
    case Layer::Survey: return survey;
    case Layer::Services: break;
    }
    return services;
}

// The cells into which the fields of a ".mid" row go, in field order, from the header's declarations.
class ColumnMap {
public:
    explicit ColumnMap(Layer layer) : m_Layer(layer) {}

    // One header line, its leading blanks removed. A line that names no column of the layer takes
    // the spare cell once a column has been recognised (survey and service layers count only theirs).
    void Map(const std::string& line)
    {
        for (const ColumnTest& test : ColumnTests(m_Layer))
            if (test.beginning ? BeginsWith(line, test.name) : ContainsIgnoringCase(line, test.name)) {
                m_Cells.push_back(test.cell);
                m_Recognised = true;
                return;
            }
        const bool countOthers = m_Layer != Layer::Survey && m_Layer != Layer::Services;
        if (countOthers && m_Recognised && m_Cells.size() < kMostColumns) m_Cells.push_back(kSpareCell);
    }

    // The fields of a ".mid" row into the cells: empty quoted fields become blanks and empty unquoted
    // ones "-1" (the common CSV conversion); afterwards cells 0 to 21 that begin with a blank are
    // emptied. Sub-catchments: the second column mapped to cell 18 (lag factor after lag time) goes
    // to the spare cell, and a gutter length given makes that lag factor cell 18.
    void CopyFields(std::string line, ImportRow& row) const
    {
        PadEmptyQuotedFields(line);
        ConvertCsvLineToTabs(line);
        std::size_t start = 0;
        for (int cell : m_Cells) {
            const std::size_t tab = line.find('\t', start);
            std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (tab == std::string::npos) field = field.substr(0, field.find_first_of("\r\n"));
            const bool catchment = m_Layer == Layer::Catchments;
            row.SetCell(catchment && cell == 18 && !row.IsCellEmpty(18) ? kSpareCell : cell, field);
            if (catchment && cell == 19 && (field.empty() || field[0] != ' ')) row.SetCell(18, row.Cell(kSpareCell));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        for (int cell = 0; cell <= 21; ++cell)
            if (!row.IsCellEmpty(cell) && row.Cell(cell)[0] == ' ') row.SetCell(cell, "");
    }

private:
    Layer m_Layer;
    std::vector<int> m_Cells;
    bool m_Recognised = false;
};

// A text file read one whole line at a time, its line end removed.
class TextLines {
public:
    bool Open(const std::string& path)
    {
        m_Path = path;
        if (!CheckRegularFile(path)) return false;
        m_File.open(path, std::ios::binary);
        return m_File.is_open();
    }
    ~TextLines()
    {
        if (t_LastRead.reader == this) t_LastRead.reader = nullptr;
    }
    bool Next(std::string& line)
    {
        if (!std::getline(m_File, line)) return false;
        ++m_LineNumber;
        if (t_LastRead.reader != this) {
            t_LastRead.reader = this;
            t_LastRead.path = m_Path;
        }
        t_LastRead.line = m_LineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        return true;
    }
    std::ifstream m_File;
    std::string m_Path;
    int m_LineNumber = 0;

    // The file read last and its line: where a number out of range stops the import.
    struct LastRead {
        const TextLines* reader = nullptr;
        std::string path;
        int line = 0;
    };
    static thread_local LastRead t_LastRead;
};

thread_local TextLines::LastRead TextLines::t_LastRead;

// The ".mif" and ".mid" file of one layer.
struct LayerFiles {
    TextLines mif;
    TextLines mid;

    // False when an optional layer has no ".mif" file. Stops the import when a required ".mif", a
    // named column or the ".mid" file is missing.
    bool Open(const std::string& base, const char* layer, const std::vector<std::vector<const char*>>& groups,
              bool optional)
    {
        const std::string name = base + "_" + layer;
        if (!mif.Open(name + ".mif")) {
            if (optional) return false;
            throw ImportStop{Format(kMifImportOpenFailedMessage, mif.m_Path.c_str())};
        }
        for (const auto& group : groups)
            if (!CheckMifFields(mif.m_Path, mif.m_File, group)) throw ImportStop{};
        if (!mid.Open(name + ".mid")) throw ImportStop{Format(kMifImportInUseMessage, mid.m_Path.c_str())};
        return true;
    }

    ImportStop RowsDoNotMatch() const
    {
        return ImportStop{Format(kMifImportRowsDoNotMatchMessage, mif.m_Path.c_str(), mid.m_Path.c_str())};
    }
};

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

bool IsNonPlotting(std::string line)
{
    TrimLeadingSpaces(line);
    return BeginsWith(line, "none");
}

// Maps the header lines of a layer up to its first object line, which is left in `line`; a layer
// without objects leaves `line` empty.
bool MapHeader(LayerFiles& files, ColumnMap& map, const std::function<bool(const std::string&)>& isObjectStart,
               std::string& line)
{
    while (files.mif.Next(line)) {
        if (IsNonPlotting(line)) throw ImportStop{kMifImportNonPlottingMessage};
        TrimLeadingSpaces(line);
        if (isObjectStart(line)) return true;
        map.Map(line);
    }
    line.clear();
    return false;
}

// Pairs each object of the ".mif" file, starting at the one in `line`, with the next ".mid" row and
// hands both to `handle`, which reads the object's further lines itself. A ".mid" file with fewer or
// more rows than the ".mif" file has objects stops the import: rows and objects would be mismatched.
// Returns the number of objects.
int WalkObjects(LayerFiles& files, std::string& line, const std::function<bool(const std::string&)>& isObject,
                const std::function<void(const std::string& object, const std::string& row)>& handle)
{
    int objects = 0;
    std::string row;
    bool haveRow = files.mid.Next(row);
    for (;;) {
        if (!haveRow) throw files.RowsDoNotMatch();
        handle(line, row);
        ++objects;
        haveRow = files.mid.Next(row);
        bool found = false;
        while (!found && files.mif.Next(line)) {
            if (IsNonPlotting(line)) throw ImportStop{kMifImportNonPlottingMessage};
            found = isObject(line);
        }
        if (found) continue;
        while (haveRow && IsBlank(row)) haveRow = files.mid.Next(row);
        if (haveRow) throw files.RowsDoNotMatch();
        return objects;
    }
}

bool IsPointLine(const std::string& line) { return ContainsIgnoringCase(line, "Point"); }
bool IsLinkLine(const std::string& line) { return Contains(line, "Pline") || Contains(line, "Line"); }

// A position of the ".mif" file out of range stops the import with its line named.
void CheckPosition(const TextLines& mif, int line, double x, double y, bool toDrawing)
{
    if (const std::optional<double> bad = gisimport::CoordinateOutOfRange(x, y, toDrawing))
        throw ImportStop{ImportedNumberMessage(mif.m_Path, line, *bad)};
}

// The position of a "Point" object (second and third words), converted to drawing units.
bool ReadPoint(const TextLines& mif, const std::string& line, double& x, double& y)
{
    const std::vector<std::string> words = Words(line);
    if (words.size() < 3 || !ReadNumber(words[1], x) || !ReadNumber(words[2], y)) return false;
    CheckPosition(mif, mif.m_LineNumber, x, y, true);
    MapToDrawing(x, y);
    return true;
}

// The two ends of a link object: a "Pline" of two vertices (the count on its own line or after the
// word) or a "Line" with its four numbers. Any other count stops the import with the layer's
// message. Each end is converted to drawing units; `read` says whether it could be read.
void ReadLinkEnds(LayerFiles& files, const std::string& object, int number, const char* countMessage, double x[2],
                  double y[2], bool read[2])
{
    read[0] = read[1] = false;
    int line[2] = {files.mif.m_LineNumber, files.mif.m_LineNumber};
    const std::size_t pline = object.find("Pline");
    if (pline != std::string::npos) {
        const std::vector<std::string> words = Words(object.substr(pline));
        std::string countText;
        if (words.size() > 1) {
            countText = words[1];
        } else if (!files.mif.Next(countText)) {
            throw files.RowsDoNotMatch();
        }
        const int count = std::atoi(countText.c_str());
        if (count != 2) throw ImportStop{Format(countMessage, number, count)};
        for (int k = 0; k < 2; ++k) {
            std::string vertex;
            if (!files.mif.Next(vertex)) throw files.RowsDoNotMatch();
            line[k] = files.mif.m_LineNumber;
            const std::vector<std::string> numbers = Words(vertex);
            read[k] = numbers.size() >= 2 && ReadNumber(numbers[0], x[k]) && ReadNumber(numbers[1], y[k]);
        }
    } else {
        const std::vector<std::string> words = Words(object.substr(object.find("Line")));
        for (int k = 0; k < 2; ++k)
            read[k] = words.size() >= 5 && ReadNumber(words[1 + 2 * k], x[k]) && ReadNumber(words[2 + 2 * k], y[k]);
    }
    for (int k = 0; k < 2; ++k)
        if (read[k]) {
            CheckPosition(files.mif, line[k], x[k], y[k], true);
            MapToDrawing(x[k], y[k]);
        }
}

// The names of the nodes at the two ends of a link into cells 1 and 2 (an end without a node within
// reach leaves its cell empty).
void SnapLinkEnds(LayerFiles& files, const std::string& object, int number, const char* countMessage, ImportRow& row)
{
    double x[2] = {0.0, 0.0};
    double y[2] = {0.0, 0.0};
    bool read[2];
    ReadLinkEnds(files, object, number, countMessage, x, y, read);
    for (int k = 0; k < 2; ++k)
        if (read[k])
            if (cadshape* node = gisimport::SnapToNode(x[k], y[k], gisimport::kLinkEndSnap))
                row.SetCell(1 + k, gisimport::NodeName(*node));
}

} // namespace

bool CheckMifFields(const std::string& fileName, std::istream& file, const std::vector<const char*>& names)
{
    file.clear();
    file.seekg(0);
    const std::string text = ToLowerAscii(std::string(std::istreambuf_iterator<char>(file), {}));
    file.clear();
    file.seekg(0);
    for (const char* name : names)
        if (name && text.find(ToLowerAscii(name)) == std::string::npos) {
            AfxMessageBox(Format("ERROR: The field '%s' was not found in the file %s", name, fileName.c_str()));
            return false;
        }
    return true;
}

namespace {

bool MifImportAllowed()
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kShapefileImportOldPitFormatMessage);
        return false;
    }
    if (!g_DefaultHydrologicalModel || g_DefaultHydrologicalModel->m_Type != 1) {
        AfxMessageBox(kMifImportNeedsOkrimModelMessage);
        return false;
    }
    return true;
}

} // namespace

unsigned CVessaDoc::OnImportMapinfo()
{
    if (!MifImportAllowed()) return 0;
    const std::optional<std::string> path =
        gisimport::AskForSetFile(kMifImportIntroMessage, "Mapinfo MIF Files (*.mif) ||", "mif");
    return path ? ImportMifSet(*path) : 0;
}

unsigned CVessaDoc::ImportMifSet(const std::string& chosenPath)
{
    using namespace gisimport;
    if (!MifImportAllowed()) return 0;
    m_ImportIntoEmptyDrawing = g_ShapeList->GetHead() == nullptr ? 1 : 0;
    std::string base;
    if (!ShapefileImportBaseName(chosenPath, base)) {
        AfxMessageBox(kMifImportNoUnderscoreMessage);
        return 0;
    }
    const bool drawingWasEmpty = g_ShapeList->GetHead() == nullptr && g_BackgroundShapes.IsEmpty();

    // The project as it was: an import that fails or is stopped part way puts it back whole.
    ImportRollback rollback(*this);
    std::string report;
    ImportRow row;
    auto stopWhenAborted = [] {
        if (g_LoadAborted) throw ImportStop{};
    };
    try {
        // Nodes: the header lines before "Columns" become the project's MapInfo header.
        {
            LayerFiles files;
            files.Open(base, "Nodes",
                       {{"Name", "PLUVIXid", "Type", "Family", "Size"},
                        {"PondingVol", "Ku", "SurfaceEL", "PondDepth"},
                        {"BaseFlow", "BlockFactr", "BoltDnLid"}},
                       false);
            m_MapInfoHeader.clear();
            ColumnMap map(Layer::Nodes);
            std::string line;
            bool inColumns = false;
            bool atObject = false;
            while (!atObject && files.mif.Next(line)) {
                if (IsNonPlotting(line)) throw ImportStop{kMifImportNonPlottingMessage};
                TrimLeadingSpaces(line);
                if (BeginsWith(line, "Point")) {
                    atObject = true;
                } else if (inColumns) {
                    map.Map(line);
                } else if (ContainsIgnoringCase(line, "Columns")) {
                    inColumns = true;
                } else {
                    m_MapInfoHeader += line + "\n";
                }
            }
            int objects = 0;
            report = kNodesHeading;
            if (atObject)
                objects = WalkObjects(files, line, IsPointLine, [&](const std::string& object, const std::string& mid) {
                    row.Clear();
                    const std::vector<std::string> words = Words(object);
                    if (words.size() > 2) {
                        // The builder reads the texts as numbers (an unreadable one as 0); into an
                        // empty drawing the positions are placed as they are, to be fitted later.
                        CheckPosition(files.mif, files.mif.m_LineNumber, std::atof(words[1].c_str()),
                                      std::atof(words[2].c_str()), !drawingWasEmpty);
                        row.SetCell(10, words[1]);
                        row.SetCell(11, words[2]);
                    }
                    map.CopyFields(mid, row);
                    ImportNodeRecord(row, report, drawingWasEmpty);
                    stopWhenAborted();
                });
            if (objects < 2) throw ImportStop{kShapefileImportTooFewNodesMessage};
            if (drawingWasEmpty && !FitImportedNetwork()) throw ImportStop{};
            ShowLayerReport(report, kNodesHeading);
        }

        // Pipes and overflow routes: two-vertex objects whose ends snap to the imported nodes.
        // A "Line" object (its two ends on one line) is read in both layers.
        auto readLinkLayer = [&](const char* layerName, const std::vector<std::vector<const char*>>& groups,
                                 Layer layer, const char* countMessage, const char* heading,
                                 const std::function<void()>& build) {
            LayerFiles files;
            files.Open(base, layerName, groups, false);
            ColumnMap map(layer);
            std::string line;
            report = heading;
            int number = 0;
            auto objectStart = [](const std::string& l) { return BeginsWith(l, "Pline") || BeginsWith(l, "Line"); };
            if (MapHeader(files, map, objectStart, line))
                WalkObjects(files, line, IsLinkLine, [&](const std::string& object, const std::string& mid) {
                    row.Clear();
                    SnapLinkEnds(files, object, ++number, countMessage, row);
                    map.CopyFields(mid, row);
                    build();
                    stopWhenAborted();
                });
        };
        readLinkLayer("Pipes",
                      {{"Length", "UpStreamIL", "DownStrmIL", "Slope_pct", "Type"},
                       {"NomDia", "Roughness", "Status", "NumPipes"}},
                      Layer::Pipes, kMifImportPipePolylineMessage, kPipesHeading,
                      [&] { ImportPipeRecord(row, report, 0); });
        ShowLayerReport(report, kPipesHeading);

        // Sub-catchments.
        {
            LayerFiles files;
            files.Open(base, "Catchments",
                       {{"Name", "PLUVIXid", "Area_ha", "PavedPct", "GrassedPct"},
                        {"SuppPct", "PavedTime", "GrassTime", "SuppTime", "PavedLen"},
                        {"GrassedLen", "SuppLen", "PavedSlope", "GrassSlope", "SuppSlope"},
                        {"PavedRough", "GrassRough", "SuppRough", "LagTime", "LagFactor"},
                        {"GutterLen", "GutSlope", "GutQFactor"}},
                       false);
            ColumnMap map(Layer::Catchments);
            std::string line;
            report = kCatchmentsHeading;
            if (MapHeader(files, map, [](const std::string& l) { return BeginsWith(l, "Point"); }, line))
                WalkObjects(files, line, IsPointLine, [&](const std::string& object, const std::string& mid) {
                    row.Clear();
                    double x = 0.0, y = 0.0;
                    if (ReadPoint(files.mif, object, x, y))
                        if (cadshape* node = SnapToNode(x, y, kCatchmentSnap)) row.SetCell(1, NodeName(*node));
                    map.CopyFields(mid, row);
                    ShiftCatchmentPercentages(row);
                    ImportExportedCatchmentRecord(row, report);
                    stopWhenAborted();
                });
            ShowLayerReport(report, kCatchmentsHeading);
        }

        // Overflow routes: new routes wait in the rollback's container until they have a polyline.
        readLinkLayer("OverflowRoutes",
                      {{"Name", "PLUVIXid", "TravelTime", "SpillLevel", "CrestLen"},
                       {"WeirCoeff", "CrossSect", "SafeDmajor", "SafeDminor", "SafeDxV"},
                       {"Slope_pct", "pctDS_Area"}},
                      Layer::Routes, kMifImportRoutePolylineMessage, kRoutesHeading,
                      [&] { ImportOverflowRouteRecord(row, report, 0, rollback.Routes()); });
        rollback.AddRoutesToNetwork();
        ShowLayerReport(report, kRoutesHeading);

        // Survey points and service crossings, joined to the pipe each lies on; a layer without its
        // ".mif" file is passed over.
        struct PointLayer {
            const char* file;
            Layer layer;
            std::vector<const char*> names;
            PipePoint kind;
            const char* heading;
        };
        const PointLayer pointLayers[] = {
            {"Survey", Layer::Survey, {"Elev"}, PipePoint::Survey, kSurveyHeading},
            {"Services", Layer::Services, {"BottomEl", "ServHt"}, PipePoint::Service, kServicesHeading}};
        for (const PointLayer& points : pointLayers) {
            LayerFiles files;
            if (!files.Open(base, points.file, {points.names}, true)) continue;
            ColumnMap map(points.layer);
            std::string line;
            report = points.heading;
            if (MapHeader(files, map, [](const std::string& l) { return BeginsWith(l, "Point"); }, line))
                WalkObjects(files, line, IsPointLine, [&](const std::string& object, const std::string& mid) {
                    row.Clear();
                    map.CopyFields(mid, row);
                    double x = 0.0, y = 0.0;
                    if (!ReadPoint(files.mif, object, x, y)) {
                        report += Format(points.kind == PipePoint::Survey
                                             ? "Survey Data at (%g, %g) ignored. No pipe there.\r\n"
                                             : "Services Data at (%g, %g) ignored. No pipe there.\r\n",
                                         x, y);
                        return;
                    }
                    AttachPipePoint(points.kind, x, y, 0.0, static_cast<float>(std::atof(row.Cell(0).c_str())),
                                    static_cast<float>(std::atof(row.Cell(1).c_str())), report);
                });
            ShowLayerReport(report, points.heading);
        }
    } catch (const ImportStop& stop) {
        return rollback.Refuse(stop.message);
    } catch (const ImportedNumberOutOfRange& bad) {
        return rollback.Refuse(ImportedNumberMessage(TextLines::t_LastRead.path, TextLines::t_LastRead.line, bad.value));
    } catch (const std::bad_alloc&) {
        return rollback.Refuse(Format(kMifImportOpenFailedMessage, (base + "_Nodes.mif").c_str()));
    }

    g_ShapeList->ReconnectNetwork(nullptr, 1);
    // A DXF drawing of the set's base name comes in as the background.
    ReadBackgroundDxfBeside(base + ".dxf");
    g_NetworkFromGis = 1;
    SetModifiedFlag(true);
    return kViewUpdateCompleteFlags | kViewClearResults | kViewTrimDrawingEdges | kViewRedrawNow;
}

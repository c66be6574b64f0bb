// File / Import / ESRI Shapefiles: the six layers of a shapefile set turned row by row into import
// rows for the element builders; links and sub-catchments snap to the imported nodes, survey points
// and service crossings to the pipes.

#include "exchange/gis/ShapefileImport.h"
#include "exchange/cad/DxfCommands.h"

#include "app/ImportedNumbers.h"
#include "app/MapTransform.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/GisImport.h"
#include "exchange/gis/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/RegularFile.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <fstream>
#include "structures/Globals.h"
#include "view/Globals.h"

#include <shapefil.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

const char* const kShapefileImportIntroMessage =
    "You are about to import data from a set of 6 ESRI shapefiles.  These include "
    "data for nodes (including pits etc), pipes, pipe survey data, services crossing pipes, "
    "catchments and overflow routes.\r\n\r\n"
    "Each shapefile comprises a set of 3 files with the extensions SHP, SHX and DBF so that a "
    "total of 18 files are needed.  You can select any one of these to open and PLUVIX will "
    "read all 18.\r\n\r\nIf there is a dxf file "
    "of the same name, a background layer will be imported from this file.  The next step is to specify the file "
    "name.  Continue?";

const char* const kShapefileImportOldPitFormatMessage =
    "Importing GIS files does not work with old pit data formats.  The current pit data base must include Pit "
    "Family etc to use this procedure.";

const char* const kShapefileImportNoUnderscoreMessage =
    "ERROR:  The file name must include an underscore followed by appropriate identifier (eg \"Test_nodes.shp\")";

const char* const kShapefileImportTooFewNodesMessage =
    "Error:  You need to have at least 2 nodes (ie pits, simple nodes etc) in the shape file."
    "  These will be used to determine the extent of the network diagram, so if you are just "
    "experimenting, include nodes near opposite corners of the diagram.";

const char* const kShapefileImportFailedLayerMessage = "Failed to read the %s_%s files.";

// The search runs back from the fourth character from the end, so the dot and a three-letter
// extension need no parsing, and it stops at index 1, so the base is never empty. In the 13
// characters of Job_Nodes.shp it starts at index 9, the dot, meets the underscore at index 3 and
// returns Job. When the result is false, base keeps what the caller had in it.
bool ShapefileImportBaseName(const std::string& chosenPath, std::string& base)
{
    // Keeps the unsigned size() - 4 from wrapping round to a huge index. With exactly five
    // characters the search looks at index 1 alone.
    if (chosenPath.size() < 5) return false;
    for (std::size_t i = chosenPath.size() - 4; i >= 1; --i)
        if (chosenPath[i] == '_') {
            base = chosenPath.substr(0, i);
            return true;
        }
    return false;
}

namespace {

// The table entries are shared by all layers: m_Column holds the column of whichever layer set it
// last, so a field may be read only after the current layer has bound it.
CDBField& Field(int index) { return g_GisFields[static_cast<std::size_t>(index)]; }

// The library allocates the shape and must also free it. With this deleter that happens on each
// way out of a record: the end of the loop body, a continue, a refusal or a thrown range error.
struct ShapeDeleter {
    void operator()(SHPObject* shape) const { SHPDestroyObject(shape); }
};
using ShapePtr = std::unique_ptr<SHPObject, ShapeDeleter>;

// A shape's vertex out of range: its shape file, record (from 1) and the number.
struct VertexOutOfRange {
    std::string path;
    int record;
    double value;
};

// An index file that holds nothing but its 100-byte header while the header counts records. The
// library reserves room for every record the header counts (up to 256 million: gigabytes) before it
// finds that none is there; such a layer is damaged and is refused without asking the library.
bool IndexIsABareHeaderThatCountsRecords(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[100];
    // A file shorter than the header is not judged here; false leaves it to SHPOpen.
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    // Any byte after the header means that there is index data, so the library may open the file.
    if (file.peek() != std::ifstream::traits_type::eof()) return false;
    // Bytes 24 to 27 give the file length, high byte first, in 16-bit words. The header takes 50
    // words and each index entry 4, so a stored length of 58 counts (58 - 50) / 4 = 2 records. The
    // mask drops the top bit, which keeps the length from being negative.
    const long long words = (static_cast<long long>(header[24] & 0x7F) << 24) | (header[25] << 16) | (header[26] << 8) | header[27];
    return (words - 50) / 4 > 0;
}

// The two files of one layer, closed when the layer is done.
class LayerFiles {
public:
    // An early return leaves both handles null, the state that Missing reports. A refused index
    // file is different: the shape handle stays null while the table may still open, so the layer
    // is then neither Missing nor Readable and the import is refused instead of passing over the
    // layer.
    LayerFiles(const std::string& base, const char* layer) : m_Layer(layer)
    {
        const std::string path = base + "_" + layer;
        m_ShapePath = path + ".shp";
        m_TablePath = path + ".dbf";
        // The library opens whatever the names are: a folder or a pipe among them is refused first.
        if (!CheckRegularFile(path + ".shp") || !CheckRegularFile(path + ".shx") || !CheckRegularFile(m_TablePath)) return;
        if (!IndexIsABareHeaderThatCountsRecords(path + ".shx")) m_Shapes = SHPOpen(path.c_str(), "rb");
        m_Table = DBFOpen((path + ".dbf").c_str(), "rb");
    }
    ~LayerFiles()
    {
        if (m_Shapes) SHPClose(m_Shapes);
        if (m_Table) DBFClose(m_Table);
    }
    // The destructor closes both handles, so a copy would close them a second time.
    LayerFiles(const LayerFiles&) = delete;
    LayerFiles& operator=(const LayerFiles&) = delete;

    // True only when neither handle is open. The layers after the nodes use it to tell a layer
    // that is left out, which is skipped, from one with a single usable file, which fails Readable
    // and stops the import.
    bool Missing() const { return !m_Shapes && !m_Table; }
    // Both files open, and the table holds a whole record for every shape: a table cut short would
    // otherwise read as empty cells.
    bool Readable() const
    {
        if (!m_Shapes || !m_Table) return false;
        const int records = DBFGetRecordCount(m_Table);
        // Shape i and table row i are read as one element, so unequal counts would give shapes the
        // attributes of others or none.
        if (records != ShapeCount()) return false;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(m_TablePath, error);
        // With a header of 97 bytes and 10 records of 20 bytes the file must hold at least 297
        // bytes. More is accepted, since a table may carry an end mark after its last record. The
        // sum is made in the wide unsigned type so that a large table does not overflow an int.
        return !error && size >= static_cast<std::uintmax_t>(m_Table->nHeaderLength) +
                                     static_cast<std::uintmax_t>(records) * static_cast<std::uintmax_t>(m_Table->nRecordLength);
    }
    int ShapeCount() const
    {
        // The count stays 0 when no shape file is open, so the method may be called before the
        // handles are checked.
        int count = 0;
        if (m_Shapes) SHPGetInfo(m_Shapes, &count, nullptr, nullptr, nullptr);
        return count;
    }
    // The shape of a record (null when it cannot be read). A vertex out of range stops the import
    // with the record named: every vertex is a map position, placed through the project's map
    // transform unless (toDrawing false) the nodes of an empty drawing are placed as they are.
    ShapePtr Read(int record, bool toDrawing) const
    {
        // The library counts records from 0 while messages count from 1, hence the record + 1
        // below. The shape is already owned here, so a throw from the loop still frees it.
        ShapePtr shape(SHPReadObject(m_Shapes, record));
        if (shape)
            for (int v = 0; v < shape->nVertices; ++v)
                if (const std::optional<double> bad =
                        gisimport::CoordinateOutOfRange(shape->padfX[v], shape->padfY[v], toDrawing))
                    throw VertexOutOfRange{m_ShapePath, record + 1, *bad};
        return shape;
    }
    // Must run for each layer before its first cell is read. A name that the table lacks gives the
    // index -1, which also replaces the column left by the layer before, so Name and PluvixId
    // cannot point into the wrong table.
    void Bind(std::initializer_list<int> fields) const
    {
        for (int f : fields) Field(f).m_Column = DBFGetFieldIndex(m_Table, Field(f).m_Name.c_str());
    }

    SHPHandle m_Shapes = nullptr;
    DBFHandle m_Table = nullptr;
    // Only the pointer is kept, so the text must outlive this object; the callers pass string
    // literals.
    const char* m_Layer;
    std::string m_ShapePath;
    std::string m_TablePath;
};

// The text of a column into a row cell (at most 99 characters; an empty cell when the column is
// absent or empty).
void ReadCell(DBFHandle table, int record, int field, ImportRow& row, int cell)
{
    // The zeroed buffer, read with a length one below its size, keeps the text terminated. The
    // cell is not touched when ReadText returns false, so the row has to be cleared for each
    // record, or a value of the record before would remain.
    char buffer[ImportRow::kCellBytes] = {};
    if (Field(field).ReadText(table, record, buffer, ImportRow::kCellBytes - 1)) row.SetCell(cell, buffer);
}

double ReadNumber(DBFHandle table, int record, int field)
{
    // The result of the read is not tested: 0.0 stands whenever ReadValue stores nothing, so a
    // caller cannot tell a missing level from a level of zero.
    double value = 0.0;
    Field(field).ReadValue(table, record, nullptr, nullptr, &value, nullptr);
    return value;
}

// A vertex of a shape, converted to drawing coordinates.
void DrawingVertex(const SHPObject& shape, int vertex, double& x, double& y)
{
    x = shape.padfX[vertex];
    y = shape.padfY[vertex];
    MapToDrawing(x, y);
}

// The nodes within the link-end snap of a link shape's first vertex and of its vertex endVertex; an
// end without a node there (or a shape with no such vertex) stays null.
void SnapLinkEnds(const SHPObject& shape, int endVertex, cadshape*& upstream, cadshape*& downstream)
{
    upstream = downstream = nullptr;
    // A pipe shape without vertices arrives with endVertex -1, and a route shape with one vertex
    // has no vertex 1. Both leave here with null ends, which the callers report before they skip
    // the record.
    if (endVertex < 0 || endVertex >= shape.nVertices) return;
    double x = 0.0, y = 0.0;
    DrawingVertex(shape, 0, x, y);
    upstream = gisimport::SnapToNode(x, y, gisimport::kLinkEndSnap);
    DrawingVertex(shape, endVertex, x, y);
    downstream = gisimport::SnapToNode(x, y, gisimport::kLinkEndSnap);
}

} // namespace

unsigned CVessaDoc::OnImportShapefiles()
{
    // Tested before the file dialog so that nobody picks a file in vain. ImportShapefileSet tests
    // again because it can also be called with a path of its own.
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kShapefileImportOldPitFormatMessage);
        return 0;
    }
    const std::optional<std::string> path =
        gisimport::AskForSetFile(kShapefileImportIntroMessage, "ESRI Shapefiles (*.shp) ||", "shp");
    return path ? ImportShapefileSet(*path) : 0;
}

// The layers run in a fixed order. Nodes come first because pipes, sub-catchments and routes are
// matched to them by position, and pipes come before the survey points and service crossings that
// are attached to them. The checks before the rollback object return 0 directly; from there on, a
// failure goes through refuse so that the project is put back.
unsigned CVessaDoc::ImportShapefileSet(const std::string& chosenPath)
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox(kShapefileImportOldPitFormatMessage);
        return 0;
    }
    // Looks at the shape list only, whereas drawingWasEmpty below also requires that there are no
    // background shapes. Both have to be taken before the first node is imported, since the nodes
    // themselves fill the list.
    m_ImportIntoEmptyDrawing = g_ShapeList->GetHead() == nullptr ? 1 : 0;
    std::string base;
    if (!ShapefileImportBaseName(chosenPath, base)) {
        AfxMessageBox(kShapefileImportNoUnderscoreMessage);
        return 0;
    }
    const bool drawingWasEmpty = g_ShapeList->GetHead() == nullptr && g_BackgroundShapes.IsEmpty();

    using namespace gisimport;
    // The project as it was: an import that fails or is stopped part way puts it back whole.
    ImportRollback rollback(*this);
    auto refuse = [&](const std::string& message) { return rollback.Refuse(message); };
    auto failedLayer = [&](const char* layer) {
        return Format(kShapefileImportFailedLayerMessage, base.c_str(), layer);
    };

    std::string report;
    ImportRow row;
    std::pair<std::string, int> at;  // the attribute table and record read last
    try {
        // Nodes.
        {
            LayerFiles files(base, "Nodes");
            // The node layer is the one layer that must be there; the others may be left out.
            if (!files.m_Shapes || !files.m_Table) return refuse(failedLayer("Nodes"));
            // Stands before the Readable check, so that a set with one node gets the message about
            // the node count whatever the state of its table.
            if (files.ShapeCount() <= 1) return refuse(kShapefileImportTooFewNodesMessage);
            if (!files.Readable()) return refuse(failedLayer("Nodes"));
            using namespace GisField;
            files.Bind({Name, PluvixId, NodeType, NodeFamily, NodeSize, NodePondingVolume, NodeKu, NodeSurfaceLevel,
                        NodePondDepth, NodeBaseFlow, NodeBlockage, NodeBoltedLid});
            report = kNodesHeading;
            for (int i = 0; i < files.ShapeCount(); ++i) {
                // Set before anything of the record is read. The handler for
                // ImportedNumberOutOfRange takes only the value from the exception, and it needs
                // this pair to name the table and the record.
                at = {files.m_TablePath, i + 1};
                // The range check has to match the way the node will be placed: through the map
                // transform in a drawing with content, as it stands in an empty one.
                ShapePtr shape = files.Read(i, !drawingWasEmpty);
                if (!shape) return refuse(failedLayer("Nodes"));
                // One row object serves all records and layers, so it is emptied before each use.
                row.Clear();
                DBFHandle t = files.m_Table;
                // Pairs of table field and row cell. Cells 10 and 11 are left out because they
                // take the position from the shape, not from the table.
                const int cells[][2] = {{Name, 0},           {NodeType, 1},         {NodeFamily, 2},   {NodeSize, 3},
                                        {NodePondingVolume, 4}, {NodeKu, 5},        {NodeSurfaceLevel, 6},
                                        {NodePondDepth, 7},  {NodeBaseFlow, 8},     {NodeBlockage, 9},
                                        {NodeBoltedLid, 12}, {PluvixId, 13}};
                for (const auto& c : cells) ReadCell(t, i, c[0], row, c[1]);
                // An id of 0 counts as no id, the same as an empty cell.
                if (row.Cell(13) == "0") row.SetCell(13, "");
                if (shape->nVertices > 0) {
                    // The position goes in as text in map units, not yet converted to the drawing,
                    // with three decimals: 1234.5678 becomes 1234.568, padded on the left to 15
                    // characters. A shape without vertices leaves both cells as Clear left them.
                    row.SetCell(10, Format("%15.3lf", shape->padfX[0]));
                    row.SetCell(11, Format("%15.3lf", shape->padfY[0]));
                }
                ImportNodeRecord(row, report, drawingWasEmpty);
                // The flag is looked at after each record, so an abort stops the import before the
                // next record is built.
                if (g_LoadAborted) return refuse("");
            }
        }
        // Must stand between the nodes and the pipes. The nodes of an empty drawing went in
        // untransformed, while the positions of all later layers are converted with MapToDrawing
        // before they are matched to nodes or pipes.
        if (drawingWasEmpty && !FitImportedNetwork()) return refuse("");
        ShowLayerReport(report, kNodesHeading);

        // Pipes.
        {
            LayerFiles files(base, "Pipes");
            if (!files.Missing() && !files.Readable()) return refuse(failedLayer("Pipes"));
            if (!files.Missing()) {
                using namespace GisField;
                files.Bind({Name, PluvixId, PipeLength, PipeUpstreamInvert, PipeDownstreamInvert, PipeSlope, PipeType,
                            PipeNominalDiameter, PipeRoughness, PipeStatus, PipeCount});
                report = kPipesHeading;
                for (int i = 0; i < files.ShapeCount(); ++i) {
                    at = {files.m_TablePath, i + 1};
                    ShapePtr shape = files.Read(i, true);
                    if (!shape) return refuse(failedLayer(files.m_Layer));
                    DBFHandle t = files.m_Table;
                    row.Clear();
                    // The name is read ahead of the other cells because the message for an ignored
                    // pipe needs it.
                    ReadCell(t, i, Name, row, 0);
                    cadshape* upstream = nullptr;
                    cadshape* downstream = nullptr;
                    // A pipe may have bends: its ends are the first and the last vertex, and the
                    // vertices between them are not used for the match.
                    SnapLinkEnds(*shape, shape->nVertices - 1, upstream, downstream);
                    if (!upstream || !downstream) {
                        report += Format("%s has no upstream and/or downstream node - ignored\r\n", row.Cell(0).c_str());
                        continue;
                    }
                    // The end nodes are named from the nodes found at the position, not from
                    // columns of the table.
                    row.SetCell(1, NodeName(*upstream));
                    row.SetCell(2, NodeName(*downstream));
                    int id = 0;
                    // The id goes to the builder as a number beside the row, with -1 for none: a
                    // value that cannot be read and a stored 0 both give -1, while 17 stays 17.
                    if (!Field(PluvixId).ReadValue(t, i, nullptr, &id, nullptr, nullptr) || id == 0) id = -1;
                    const int cells[][2] = {{PipeLength, 3}, {PipeUpstreamInvert, 4}, {PipeDownstreamInvert, 5},
                                            {PipeType, 7},   {PipeNominalDiameter, 8}, {PipeRoughness, 10},
                                            {PipeStatus, 11}, {PipeCount, 12}};
                    for (const auto& c : cells) ReadCell(t, i, c[0], row, c[1]);
                    ImportPipeRecord(row, report, id);
                    if (g_LoadAborted) return refuse("");
                }
                ShowLayerReport(report, kPipesHeading);
            }
        }

        // Survey points along the pipes.
        {
            LayerFiles files(base, "Survey");
            if (!files.Missing() && !files.Readable()) return refuse(failedLayer("Survey"));
            if (!files.Missing()) {
                files.Bind({GisField::SurveyLevel});
                report = kSurveyHeading;
                for (int i = 0; i < files.ShapeCount(); ++i) {
                    at = {files.m_TablePath, i + 1};
                    ShapePtr shape = files.Read(i, true);
                    if (!shape) return refuse(failedLayer(files.m_Layer));
                    // A record without a position is passed over without a line in the report.
                    if (shape->nVertices < 1) continue;
                    double x = 0.0, y = 0.0;
                    DrawingVertex(*shape, 0, x, y);
                    // A survey point is looked for right at its position, with offset 0.0, and
                    // carries a level only, so the last number is 0.
                    AttachPipePoint(PipePoint::Survey, x, y, 0.0,
                                    static_cast<float>(ReadNumber(files.m_Table, i, GisField::SurveyLevel)), 0.0f, report);
                }
                ShowLayerReport(report, kSurveyHeading);
            }
        }

        // Service crossings.
        {
            LayerFiles files(base, "Services");
            if (!files.Missing() && !files.Readable()) return refuse(failedLayer("Services"));
            if (!files.Missing()) {
                files.Bind({GisField::Name, GisField::ServiceBottomLevel, GisField::ServiceHeight});
                report = kServicesHeading;
                for (int i = 0; i < files.ShapeCount(); ++i) {
                    at = {files.m_TablePath, i + 1};
                    ShapePtr shape = files.Read(i, true);
                    if (!shape) return refuse(failedLayer(files.m_Layer));
                    if (shape->nVertices < 1) continue;
                    double x = 0.0, y = 0.0;
                    DrawingVertex(*shape, 0, x, y);
                    // The crossing's pipe is looked for half a unit off the point.
                    AttachPipePoint(PipePoint::Service, x, y, 0.5,
                                    static_cast<float>(ReadNumber(files.m_Table, i, GisField::ServiceBottomLevel)),
                                    static_cast<float>(ReadNumber(files.m_Table, i, GisField::ServiceHeight)), report);
                }
                ShowLayerReport(report, kServicesHeading);
            }
        }

        // Sub-catchments.
        {
            LayerFiles files(base, "Catchments");
            if (!files.Missing() && !files.Readable()) return refuse(failedLayer("Catchments"));
            if (!files.Missing()) {
                using namespace GisField;
                files.Bind({Name, PluvixId, CatchmentArea, CatchmentPavedPercent, CatchmentGrassedPercent,
                            CatchmentSupplementaryPercent, CatchmentPavedTime, CatchmentGrassedTime,
                            CatchmentSupplementaryTime, CatchmentPavedLength, CatchmentGrassedLength,
                            CatchmentSupplementaryLength, CatchmentPavedSlope, CatchmentGrassedSlope,
                            CatchmentSupplementarySlope, CatchmentPavedRoughness, CatchmentGrassedRoughness,
                            CatchmentSupplementaryRoughness, CatchmentLagTime, CatchmentLagFactor,
                            CatchmentGutterLength, CatchmentGutterSlope, CatchmentGutterFlowFactor, CatchmentMaxFlow});
                report = kCatchmentsHeading;
                for (int i = 0; i < files.ShapeCount(); ++i) {
                    at = {files.m_TablePath, i + 1};
                    ShapePtr shape = files.Read(i, true);
                    if (!shape) return refuse(failedLayer(files.m_Layer));
                    DBFHandle t = files.m_Table;
                    row.Clear();
                    ReadCell(t, i, Name, row, 0);
                    // Only the first vertex of the shape decides the node. The snap distance is
                    // the one for sub-catchments, not the one for link ends.
                    cadshape* node = nullptr;
                    if (shape->nVertices > 0) {
                        double x = 0.0, y = 0.0;
                        DrawingVertex(*shape, 0, x, y);
                        node = SnapToNode(x, y, kCatchmentSnap);
                    }
                    if (!node) {
                        report += Format("%s is not at a node - ignored\r\n", row.Cell(0).c_str());
                        continue;
                    }
                    row.SetCell(1, NodeName(*node));
                    // Relies on these fields standing next to each other in GisField, in the order
                    // of the row cells: CatchmentArea goes to cell 2, the field after it to cell
                    // 3. A field inserted in this range moves all later cells.
                    for (int f = CatchmentArea; f <= CatchmentSupplementaryRoughness; ++f)
                        ReadCell(t, i, f, row, 2 + (f - CatchmentArea));
                    ReadCell(t, i, CatchmentGutterLength, row, 19);
                    ReadCell(t, i, CatchmentGutterSlope, row, 20);
                    ReadCell(t, i, CatchmentGutterFlowFactor, row, 21);
                    // Cell 18 has two uses: it takes the lag factor when a gutter length is given
                    // and the lag time otherwise. Cell 19 must therefore be filled first; with a
                    // gutter length of 35 the lag factor is read.
                    ReadCell(t, i, row.IsCellEmpty(19) ? CatchmentLagTime : CatchmentLagFactor, row, 18);
                    ReadCell(t, i, PluvixId, row, 100);
                    ShiftCatchmentPercentages(row);
                    ImportExportedCatchmentRecord(row, report);
                    if (g_LoadAborted) return refuse("");
                }
                ShowLayerReport(report, kCatchmentsHeading);
            }
        }

        // Overflow routes: only the name and the id are found by name; the other columns stand where
        // the export writes them.
        {
            LayerFiles files(base, "OverflowRoutes");
            if (!files.Missing() && !files.Readable()) return refuse(failedLayer("OverflowRoutes"));
            if (!files.Missing()) {
                using namespace GisField;
                files.Bind({Name, PluvixId});
                // Columns count from 0, so RouteTravelTime is bound to the third column, the next
                // field to the fourth, and so on. The order of the fields in GisField and the
                // column order of the export must change together.
                for (int f = RouteTravelTime; f <= RouteLength; ++f) Field(f).m_Column = 2 + (f - RouteTravelTime);
                report = kRoutesHeading;
                for (int i = 0; i < files.ShapeCount(); ++i) {
                    at = {files.m_TablePath, i + 1};
                    ShapePtr shape = files.Read(i, true);
                    if (!shape) return refuse(failedLayer(files.m_Layer));
                    DBFHandle t = files.m_Table;
                    row.Clear();
                    ReadCell(t, i, Name, row, 0);
                    cadshape* upstream = nullptr;
                    cadshape* downstream = nullptr;
                    // The downstream end is vertex 1, the end of the first segment, and not the
                    // last vertex as for pipes.
                    SnapLinkEnds(*shape, 1, upstream, downstream);
                    if (!upstream || !downstream) {
                        report += Format("%s is not between 2 nodes - ignored\r\n", row.Cell(0).c_str());
                        continue;
                    }
                    row.SetCell(1, NodeName(*upstream));
                    row.SetCell(2, NodeName(*downstream));
                    // Again by field order: RouteTravelTime goes to cell 3, one above its table
                    // column.
                    for (int f = RouteTravelTime; f <= RouteDownstreamAreaPercent; ++f)
                        ReadCell(t, i, f, row, 3 + (f - RouteTravelTime));
                    ReadCell(t, i, PluvixId, row, 14);
                    if (row.Cell(14) == "0") row.SetCell(14, "");
                    ReadCell(t, i, RouteUpstreamInvert, row, 15);
                    ReadCell(t, i, RouteDownstreamInvert, row, 16);
                    ReadCell(t, i, RouteLength, row, 17);
                    // The new routes are handled through rollback.Routes() and do not join the
                    // network here; that happens in AddRoutesToNetwork, after all layers have been
                    // read.
                    ImportOverflowRouteRecord(row, report, 0, rollback.Routes());
                    if (g_LoadAborted) return refuse("");
                }
                ShowLayerReport(report, kRoutesHeading);
            }
        }
    } catch (const VertexOutOfRange& bad) {
        // A vertex error brings its own file and record and names the .shp file; a number error
        // below names the .dbf file through the pair kept in at.
        return refuse(ImportedRecordMessage(bad.path, bad.record, bad.value));
    } catch (const ImportedNumberOutOfRange& bad) {
        return refuse(ImportedRecordMessage(at.first, at.second, bad.value));
    } catch (const std::bad_alloc&) {
        return refuse(failedLayer("Nodes"));
    }

    // The new overflow routes take a polyline from their upstream node and join the network, placed
    // at the middle of the polyline's first segment.
    rollback.AddRoutesToNetwork();

    // Stands after the routes have joined, so that the links of all layers are in the network when
    // it runs.
    g_ShapeList->ReconnectNetwork(nullptr, 1);
    // The background file has the bare base name without a layer: for Job_Nodes.shp it is Job.dxf.
    ReadBackgroundDxfBeside(base + ".dxf");
    g_NetworkFromGis = 1;
    SetModifiedFlag(true);
    return kViewUpdateCompleteFlags | kViewClearResults | kViewTrimDrawingEdges | kViewRedrawNow;
}

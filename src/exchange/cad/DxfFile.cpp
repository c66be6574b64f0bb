/*
 * Turns DXF drawings into background shapes, layer names or a pipe network, and writes the plan
 * and the background as DXF. ReadBackgroundFile, ListLayers and ImportNetwork set the background
 * mode and the layer globals, then call ReadFile; dxflib calls back the add... methods, which
 * decide by those settings what an entity becomes. Pits and pipe segments are first collected in
 * map units, because the map transform is derived from them before CreateNetworkElements builds
 * the elements. m_NewShapes holds the background shapes of the current read, so that they can be
 * converted together or discarded.
 */
#include "exchange/cad/DxfFile.h"

#include "app/Globals.h"
#include "app/ImportedNumbers.h"
#include "app/MapTransform.h"
#include "app/Numeric.h"
#include "app/TextRoutines.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/cad/DxfWriter.h"
#include "exchange/cad/Globals.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/DC.h"
#include "platform/RegularFile.h"
#include "platform/Services.h"
#include "structures/Pit.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace {

// Degrees to radians as the reader divides them.
constexpr double kDegreesPerRadian = 57.29578;

// Takes the shapes out of the background list and deletes them.
void DiscardShapes(std::vector<CBkgShape*>& shapes)
{
    // Each shape leaves the background list before it is deleted, so the list keeps no dangling
    // pointer. Clearing the vector makes a second call harmless.
    for (CBkgShape* shape : shapes) {
        if (POSITION pos = g_BackgroundShapes.Find(shape)) g_BackgroundShapes.RemoveAt(pos);
        delete shape;
    }
    shapes.clear();
}

void ShowOutOfMemory()
{
    AfxMessageBox(kDxfOutOfMemoryMessage, MB_OK | MB_ICONERROR, "ERROR");
}

} // namespace

DXFfile::DXFfile(CVessaDoc* document, CPluvixView* view) : m_Document(document), m_View(view)
{
    // Converts the symbol size to map units: a size of 4 at a scale of 2 gives 4 / 2 * 1.5, a
    // height of 3.
    FormatFixedDecimals(g_NodeSymbolSize / g_MapScale * 1.5, 2, m_LabelHeightText);
}

DXFfile::~DXFfile() = default;

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// The first coordinate, size or angle (group codes 10 to 59) of the drawing's entities and blocks
// that is not finite or out of range (app/ImportedNumbers.h): its line (from 1) and value; 0 when
// there is none. A file is a sequence of pairs of lines, a group code and its value. The header is
// not looked at: the extents of an empty drawing are written as 1e20.
int FirstNumberOutOfRange(const std::string& fileName, double& value)
{
    // Binary mode leaves the CR of a CR LF file at the end of each line; the trimming below
    // removes it, or "SECTION" would not match.
    std::ifstream in(fileName, std::ios::binary);
    std::string code;
    std::string text;
    std::string previous;  // the value of the pair before, to find a section's name
    bool drawing = false;  // in the ENTITIES or BLOCKS section
    int line = 0;
    while (std::getline(in, code)) {
        ++line;
        if (!std::getline(in, text)) break;
        ++line;
        char* end = nullptr;
        const long group = std::strtol(code.c_str(), &end, 10);
        // A code line that is no number is passed over together with its value line.
        if (end == code.c_str()) continue;
        std::string word = text;
        while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
        TrimLeadingSpaces(word);
        // A section opens with the pairs 0/SECTION and 2/ENTITIES. Any other section name switches
        // the check off again.
        if (group == 2 && previous == "SECTION") drawing = word == "ENTITIES" || word == "BLOCKS";
        // Kept for group 0 alone, so a group 2 elsewhere, such as a block's name, is not taken for
        // a section name.
        previous = group == 0 ? word : std::string();
        if (!drawing || group < 10 || group > 59) continue;
        const double number = std::strtod(text.c_str(), &end);
        // Text that does not start with a number is not judged here.
        if (end == text.c_str() || IsImportableNumber(number)) continue;
        value = number;
        return line;
    }
    return 0;
}

} // namespace

bool DXFfile::ReadFile(const std::string& fileName)
{
    // A polyline of an earlier read may have been deleted since, so vertices must not reach it.
    m_CurrentPolyLine = nullptr;
    // The library reads a folder as a file that never ends, and a pipe or a device may never end.
    if (!CheckRegularFile(fileName)) return false;
    double value = 0.0;
    // The numbers are checked before the library parses the file, so a refused drawing has made no
    // shapes, pits or segments. The flag tells the callers that the user already has a message.
    if (const int line = FirstNumberOutOfRange(fileName, value)) {
        AfxMessageBox(ImportedNumberMessage(fileName, line, value), MB_OK | MB_ICONERROR);
        m_RefusedNumber = true;
        return false;
    }
    try {
        // The add... methods run inside in(), so an exception thrown in one of them also ends
        // here. Entities taken before that stay in the members for the caller to deal with.
        auto reader = std::make_unique<DL_Dxf>();
        return reader->in(fileName, this);
    } catch (const std::exception&) {
        // A drawing too large for the memory, or one the reader gives up on, is a file not read.
        return false;
    }
}

bool DXFfile::IsBackground()
{
    // The layer name must match exactly, including case. addLine and addCircle ask this first, so
    // a layer chosen both as background and for pipes or pits gives background shapes.
    return m_BackgroundMode != 0 || getAttributes().getLayer() == g_DxfBackgroundLayer;
}

// Enters the shape in both lists, which DiscardShapes relies on. Later entities come ahead of
// earlier ones.
void DXFfile::PutInFront(CBkgShape* shape)
{
    m_NewShapes.push_back(shape);
    g_BackgroundShapes.AddHead(shape);
}

void DXFfile::addLayer(const DL_LayerData& data)
{
    // Names are gathered while no pit layer is chosen, which is the state ListLayers sets up; the
    // import read adds none.
    if (m_BackgroundMode || !g_DxfPitLayer.empty()) return;
    m_LayerNames.push_back(std::make_unique<std::string>(data.name));
}

void DXFfile::addPoint(const DL_PointData&) {}

void DXFfile::add3dFace(const DL_3dFaceData&) {}

void DXFfile::addLine(const DL_LineData& data)
{
    if (IsBackground()) {
        PutInFront(new CBkgLine(data.x1, data.y1, data.x2, data.y2, 0.0f));
    } else if (getAttributes().getLayer() == g_DxfPipeLayer) {
        AddPipeSegment(data.x1, data.y1, data.x2, data.y2);
    }
}

void DXFfile::addArc(const DL_ArcData& data)
{
    if (!IsBackground()) return;
    // CBkgArc takes the box around the full circle, then the arc's two end points. Centre (10, 0),
    // radius 5 and angles 0 and 90 give x 5 to 15, y -5 to 5, and ends near (15, 0) and (10, 5).
    const double r = data.radius;
    const double a1 = data.angle1 / kDegreesPerRadian;
    const double a2 = data.angle2 / kDegreesPerRadian;
    PutInFront(new CBkgArc(data.cx - r, data.cx + r, data.cy - r, data.cy + r, data.cx + r * std::cos(a1),
                           data.cx + r * std::cos(a2), data.cy + r * std::sin(a1), data.cy + r * std::sin(a2), 0.0f));
}

void DXFfile::addCircle(const DL_CircleData& data)
{
    if (IsBackground()) {
        const double r = data.radius;
        // A circle is passed as an arc whose two ends are the same point, to the right of the
        // centre: centre x 10 and radius 5 put it at x 20.
        PutInFront(new CBkgArc(data.cx - r, data.cx + r, data.cy - r, data.cy + r, data.cx + 2.0 * r,
                               data.cx + 2.0 * r, data.cy, data.cy, 0.0f));
    } else if (getAttributes().getLayer() == g_DxfPitLayer) {
        AddPit(data.cx, data.cy, data.radius);
        // The last circle read on the pit layer sets the radius from which AddPipeSegment takes
        // its tolerance and ImportNetwork its scale.
        m_PitRadius = data.radius;
    }
}

void DXFfile::addPolyline(const DL_PolylineData&)
{
    // A polyline on the pipe layer makes no pipes; those come from LINE entities.
    if (!IsBackground()) return;
    auto* polyLine = new CBkgPolyLine();
    m_NewShapes.push_back(polyLine);
    g_BackgroundShapes.AddTail(polyLine);
    // The vertices arrive in later addVertex calls, which need to know their polyline.
    m_CurrentPolyLine = polyLine;
}

void DXFfile::addVertex(const DL_VertexData& data)
{
    if (!IsBackground() || !m_CurrentPolyLine) return;
    m_CurrentPolyLine->AddVertex(data.x, data.y);
}

void DXFfile::addInsert(const DL_InsertData& data)
{
    // A block reference has no radius of its own, so m_PitRadius stays as it is.
    if (getAttributes().getLayer() == g_DxfPitLayer) AddPit(data.ipx, data.ipy, 0.0);
}

void DXFfile::addText(const DL_TextData& data)
{
    if (!IsBackground()) return;
    PutInFront(new CBkgText(data.text, data.ipx, data.ipy, 1.5 * data.height, data.hJustification,
                            data.vJustification, data.angle));
}

void DXFfile::AddPit(double x, double y, double radius)
{
    // A centre that is not a number (a damaged file) places no pit.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Centres must be exactly equal to count as one pit.
    if (IsDuplicatePit(m_PitCount, x, y)) return;
    try {
        m_Pits.push_back(std::make_unique<DxfPitRecord>(DxfPitRecord{x, y, radius}));
        m_PitCentres.insert({x, y});
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory();
        return;
    }
    ++m_PitCount;
}

bool DXFfile::IsDuplicatePit(int count, double x, double y) const
{
    // When count covers all the pits the set answers at once; a smaller count compares the first
    // count records one by one. With 5 pits, a count of 3 looks at the first three.
    if (count >= static_cast<int>(m_Pits.size())) return m_PitCentres.count({x, y}) != 0;
    for (int i = 0; i < count; ++i)
        if (m_Pits[static_cast<std::size_t>(i)]->x == x && m_Pits[static_cast<std::size_t>(i)]->y == y) return true;
    return false;
}

bool DXFfile::IsDuplicateSegment(double x1, double y1, double x2, double y2) const
{
    // A pipe drawn the other way round is the same pipe: (0, 0) to (5, 0) equals (5, 0) to (0, 0).
    return m_SegmentEnds.count({x1, y1, x2, y2}) != 0 || m_SegmentEnds.count({x2, y2, x1, y1}) != 0;
}

void DXFfile::ExtendExtents(double x, double y)
{
    m_MinX = std::min(m_MinX, x);
    m_MinY = std::min(m_MinY, y);
    m_MaxX = std::max(m_MaxX, x);
    m_MaxY = std::max(m_MaxY, y);
}

void DXFfile::AddPipeSegment(double x1, double y1, double x2, double y2)
{
    // Ends that are not numbers (a damaged file) make no pipe.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    if (IsDuplicateSegment(x1, y1, x2, y2)) return;
    // A pit radius of 3 gives a tolerance of 1; until a pit circle has been read it is 0.33333. A
    // segment is dropped when both its x and y differences are smaller, so one of 0.5 by 5 stays.
    double tolerance = m_PitRadius / 3.0;
    if (tolerance < 0.000001) tolerance = 0.33333;
    if (std::fabs(x1 - x2) < tolerance && std::fabs(y1 - y2) < tolerance) return;
    try {
        m_Segments.push_back(std::make_unique<DxfPipeSegment>(DxfPipeSegment{x1, y1, x2, y2}));
        m_SegmentEnds.insert({x1, y1, x2, y2});
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory();
        return;
    }
    ++m_SegmentCount;
    ++m_KeptSegments;
    // The first segment starts the extents at its own point; starting from zero would stretch them
    // to the map's origin.
    if (!m_ExtentsStarted) {
        m_MinX = m_MaxX = x1;
        m_MinY = m_MaxY = y1;
        m_ExtentsStarted = 1;
    }
    ExtendExtents(x1, y1);
    ExtendExtents(x2, y2);
}

// ---------------------------------------------------------------------------------------------
// Background read and layer listing

int DXFfile::ReadBackgroundFile(const std::string& fileName)
{
    // In this mode the entities become background whatever their layer.
    m_BackgroundMode = 1;
    ProgressService().SetStatusText("Reading DXF file - Please Wait");
    // A name without ".dxf" reports success with nothing read.
    if (!FindInStringNoCase(fileName, ".dxf")) return 1;
    // Empties the list without deleting, as shapes of an earlier read belong to the background by
    // now.
    m_NewShapes.clear();
    if (!ReadFile(fileName)) {
        // What the failed read made is in map units: it leaves the background as it was.
        DiscardShapes(m_NewShapes);
        if (!m_RefusedNumber) AfxMessageBox(kDxfReadErrorMessage, MB_OK);
        return 0;
    }
    // Conversion waits until the whole file has been read, so a failed read never mixes converted
    // and unconverted shapes.
    for (CBkgShape* shape : m_NewShapes) shape->ConvertFromMapCoordinates();
    m_NewShapes.clear();
    return 1;
}

bool DXFfile::ListLayers(const std::string& fileName)
{
    // Must come before the read: addLayer takes names only while the pit layer is empty.
    g_DxfPipeLayer.clear();
    g_DxfPitLayer.clear();
    g_DxfBackgroundLayer.clear();
    m_BackgroundMode = 0;
    m_LayerNames.clear();
    m_NewShapes.clear();
    const bool read = ReadFile(fileName);
    // No entity is kept by a listing read (no layer is chosen yet); anything made goes again.
    DiscardShapes(m_NewShapes);
    m_Pits.clear();
    m_Segments.clear();
    m_PitCentres.clear();
    m_SegmentEnds.clear();
    // The counts go back with the vectors, because IsDuplicatePit compares its count with the
    // number of records.
    m_PitCount = m_SegmentCount = m_KeptSegments = 0;
    if (!read) {
        // A partly read list of layers is not offered.
        m_LayerNames.clear();
        if (!m_RefusedNumber) AfxMessageBox(kDxfReadErrorMessage, MB_OK);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Network read

int DXFfile::ImportNetwork(const std::string& fileName, const std::string& pipeLayer, const std::string& pitLayer,
                           const std::string& backgroundLayer)
{
    ProgressService().SetStatusText("Reading DXF file - Please Wait");
    // The callbacks compare each entity's layer with these globals, so they are set before the
    // read.
    g_DxfPipeLayer = pipeLayer;
    g_DxfPitLayer = pitLayer;
    g_DxfBackgroundLayer = backgroundLayer;
    g_ScaleConfirmed = 0;
    m_BackgroundMode = 0;
    m_ExtentsStarted = 0;
    m_KeptSegments = 0;
    m_PitRadius = 0.0;
    m_NewShapes.clear();

    // A name without ".dxf" skips the read and goes on with the records the object already holds.
    if (FindInStringNoCase(fileName, ".dxf") && !ReadFile(fileName)) {
        if (!m_RefusedNumber) AfxMessageBox(kDxfReadErrorMessage, MB_OK);
        return 0;
    }

    // Holds squared lengths; the root is taken once, below. Without a usable circle, a shortest
    // pipe of 100 gives 10000 here and a pit radius of 0.05 * 100 = 5.
    double shortest = 999999999.0;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool first = true;
    for (const auto& s : m_Segments) {
        const double dx = s->x2 - s->x1;
        const double dy = s->y2 - s->y1;
        shortest = std::min(shortest, dx * dx + dy * dy);
        for (const auto& [x, y] : {std::pair{s->x1, s->y1}, std::pair{s->x2, s->y2}}) {
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            }
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    // A circle of no size (or a damaged radius) is no measure of a pit either.
    if (!(m_PitRadius > 0.0) || !std::isfinite(m_PitRadius)) m_PitRadius = 0.05 * std::sqrt(shortest);

    // Both refusals come before the map transform is changed, so existing shapes still fit it.
    if (m_Segments.empty()) {
        AfxMessageBox("There are no lines on Layer " + pipeLayer +
                          " of the DXF file.  Ensure all pipes are shown on this layer and try again.",
                      MB_OK | MB_ICONERROR, "ERROR");
        return 0;
    }
    if (m_Pits.empty()) {
        AfxMessageBox("There are no pits on Layer " + pitLayer +
                          " of the DXF file.  Ensure some pits are shown on this layer and try again.",
                      MB_OK | MB_ICONERROR, "ERROR");
        return 0;
    }

    // The shapes already in the background are in drawing units of the transform before this one:
    // take them back to map units first, so that the new transform puts them where they belong.
    const double oldOffset = g_MapOffset;
    const double oldScale = g_MapScale;
    const double oldOriginX = g_MapOriginX;
    const double oldOriginY = g_MapOriginY;

    // Drawing y grows downwards, so the origin is the left end and the highest y of the pipes;
    // that corner lands at the offset.
    g_MapOriginX = minX;
    g_MapOriginY = maxY;
    // Makes a pit's radius 4 drawing units: a radius of 0.5 gives a scale of 8.
    const double s = 4.0 / m_PitRadius;
    g_MapScale = s;
    const double w = maxX - minX;
    const double h = maxY - minY;
    // Limits the drawing to 25600 by 19200 units. At scale 8 a width of 6400 would need 51200, so
    // t is at most 0.5. The node symbols shrink by the same factor. An extent of zero gets a huge
    // factor, leaving the choice to the other axis.
    if (w > 25600.0 / s || h > 19200.0 / s) {
        const double tx = w > 0.0 ? 25600.0 / (w * s) : 1.0e300;
        const double ty = h > 0.0 ? 19200.0 / (h * s) : 1.0e300;
        const double t = std::min(tx, ty);
        g_MapScale *= t;
        g_NodeSymbolSize *= t;
    }
    // Widens the shorter side to the ratio 640 to 480: 1000 by 300 becomes 1000 by 750. The origin
    // was taken before this and does not move.
    if (w / 640.0 > h / 480.0)
        maxY = minY + w * 480.0 / 640.0;
    else
        maxX = minX + h * 640.0 / 480.0;
    m_MinX = minX;
    m_MinY = minY;
    m_MaxX = maxX;
    m_MaxY = maxY;

    // Shapes made by this read are in map units; the others go back to map units with the old
    // transform (x: (x - offset) / scale + origin x; y: (offset - y) / scale + origin y).
    for (CBkgShape* shape : g_BackgroundShapes) {
        if (!shape || std::find(m_NewShapes.begin(), m_NewShapes.end(), shape) != m_NewShapes.end()) continue;
        // This step gives map units measured from the old origin, so the next one subtracts the
        // difference of the origins. An old origin x of 100 and a new one of 300 give 200.
        shape->MapCoordinates(0.0, 1.0 / oldScale, oldOffset, oldOffset);
        shape->MapCoordinates(g_MapOffset, g_MapScale, g_MapOriginX - oldOriginX, g_MapOriginY - oldOriginY);
        shape->m_NeedsConversion = 0;
    }
    for (CBkgShape* shape : m_NewShapes) {
        shape->MapCoordinates(g_MapOffset, g_MapScale, g_MapOriginX, g_MapOriginY);
        shape->m_NeedsConversion = 0;
    }
    m_NewShapes.clear();

    ProgressService().SetStatusText("Setting up internal data.  Please wait.");
    // Needs the new transform and the extents stored above.
    CreateNetworkElements();
    return 1;
}

void DXFfile::CreateNetworkElements()
{
    const double s = g_MapScale;
    const double o = g_MapOffset;
    const int margin = static_cast<int>(o);
    // A map width of 100 at scale 8 makes 800 and is raised to 1280. The margin is added on both
    // sides of the drawing.
    const int width = std::max(1280, static_cast<int>((m_MaxX - m_MinX) * s));
    const int height = std::max(960, static_cast<int>((m_MaxY - m_MinY) * s));
    if (m_Document) m_Document->m_DrawingSize = CSize(width + 2 * margin, height + 2 * margin);
    CPlanViewAccess* access = PlanViewAccess();
    if (access) {
        const CRect client = access->GetVisibleRect(m_View);
        // The larger ratio is used so that the whole drawing fits: 1280 by 960 in a client area of
        // 640 by 480 gives 2. An empty client area leaves the zoom alone.
        if (client.Width() > 0 && client.Height() > 0)
            g_DrawingZoom = std::max(static_cast<double>(width) / client.Width(),
                                     static_cast<double>(height) / client.Height());
    }

    // Without plan view access there is no device context, and the elements are built with a null
    // one.
    std::unique_ptr<CDC> dc = access ? access->CreateViewDC(m_View) : nullptr;
    CFont* oldFont = dc ? dc->SelectObject(g_LargeText ? &g_LargeLabelFont : &g_LabelFont) : nullptr;

    for (const auto& pit : m_Pits) {
        double x = pit->x;
        double y = pit->y;
        // Converts the local copies in place; the record stays in map units.
        MapToDrawing(x, y);
        auto* element = new CPit(dc.get(), CPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))),
                                 CPit::kOnGrade);
        // The constructor got a point rounded to whole units, so the exact position is stored
        // afterwards.
        element->m_X = x;
        element->m_Y = y;
        g_ShapeList->AddShape(element);
    }

    for (const auto& segment : m_Segments) {
        double x1 = segment->x1, y1 = segment->y1, x2 = segment->x2, y2 = segment->y2;
        MapToDrawing(x1, y1);
        MapToDrawing(x2, y2);
        CPipe* pipe = nullptr;
        try {
            pipe = new CPipe(dc.get(), CPoint(static_cast<int>(x1), static_cast<int>(y1)));
        } catch (const std::bad_alloc&) {
            ShowOutOfMemory();
            // Leaves the loop rather than the method, so the font below is still put back.
            break;
        }
        // The constructor's point is cut to whole units; the exact ends and the middle between
        // them replace it before the label is placed.
        pipe->m_StartX = x1;
        pipe->m_StartY = y1;
        pipe->m_EndX = x2;
        pipe->m_EndY = y2;
        pipe->m_X = 0.5 * x1 + 0.5 * x2;
        pipe->m_Y = 0.5 * y1 + 0.5 * y2;
        pipe->PlaceLabel(dc.get());
        g_ShapeList->AddShape(pipe);
    }
    // The old font must be selected again before the device context is destroyed at the end of the
    // method.
    if (dc && oldFont) dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------------------------------------
// Writing

void WriteDxfPlan(DXFfile& reader, std::FILE* output, std::istream& templateFile)
{
    // The calls follow the order of the output: the template's head, the shapes, then its tail
    // from the same stream.
    CopyDxfTemplateHead(templateFile, output);
    if (g_ShapeList) g_ShapeList->WritePlanDxf(reader.Document(), output, 0, 0, reader.LabelHeightText(), 0);
    CopyDxfTemplateTail(templateFile, output);
}

void WriteBackgroundDxfEntities(DXFfile&, std::FILE* output, std::istream& templateFile)
{
    CopyDxfTemplateHead(templateFile, output);
    for (CBkgShape* shape : g_BackgroundShapes)
        if (shape) shape->WriteDxf(output, "BACKGROUND");
    // Closes the section itself, as the template's tail is not copied here.
    std::fputs(kDxfSectionEnd, output);
}

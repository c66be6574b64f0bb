#pragma once
// DXFfile: the one object through which the program reads DXF drawings (through dxflib's reader,
// whose creation interface it implements) and which carries the document, the view and the
// label-height text to the writers of the DXF plan.
//
// It reads in three ways: every drawable entity as background drawing (ReadBackgroundFile), the
// layer names only (ListLayers, for the import dialog), and a network (ImportNetwork): LINEs of the
// pipe layer become pipes, CIRCLEs and INSERTs of the pit layer become pits, entities of the
// optional background layer become background shapes. Layer names compare case-sensitively.

#include <dxflib/dl_creationadapter.h>

#include <cstdio>
#include <istream>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CPluvixView;
class CVessaDoc;
class CBkgPolyLine;
class CBkgShape;

// A pit of a network read, in DXF units: the circle's centre and radius (0 for a block insert).
struct DxfPitRecord {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

// A pipe line of a network read, in DXF units, as drawn.
struct DxfPipeSegment {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
};

inline constexpr const char* kDxfReadErrorMessage = "ERROR: PLUVIX could not read this dxf file.";
inline constexpr const char* kDxfOutOfMemoryMessage = "Out of memory.  Close other apps and try again.";

class DXFfile : public DL_CreationAdapter {
public:
    DXFfile(CVessaDoc* document, CPluvixView* view);
    ~DXFfile() override;
    DXFfile(const DXFfile&) = delete;
    DXFfile& operator=(const DXFfile&) = delete;

    // dxflib's callbacks.
    void addLayer(const DL_LayerData& data) override;
    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void addInsert(const DL_InsertData& data) override;
    void add3dFace(const DL_3dFaceData& data) override;
    void addText(const DL_TextData& data) override;

    // Every drawable entity of the file becomes a background shape, converted once to drawing
    // units. 1 when done (or, for a name without ".dxf", nothing to do), 0 when the file could not
    // be read (the message is shown; shapes made before the failure stay).
    int ReadBackgroundFile(const std::string& fileName);

    // The layer listing of the import dialog: empties the three layer-name globals and collects the
    // names of the file's layer table. False (with the message) when the file cannot be read.
    bool ListLayers(const std::string& fileName);

    // The network read into an empty drawing: 1 built, 0 refused (with the message).
    int ImportNetwork(const std::string& fileName, const std::string& pipeLayer, const std::string& pitLayer,
                      const std::string& backgroundLayer);
    void AddPipeSegment(double x1, double y1, double x2, double y2);
    bool IsDuplicatePit(int count, double x, double y) const;
    bool IsDuplicateSegment(double x1, double y1, double x2, double y2) const;
    void ExtendExtents(double x, double y);
    void CreateNetworkElements();

    const std::vector<std::unique_ptr<std::string>>& LayerNames() const { return m_LayerNames; }
    const std::vector<std::unique_ptr<DxfPitRecord>>& Pits() const { return m_Pits; }
    const std::vector<std::unique_ptr<DxfPipeSegment>>& Segments() const { return m_Segments; }
    // g_NodeSymbolSize ÷ g_MapScale × 1.5 with two decimals, taken when the object was made.
    const std::string& LabelHeightText() const { return m_LabelHeightText; }
    CVessaDoc* Document() const { return m_Document; }
    int KeptSegmentCount() const { return m_KeptSegments; }
    double PitRadius() const { return m_PitRadius; }
    // True when a read was refused for a number out of range (the message has been given).
    bool RefusedNumber() const { return m_RefusedNumber; }

private:
    // dxflib's read of the file into this object; false when it cannot be opened or parsed, and
    // (with its own message) when a coordinate or size is not finite or out of range.
    bool ReadFile(const std::string& fileName);
    bool IsBackground();
    void AddPit(double x, double y, double radius);
    // A new shape at the front of the background list, remembered as made by this read.
    void PutInFront(CBkgShape* shape);

    std::vector<std::unique_ptr<std::string>> m_LayerNames;
    int m_BackgroundMode = 0;
    int m_ExtentsStarted = 0;
    int m_KeptSegments = 0;
    bool m_RefusedNumber = false;
    double m_PitRadius = 0.0;
    CVessaDoc* m_Document = nullptr;
    CPluvixView* m_View = nullptr;
    std::string m_LabelHeightText;
    int m_SegmentCount = 0;
    int m_PitCount = 0;
    double m_MinX = 0.0;
    double m_MinY = 0.0;
    double m_MaxX = 0.0;
    double m_MaxY = 0.0;
    std::vector<std::unique_ptr<DxfPitRecord>> m_Pits;
    std::vector<std::unique_ptr<DxfPipeSegment>> m_Segments;
    // The kept segments' ends (either order) and the pits' centres, for the duplicate tests of
    // drawings with many entities.
    std::set<std::array<double, 4>> m_SegmentEnds;
    std::set<std::array<double, 2>> m_PitCentres;
    // The shapes this read made (to convert each once) and the poly-line it started last.
    std::vector<CBkgShape*> m_NewShapes;
    CBkgPolyLine* m_CurrentPolyLine = nullptr;
};

// The plan export's body: the template's head, every element and background shape of the
// document's network (shapelist::WritePlanDxf, no label choices), then the rest of the template.
void WriteDxfPlan(DXFfile& reader, std::FILE* output, std::istream& templateFile);

// The background export's body: the template's head, every background shape on "BACKGROUND",
// then the section ends (the rest of the template is not copied).
void WriteBackgroundDxfEntities(DXFfile& reader, std::FILE* output, std::istream& templateFile);

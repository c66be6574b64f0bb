#pragma once
// The element base: everything drawn on the plan (nodes, links, sub-catchments) derives from
// cadshape. It carries the fields every element has, the element's common record in the project
// file and the virtual operations that the element classes override. The declaration order of the
// virtual operations is the slot order that every element class keeps.
//
// The element container (shapelist) owns every element of the network; an element owns its
// per-storm working copies. Elements never include a Qt header: they draw through CDC and reach the
// person through the platform services.

#include "platform/DC.h"
#include "platform/Geometry.h"
#include "platform/RuntimeClass.h"
#include "platform/SafePtrList.h"
#include "platform/Services.h"

#include <shapefil.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class CArchive;
class CConveyance;
class CPipeType;
class CPluvixView;
class CStorm;
class CVessaDoc;
class ImportRow;
struct GraphLineRecord;
class Node;
class PolyPoint;
struct UnsteadyNetworkData;
struct UnsteadyModelCounters;

// ---------------------------------------------------------------------------------------------
// Element kind codes: set by each class's constructor and written before the element's record in
// the network section of the project file.
inline constexpr int kKindNode = 1;               // plain node (junction, outlet)
inline constexpr int kKindPipe = 2;
inline constexpr int kKindChannel = 3;            // prismatic open channel
inline constexpr int kKindIrregularChannel = 4;
inline constexpr int kKindOverflowRoute = 5;      // also a storage-routing stream
inline constexpr int kKindBridge = 6;
inline constexpr int kKindCulvert = 7;
inline constexpr int kKindPit = 8;
inline constexpr int kKindDetentionBasin = 9;
inline constexpr int kKindCatchment = 10;         // sub-catchment, attached to a node
inline constexpr int kKindCircularChannel = 11;   // only as a member of a multiple channel
inline constexpr int kKindMultiChannel = 12;
inline constexpr int kKindStream = 13;            // drawing tool of a stream; stored as kind 5
inline constexpr int kKindHeadwall = 14;
inline constexpr int kKindPump = 15;
inline constexpr int kKindHydroBrake = 16;
inline constexpr int kKindOrifice = 17;
inline constexpr int kKindWeir = 18;

// True for the kinds with the node flag (1, 6, 7, 8, 9, 14) and with the link flag (2 to 5, 11,
// 12, 15 to 18).
bool IsNodeKind(int kind);
bool IsLinkKind(int kind);

// An element name holds at most this many characters.
inline constexpr std::size_t kMaxElementNameLength = 40;
// A label line holds at most this many characters (the lines live in 48-character buffers).
inline constexpr std::size_t kMaxLabelLineLength = 47;

// The model indices an element keeps while the unsteady model is set up; -1 when not registered.
struct UnsteadyModelIndices {
    int link = -1;          // own link (the middle reach of a link split into reaches)
    int conduit = -1;       // own conduit or sub-record
    int node = -1;
    int outfall = -1;       // outfall or storage
    int transect = -1;
    int secondLink = -1;
    int structure = -1;
    int secondNode = -1;    // headwalls and culverts: the record of their second node
};

class cadshape : public CObject {
    DECLARE_SERIAL(cadshape)

public:
    // The default constructor: id from g_NextElementId (which then advances), printout level 2,
    // in view, not a node and not a link. Sets the print scale back to 1.
    cadshape();
    // The drawing constructor: as the default one, at the point, with label offset (0, 0).
    explicit cadshape(CPoint point);
    ~cadshape() override;
    cadshape(const cadshape&) = delete;
    cadshape& operator=(const cadshape&) = delete;

    // ----- Virtual operations, in slot order.

    // The common record of every element (the element classes write or read it first).
    void Serialize(CArchive& ar) override;
    // The element's command to use its marked storms as the ensemble storms of later runs.
    virtual void SelectMedianStorms();
    // Deletes every working copy and empties the array.
    virtual void DeleteWorkingCopies();
    // Makes count working copies (one per storm of a parallel run): deletes the old ones, prepares
    // the element for a run of count copies (BeginWorkingCopies) and adds MakeWorkingCopy's copies.
    // Elements whose class keeps no run state make none.
    virtual void CreateWorkingCopies(int count);
    // One working copy of the element, with its data (count: the copies of the run); null for a
    // class that keeps no run state (as here). Reads the element only.
    virtual std::unique_ptr<cadshape> MakeWorkingCopy(int count) const;
    // What the element itself prepares for a run of count working copies. Empty here.
    virtual void BeginWorkingCopies(int count);
    // Forgets what the element kept of its copies' results beyond their merge. Empty here.
    virtual void ForgetWorkingCopyResults();
    // Takes back the results of working copy copyIndex. Empty here.
    virtual void MergeWorkingCopyResults(int copyIndex);
    // Writes the element's records into the unsteady model at the counters' current values and
    // advances each counter once per record. Empty here.
    virtual void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters);
    // The hover balloon's text and title; false when the element has none (as here).
    virtual bool GetInfoText(std::string& text, std::string& title);
    // Copies the common fields: kind, both printout fields, label side, in-view flag, name,
    // comments, data-complete flag, label offset, position and selected flag. Not the id, the node
    // and link flags, any list or pointer.
    virtual void CopyFrom(const cadshape* other);
    // Nodes draw their marker. Empty here.
    virtual void DrawNodeMarker(CPluvixView* view, CDC* dc);
    // Links take their end points while being drawn. Empty here.
    virtual void SetEndPoints(CDC* dc, CPoint start, CPoint end);
    // Draws the element in exclusive-or mode. Empty here.
    virtual void Draw(CPluvixView* view, CDC* dc);
    // Prints the element; here by Draw.
    virtual void PrintShape(CPluvixView* view, CDC* dc);
    // Draws the grips and sets the selected flag (when not selected yet).
    virtual void Select(CDC* dc);
    // Erases the grips and clears the selected flag (when selected).
    virtual void Deselect(CDC* dc);
    // The grips of a node-like element: four small squares drawn with R2_NOT.
    virtual void DrawSelectionHandles(CDC* dc);
    // Prints both label lines.
    virtual void PrintLabel(CDC* dc);
    // Overflow routes move a vertex (or the whole polyline without one). Empty here.
    virtual void DragVertex(CDC* dc, CPoint from, CPoint to, PolyPoint* vertex);
    // Links move the picked grip. Empty here.
    virtual void DragGrip(CDC* dc, CPoint from, CPoint to);
    // Overflow routes: the vertex near the point. Empty here (false, no vertex).
    virtual bool FindVertexAt(CPoint point, PolyPoint*& vertex);
    // Links: the grip at the point (1 start, 2 end, 3 whole link). 0 here.
    virtual int PickGrip(CPoint point);
    // Drags the label by the mouse movement, erasing and redrawing it.
    virtual void MoveLabel(CDC* dc, CPoint from, CPoint to);
    // Squared distance from the element to the point, in single precision.
    virtual float DistanceSquaredTo(double x, double y);
    // True when the point lies strictly inside the box of the first label line.
    virtual bool IsOnLabel(CPluvixView* view, double x, double y);
    // Adds the offsets to the position.
    virtual void MoveBy(double dx, double dy);
    // Links compute a default label offset. Empty here.
    virtual void PlaceLabel(CDC* dc);
    // Opens the element's data dialog; true when the element's data were changed. False here.
    virtual bool EditData(CPluvixView* view);
    // Overflow routes: prepends a vertex. Empty here.
    virtual void AddVertex(CPoint point);
    // Re-derives the data-complete flag from the element's data. Empty here.
    virtual void ValidateData();
    // Writes the element's DXF entities on the layer. Nothing here.
    virtual void WriteDxf(CVessaDoc* document, std::FILE* file, const std::string& layer);
    // The element's label as one DXF TEXT on layer + "_TEXT" (colour 7) at its label point in map
    // units, moved down by 1.5 × the text height. Whether a label is written follows the option:
    // links 0 the pipe size (pipes with a pipe type) or the name, 1 length, 2 peak flow, 3 name,
    // other nothing; nodes 0 name, 1 peak level, other nothing. The text is the first label line
    // (the second for a sag pit); an empty one is not written.
    void WriteDxfLabel(CVessaDoc* document, std::FILE* file, const std::string& textHeight, int option,
                       const std::string& layer);
    // Multiplies the position by the factor.
    virtual void ScaleBy(double factor);
    // Links copy their end points from their nodes. Empty here.
    virtual void UpdateEndPoints();
    // Nodes hand the flow of a step to their outgoing link; on return flow holds what the node did
    // not take in. Empty here.
    virtual void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex);
    // Per-run derived values; the storm may be null. Empty here.
    virtual void PrepareForRun(CStorm* storm);
    // The node is being deleted: links and attached elements forget it. Returns the data-complete
    // flag (unchanged here).
    virtual int DetachNode(Node* node);
    // Widens the box so that it holds the element.
    virtual void ExtendBounds(double& minX, double& minY, double& maxX, double& maxY);
    // Sets the in-view flag from the visible rectangle of the plan.
    virtual void UpdateVisibility(const CRect& viewRect);
    // The element's two label lines (at most 47 characters each) and their colour; the callers
    // start the colour as white. Empty here.
    virtual void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour);
    // Moves the element by (dx, dy), turns it by the angle (radians) about the centre and widens
    // the document's drawing size to hold the new position plus 50.
    virtual void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                               CVessaDoc* document);
    // Writes the element's shape and attribute row (record index -1 appends). Empty here.
    virtual void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex);
    // Writes the element's MapInfo object and its MID line. Empty here.
    virtual void WriteMifRecord(std::FILE* mif, std::FILE* mid);
    // Snapshot of the element's connections. Empty here.
    virtual void SaveConnections();
    // True when the connections differ from the snapshot. False here.
    virtual bool ConnectionsChanged();
    // Pipes test their flow series for oscillation. False here.
    virtual bool CheckFlowOscillation();
    // Re-points the working copies' references to the matching copies of other elements: every
    // copy index in turn (LinkWorkingCopy).
    void LinkWorkingCopies();
    // Re-points copy k's references to copy k of the elements it refers to. Empty here.
    virtual void LinkWorkingCopy(int k);

    // ----- Non-virtual operations.

    // Draws both label lines in exclusive-or mode. sideChange: 0 none, 1 add the width to the
    // offset, -1 take it off, 2 re-decide the side from the offset.
    void DrawLabel(CDC* dc, int sideChange);
    // The top left corner of a label of the width: the label point (position + label offset), less
    // the width when the text ends there (label side 1).
    CPoint LabelPoint(int labelWidth) const;
    // Deselects, erases the element, takes the point as its position and draws it again.
    void MoveTo(CPluvixView* view, CDC* dc, CPoint point);
    // Shows a graph of the element in a graph window (a new one, or the oldest of twelve open ones):
    // n points of x and y with the axis titles and the window title, the reference lines (or none),
    // a second series (or none) and the colours of the two series. The element adds its own level
    // lines (a pipe's obvert on a depth graph; a pit's outlet obvert, freeboard limit and surface on
    // an HGL graph) and a channel its velocity note on a profile of maximum water levels.
    void OpenResultChart(CPluvixView* view, int n, const float* x, const float* y, const std::string& xTitle,
                         const std::string& yTitle, const std::string& windowTitle,
                         const std::vector<GraphLineRecord>* lines, const float* y2, COLORREF colour1,
                         COLORREF colour2);
    // True when the storm is one of the element's marked storms.
    bool HasMarkedStorm(const CStorm* storm) const;
    // The Printout Level of Detail dialog for the element; OK writes both printout fields back.
    void EditPrintoutDetail();

    // Writes the element's carried-over attribute texts into the extra columns of its layer
    // (fieldList: the index of g_ShapeList's attribute field list), each text under the column of
    // the same position.
    void WriteCarriedOverAttributes(DBFHandle attributes, int record, int fieldList) const;

    // The name, cut to its first 40 characters.
    void SetName(std::string_view name);
    const std::string& GetName() const { return m_Name; }
    // The working copy for copy index k, or null when there is none.
    cadshape* GetWorkingCopy(int k) const;
    int GetWorkingCopyCount() const { return static_cast<int>(m_WorkingCopies.size()); }
    // Takes ownership of a new working copy (appended as the next copy index) and makes this
    // element its master.
    void AddWorkingCopy(std::unique_ptr<cadshape> copy);
    // Copies made one storm at a time: OpenWorkingCopySlots deletes the copies and opens count
    // empty places; CreateWorkingCopy(k) makes copy k in its place and DeleteWorkingCopy(k) deletes
    // it again, leaving the place empty; CloseWorkingCopySlots removes the places (what the element
    // keeps of merged results stays). Different copy indices may be made and deleted at once.
    void OpenWorkingCopySlots(int count);
    void CreateWorkingCopy(int k);
    void DeleteWorkingCopy(int k);
    void CloseWorkingCopySlots();

    // ----- Fields, in declared order.
    std::string m_CriticalDurationMajor;       // not stored in the project file
    std::string m_CriticalDurationMinor;
    CStorm* m_CriticalStormMajor = nullptr;    // not owned
    CStorm* m_CriticalStormMinor = nullptr;    // not owned
    CSafePtrList<CStorm> m_MarkedStorms;       // not owned
    std::vector<std::unique_ptr<cadshape>> m_WorkingCopies; // owned; copy k belongs to run storm k
    cadshape* m_Master = nullptr;              // in a working copy: the element it was copied from
    UnsteadyModelIndices m_ModelIndices;
    CSafePtrList<std::string> m_ImportedAttributes; // owned texts of extra GIS attribute columns
    int m_Id = 0;
    int m_OwnPrintoutLevel = 0;                // 1: the element's own printout level applies
    int m_PrintoutLevel = 2;                   // 1 (most cryptic) to 5
    int m_CriticalStormIndex = 0;
    int m_LabelSide = 0;                       // 1: the label text ends at the label point
    int m_InView = 1;
    std::string m_Name;                        // at most 40 characters
    CSafePtrList<float> m_StormSeries;         // owned arrays, one per storm of the last run
    std::string m_Comments;
    // The run's steps read an element's series and its kind together: they share a cache line.
    float* m_CurrentSeries = nullptr;          // not owned: the shown storm's entry of m_StormSeries
    int m_Kind = 0;
    int m_DataComplete = 0;
    int m_LabelOffsetX = 0;
    int m_LabelOffsetY = 0;
    double m_X = 0.0;
    double m_Y = 0.0;
    int m_Selected = 0;
    cadshape* m_Next = nullptr;                // the next element of the container's chain
    int m_IsNode = 0;
    int m_IsLink = 0;
    // Kinds 3, 4 and 5: the cross-section is seen looking upstream (its sides swapped). The common
    // record carries it in the place of the printout level.
    int m_SectionReversed = 0;

    // IsOnLabel with the label font of the screen measured in dc.
    bool IsOnLabelIn(CDC& dc, double x, double y);

private:
    // The label lines, the colour and the box of the label as measured in dc.
    struct LabelBox {
        std::string line1;
        std::string line2;
        COLORREF colour = 0;
        int width = 0;
        int height = 0;       // twice the first line's height
        int lineHeight = 0;   // the first line's height
    };
    LabelBox MeasureLabel(CDC& dc);
    // The label as drawn on screen: its lines, colour and box, the font and the kind of device it
    // was drawn for, and the bitmap that holds it. Redrawing the plan copies the bitmap again as
    // long as none of these changed, instead of measuring and writing the text anew.
    struct LabelImage {
        LabelBox box;
        LOGFONT font;
        const std::type_info* device = nullptr;
        CBitmap bitmap;
        bool written = false; // the text is in the bitmap
    };
    // The label image for drawing on dc: the one kept while nothing changed, else a new one measured
    // in the memory device context (its text not written yet).
    LabelImage& PrepareLabelImage(CDC& dc, CDC& memory);
    // Writes the label's lines into a new bitmap compatible with dc, through the memory device context.
    void WriteLabelImage(CDC& dc, CDC& memory, LabelImage& image);
    std::unique_ptr<LabelImage> m_LabelImage;
    // For a link: the x of the straight line through its end points at the label point's height.
    bool LinkLineXAtLabel(double& lineX) const;
    // A link's or sub-catchment's peak flow for the storm shown on the plan (0 when it has none).
    float DisplayedPeakFlow() const;
};

// What the Printout Level of Detail dialog ("CPrintoutDetailDlg") shows and returns: the mode (0 as
// per the project options, 1 the element's own level) and the level 1 to 5.
class CPrintoutDetailData : public CDialogData {
public:
    int m_Mode = 0;
    int m_Level = 2;
};

// Moves the point by (dx, dy), then turns it about the centre by the angle in radians.
void RotatePointAbout(double& x, double& y, double centreX, double centreY, double dx, double dy, double angle);

// The number of overflow routes (kind 5) in a list of elements.
int CountOverflowRoutes(const CSafePtrList<cadshape>& list);

// Checks the cells of an imported row whose numbers are listed (at most fifteen; 0 names no cell):
// when one is empty the report becomes "<name> Data is incomplete\r\n" and the result is false.
bool CheckRequiredFields(std::string& report, const ImportRow& row, std::span<const int> cellNumbers);

// The display text of one size of a pipe type: the size's own name, or "%g x %g" of its width and
// height (m) for a rectangular type. Empty when there is no type or no size at that position.
std::string FormatPipeSizeText(const CPipeType* type, int sizeIndex);

// Cuts a text to its first maxCharacters characters (UTF-8 aware).
std::string CutToCharacters(std::string_view text, std::size_t maxCharacters);

// The element as the class T, or null when it is none: an element whose class is exactly T is told
// by its type alone, without the walk of dynamic_cast through the class tree (the run loops ask
// this of every element at every step); any other goes through dynamic_cast.
template <class T, class Element>
T* ElementAs(Element* element)
{
    if (!element) return nullptr;
    if (typeid(*element) == typeid(T)) return static_cast<T*>(element);
    return dynamic_cast<T*>(element);
}

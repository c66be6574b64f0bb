#pragma once
// The network container: the one shapelist of the open project (g_ShapeList) holds every element of
// the plan in a chain, newest element first. Every subsystem walks the network through it. It offers
// the chain with its cursor and the element counters, look-ups by id, name and position, the storm
// whose results are shown, the network section of the project file, the topology rules that join
// links to nodes, and the per-storm working copies of a parallel run.
//
// The container owns the elements of its chain: DeleteAll deletes them. Its destructor only forgets
// them, because a temporary container lends its elements to the network before it goes; the
// document empties the network with DeleteAll before it deletes the container.
//
// The cursor is shared by every walk that uses it (NextElement, FindNearest, HitTest, the network
// section): such walks are never nested. The look-ups by name and id walk without the cursor.

#include "platform/RuntimeClass.h"
#include "platform/SafePtrList.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

class CArchive;
class CConveyance;
class CDBField;
class CDC;
class CPluvixView;
class CVessaDoc;
class Node;
class cadshape;
struct CPoint;
struct CRect;

// True when the two names are equal ignoring the case of the letters A to Z.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

class shapelist : public CObject {
    DECLARE_SERIAL(shapelist)

public:
    // The four lists of extra GIS attribute columns, one per kind of layer.
    static constexpr int kAttributeFieldLists = 4;
    static constexpr int kPipeAttributeFields = 0;
    static constexpr int kNodeAttributeFields = 1;
    static constexpr int kRouteAttributeFields = 2;
    static constexpr int kCatchmentAttributeFields = 3;
    // Element kinds that FindNearest's filter names besides the kind codes.
    static constexpr int kNearestAnyElement = 0;
    static constexpr int kNearestNodesOnly = 1;

    shapelist();
    // Forgets the chain without deleting its elements; deletes the attribute-field descriptors.
    ~shapelist() override;
    shapelist(const shapelist&) = delete;
    shapelist& operator=(const shapelist&) = delete;

    // ----- Chain and counters

    // Puts the element at the head of the chain, makes it the cursor and counts it.
    void AddShape(cadshape* element);
    // Deletes the working copies of every element, then uncounts the element and unlinks it; the
    // cursor moves to the element that followed it. The element itself is not deleted. An element
    // that is not in the chain changes nothing but the working copies.
    void RemoveShape(cadshape* element);
    // Moves the cursor to the next element and returns it (null at the end; null stays null).
    cadshape* NextElement();
    // Reverses the chain in place.
    void ReverseOrder();
    int CountElements() const;
    // Deletes every background shape (g_BackgroundShapes) and every element (for the project's
    // network, after the plan view's undo history is emptied), empties the chain and
    // the cursor (and the list of named nodes), clears the document's modified flag (when a
    // document is given) and sets the five element counters to 0.
    void DeleteAll(CVessaDoc* document);

    cadshape* GetHead() const { return m_Head; }
    cadshape* GetCursor() const { return m_Cursor; }
    // Sets the cursor to the head and returns it, to begin a walk with NextElement.
    cadshape* StartWalk();

    // ----- Look-ups: each walks the chain from the head and returns the first match or null.

    // The element with the id (and the kind when kind is not 0).
    cadshape* FindById(int id, int kind = 0) const;
    // The element whose name equals the text ignoring case (and of the kind when kind is not 0).
    cadshape* FindByName(std::string_view name, int kind = 0) const;
    // The first node whose name equals the text ignoring case.
    Node* FindNodeByName(std::string_view name) const;
    // As FindNodeByName, always in the project's network g_ShapeList.
    static Node* FindNodeInNetwork(std::string_view name);
    // The pit (kind 8) or detention basin (kind 9) whose name equals the text ignoring case.
    Node* FindPitByName(std::string_view name) const;
    Node* FindBasinByName(std::string_view name) const;
    // The link of the kind whose two end nodes are set and carry exactly these names.
    cadshape* FindLinkBetween(std::string_view upstreamName, std::string_view downstreamName, int kind) const;
    // True when a node's name equals the text exactly.
    bool NodeNameExists(std::string_view name) const;
    // False when an element other than the given one has the name, ignoring case.
    bool IsNameUnique(std::string_view name, const cadshape* element) const;
    // True when a detention basin has its data-complete flag set.
    bool HasCompleteBasin() const;
    // Starts from the first element's position and lets every element widen the box; an empty
    // chain leaves the outputs unchanged.
    void GetExtents(double& minX, double& minY, double& maxX, double& maxY) const;

    // ----- Positions

    // The element nearest to the point (filter 1: nodes only; 0 or below: any element; above 1:
    // elements of that kind). Within a squared distance of 50 a node is preferred to an element
    // that is not one. Null when nothing passes the filter nearer than 99999. The cursor is left on
    // the result.
    cadshape* FindNearest(double x, double y, int filter);
    // The element under the mouse: one whose label holds the point (onLabel 1), a node within a
    // squared distance of 50, or the nearest element (onLabel 0). Null only without elements.
    cadshape* HitTest(CPluvixView* view, double x, double y, int* onLabel);

    // ----- Drawing and zoom of the whole network (model/NetworkDrawing.cpp)

    // Empties g_VisibleElements, lets every element set its in-view flag against the part of the
    // plan the view shows and appends the elements in view to g_VisibleElements.
    void UpdateVisibility(CPluvixView* view);
    void UpdateVisibility(const CRect& visibleRect);
    // For every element in view (every element with the all flag): its label, then its shape; then
    // the grips of the view's selected element; then the title block at the drawing's bottom right
    // corner. Everything in exclusive-or mode, so that drawing twice restores the plan.
    void DrawAll(CDC* dc, CPluvixView* view, int all);
    // The document's three title-block lines, right-aligned in "Arial", white on black copied with
    // exclusive-or so that the block's bottom right corner lies on the drawing's bottom right corner
    // (with the window flag: on the window's). Text height 36 × scale, or 36 / g_DrawingZoom with the
    // window flag.
    void DrawTitleBlock(CDC* dc, CPluvixView* view, int window, double scale);
    // The flooded areas of the last run's results, drawn first (copying, not exclusive-or) so that
    // the network is drawn over them: only with results of the lite or full unsteady model and a
    // default hydrological model other than the RORB and WBNM ones. The scale (drawing units per
    // metre) comes from the longest link other than an overflow route; without one nothing is drawn.
    // The overflow routes in view make their flood outlines, the nodes in view trim them and draw
    // their flooded areas, then the routes fill their outlines.
    void DrawResultsOverlay(CDC* dc, CPluvixView* view);
    // Erases the dotted outline of the view's block, moves the block so that its centre is the point
    // and draws the outline there.
    void DrawBlockOutline(CPluvixView* view, CDC* dc, CPoint centre);
    // Prints the plan on one page of the printer, isotropic: the window is the view's client area
    // at its scroll position (g_PrintCurrentWindowOnly) or the whole drawing, the viewport the
    // page's printable size. With a solid black pen one unit wide: the background shapes (when
    // shown), every element's printed label and printed shape, then the title block at the scale
    // g_PrintLabelHeight / 14.
    void Print(CDC* dc, CPluvixView* view);
    // The title block on a printer: the three lines right- and bottom-aligned with the inverting mix
    // mode, 6 x s units left of the corner (s = 2, or g_DrawingZoom with the window flag), the third
    // line at the corner's height, the second 18 x s x scale units higher, the first 36 x s x scale.
    void PrintTitleBlock(CDC* dc, CPluvixView* view, int window, double scale);
    // Zooms the whole drawing by the factor (which comes back as the factor applied): discards the
    // undo history, keeps the drawing within 32000 units unless g_AllowLargeDrawing, refuses (result
    // 0) a zoom out that would leave the drawing smaller than the window unless allowShrink, scales
    // the map transform, the zoom and the drawing size, reconnects the network and scales every
    // element (nodes last) and every background shape. 1 when zoomed.
    int ZoomBy(CPluvixView* view, CVessaDoc* document, double& factor, int allowShrink);
    // Scales every element (nodes last), g_DrawingZoom and g_MapScale by the factor.
    void ScaleAll(double factor);
    // Moves every element that has a place (x not -32760) by (dx, dy); with the background flag also
    // every background shape, and the map origin so that map coordinates stay where they were.
    void MoveAll(double dx, double dy, int withBackground);
    // The entities of the DXF plan (map units), oldest element first: g_DxfHandleCounter starts at
    // 0x1000; pipes on "PIPES" (with the size flag and a size chosen, followed by the size text),
    // channels on "CHANNELS", overflow routes on "OVERFLOW_ROUTES", nodes on "BRIDGES", "CULVERTS",
    // "PITS", "BASINS" or "NODES", each with its label (links with the link option, nodes with the
    // node option); sub-catchments and flow-control links are not written. Then every background
    // shape on "BACKGROUND".
    void WritePlanDxf(CVessaDoc* document, std::FILE* file, int linkLabelOption, int nodeLabelOption,
                      const std::string& textHeight, int pipeSizeLayers);

    // ----- Pipe lengths

    // After a drawing was imported without a scale: with the true length the user gave the
    // reference link, factor = that length squared / its drawn length squared, and every pipe takes
    // its drawn length scaled by the factor. Then g_PipeLengthsUnscaled is cleared. A reference
    // without a length or without a drawn length changes nothing.
    void ScalePipeLengths(CPluvixView* view, CConveyance* reference);

    // ----- Pipe data base maintenance (pipes hold a type index and a size index into g_PipeTypeList)

    // After a size of the type was removed: the type's pipes at the removed index take the
    // replacement index, those at a greater index move down by one.
    void RenumberPipeSizes(int typeIndex, int removedIndex, int replacementIndex);
    // Every pipe of an existing type takes the type's shape and, when its size exists, the size's
    // diameter, width, height and wall thickness.
    void RefreshPipeSizes();
    // Every pipe of an existing type takes the position of the first size of its type whose diameter
    // lies within 0.5 mm of the pipe's; without one its index stays.
    void MatchPipeSizeIndices();

    // ----- Results

    // Points every element's current result arrays at entry stormIndex of its per-storm lists.
    // False when a node's list is too short for the entry (the walk stops there).
    bool SelectStormResults(int stormIndex);

    // ----- Text lines of the legacy-file imports

    // Reads one line of at most size - 1 characters (never more than 255; the rest of a longer line
    // comes back as the next line) with its line end, without its leading blanks and tabs. Returns
    // the buffer, or null at the end of the file.
    static char* ReadTrimmedLine(char* buffer, int size, std::FILE* file);
    // True when the text begins with "sta" or "not" in any case, or when its first character other
    // than blanks and tabs is "*".
    static bool IsCommentLine(const char* text);

    // ----- Files of the older Okrim program (exchange/cad/OkrimImport.cpp)

    // Reads an Okrim pipe data file into this network. 1 when its "end" line was reached; 0 when the
    // file ended without it or the import stopped on an error, in which case the project is put
    // back as it was (with a document). Conversion notes are appended to notes.
    int ImportOkrimPipeFile(const std::string& fileName, std::string& notes, CVessaDoc* document);
    // The layout of the pits made from the file's coordinates (first pass of the pipe import).
    void ComputeOkrimLayout(int count, CVessaDoc* document, double& scale, double& offsetX, double& offsetY,
                            double maxX, double maxY, double minX, double minY);
    // Reads an Okrim run and rainfall file: the loss model and the storms. 0 when the file ends
    // before its header or cannot be read whole (nothing is then changed), else 1.
    static int ImportOkrimRunFile(const std::string& fileName);

    // ----- The network section of the project file

    // Writes the section (oldest element first) or reads it: each element is made from its kind
    // code and reads its own record; links are then re-attached to their nodes and sub-catchments
    // to theirs by the names their records hold.
    void Serialize(CArchive& ar) override;

    // The project's list of named nodes: an int count, then each node's name. Reading looks every
    // name up among the nodes (ignoring case) and appends the node found; a name that no node
    // carries is dropped, and a count of 10000 or more is read and dropped whole. Writing writes
    // only the entries that are nodes of this network.
    void ReadNamedNodes(CArchive& ar, CSafePtrList<Node>& list) const;
    void WriteNamedNodes(CArchive& ar, const CSafePtrList<Node>& list) const;
    // The reader's last step: every link takes the nodes its record names (ignoring case) as its
    // ends when they lie near enough, and every sub-catchment the node its record names.
    void ReattachByNames();

    // ----- Topology

    // Snaps the ends of a link, or a sub-catchment, onto the nodes near them.
    void SnapLinkToNodes(CPluvixView* view, cadshape* element);
    // SnapLinkToNodes on every element, then BuildTopology.
    int ReconnectNetwork(CPluvixView* view, int report);
    // Rebuilds every node's outgoing and incoming lists from the links' end nodes; 1 when the
    // network obeys the rules of connection, 0 after the message of the first rule broken.
    int BuildTopology(int report);
    // After the user moved an element: link ends and sub-catchments near a moved node follow it; a
    // moved link is snapped. Then the topology is rebuilt.
    void ReattachLinksToNode(CPluvixView* view, CDC* dc, cadshape* moved);
    // The element has been, or is being, taken out of the network: no element of the network keeps a
    // pointer to it. A removed link leaves its end nodes' lists (its upstream node re-derives its
    // data-complete flag); a removed node is detached from every element (DetachNode) and loses its
    // own connections; a removed sub-catchment leaves its node. The element keeps its own end nodes
    // or node, so that it can come back. True when an element of the network reports its data
    // incomplete after losing a removed node.
    bool DisconnectElement(cadshape* element);
    // Takes out of the network, and deletes, every link whose two ends are on the same node.
    void RemoveSelfLoops();

    // ----- Data bases

    // Every pit (kind 8) takes the inlet relation coefficients of its data-base size again, after
    // the pit data base changed.
    void UpdatePits();

    // ----- Merge of the project's companion file of changes (model/ModMerge.cpp)

    // After the document's file was read: when its companion ".MOD" file exists and the user agrees,
    // pipes take the names and pits the pressure-change coefficients the file gives. 1 when the
    // file held a pipe line. The project's path is the document's unless another is given (while a
    // file is read, the document still carries the path of the project it replaces).
    int MergeModFile(CPluvixView* view, CVessaDoc* document, const std::string& projectPath = std::string());

    // ----- Per-storm working copies

    // Deletes every element's copies; then, in a parallel run, makes count copies of every element
    // and re-links them so that copy i of each element points at copy i of the others.
    void CreateWorkingCopies(int count);
    // For copy index 0, 1, ... (the first element's copy count) in that order, every element takes
    // back the results of that copy.
    void MergeWorkingCopyResults();
    void DeleteWorkingCopies();

    // The same copies made and merged one storm at a time, as each storm's task starts and ends, so
    // that only the copies of the storms running at the time exist: OpenStormCopies deletes every
    // element's copies and, in a parallel run, opens count empty places; CreateStormCopies(k) makes
    // copy k of every element and links them; MergeStormCopies(k) has every element take back the
    // results of its copy k and deletes the copies k; CloseStormCopies removes the places. Copies of
    // different storms may be made and merged in any order (not at the same time: the caller holds
    // one lock around each); each storm's results land in its entries all the same, and what only
    // one copy leaves in an element (its current series, an end volume) is the last storm's.
    void OpenStormCopies(int count);
    void CreateStormCopies(int k);
    void MergeStormCopies(int k);
    void CloseStormCopies();

    // ----- Fields
    cadshape* m_Cursor = nullptr;
    int m_HasPits = 0;       // the last network section read held a pit
    int m_Template = 0;      // while 1 the network section is written empty
    // While 1 the network section read is a copy of the open project being put back: an overflow
    // route without a polyline, which a file's section leaves out, comes back with the rest.
    int m_ReadingProjectCopy = 0;
    std::array<CSafePtrList<CDBField>, kAttributeFieldLists> m_AttributeFields;  // owned descriptors
    cadshape* m_Head = nullptr;

private:
    // ScaleBy on every element that is not a node, then on every node.
    void ScaleElements(double factor);
    void WriteSection(CArchive& ar);
    void ReadSection(CArchive& ar);
    void ReadEntry(CArchive& ar);
    void SnapLinkEnds(cadshape* element);
    void SnapCatchment(cadshape* element);
};

#pragma once
// Long sections: the profile of the network along a route of links from a top node down to a bottom
// node. The project keeps the routes the user named for the DXF long-section drawing as saved
// definitions in g_LongSections (view/Globals.h), each with the datum and starting chainage the
// drawing used, so that the drawing can be made again later. This file holds the definition record,
// the list's place in the project file, the route search that every long-section feature uses, the
// check that drops definitions whose route is gone, and the model side of the dialog that asks for
// the two end nodes of a route by name.

#include "platform/SafePtrList.h"
#include "platform/Services.h"

#include <string>
#include <string_view>

class CArchive;
class CConveyance;
class CDialogControl;
class CVessaDoc;
class Node;
class shapelist;

// One saved long section (a plain record, owned by g_LongSections).
class LongSectionDefinition {
public:
    // Empty names and title, datum and starting chainage 0.
    LongSectionDefinition() = default;

    // The record: title, top node name, bottom node name (texts), starting chainage, datum
    // elevation (floats). Files of format version 98.57 or older hold no datum: it stays 0.
    void Serialize(CArchive& ar);

    float m_DatumElevation = 0.0f;    // m; the level of the drawing's datum line
    std::string m_Title;              // "<top> to <bottom>"
    std::string m_TopNodeName;        // as the node spells it
    std::string m_BottomNodeName;
    float m_StartingChainage = 0.0f;  // m; the chainage of the top node in the drawing
};

// The project file's list of definitions: an int count, then each record in list order. Reading
// first deletes the definitions held (whatever the version), then reads the list only from files of
// format version above 1.29; a count of 0 or less reads nothing. A count the rest of the file cannot
// hold, or a record that ends early, is a damaged file: the archive's exception, with the list left
// empty.
void SerializeLongSections(CArchive& ar);

// Deletes every definition of g_LongSections and empties the list.
void DeleteLongSections();

// A new definition for the route from top to bottom, appended to g_LongSections: its title is the
// two names given joined by " to ", its node names are those of the two nodes. The caller has
// checked the route, marks the project modified and remembers the definition as the current one.
LongSectionDefinition* AppendLongSectionDefinition(std::string_view topName, std::string_view bottomName,
                                                   const Node& top, const Node& bottom);

// The refusal of a route through a multiple channel, a pump or a flow-control device.
inline constexpr const char* kRouteThroughDeviceMessage =
    "Sorry.  Animations are not available for paths that include pumps or multi channels.";

// The route of links from the top node down to the bottom node: 1 when found, with the links in
// order in route and the sum of their lengths in length; 0 when there is none (route then holds
// the last links tried). With anyConduit clear only pipes count; with it set any link but an
// overflow route does. A node's next link is its outgoing link, else its twin pipe, else (when both
// are missing or led nowhere) the outgoing link of the node below the last orifice or weir leaving
// it; the orifice or weir itself is not part of the route. A route that meets a multiple channel or
// a pump or other device says so (kRouteThroughDeviceMessage) and returns 0. The search never
// loops: a dead end, a link of the wrong kind or a return to a link already on the route makes it
// try again without the link that led there.
int FindRouteBetweenNodes(Node* top, Node* bottom, CSafePtrList<CConveyance>& route, float& length, int anyConduit);

// Removes from g_LongSections (and deletes) the first definition whose top or bottom node is no
// longer in the network, or between whose nodes no route of any conduit exists, and returns 0;
// returns 1 when every definition passes. Callers repeat it until it returns 1. The one-argument
// form checks against the given network, the other against g_ShapeList (every definition fails
// without one).
int CheckLongSectionDefinitions(const shapelist& network);
int CheckLongSectionDefinitions();

// What the "Add a Long Section" dialog asks for: the names of the two end nodes of a route.
class CAddLongSectionData : public CDialogData {
public:
    // The any-conduit flag comes from g_UnsteadyHydraulics; callers may change it before the dialog
    // is shown.
    explicit CAddLongSectionData(CVessaDoc* owner);

    // The dialog's OK: both names must be exact names of nodes of the network (letter case counts),
    // and a route must run from the from node down to the to node. A refusal moves the focus to the
    // control that holds the unknown name (when given), shows its message and returns false; then
    // the dialog stays open.
    bool AcceptNames(const shapelist& network, CDialogControl* fromControl, CDialogControl* toControl) const;

    CVessaDoc* m_Owner = nullptr;
    std::string m_FromName;   // "From pit (or node)"
    std::string m_ToName;     // "To pit (or node)"
    std::string m_Caption;    // when not empty, the dialog's title
    int m_AnyConduit = 0;     // 1: pipes and channels; 0: pipes only
};

// The refusals of the dialog.
inline constexpr const char* kNodeDoesNotExistFormat = "ERROR: %s does not exist.";
inline constexpr const char* kNoRouteMessage = "ERROR: There is no valid route between these two nodes.";
inline constexpr const char* kNoRouteAnyConduitHint =
    " The FromPit must be upstream of the ToPit, and there must be continuous pipes or channels between them.  "
    "(Overflow routes don't count).";
inline constexpr const char* kNoRoutePipesOnlyHint =
    " The FromPit must be upstream of the ToPit, and there must be continuous pipes between them.";

// ---------------------------------------------------------------------------------------------
// Measuring a route for its drawing

// The node's surface level as the long sections read it: the number of its surface-level text (0
// when blank).
float SurfaceLevelOfText(const Node& node);
// The surface level a drawing shows for the node, as text and as a number: a basin with a storage table
// the top of its table (as its surface-level text would hold it), any other node its surface-level
// text. Reading it changes nothing in the project.
std::string DrawnSurfaceLevelText(const Node& node);
float DrawnSurfaceLevel(const Node& node);

// A level that a node's drawing water level must lie within to count as set.
inline bool IsDrawingWaterLevelSet(float level) { return level <= 9999.0f && level >= -999.0f; }

// Rounds a positive scale ratio down to 1, 2 or 5 times a power of ten (37.4 -> 20, 10.0 -> 5,
// 10.5 -> 10, 0.34 -> 0.2); a ratio of 0 or less, or not a number, is returned as it is.
float RoundScaleRatioDown(float ratio);

// Walks the main outlets from the top node down to the bottom node (or to where they end) and
// measures the route: lowLevel is the rounded-down axis minimum of the lowest downstream invert
// and the highest ground (the drawing's datum), highLevel the highest ground, bank or water level
// met (unrounded). With results the nodes' drawing water levels count (an unset one is first set
// from the start of the node's level series), and, without the DXF flag, a sag pit's pond plus
// 1 m. Returns the scale ratio horizontal to 1 vertical: length x 0.5 / (high - low), or for the
// DXF drawing length x 0.6827586206896552 / (high - low) rounded down by RoundScaleRatioDown.
float MeasureLongSectionRoute(CVessaDoc* document, int withResults, float& lowLevel, float& highLevel, Node* top,
                              Node* bottom, int dxf);

// The length of the longest route among the saved definitions of g_LongSections (routes of any
// conduit; a definition whose nodes or route are gone counts 0). routeLength receives the length of
// the (last) definition whose top node is the given node; along that definition's route highLevel
// is raised to the highest ground of its pipes (with results also their upstream nodes' set
// drawing water levels) and the upstream bank level of its channels. The one-argument network
// form looks the nodes up in the given network, the other in g_ShapeList.
float MeasureSavedLongSections(const shapelist& network, CVessaDoc* document, Node* top, float& routeLength,
                               int withResults, float& highLevel);
float MeasureSavedLongSections(CVessaDoc* document, Node* top, float& routeLength, int withResults, float& highLevel);

#pragma once
// The element operations behind the plan view's element commands: pasting a copy under a new name,
// reversing a link, the flood-mapping straight line of a route, and the look-ups of Find (the first
// element whose data are incomplete, and the point of the plan that shows an element).

#include <string>

class CConveyance;
class cadshape;
class shapelist;

// The name format and the name counter of a pasted element of the kind ("P%d" and the pipe counter
// for a pipe; pumps, hydro-brakes, orifices and weirs count with the overflow routes). False for a
// kind that cannot be pasted (culverts, circular channels).
bool GetPasteNameRule(int kind, const char*& format, int*& counter);

// Paste Shape: a new element of the copied element's kind by its default constructor, the copied
// element's data, a name from the kind's counter (names that an element of the network already
// carries, ignoring case, are passed over and the counter moves past them), as many working copies
// as the copied element has, moved by (dx, dy). A link or sub-catchment is marked incomplete; the
// element is added to the container, then a link's nodes and a sub-catchment's node are cleared.
// Null for a kind that cannot be pasted.
cadshape* PasteElementCopy(shapelist& list, const cadshape& copied, double dx, double dy);

// Reverse Direction: the link's upstream and downstream nodes change places, and so do its start and
// end points; an overflow route or flow-control link also turns its polyline round, so that its
// first vertex stays at the downstream end.
void ReverseLinkDirection(CConveyance& link);

// Find ?????: the first element in container order whose data are incomplete and which is neither a
// pipe with its pipe type nor a pit with its pit type; else the first incomplete element; else null.
cadshape* FindFirstIncompleteElement(const shapelist& list);

// The point that Find scrolls to: an overflow route's middle (the midpoint of its middle vertex and
// the next, the middle vertex found again first); any other element's position.
void GetFindPosition(cadshape& element, double& x, double& y);

// The words Find ????? uses for an element that is off the drawing area: "There is a catchment",
// "There is an overflow route", "There is a node" or "There is a link", followed by the rest of the
// message.
std::string IncompleteOffDrawingMessage(const cadshape& element);

// True when the element is an overflow route (kind 5) whose polyline has at least two segments: only
// such a route offers "Treat as straight line for flood mapping".
bool OffersStraightLineForFloodMapping(const cadshape& element);
// The route's straight-line flag for flood mapping (its length-measure mode 1), and its change.
bool IsTreatedAsStraightLine(const cadshape& element);
void ToggleStraightLineForFloodMapping(cadshape& element);

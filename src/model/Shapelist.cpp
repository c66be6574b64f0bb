/*
 * Holds the network's elements in one chain linked through their own m_Next, with the head and a
 * walking cursor kept here. AddShape and RemoveShape keep the global element counters in step with
 * the chain, and DeleteAll frees the elements and empties the global lists that point to them. The
 * look-ups mostly run down the chain and return the first match, so the order of the elements
 * decides between duplicates. StartWalk and NextElement share the single cursor, which
 * FindNearest, HitTest and changes to the chain also move. After a run, SelectStormResults points
 * the elements at the series of one storm.
 */
#include "model/Shapelist.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "exchange/cad/Globals.h"
#include "exchange/gis/DBField.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "platform/SharedSeries.h"
#include "view/BkgShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Registers the class with MFC so that an archive can create it by name; the 0 is the schema
// number stored with it.
IMPLEMENT_SERIAL(shapelist, CObject, 0)

namespace {

// Changes A to Z only, whatever the locale; other bytes must match exactly in the comparisons
// built on it.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The counters that an element of this kind and these flags is counted in.
void CountElement(const cadshape& element, int step)
{
    // One element can enter several counters, as a node that is also a basin does. Its kind and
    // flags must be the same on removal as on adding, or the counters drift from the chain.
    if (element.m_IsLink && element.m_Kind != kKindOverflowRoute && element.m_Kind != kKindPump)
        g_LinkCount += step;
    if (element.m_IsNode) g_NodeCount += step;
    if (element.m_Kind == kKindDetentionBasin) g_BasinCount += step;
    if (element.m_Kind == kKindIrregularChannel) g_IrregularChannelCount += step;
    if (element.m_Kind == kKindCatchment) g_CatchmentCount += step;
}

// Within this squared distance a node is preferred to the nearest element that is not one.
constexpr float kNodePreferenceDistance = 50.0f;
// A squared distance, about 316 drawing units; FindNearest does not find elements at or beyond it.
constexpr float kNearestStartDistance = 99999.0f;

} // namespace

// The length test comes first, so the loop can index both names without running past either.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

shapelist::shapelist() = default;

shapelist::~shapelist()
{
    // The entries of these lists are freed here. The elements are not: DeleteAll frees them, and
    // the destructor only drops its pointers.
    for (auto& list : m_AttributeFields) list.DeleteAllAndClear();
    m_Head = nullptr;
    m_Cursor = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Chain and counters

void shapelist::AddShape(cadshape* element)
{
    // The new element goes to the front, so a walk meets the latest one first. Its m_Next is
    // overwritten, so it must not already be in a chain.
    if (!element) return;
    element->m_Next = m_Head;
    m_Head = element;
    m_Cursor = element;
    CountElement(*element, +1);
}

// Takes the element out without deleting it; the caller still holds it. The working copies are
// deleted even when the element is null or not in the chain.
void shapelist::RemoveShape(cadshape* element)
{
    DeleteWorkingCopies();
    if (!element) return;
    cadshape* previous = nullptr;
    for (cadshape* e = m_Head; e; previous = e, e = e->m_Next) {
        if (e != element) continue;
        if (previous) previous->m_Next = e->m_Next;
        else m_Head = e->m_Next;
        // The cursor lands on the follower, so a NextElement right after the removal steps past
        // that one.
        m_Cursor = e->m_Next;
        e->m_Next = nullptr;
        CountElement(*e, -1);
        // The list of elements in view never holds an element that left the network.
        if (POSITION pos = g_VisibleElements.Find(e)) g_VisibleElements.RemoveAt(pos);
        return;
    }
}

cadshape* shapelist::NextElement()
{
    // At the end the cursor becomes null and stays null until StartWalk or another cursor change.
    // Nested walks would disturb each other.
    if (m_Cursor) m_Cursor = m_Cursor->m_Next;
    return m_Cursor;
}

cadshape* shapelist::StartWalk()
{
    m_Cursor = m_Head;
    return m_Cursor;
}

// Relinks the elements in place, so A, B, C becomes C, B, A; this turns the newest-first order of
// AddShape into the order of adding. The cursor stays on its element, so a new walk needs
// StartWalk.
void shapelist::ReverseOrder()
{
    cadshape* reversed = nullptr;
    cadshape* e = m_Head;
    while (e) {
        cadshape* next = e->m_Next;
        e->m_Next = reversed;
        reversed = e;
        e = next;
    }
    m_Head = reversed;
}

int shapelist::CountElements() const
{
    int count = 0;
    for (const cadshape* e = m_Head; e; e = e->m_Next) ++count;
    return count;
}

// Frees every element of the chain. The order matters: whatever refers to the elements through the
// undo history goes first, then the elements, then the list entries and the counters.
void shapelist::DeleteAll(CVessaDoc* document)
{
    DeleteBackgroundShapes();
    // The plan's undo history refers to the network's elements: it goes with them, before them.
    if (this == g_ShapeList) {
        // The history is discarded only for the network's own list; deleting another shapelist
        // leaves it alone.
        if (CPlanViewAccess* access = PlanViewAccess()) access->DiscardUndoHistory(nullptr);
    }
    // Each element is deleted only after the walk has moved past it.
    m_Cursor = m_Head;
    while (m_Cursor) {
        cadshape* element = m_Cursor;
        m_Cursor = m_Cursor->m_Next;
        delete element;
    }
    m_Head = nullptr;
    m_Cursor = nullptr;
    // No entry may outlive its node or element.
    g_NamedNodes.RemoveAll();
    g_OrderedNodes.RemoveAll();
    g_VisibleElements.RemoveAll();
    // An emptied document counts as unmodified.
    if (document) document->SetModifiedFlag(false);
    g_LinkCount = 0;
    g_NodeCount = 0;
    g_BasinCount = 0;
    g_IrregularChannelCount = 0;
    g_CatchmentCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Look-ups

cadshape* shapelist::FindById(int id, int kind) const
{
    // Kind 0 accepts every kind.
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if (e->m_Id == id && (kind == 0 || e->m_Kind == kind)) return e;
    return nullptr;
}

cadshape* shapelist::FindByName(std::string_view name, int kind) const
{
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if ((kind == 0 || e->m_Kind == kind) && NamesEqualIgnoringCase(e->m_Name, name)) return e;
    return nullptr;
}

Node* shapelist::FindNodeByName(std::string_view name) const
{
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (!e->m_IsNode || !NamesEqualIgnoringCase(e->m_Name, name)) continue;
        // An element flagged as a node that is not a Node object is passed over, and the search
        // goes on.
        if (auto* node = dynamic_cast<Node*>(e)) return node;
    }
    return nullptr;
}

Node* shapelist::FindNodeInNetwork(std::string_view name)
{
    return g_ShapeList ? g_ShapeList->FindNodeByName(name) : nullptr;
}

Node* shapelist::FindPitByName(std::string_view name) const
{
    // The cast gives null both when no pit has the name and when the match is not a Node.
    return dynamic_cast<Node*>(FindByName(name, kKindPit));
}

Node* shapelist::FindBasinByName(std::string_view name) const
{
    return dynamic_cast<Node*>(FindByName(name, kKindDetentionBasin));
}

cadshape* shapelist::FindLinkBetween(std::string_view upstreamName, std::string_view downstreamName, int kind) const
{
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (e->m_Kind != kind) continue;
        const auto* link = dynamic_cast<const CConveyance*>(e);
        if (!link || !link->m_UpstreamNode || !link->m_DownstreamNode) continue;
        // Direction counts and so does case here: a link from A to B is not found when asked for
        // from B to A, nor under "a" and "b".
        if (link->m_UpstreamNode->m_Name == upstreamName && link->m_DownstreamNode->m_Name == downstreamName) return e;
    }
    return nullptr;
}

// Compares exactly, so "Pit1" and "PIT1" are different names here, unlike in IsNameUnique.
bool shapelist::NodeNameExists(std::string_view name) const
{
    for (const cadshape* e = m_Head; e; e = e->m_Next)
        if (e->m_IsNode && e->m_Name == name) return true;
    return false;
}

// Looks at elements of every kind, not just nodes. The element passed in is skipped so that it may
// keep its own name; null skips none.
bool shapelist::IsNameUnique(std::string_view name, const cadshape* element) const
{
    for (const cadshape* e = m_Head; e; e = e->m_Next)
        if (e != element && NamesEqualIgnoringCase(e->m_Name, name)) return false;
    return true;
}

bool shapelist::HasCompleteBasin() const
{
    for (const cadshape* e = m_Head; e; e = e->m_Next)
        if (e->m_Kind == kKindDetentionBasin && e->m_DataComplete) return true;
    return false;
}

void shapelist::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    // An empty network leaves the caller's four values untouched, so they need to be set
    // beforehand.
    if (!m_Head) return;
    // Starting from a real element avoids artificial limits; every element, the first included,
    // then widens the box.
    minX = maxX = m_Head->m_X;
    minY = maxY = m_Head->m_Y;
    for (cadshape* e = m_Head; e; e = e->m_Next) e->ExtendBounds(minX, minY, maxX, maxY);
}

// ---------------------------------------------------------------------------------------------
// Positions

cadshape* shapelist::FindNearest(double x, double y, int filter)
{
    cadshape* best = nullptr;
    float bestDistance = kNearestStartDistance;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (filter == kNearestNodesOnly && !e->m_IsNode) continue;
        // Filter values above kNearestNodesOnly are element kinds; values below it let every
        // element through.
        if (filter > kNearestNodesOnly && e->m_Kind != filter) continue;
        const float distance = e->DistanceSquaredTo(x, y);
        bool replace = false;
        // This branch is reached only after a replacement, so best is not null. A pipe at 10 gives
        // way to a node at 40, which gives way to a node at 20 but not to another pipe at 5.
        if (bestDistance < kNodePreferenceDistance) {
            // Inside the snapping radius a node wins over what is not a node, and among nodes the
            // nearer one.
            replace = e->m_IsNode && distance < kNodePreferenceDistance && (!best->m_IsNode || distance < bestDistance);
        } else {
            replace = distance < bestDistance;
        }
        if (replace) {
            best = e;
            bestDistance = distance;
        }
    }
    m_Cursor = best;
    return best;
}

// Label hits and nearby nodes end the walk early, so among overlapping elements the chain order
// decides. Otherwise the nearest element is returned however far away it is. In each case the
// cursor ends on the returned element.
cadshape* shapelist::HitTest(CPluvixView* view, double x, double y, int* onLabel)
{
    if (onLabel) *onLabel = 0;
    cadshape* e = StartWalk();
    if (!e) return nullptr;
    // Labels are tested at whole coordinates; the distances use the exact point.
    const double px = std::trunc(x);
    const double py = std::trunc(y);
    if (e->IsOnLabel(view, px, py)) {
        if (onLabel) *onLabel = 1;
        return e;
    }
    cadshape* nearest = e;
    float nearestDistance = e->DistanceSquaredTo(x, y);
    while ((e = NextElement()) != nullptr) {
        const float distance = e->DistanceSquaredTo(x, y);
        // A node this close is taken at once, even if a later element is nearer.
        if (e->m_IsNode && distance < kNodePreferenceDistance) return e;
        if (e->IsOnLabel(view, px, py)) {
            if (onLabel) *onLabel = 1;
            return e;
        }
        if (distance < nearestDistance) {
            nearest = e;
            nearestDistance = distance;
        }
    }
    m_Cursor = nearest;
    return nearest;
}

// ---------------------------------------------------------------------------------------------
// Pipe lengths

void shapelist::ScalePipeLengths(CPluvixView*, CConveyance* reference)
{
    // A reference without a length or with coinciding ends gives no scale; nothing changes then,
    // and the unscaled flag stays as it was.
    if (!reference || reference->m_Length <= 0.0f) return;
    const double dx = reference->m_EndX - reference->m_StartX;
    const double dy = reference->m_EndY - reference->m_StartY;
    const double drawnSquared = dx * dx + dy * dy;
    if (drawnSquared <= 0.0) return;
    const double length = reference->m_Length;
    // This is the square of the length per drawing unit: 50 m drawn as 100 units give 2500 / 10000
    // = 0.25, that is 0.5 m per unit.
    const double factor = length * length / drawnSquared;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (e->m_Kind != kKindPipe) continue;
        if (auto* pipe = dynamic_cast<CConveyance*>(e)) pipe->SetLengthFromScale(factor);
    }
    g_PipeLengthsUnscaled = 0;
}

// ---------------------------------------------------------------------------------------------
// Results

namespace {

// Entry index of a per-storm list as an array (a packed entry is unpacked in its place), or null
// when the list is too short.
float* EntryOf(CSafePtrList<float>& list, int index)
{
    return ExpandEntry(list, list.FindIndex(index));
}

// Entry index, or the last entry when the list is shorter (null when it is empty).
float* EntryOrLast(CSafePtrList<float>& list, int index)
{
    // With 3 entries, index 5 gives the third.
    const POSITION pos = list.FindIndex(index);
    return ExpandEntry(list, pos ? pos : list.GetTailPosition());
}

} // namespace

// Nodes and plain elements must have an entry for the storm, while links fall back to their last
// one. A false return can come midway, when elements earlier in the chain already point to the new
// storm.
bool shapelist::SelectStormResults(int stormIndex)
{
    if (stormIndex < 0) return false;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (auto* node = dynamic_cast<Node*>(e)) {
            if (node->m_LevelSeriesPerStorm.GetCount() <= stormIndex ||
                node->m_SeriesCPerStorm.GetCount() <= stormIndex)
                return false;
            node->m_LevelSeries = EntryOf(node->m_LevelSeriesPerStorm, stormIndex);
            node->m_SeriesC = EntryOf(node->m_SeriesCPerStorm, stormIndex);
            // This series is optional: a node with none is accepted, but one that has some must
            // have this storm's too.
            if (node->m_SeriesBPerStorm.IsEmpty()) {
                node->m_SeriesB = nullptr;
            } else {
                if (node->m_SeriesBPerStorm.GetCount() <= stormIndex) return false;
                node->m_SeriesB = EntryOf(node->m_SeriesBPerStorm, stormIndex);
            }
        } else if (auto* link = dynamic_cast<CConveyance*>(e)) {
            link->m_CurrentSeries = EntryOrLast(link->m_StormSeries, stormIndex);
            if (link->m_Kind != kKindMultiChannel && !link->m_SecondSeriesPerStorm.IsEmpty())
                link->m_CurrentSecondSeries = EntryOrLast(link->m_SecondSeriesPerStorm, stormIndex);
            if (!SelectRouteOutflow(*link, stormIndex)) return false;
        } else {
            if (e->m_StormSeries.GetCount() <= stormIndex) return false;
            e->m_CurrentSeries = EntryOf(e->m_StormSeries, stormIndex);
            if (!SelectCatchmentHydrograph(*e, stormIndex)) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text lines

char* shapelist::ReadTrimmedLine(char* buffer, int size, std::FILE* file)
{
    // The text is read into a local line first and then moved without its leading blanks. A line
    // of more than 255 characters is returned in pieces by successive calls, and the line feed
    // stays in the text.
    constexpr int kLongestLine = 255;
    if (!buffer || size <= 0 || !file) return nullptr;
    char line[kLongestLine + 1];
    // Reading no more than the caller's size guarantees that the copy below fits, terminator
    // included.
    const int limit = std::min(size, kLongestLine + 1);
    if (!std::fgets(line, limit, file)) return nullptr;
    const char* start = line;
    while (*start == ' ' || *start == '\t') ++start;
    std::memmove(buffer, start, std::strlen(start) + 1);
    return buffer;
}

bool shapelist::IsCommentLine(const char* text)
{
    if (!text) return false;
    // Only the text is lowered, so the words passed in must be in lower case.
    auto startsWith = [text](const char* word) {
        for (std::size_t i = 0; word[i]; ++i)
            if (LowerAscii(text[i]) != word[i]) return false;   // stops at the text's end too
        return true;
    };
    // These words count only at the very start: "Note" marks a comment, " Note" does not. The
    // asterisk below may follow blanks.
    if (startsWith("sta") || startsWith("not")) return true;
    const char* c = text;
    while (*c == ' ' || *c == '\t') ++c;
    return *c == '*';
}

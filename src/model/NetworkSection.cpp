// The network section of the project file: the count of entries, then for each element its kind
// code and its own record, oldest element first. Reading re-creates every element from its kind
// code and then re-attaches links and sub-catchments to the nodes their records name.

#include "model/Shapelist.h"

#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/ElementKinds.h"
#include "model/ElementRecord.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Link ends and sub-catchments re-attach to the node their record names when the node lies nearer
// than this squared distance.
constexpr float kReattachDistance = 350.0f;

// The smallest entry: its kind code (the skipped codes have nothing more).
constexpr std::size_t kMinEntryBytes = 4;

// Reverses the chain for writing and reverses it back however the writing ends.
class ReversedChain {
public:
    explicit ReversedChain(shapelist& list) : m_List(list) { m_List.ReverseOrder(); }
    ~ReversedChain() { m_List.ReverseOrder(); }
    ReversedChain(const ReversedChain&) = delete;
    ReversedChain& operator=(const ReversedChain&) = delete;

private:
    shapelist& m_List;
};

std::string LowerCaseKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

} // namespace

void shapelist::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) WriteSection(ar);
    else ReadSection(ar);
}

void shapelist::WriteSection(CArchive& ar)
{
    if (m_Template) {
        ar << std::int32_t(0);
        return;
    }
    ReversedChain oldestFirst(*this);
    ar << std::int32_t(CountElements());
    for (m_Cursor = m_Head; m_Cursor; m_Cursor = m_Cursor->m_Next) {
        ar << std::int32_t(m_Cursor->m_Kind);
        m_Cursor->Serialize(ar);
    }
}

void shapelist::ReadSection(CArchive& ar)
{
    const std::int32_t count = ar.ReadInt();
    if (count < 0) ar.ThrowError(CArchiveException::generic, Format("a network of %d elements", count));
    ar.CheckCount(static_cast<std::uint64_t>(count), kMinEntryBytes);
    m_HasPits = 0;

    for (std::int32_t entry = 0; entry < count; ++entry) {
        ReadEntry(ar);
        if (g_LoadAborted) return;
    }
    ReattachByNames();
}

void shapelist::ReadEntry(CArchive& ar)
{
    const std::int32_t kind = ar.ReadInt();
    switch (ClassifyStoredKind(kind)) {
    case StoredKind::Skipped:
        return;
    case StoredKind::Unknown:
        ar.ThrowError(CArchiveException::badClass, Format("an element of the unknown kind %d", kind));
    case StoredKind::Element:
        break;
    }
    std::unique_ptr<cadshape> element = ReadElementRecord(ar, kind);

    // A route without a polyline is not part of the network a file holds; a copy of the open project
    // gives back every element it had.
    if (kind == kKindOverflowRoute && !RouteHasVertex(*element) && !m_ReadingProjectCopy) return;
    if (kind == kKindPit) m_HasPits = 1;
    AddShape(element.release());
}

std::unique_ptr<cadshape> ReadElementRecord(CArchive& ar, int kind)
{
    std::unique_ptr<cadshape> element = CreateElementOfKind(kind);
    if (!element) ar.ThrowError(CArchiveException::badClass, Format("an element of the unknown kind %d", kind));
    element->Serialize(ar);
    // The record repeats the kind; a record of another kind than its code would be taken for an
    // element it is not.
    if (element->m_Kind != kind) {
        ar.ThrowError(CArchiveException::generic,
                      Format("an element of kind %d stored under the kind %d", element->m_Kind, kind));
    }
    element->m_IsNode = IsNodeKind(kind) ? 1 : 0;
    element->m_IsLink = IsLinkKind(kind) ? 1 : 0;
    return element;
}

void shapelist::ReattachByNames()
{
    // The first node of the chain with each name (ignoring case), as FindNodeByName finds it.
    std::unordered_map<std::string, Node*> nodesByName;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (!e->m_IsNode) continue;
        if (auto* node = dynamic_cast<Node*>(e)) nodesByName.try_emplace(LowerCaseKey(node->m_Name), node);
    }
    auto findNode = [&nodesByName](const std::string& name) -> Node* {
        const auto it = nodesByName.find(LowerCaseKey(name));
        return it == nodesByName.end() ? nullptr : it->second;
    };
    auto near = [](Node* node, double x, double y) { return node && node->DistanceSquaredTo(x, y) < kReattachDistance; };

    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            Node* upstream = findNode(link->m_UpstreamNodeName);
            Node* downstream = findNode(link->m_DownstreamNodeName);
            const int kind = link->m_Kind;
            if (kind == kKindOverflowRoute || kind == kKindPump || kind == kKindHydroBrake) {
                double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
                if (GetRouteEndVertices(*link, firstX, firstY, lastX, lastY)) {
                    if (near(downstream, firstX, firstY)) link->m_DownstreamNode = downstream;
                    if (near(upstream, lastX, lastY)) link->m_UpstreamNode = upstream;
                }
                SnapRouteEndsToNodes(*link);
            } else {
                if (near(upstream, link->m_StartX, link->m_StartY)) link->m_UpstreamNode = upstream;
                if (near(downstream, link->m_EndX, link->m_EndY)) link->m_DownstreamNode = downstream;
            }
        } else if (e->m_Kind == kKindCatchment) {
            auto* device = dynamic_cast<CDeviceAtNode*>(e);
            if (!device) continue;
            Node* node = findNode(GetCatchmentNodeName(*e));
            device->m_Node = node;
            if (!node) continue;
            if (node->m_Catchment && node->m_Catchment != device) {
                AfxMessageBox(Format("ERROR:  You can have only one catchment at %s.", node->m_Name.c_str()), MB_OK);
                node->m_Catchment = nullptr;
                e->m_DataComplete = 0;
            } else {
                node->m_Catchment = device;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The project's list of named nodes

void shapelist::ReadNamedNodes(CArchive& ar, CSafePtrList<Node>& list) const
{
    constexpr std::int32_t kLargestKeptList = 10000;
    const std::int32_t count = ar.ReadInt();
    if (count <= 0) return;
    ar.CheckCount(static_cast<std::uint64_t>(count), 1);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = ar.ReadString();
        if (count >= kLargestKeptList) continue;
        // A name that no node carries any more is dropped: the list holds only nodes.
        if (Node* node = FindNodeByName(name)) list.AddTail(node);
    }
}

void shapelist::WriteNamedNodes(CArchive& ar, const CSafePtrList<Node>& list) const
{
    // Only entries that are nodes of this network are written: an entry whose node has since left
    // the network is never touched.
    std::unordered_set<const cadshape*> inNetwork;
    for (const cadshape* e = m_Head; e; e = e->m_Next) inNetwork.insert(e);
    std::vector<const Node*> present;
    for (const Node* node : list)
        if (inNetwork.count(node)) present.push_back(node);
    ar << std::int32_t(present.size());
    for (const Node* node : present) ar << node->m_Name;
}

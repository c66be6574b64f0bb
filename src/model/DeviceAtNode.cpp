/*
 * Draws and maintains an element that hangs on one node, with an exclusive-or bitmap on screen and
 * a hexagon outline in print. The node is held by a plain pointer that is never freed here.
 * Scaling and detaching read the node through that pointer, while the saved pointer serves only to
 * tell later whether the attachment has changed.
 */
#include "model/DeviceAtNode.h"

#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "view/Globals.h"

IMPLEMENT_SERIAL(CDeviceAtNode, cadshape, 0)

namespace {
constexpr int kSymbolSize = 18;
}

CDeviceAtNode::CDeviceAtNode() = default;

CDeviceAtNode::CDeviceAtNode(CDC* dc, CPoint point) : cadshape(point)
{
    m_LabelOffsetX = 11;
    // Without a device context the text height counts as 0, so the label offset in y is 0 too.
    const int height = dc ? dc->GetTextExtent("?????").cy : 0;
    m_LabelOffsetY = -(height / 2);
}

void CDeviceAtNode::Draw(CPluvixView* view, CDC* dc)
{
    if (!dc || m_Kind != kKindCatchment || !g_ShowCatchments) return;
    CPlanViewAccess* access = PlanViewAccess();
    CDC* symbol = access ? access->GetSymbolDC(view, PlanSymbol::Catchment, 0) : nullptr;
    if (!symbol) return;
    // The 9 is half of kSymbolSize, which centres the square. SRCINVERT makes a second call at the
    // same position erase the symbol.
    dc->BitBlt(static_cast<int>(m_X - 9), static_cast<int>(m_Y - 9), kSymbolSize, kSymbolSize, symbol, 0, 0,
               SRCINVERT);
}

void CDeviceAtNode::PrintShape(CPluvixView*, CDC* dc)
{
    if (!dc) return;
    const int a = static_cast<int>(4 * g_PrintScale);
    const int b = static_cast<int>(8 * g_PrintScale);
    const int x = static_cast<int>(m_X);
    const int y = static_cast<int>(m_Y);
    // Polyline does not close a figure, so the first point is repeated as the seventh.
    const CPoint points[] = {{x - b, y - a}, {x - b, y + a}, {x, y + b}, {x + b, y + a},
                             {x + b, y - a}, {x, y - b},     {x - b, y - a}};
    dc->Polyline(points, 7);
}

void CDeviceAtNode::ScaleBy(double factor)
{
    if (!m_Node) {
        cadshape::ScaleBy(factor);
        return;
    }
    // The offset from the node is kept in single precision.
    const float offsetX = static_cast<float>(m_Node->m_X - m_X);
    const float offsetY = static_cast<float>(m_Node->m_Y - m_Y);
    // The node must still have its unscaled coordinates here. With the node at 100, the element at
    // 90 and factor 2, the offset is 10 and the element moves to 190.
    m_X = m_Node->m_X * factor - offsetX;
    m_Y = m_Node->m_Y * factor - offsetY;
}

int CDeviceAtNode::DetachNode(Node* node)
{
    // Names are compared, not pointers, so another node object of the same name also detaches the
    // element.
    if (m_Node && node && m_Node->m_Name == node->m_Name) {
        m_Node = nullptr;
        m_DataComplete = 0;
    }
    return m_DataComplete;
}

void CDeviceAtNode::SaveConnections() { m_SavedNode = m_Node; }

bool CDeviceAtNode::ConnectionsChanged() { return m_Node != m_SavedNode; }

void CDeviceAtNode::CopyDeviceData(const CDeviceAtNode* source)
{
    if (!source) return;
    CopyFrom(source);
    m_Node = source->m_Node;
}

#pragma once
// The base of elements that hang on one node without being part of the flow network themselves:
// the sub-catchment is its only kind. It keeps the node it is attached to and a snapshot of it,
// draws the sub-catchment symbol and keeps the attachment right when nodes are scaled, deleted or
// copied.

#include "model/Cadshape.h"

class Node;

class CDeviceAtNode : public cadshape {
    DECLARE_SERIAL(CDeviceAtNode)

public:
    // No node, an empty name.
    CDeviceAtNode();
    // At the point: label offset x 11, y minus half the height of "?????" in dc's current font.
    CDeviceAtNode(CDC* dc, CPoint point);

    // The symbol of a sub-catchment, centred on the position, copied with exclusive-or (only while
    // sub-catchments are shown).
    void Draw(CPluvixView* view, CDC* dc) override;
    // A closed hexagon outline with the current pen, sized by the print scale.
    void PrintShape(CPluvixView* view, CDC* dc) override;
    // With a node the element keeps its offset from the node while the node is scaled.
    void ScaleBy(double factor) override;
    // A node of the same name (exactly) is being deleted: forget it and become incomplete.
    int DetachNode(Node* node) override;
    void SaveConnections() override;
    bool ConnectionsChanged() override;

    // Its own operation, after those of cadshape: copies the common fields and takes the
    // source's node.
    virtual void CopyDeviceData(const CDeviceAtNode* source);

    Node* m_Node = nullptr;       // not owned
    Node* m_SavedNode = nullptr;  // the node at the last SaveConnections
};

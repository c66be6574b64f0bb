#pragma once
// What the node dialogs exchange with Node::EditData: "Node" (CNodeDlg) for a plain node and
// "Outlet Node" (COutletNodeDlg) for a node at an outlet of the network, and the two dialogs of a
// node's own inflow that the node dialog opens ("CPitBaseFlowDlg", "CPitHydrographDlg").

#include "platform/Services.h"

#include <string>
#include <vector>

class CStorm;
class Node;

class CNodeDlgData : public CDialogData {
public:
    Node* m_Node = nullptr;    // the node being edited (its name is not its own rival)
    std::string m_Name;
    std::string m_SurfaceLevel;
    std::string m_Comments;
    float m_BaseFlow = 0.0f;   // m³/s
    int m_DataChanged = 0;     // the base-flow or inflow-hydrograph dialog changed something
};

class COutletNodeDlgData : public CDialogData {
public:
    Node* m_Node = nullptr;
    std::string m_Name;
    std::string m_SurfaceLevel;
    std::string m_Comments;
    float m_BaseFlow = 0.0f;
    int m_NoteFlag = 0;              // the node also has outgoing overflow routes or devices
    std::vector<float> m_Levels;     // outlet level per storm of the list in use (-999 free discharge)
};

// "Baseflow into Pit" ("Baseflow into node" for a plain node, without the choice of where the
// flow enters). The caller copies the node's values in and takes them back on OK when m_Changed.
class CPitBaseFlowData : public CDialogData {
public:
    float m_BaseFlow = 0.0f;   // m³/s, 0 to 9999
    int m_FlowEnters = -1;     // 0 inside the pit, 1 at the surface, -1 none
    int m_IsPit = 1;           // 0: a plain node
    int m_Changed = 0;         // set on OK when the flow or the choice differs from the opening values
};

// The node's own inflow hydrograph, edited in place; m_Changed tells whether it changed. For a pit
// m_FlowEnters is its inflow-hydrograph-enters choice, which the caller takes back on OK.
class CPitHydrographData : public CDialogData {
public:
    CStorm* m_Hydrograph = nullptr;
    int m_IsPit = 0;
    int m_FlowEnters = -1;
    int m_Changed = 0;
};

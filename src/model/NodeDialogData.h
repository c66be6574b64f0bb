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

// The base flow of a node ("Baseflow into node", without the choice of where the flow enters).
class CPitBaseFlowData : public CDialogData {
public:
    float m_BaseFlow = 0.0f;
    int m_NodeForm = 1;
};

// The node's own inflow hydrograph, edited in place; m_Changed tells whether it changed.
class CPitHydrographData : public CDialogData {
public:
    CStorm* m_Hydrograph = nullptr;
    int m_Changed = 0;
};

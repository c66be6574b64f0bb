#pragma once
// The smallest network of the project-file tests: nodes "N1" and "Out" joined by pipe "P1"
// (50 m, 375 mm, inverts 10.0 and 9.5, chainages 0 to 50), added to the project's network.

#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"

struct TwoNodeNetwork {
    Node* up = nullptr;
    Node* down = nullptr;
    CPipe* pipe = nullptr;
};

inline TwoNodeNetwork AddTwoNodeNetwork()
{
    TwoNodeNetwork network;
    network.up = new Node();
    network.up->SetName("N1");
    network.up->m_X = 10;
    network.up->m_Y = 10;
    network.down = new Node();
    network.down->SetName("Out");
    network.down->m_X = 60;
    network.down->m_Y = 10;
    g_ShapeList->AddShape(network.up);
    g_ShapeList->AddShape(network.down);
    network.pipe = new CPipe();
    network.pipe->SetName("P1");
    network.pipe->m_StartX = 10;
    network.pipe->m_StartY = 10;
    network.pipe->m_EndX = 60;
    network.pipe->m_EndY = 10;
    network.pipe->m_X = 35; // the middle of a link, where reading puts it
    network.pipe->m_Y = 10;
    network.pipe->m_UpstreamNode = network.up;
    network.pipe->m_DownstreamNode = network.down;
    network.pipe->m_Length = 50.0f;
    network.pipe->m_UpstreamInvert = 10.0f;
    network.pipe->m_DownstreamInvert = 9.5f;
    network.pipe->m_Diameter = 375.0f;
    // Chainages measured downstream from the upstream end, as reading a project gives a pipe without
    // its own.
    network.pipe->m_UpstreamChainage = 0.0f;
    network.pipe->m_DownstreamChainage = 50.0f;
    g_ShapeList->AddShape(network.pipe);
    return network;
}

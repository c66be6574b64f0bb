#pragma once
// A small network for the container's tests: a fresh project state, scripted services that record
// every message, and a container that deletes its elements at the end of the test.

#include "support/TestSupport.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A link of any kind code, without the data of the kind's own class; its working copies are links
// of the same kind.
class TestLink : public CConveyance {
public:
    explicit TestLink(int kind) { m_Kind = kind; }
    std::unique_ptr<cadshape> MakeWorkingCopy(int) const override
    {
        auto copy = std::make_unique<TestLink>(m_Kind);
        copy->CopyLinkData(this);
        return copy;
    }
};

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_RedrawAllPending = 0;
    }
    void TearDown() override { list.DeleteAll(nullptr); }

public:
    // A node of the kind at the point, added to the network.
    Node* AddNode(const std::string& name, double x, double y, int kind = kKindNode)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_Kind = kind;
        node->m_X = x;
        node->m_Y = y;
        list.AddShape(node);
        return node;
    }

    // A link of the kind between two nodes (either may be null), drawn between their positions or
    // between the given points.
    TestLink* AddLink(int kind, Node* up, Node* down, const std::string& name = std::string())
    {
        auto* link = new TestLink(kind);
        link->SetName(name);
        link->m_UpstreamNode = up;
        link->m_DownstreamNode = down;
        if (up) {
            link->m_StartX = up->m_X;
            link->m_StartY = up->m_Y;
        }
        if (down) {
            link->m_EndX = down->m_X;
            link->m_EndY = down->m_Y;
        }
        link->m_Length = 10.0f;
        list.AddShape(link);
        return link;
    }

    shapelist list;
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

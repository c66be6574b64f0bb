#pragma once
// A small network in the project's own container for the run tests: plain nodes joined by links
// of a kind without hydraulics of their own (TestLink) (so that a node's level is its outlet's), fresh project
// state, scripted services that record every message, and storms made to measure. Also the fixture
// of the runs of a whole project in a document, as the window's Analyse commands run it.

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/NetworkFixture.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The element of the name in the open project's network, as a T (null when there is none or it is
// of another kind).
template <class T>
T* Find(const std::string& name)
{
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->GetName() == name) return dynamic_cast<T*>(e);
    return nullptr;
}

// A project in a document (generated, or read from a file) run through the run driver: fresh project
// state before and after each test, and scripted services that record every message.
class DocumentRunTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
    void TearDown() override
    {
        if (g_ShapeList) g_ShapeList->DeleteWorkingCopies();
        g_RunStorms.RemoveAll();
        g_UseMultiCore = 0;
        StartFreshProject();
    }

    // One run of the model ("basic", "lite" or "full") over the major storms, on threads threads.
    RunSummary Run(const std::string& model, int threads = 1)
    {
        CRunDriver driver(&document);
        driver.m_ThreadCount = threads;
        g_UseMultiCore = threads > 1 ? 1 : 0;
        if (model == "basic")
            driver.OnAnalyseMajorBasic();
        else if (model == "lite")
            driver.OnAnalyseMajorLite();
        else
            driver.OnAnalyseMajorFull();
        return driver.m_Summary;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    CVessaDoc document;
};

class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_ShapeList = &network;
        g_RunMode = 2;
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_ProceduresVersion = 2020.061;
        g_UserTimeStepSet = 0;
        g_MaxSolutionPointSpacing = "";
        g_DefaultHydrologicalModel = &model;
    }
    void TearDown() override
    {
        network.DeleteWorkingCopies();
        network.DeleteAll(nullptr);
        g_ShapeList = nullptr;
        g_DefaultHydrologicalModel = nullptr;
        g_RunStorms.RemoveAll();
        g_OrderedNodes.RemoveAll();
        g_StormList.DeleteAllAndClear();
        StartFreshProject();
    }

public:
    Node* AddNode(const std::string& name, float baseFlow = 0.0f)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_IsNode = 1;
        node->m_BaseFlow = baseFlow;
        node->m_SurfaceLevelText = "100";
        network.AddShape(node);
        return node;
    }
    // A link between two nodes (kind 3, a channel, unless given).
    TestLink* AddLink(Node* up, Node* down, float length = 30.0f, int kind = kKindChannel)
    {
        auto* link = new TestLink(kind);
        link->m_IsLink = 1;
        link->SetName(up->GetName() + "-" + down->GetName());
        link->m_UpstreamNode = up;
        link->m_DownstreamNode = down;
        link->m_Length = length;
        link->m_UpstreamInvert = 99.0f;
        link->m_DownstreamInvert = 98.0f;
        network.AddShape(link);
        return link;
    }
    // An individual storm of the duration with a constant pattern, added to g_StormList.
    CStorm* AddStorm(const std::string& name, float duration, float patternStep = 5.0f)
    {
        auto* storm = new CStorm(duration, patternStep);
        storm->m_Name = name;
        g_StormList.AddTail(storm);
        return storm;
    }

    shapelist network;
    // An initial and continuing loss model: storms run their own steps, not the Rational Method's.
    CLossModel model{"ILCL", 2};
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

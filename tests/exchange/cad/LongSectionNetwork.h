/*
 * Builds a small network by hand and saves routes through it. AddPit and AddPipe fill in the
 * objects and add them to the fixture's list, and Save turns two nodes into a long-section
 * definition. The second fixture makes that list the current network by swapping g_ShapeList while
 * a document exists. Each SetUp calls its base first and each TearDown calls it last, so the
 * network is there for as long as a derived fixture needs it.
 */
#pragma once
// A small route for the long-section tests: pit A (surface 12.0) -> pipe PA (50 m, 10.5 to 9.5,
// 300 mm) -> pit B (surface 11.0) -> pipe PB (40 m, 9.4 to 8.7, 375 mm) -> node Out (surface 10.0).

#include "../../model/NetworkFixture.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "structures/Pit.h"
#include "view/Globals.h"
#include "view/LongSection.h"

#include <fstream>
#include <memory>
#include <string>

class LongSectionNetworkTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // Saved routes are global. They are cleared before and after each test because the longest
        // one affects the datum and the table of a drawing.
        DeleteLongSections();
        g_ResultsAvailable = 0;
        // The nodes lie 100 apart in plan but the pipes are 50 and 40 long; the long section goes
        // by the pipe lengths, so the route measures 90.
        a = AddPit("A", 0, 0, "12.0");
        b = AddPit("B", 100, 0, "11.0");
        out = AddNode("Out", 200, 0);
        out->m_SurfaceLevelText = "10.0";
        pa = AddPipe("PA", a, b, 50.0f, 10.5f, 9.5f, 300.0f);
        pb = AddPipe("PB", b, out, 40.0f, 9.4f, 8.7f, 375.0f);
    }
    void TearDown() override
    {
        DeleteLongSections();
        g_ResultsAvailable = 0;
        NetworkTest::TearDown();
    }

    CPit* AddPit(const char* name, double x, double y, const char* surface)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_PitKind = CPit::kIlludas;
        pit->m_X = x;
        pit->m_Y = y;
        pit->m_SurfaceLevelText = surface;
        list.AddShape(pit);
        return pit;
    }
    CPipe* AddPipe(const char* name, Node* up, Node* down, float length, float upInvert, float downInvert,
                   float diameter)
    {
        auto* pipe = new CPipe();
        pipe->SetName(name);
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = down;
        pipe->m_StartX = up->m_X;
        pipe->m_StartY = up->m_Y;
        pipe->m_EndX = down->m_X;
        pipe->m_EndY = down->m_Y;
        pipe->m_Length = length;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        pipe->m_Diameter = diameter;
        pipe->m_DownstreamChainage = length;
        // The connection is recorded on both sides, in the pipe and in its nodes. A node has one
        // outgoing link, so a second pipe from the same node would replace the first here.
        up->m_OutgoingLink = pipe;
        down->m_IncomingLinks.AddTail(pipe);
        list.AddShape(pipe);
        return pipe;
    }
    LongSectionDefinition* Save(Node* top, Node* bottom)
    {
        return AppendLongSectionDefinition(top->GetName(), bottom->GetName(), *top, *bottom);
    }

    CPit* a = nullptr;
    CPit* b = nullptr;
    Node* out = nullptr;
    CPipe* pa = nullptr;
    CPipe* pb = nullptr;
};

// The same route in the network of a project document (g_ShapeList points at the fixture's network
// while the test runs), with a DXF template in a program folder of its own.
class LongSectionDocumentTest : public LongSectionNetworkTest {
protected:
    void SetUp() override
    {
        LongSectionNetworkTest::SetUp();
        document = std::make_unique<CVessaDoc>();
        // Kept so that TearDown can hand the document its own list back before destroying it.
        documentList = g_ShapeList;
        g_ShapeList = &list;
        savedFolder = g_ProgramFolder;
        g_ProgramFolder = folder.Path();
        std::ofstream(folder.File("template.dxf")) << "  0\nSECTION\n  2\nENTITIES\n";
    }
    void TearDown() override
    {
        g_ProgramFolder = savedFolder;
        g_ShapeList = documentList;
        document.reset();
        LongSectionNetworkTest::TearDown();
    }

    std::unique_ptr<CVessaDoc> document;
    shapelist* documentList = nullptr;
    TempFolder folder;
    std::string savedFolder;
};

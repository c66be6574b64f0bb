#pragma once
// Real pits and pipes for the run tests: pits with a surface at 105 m whose base flow enters inside
// the pit, 50 m pipes of 300 mm at Manning n 0.013, and the drowned chain Pit1 -> Pit2 -> Out (held
// at 101.0 m) whose grade lines the basic-model tests work out by hand.

#include "RunFixture.h"

#include "conveyance/Pipe.h"
#include "structures/Pit.h"

class PitPipeRunTest : public RunTest {
public:
    CPit* AddPit(const std::string& name, float baseFlow)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_IsNode = 1;
        pit->m_SurfaceLevelText = "105";
        pit->m_BaseFlow = baseFlow;
        pit->m_BaseFlowOn = 0;  // the base flow enters inside the pit
        pit->m_Ku = 1.5f;
        network.AddShape(pit);
        return pit;
    }
    CPipe* AddPipe(Node* up, Node* down, float upInvert, float downInvert)
    {
        auto* pipe = new CPipe();
        pipe->SetName(up->GetName() + "-" + down->GetName());
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = down;
        pipe->m_Length = 50.0f;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        pipe->m_Diameter = 300.0f;
        pipe->m_OwnRoughness = 1;
        pipe->m_ManningN = 0.013f;
        pipe->m_RoughnessK = 0.6f;
        // New with size and levels fixed: analysed as an existing pipe is, without the pipe type an
        // existing pipe needs to complete its data.
        pipe->m_Status = CPipe::kStatusNewFixed;
        pipe->m_DataComplete = 1;
        network.AddShape(pipe);
        return pipe;
    }

    // Pit1 -> P1 -> Pit2 -> P2 -> Out, 0.05 m³/s entering each pit, the outlet held at 101.0 m
    // (above both soffits, so both pipes run full), and one steady storm "Steady" of the minutes.
    struct DrownedChain {
        CPit* pit1 = nullptr;
        CPit* pit2 = nullptr;
        Node* out = nullptr;
        CPipe* p1 = nullptr;
        CPipe* p2 = nullptr;
    };
    DrownedChain AddDrownedChain(float stormMinutes)
    {
        DrownedChain chain;
        chain.pit1 = AddPit("Pit1", 0.05f);
        chain.pit2 = AddPit("Pit2", 0.05f);
        chain.out = AddNode("Out");
        chain.out->m_SurfaceLevelText = "105";
        chain.out->m_OutletLevels.AddTail(new float(101.0f));
        chain.p1 = AddPipe(chain.pit1, chain.pit2, 100.2f, 100.1f);
        chain.p2 = AddPipe(chain.pit2, chain.out, 100.0f, 99.9f);
        AddStorm("Steady", stormMinutes);
        return chain;
    }
};

#pragma once
// A pit with its pipes for the tests of the pressure-change coefficients (Ku): the pipes are made
// here, outside any network, and carry one storm's peak flow each.

#include "conveyance/Pipe.h"
#include "structures/Pit.h"

#include <cmath>
#include <memory>
#include <vector>

// A pit at the origin of the drawing with an outlet pipe running along +x and incoming pipes that
// end at the pit, each drawn in the direction given (radians; 0 is straight through the pit).
class PitLayout {
public:
    explicit PitLayout(int pitKind = CPit::kSag, float outletDiameter = 600.0f)
    {
        pit = std::make_unique<CPit>(CPit::Temporary{});
        pit->m_PitKind = pitKind;
        pit->SetName("P1");
        pit->m_HighestLevelPerStorm = {10.0f};
        outlet = MakePipe(outletDiameter, 0.0, 0.0, 100.0, 0.0);
        outlet->m_UpstreamInvert = 0.0f;
        pit->m_OutgoingLink = outlet.get();
    }

    static std::unique_ptr<CPipe> MakePipe(float diameter, double x1, double y1, double x2, double y2)
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->m_Diameter = diameter;
        pipe->m_StartX = x1;
        pipe->m_StartY = y1;
        pipe->m_EndX = x2;
        pipe->m_EndY = y2;
        pipe->m_UpstreamInvert = 1.0f;
        pipe->m_DownstreamInvert = 0.0f;
        pipe->AllocatePeakArrays(1);
        return pipe;
    }

    CPipe& AddInflow(float diameter, double direction, float peak)
    {
        const double length = 100.0;
        inflows.push_back(MakePipe(diameter, -length * std::cos(direction), -length * std::sin(direction), 0.0, 0.0));
        CPipe& pipe = *inflows.back();
        pipe.m_PeakFlow[0] = peak;
        pit->m_IncomingLinks.AddTail(&pipe);
        return pipe;
    }

    std::unique_ptr<CPit> pit;
    std::unique_ptr<CPipe> outlet;
    std::vector<std::unique_ptr<CPipe>> inflows;
};

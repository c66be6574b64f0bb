// The element's result chart: its own level lines and note added to the series, then shown in a
// graph window of the plan view.

#include "model/Cadshape.h"

#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"
#include "view/TraceGraph.h"

namespace {

// The height of a pipe's barrel in metres: a rectangular pipe's height, else its diameter.
float PipeHeight(const CPipe& pipe)
{
    return pipe.m_Shape == CPipe::kShapeRectangular ? pipe.m_Height : pipe.m_Diameter / 1000.0f;
}

} // namespace

void cadshape::OpenResultChart(CPluvixView* view, int n, const float* x, const float* y, const std::string& xTitle,
                               const std::string& yTitle, const std::string& windowTitle,
                               const std::vector<GraphLineRecord>* lines, const float* y2, COLORREF colour1,
                               COLORREF colour2)
{
    ResultChart chart;
    if (n > 0 && x && y) {
        const auto count = static_cast<std::size_t>(n);
        chart.x.assign(x, x + count);
        chart.y1.assign(y, y + count);
        if (y2) chart.y2.assign(y2, y2 + count);
    }
    chart.xTitle = xTitle;
    chart.yTitle = yTitle;
    chart.windowTitle = windowTitle;
    if (lines) {
        chart.referenceLines = *lines;
        chart.hasReferenceLines = true;
    }
    chart.colour1 = colour1;
    chart.colour2 = colour2;
    chart.hedBasinGraph = g_HedBasinGraph != 0;

    if (yTitle.find("Depth") != std::string::npos) {
        if (const auto* pipe = m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(this) : nullptr)
            chart.levelLines.push_back({PipeHeight(*pipe), "Obvert", 0});
    } else if (const auto* pit = m_Kind == kKindPit ? dynamic_cast<const CPit*>(this) : nullptr;
               pit && yTitle.find("HGL") != std::string::npos) {
        if (const auto* outlet = dynamic_cast<const CPipe*>(pit->m_OutgoingLink); outlet && outlet->m_Kind == kKindPipe)
            chart.levelLines.push_back({PipeHeight(*outlet) + outlet->m_UpstreamInvert, "Outlet Obvert Level", 1});
        // A pit without a surface level (9999 for a run) has no surface to draw.
        const float surface = pit->SurfaceLevelForRun();
        if (surface < 9998.0f) {
            if (!pit->BoltDownLid()) chart.levelLines.push_back({surface - g_MinPitFreeboard, "Freeboard Limit", 1});
            chart.levelLines.push_back({surface, "Surface Level", 1});
        }
    }
    if (m_Kind == kKindChannel || m_Kind == kKindIrregularChannel) {
        if (const auto* channel = dynamic_cast<const CConveyance*>(this);
            channel && windowTitle.find("Maximum Water Levels") != std::string::npos)
            chart.note = Format("Vmax = %.2lf m/s", channel->GetChannelPeakVelocity());
    }
    if (CPlanViewAccess* access = PlanViewAccess()) access->OpenResultChart(view, chart);
}

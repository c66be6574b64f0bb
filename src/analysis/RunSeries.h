#pragma once
// Small helpers of the run code: reading and writing a per-step series at a step (a missing series
// or a negative step reads 0 and takes no value), the pipe behind a link, and a pipe's barrel height.

#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

inline float SeriesAt(const float* series, int step) { return series && step >= 0 ? series[step] : 0.0f; }

inline void SetSeriesAt(float* series, int step, float value)
{
    if (series && step >= 0) series[step] = value;
}

inline float SeriesAt(const std::vector<float>& series, int step)
{
    return step >= 0 && static_cast<std::size_t>(step) < series.size() ? series[static_cast<std::size_t>(step)] : 0.0f;
}

inline void SetSeriesAt(std::vector<float>& series, int step, float value)
{
    if (step >= 0 && static_cast<std::size_t>(step) < series.size()) series[static_cast<std::size_t>(step)] = value;
}

// The link as a pipe (kind 2); null for any other link.
inline CPipe* AsPipe(CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? ElementAs<CPipe>(link) : nullptr;
}

// The full height of one barrel: the height of a rectangular pipe, the diameter of a circular one (m).
inline float BarrelHeight(const CPipe& pipe)
{
    return pipe.m_Shape == CPipe::kShapeRectangular ? pipe.m_Height : pipe.m_Diameter / 1000.0f;
}

// A new per-step array of count values (at least one), each value.
inline float* NewSeries(int count, float value)
{
    float* series = NewResultSeries(std::max(count, 1));
    std::fill(series, series + std::max(count, 1), value);
    return series;
}

// A pit whose lid is bolted down: nothing passes its surface.
inline bool BoltedDown(const Node& node)
{
    const auto* pit = node.m_Kind == kKindPit ? ElementAs<const CPit>(&node) : nullptr;
    return pit && pit->BoltDownLid();
}

inline bool HasSurfaceText(const Node& node) { return node.m_SurfaceLevelText.find_first_not_of(" \t") != std::string::npos; }

// The flow an overflow route delivers to its downstream node at step i of the basic and lite models:
// routed by its cross-section (method 1), its routed outflow of the step before; routed by another
// storage-routing method, its routed outflow of the step; translated (and under the Rational
// Method), its inflow of its lag before.
inline float RouteDeliveredFlow(const CConveyance& route, int i, bool rational)
{
    const int method = GetRouteRoutingMethod(route);
    if (method == 1) return i >= 1 ? GetRouteRoutedOutflow(route, i - 1) : 0.0f;
    if (method > 1 && !rational) return GetRouteRoutedOutflow(route, i);
    return i >= route.m_RoutingLag ? SeriesAt(route.m_CurrentSeries, i - route.m_RoutingLag) : 0.0f;
}

// The flow a node took in at the step's hand-over: a pit's captured flow, any other node's local
// inflow (piped inflows come on their own links).
inline float ArrivingFlow(const Node& node)
{
    if (const auto* pit = node.m_Kind == kKindPit ? ElementAs<const CPit>(&node) : nullptr) return pit->m_CapturedFlow;
    return node.m_HandedOverFlow;
}

// The part of a node's own inflow (base flow and inflow hydrograph at the step) that joins its
// surface flow, and the part that enters the pipes inside it: a pit says for each; other nodes take
// both at the surface.
inline void SplitOwnInflow(const Node& node, float ownInflow, float& surface, double& piped)
{
    const auto* pit = node.m_Kind == kKindPit ? ElementAs<const CPit>(&node) : nullptr;
    if (!pit) {
        surface += node.m_BaseFlow + ownInflow;
        return;
    }
    if (pit->m_BaseFlowOn) surface += node.m_BaseFlow; else piped += node.m_BaseFlow;
    if (pit->m_UserInflowOn) surface += ownInflow; else piped += ownInflow;
}

// The per-step series of a node for a storm of values steps (all 0): the flow hydrograph of a
// culvert or basin, the water level, the outlet HGL and the further level; each is appended to its
// per-storm list and becomes the current one.
inline void AddNodeStepSeries(Node& node, int values)
{
    auto add = [values](CSafePtrList<float>& list) {
        float* series = NewSeries(values, 0.0f);
        list.AddTail(series);
        return series;
    };
    if (node.m_Kind == kKindCulvert || node.m_Kind == kKindDetentionBasin) node.m_CurrentSeries = add(node.m_StormSeries);
    node.m_LevelSeries = add(node.m_LevelSeriesPerStorm);
    node.m_SeriesB = add(node.m_SeriesBPerStorm);
    node.m_SeriesC = add(node.m_SeriesCPerStorm);
}

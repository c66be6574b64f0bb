#pragma once
// Hand-built record sets for the dynamic-wave engine: nodes, conduits, structures, orifices and pumps
// written the way the element writers write them (SI values, conduit sections in ft), with the counts
// set to what was written.

#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyEngine.h"
#include "solvers/UnsteadyNetworkData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine_test {

inline constexpr double kFoot = 0.3048;                 // m per ft
inline constexpr double kCubicFoot = 0.028316846592;    // m³ per ft³

class EngineNetwork {
public:
    UnsteadyNetworkData data;

    int AddJunction(const std::string& name, float invert, float fullDepth = 9999.0f, float pondedArea = 0.0f)
    {
        UnsteadyNodeRecord node;
        CopyUnsteadyName(node.m_Name, name);
        node.m_NodeType = kUnsteadyJunction;
        node.m_InvertLevel = invert;
        node.m_FullDepth = fullDepth;
        node.m_PondedArea = pondedArea;
        data.m_Nodes.push_back(node);
        return static_cast<int>(data.m_Nodes.size()) - 1;
    }

    // type 0 free, 1 normal depth, 2 fixed level (m).
    int AddOutfall(const std::string& name, float invert, int type, float fixedLevel = 0.0f, bool flapGate = false)
    {
        UnsteadyOutfallRecord outfall;
        outfall.m_OutfallType = type;
        outfall.m_FixedLevel = fixedLevel;
        outfall.m_FlapGate = flapGate ? 1 : 0;
        data.m_Outfalls.push_back(outfall);
        UnsteadyNodeRecord node;
        CopyUnsteadyName(node.m_Name, name);
        node.m_NodeType = kUnsteadyOutfall;
        node.m_SubIndex = static_cast<int>(data.m_Outfalls.size()) - 1;
        node.m_InvertLevel = invert;
        node.m_FullDepth = 9999.0f;
        if (type == 2 && fixedLevel > invert) node.m_InitialDepth = fixedLevel - invert;
        data.m_Nodes.push_back(node);
        return static_cast<int>(data.m_Nodes.size()) - 1;
    }

    // Functional storage: area (m²) = constant + coefficient × depth^exponent.
    int AddStorage(const std::string& name, float invert, float constantArea, float coefficient = 0.0f,
                   float exponent = 0.0f, float fullDepth = 999.0f)
    {
        UnsteadyStorageRecord storage;
        storage.m_ConstantArea = constantArea;
        storage.m_AreaCoefficient = coefficient;
        storage.m_AreaExponent = exponent;
        storage.m_CurveIndex = -1;
        data.m_Storages.push_back(storage);
        return AddStorageNode(name, invert, fullDepth);
    }

    // Tabulated storage: levels (m) with areas (typeCode 0) or stored volumes (typeCode 8).
    int AddStorageTable(const std::string& name, float invert, int typeCode, std::vector<float> levels,
                        std::vector<float> values, float fullDepth = 999.0f)
    {
        UnsteadyStorageRecord storage;
        storage.m_CurveIndex = AddCurve(typeCode, std::move(levels), std::move(values));
        data.m_Storages.push_back(storage);
        return AddStorageNode(name, invert, fullDepth);
    }

    int AddCurve(int typeCode, std::vector<float> x, std::vector<float> y)
    {
        m_Arrays.push_back(std::move(x));
        const float* xs = m_Arrays.back().data();
        m_Arrays.push_back(std::move(y));
        const float* ys = m_Arrays.back().data();
        UnsteadyCurveRecord curve;
        curve.m_Table.m_TypeCode = typeCode;
        curve.m_X = xs;
        curve.m_Y = ys;
        curve.m_PointCount = static_cast<int>(m_Arrays.back().size());
        data.m_Curves.push_back(std::move(curve));
        data.m_CurveOwners.push_back(nullptr);
        return static_cast<int>(data.m_Curves.size()) - 1;
    }

    // A circular conduit of diameter d (m) between two nodes; its section in ft as pipes write it.
    int AddCircularConduit(int from, int to, float length, float diameter, float n, float upOffset = 0.0f,
                           float downOffset = 0.0f, int barrels = 1)
    {
        const int link = AddConduitLink(from, to, length, n, upOffset, downOffset, barrels);
        SetCircularSection(data.m_Links[static_cast<std::size_t>(link)].m_Section, static_cast<float>(diameter / kFoot));
        return link;
    }

    // An open rectangular channel of the given width and depth (m).
    int AddRectangularChannel(int from, int to, float length, float width, float depth, float n,
                              float upOffset = 0.0f, float downOffset = 0.0f)
    {
        const int link = AddConduitLink(from, to, length, n, upOffset, downOffset, 1);
        UnsteadyCrossSection& section = data.m_Links[static_cast<std::size_t>(link)].m_Section;
        const float w = static_cast<float>(width / kFoot);
        const float y = static_cast<float>(depth / kFoot);
        section.m_Shape = 4;
        section.m_FullDepth = y;
        section.m_MaxWidth = w;
        section.m_FullArea = w * y;
        section.m_FullRadius = w * y / (w + 2.0f * y);
        section.m_FullSectionFactor = section.m_FullArea * std::pow(section.m_FullRadius, 2.0f / 3.0f);
        section.m_MaxSectionFactor = section.m_FullSectionFactor;
        return link;
    }

    // A structure link of the given kind; the structure record is returned through Structure().
    int AddStructure(int from, int to, int kind)
    {
        UnsteadyStructureRecord structure;
        structure.m_StructureKind = kind;
        data.m_Structures.push_back(structure);
        const int link = static_cast<int>(data.m_Links.size());
        data.m_Links.emplace_back();
        data.SetUpStructureLink(link, static_cast<int>(data.m_Structures.size()) - 1, "S" + std::to_string(link), from,
                                to);
        return link;
    }

    UnsteadyStructureRecord& Structure(int link)
    {
        return data.m_Structures[static_cast<std::size_t>(data.m_Links[static_cast<std::size_t>(link)].m_SubIndex)];
    }

    // An orifice link (a rectangular opening of height and width in m, its sill offset m above the
    // upstream node's invert).
    int AddOrifice(int from, int to, int type, int flowLaw, float cd, float height, float width, float offset)
    {
        UnsteadyOrificeRecord orifice;
        orifice.m_OrificeType = type;
        orifice.m_FlowLaw = flowLaw;
        orifice.m_DischargeCoefficient = cd;
        data.m_Orifices.push_back(orifice);
        UnsteadyLinkRecord& link = AddLink(kUnsteadyOrificeLink, static_cast<int>(data.m_Orifices.size()) - 1, from, to);
        link.m_Section.m_Shape = 3;
        link.m_Section.m_FullDepth = height;
        link.m_Section.m_MaxWidth = width;
        link.m_Section.m_FullArea = height * width;
        link.m_UpstreamOffset = offset;
        link.m_DownstreamOffset = offset;
        return static_cast<int>(data.m_Links.size()) - 1;
    }

    // A pump of type 3 (flow by upstream depth) with its table of upstream levels (m) and flows (m³/s).
    int AddPump(int from, int to, std::vector<float> levels, std::vector<float> flows, int curveType = 7)
    {
        UnsteadyPumpRecord pump;
        pump.m_CurveIndex = AddCurve(curveType, std::move(levels), std::move(flows));
        data.m_Pumps.push_back(pump);
        AddLink(kUnsteadyPumpLink, static_cast<int>(data.m_Pumps.size()) - 1, from, to);
        return static_cast<int>(data.m_Links.size()) - 1;
    }

    // Sets the counts to what was written, the model switch to 1 and the model step (s).
    void Finish(double timeStep)
    {
        data.m_TimeStep = timeStep;
        data.m_ModelSwitch = 1;
        data.m_NodeCount = static_cast<int>(data.m_Nodes.size());
        data.m_LinkCount = static_cast<int>(data.m_Links.size());
        data.m_ConduitCount = static_cast<int>(data.m_Conduits.size());
        data.m_OutfallCount = static_cast<int>(data.m_Outfalls.size());
        data.m_TransectCount = static_cast<int>(data.m_Transects.size());
        data.m_StructureCount = static_cast<int>(data.m_Structures.size());
        data.m_StorageCount = static_cast<int>(data.m_Storages.size());
        data.m_CurveCount = static_cast<int>(data.m_Curves.size());
        data.m_OrificeCount = static_cast<int>(data.m_Orifices.size());
        data.m_PumpCount = static_cast<int>(data.m_Pumps.size());
        data.m_OutletCount = static_cast<int>(data.m_Outlets.size());
    }

    // Keeps a table alive for as long as the network.
    const float* KeepArray(std::vector<float> values)
    {
        m_Arrays.push_back(std::move(values));
        return m_Arrays.back().data();
    }

    // Finishes the network with the model step (s) and starts an engine on it; the test fails when
    // the engine does not start.
    std::unique_ptr<CUnsteadyEngine> Start(double step)
    {
        Finish(step);
        std::string message;
        auto engine = std::make_unique<CUnsteadyEngine>(data, message);
        EXPECT_TRUE(engine->IsReady()) << message;
        return engine;
    }

    // Advances the engine by a number of model steps, calling before (if given) ahead of each; false,
    // with a test failure, when a step fails.
    bool Advance(CUnsteadyEngine& engine, int steps, const std::function<void(UnsteadyNetworkData&)>& before = {})
    {
        for (int k = 0; k < steps; ++k) {
            if (before) before(data);
            std::string message;
            if (engine.AdvanceTimeStep(data, message) == CUnsteadyEngine::kStepFailed) {
                ADD_FAILURE() << "step " << k << ": " << message;
                return false;
            }
        }
        return true;
    }

    // Sets the lateral inflow of a node to a flow in m³/s.
    void SetInflow(int node, double flow)
    {
        data.m_Nodes[static_cast<std::size_t>(node)].m_LateralInflow = static_cast<float>(flow / kCubicFoot);
    }

private:
    UnsteadyLinkRecord& AddLink(int type, int subIndex, int from, int to)
    {
        UnsteadyLinkRecord link;
        CopyUnsteadyName(link.m_Name, "L" + std::to_string(data.m_Links.size()));
        link.m_LinkType = type;
        link.m_SubIndex = subIndex;
        link.m_UpstreamNode = from;
        link.m_DownstreamNode = to;
        data.m_Links.push_back(link);
        return data.m_Links.back();
    }

    int AddStorageNode(const std::string& name, float invert, float fullDepth)
    {
        UnsteadyNodeRecord node;
        CopyUnsteadyName(node.m_Name, name);
        node.m_NodeType = kUnsteadyStorage;
        node.m_SubIndex = static_cast<int>(data.m_Storages.size()) - 1;
        node.m_InvertLevel = invert;
        node.m_FullDepth = fullDepth;
        data.m_Nodes.push_back(node);
        return static_cast<int>(data.m_Nodes.size()) - 1;
    }

    int AddConduitLink(int from, int to, float length, float n, float upOffset, float downOffset, int barrels)
    {
        UnsteadyConduitRecord conduit;
        conduit.m_Length = length;
        conduit.m_Roughness = n;
        conduit.m_Barrels = barrels;
        data.m_Conduits.push_back(conduit);
        UnsteadyLinkRecord& link = AddLink(kUnsteadyConduitLink, static_cast<int>(data.m_Conduits.size()) - 1, from, to);
        link.m_UpstreamOffset = upOffset;
        link.m_DownstreamOffset = downOffset;
        return static_cast<int>(data.m_Links.size()) - 1;
    }

    std::deque<std::vector<float>> m_Arrays;
};

} // namespace engine_test

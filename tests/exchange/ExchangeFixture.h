#pragma once
// What the exchange tests (shapefile, MapInfo, XML, merge and Okrim files) share: a small pipe and pit
// data base, an Okrim default model, and the four-element network that each format carries out of a
// project and back into an empty one.
//
// The network: outlet node "Out" (id 1), sag pit "P1" (id 2, family "Fam"), pipe "Pipe1" (id 3, RCP
// 375, 80 m, inverts 11.0 and 9.5) from P1 to Out, and sub-catchment "C1" (id 4, 1.5 ha) at P1. The map
// transform is offset 50, scale 15, origin (1000, 2000): drawing x = (X - 1000) * 15 + 50, y = 50 -
// (Y - 2000) * 15. The nodes span map X 1000..1080 and Y 1990..2000, so a fresh import scales by
// min(1200 / 80, 900 / 10) = 15 and sets this same transform again.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/TwoNodeNetwork.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

namespace exchangefixture {

// Pipe type "RCP" (Manning n 0.013) with the sizes 375 and 450 (internal diameters in mm, walls 40 mm).
inline void LoadPipeTypes()
{
    g_PipeTypeList.RemoveAll();
    auto type = std::make_unique<CPipeType>();
    type->m_Name = "RCP";
    type->m_n = 0.013f;
    for (const char* name : {"375", "450"}) {
        auto size = std::make_unique<CPipeSize>();
        size->m_NominalSize = name;
        size->m_InternalDiameter = static_cast<float>(std::atof(name));
        size->m_WallThickness = 40.0f;
        type->m_Sizes.push_back(std::move(size));
    }
    g_PipeTypeList.AppendType(std::move(type));
}

// Pit family "Fam" with the sizes "S1" and "S2".
inline void LoadPitFamily()
{
    g_PitFamilyList.clear();
    auto family = std::make_unique<CPitFamily>();
    family->m_Name = "Fam";
    for (const char* name : {"S1", "S2"}) {
        auto size = std::make_unique<CPitSize>();
        size->m_Name = name;
        family->m_Sizes.push_back(std::move(size));
    }
    g_PitFamilyList.push_back(std::move(family));
}

inline void ClearDataBase()
{
    g_PipeTypeList.RemoveAll();
    g_PitFamilyList.clear();
}

// An Okrim loss model (type code 1) as the only and default model: the GIS and XML rows carry the
// sub-catchment percentages to it as they are.
inline COkrimLossModel* UseOkrimDefaultModel(CVessaDoc& document, const char* name = "Horton")
{
    document.ClearHydrologicalModels();
    auto* okrim = new COkrimLossModel();
    okrim->m_Name = name;
    g_HydrologicalModels.AddTail(okrim);
    g_DefaultHydrologicalModel = okrim;
    return okrim;
}

struct Network {
    Node* out = nullptr;
    CPit* pit = nullptr;
    CPipe* pipe = nullptr;
    CCatchment* catchment = nullptr;
};

// The map transform of the header comment: offset 50, scale 15, origin (1000, 2000).
inline void UseFixtureTransform()
{
    g_MapOffset = 50.0;
    g_MapScale = 15.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 2000.0;
}

// The outlet node "Out" (id 1, surface level 10.5): map (1080, 1990) -> drawing ((1080 - 1000) * 15 +
// 50, 50 - (1990 - 2000) * 15) = (1250, 200).
inline Node* AddOutNode()
{
    auto* out = new Node();
    out->SetName("Out");
    out->m_Id = 1;
    out->m_X = 1250.0;
    out->m_Y = 200.0;
    out->m_SurfaceLevelText = "10.5";
    g_ShapeList->AddShape(out);
    return out;
}

// The pit "P1" (id 2) of the given kind, pit family 0 and the given size and Ku: surface level 12.0,
// blocking factor 0.5; map (1000, 2000) -> drawing (50, 50).
inline CPit* AddPit(int kind, int size, float ku)
{
    auto* pit = new CPit();
    pit->SetName("P1");
    pit->m_Id = 2;
    pit->m_X = 50.0;
    pit->m_Y = 50.0;
    pit->m_PitKind = kind;
    pit->m_FamilyIndex = 0;
    pit->m_SizeIndex = size;
    pit->m_Ku = ku;
    pit->m_SurfaceLevelText = "12.0";
    pit->m_BlockingFactor = 0.5f;
    g_ShapeList->AddShape(pit);
    return pit;
}

// The pipe "Pipe1" (id 3, one barrel of type 0, size 0 and the given diameter in mm) from the pit to
// the outlet: 80 m, upstream invert 11.0 and the given downstream invert.
inline CPipe* AddPipe(CPit* pit, Node* out, float downstreamInvert, float diameter)
{
    auto* pipe = new CPipe();
    pipe->SetName("Pipe1");
    pipe->m_Id = 3;
    pipe->m_StartX = pit->m_X;
    pipe->m_StartY = pit->m_Y;
    pipe->m_EndX = out->m_X;
    pipe->m_EndY = out->m_Y;
    pipe->m_UpstreamNode = pit;
    pipe->m_DownstreamNode = out;
    pipe->m_Length = 80.0f;
    pipe->m_UpstreamInvert = 11.0f;
    pipe->m_DownstreamInvert = downstreamInvert;
    pipe->m_TypeIndex = 0;
    pipe->m_SizeIndex = 0;
    pipe->m_Diameter = diameter;
    pipe->m_Barrels = 1;
    g_ShapeList->AddShape(pipe);
    pit->m_OutgoingLink = pipe;
    return pipe;
}

// The sub-catchment "C1" (id 4, 1.5 ha: 60 % paved in 5 min, 40 % grassed in 10 min, no supplementary
// area, 2 min) at the pit. It sits where an import places one: its node + (7, -14), so drawing (57, 36)
// -> map X = 1000 + 7 / 15, Y = 2000 + 14 / 15; 7 and 14 units from the pit: squared 245, within 350.
inline CCatchment* AddCatchment(CPit* pit)
{
    auto* catchment = new CCatchment();
    catchment->SetName("C1");
    catchment->m_Id = 4;
    catchment->m_X = 57.0;
    catchment->m_Y = 36.0;
    catchment->m_Node = pit;
    pit->m_Catchment = catchment;
    catchment->m_Area = 1.5f;
    catchment->m_PavedPercent = 60.0f;
    catchment->m_GrassedPercent = 40.0f;
    catchment->m_SupplementaryPercent = 0.0f;
    catchment->m_PavedTime = 5.0f;
    catchment->m_SupplementaryTime = 2.0f;
    catchment->m_GrassedTime = 10.0f;
    g_ShapeList->AddShape(catchment);
    return catchment;
}

// The four-element network of the header comment (a sag pit of family 0, size pitSize, Ku 1.5, full
// depth 0.3 and ponding volume 2; a 375 mm pipe to invert 9.5) and its transform.
inline Network BuildNetwork(int pitSize = 0)
{
    UseFixtureTransform();
    Network network;
    network.out = AddOutNode();
    network.pit = AddPit(CPit::kSag, pitSize, 1.5f);
    network.pit->m_Coefficients[3] = 2.0f;
    network.pit->m_FullDepth = 0.3f;
    network.pipe = AddPipe(network.pit, network.out, 9.5f, 375.0f);
    network.catchment = AddCatchment(network.pit);
    g_ShapeList->BuildTopology(0);
    return network;
}

// A project without elements and with the identity transform, as an import into an empty drawing
// finds it.
inline void EmptyProject(CVessaDoc& document)
{
    document.DeleteContents();
    g_MapOffset = 0.0;
    g_MapScale = 1.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The fixture network as an import of its exported set brings it back into an empty project: nodes
// where the transform puts them (P1 at map (1000, 2000): drawing (50, 50); Out at map (1080, 1990):
// (80 * 15 + 50, 10 * 15 + 50)), the pit's family, size and loss, the pipe's ends, length, inverts
// and size, the survey point at chainage 40 (level 12.5) and the service crossing at 20 (level 9.1,
// 0.3 high) the export tests add, and the sub-catchment's node, area and percentages.
inline void ExpectFixtureNetworkBack(const Node* out, const CPit* pit, const CPipe* pipe, const CCatchment* catchment)
{
    ASSERT_TRUE(out && pit && pipe && catchment);
    EXPECT_EQ(out->m_Kind, kKindNode);
    EXPECT_NEAR(pit->m_X, 50.0, 1e-3);
    EXPECT_NEAR(pit->m_Y, 50.0, 1e-3);
    EXPECT_NEAR(out->m_X, 1250.0, 1e-3);
    EXPECT_NEAR(out->m_Y, 200.0, 1e-3);
    EXPECT_EQ(out->m_SurfaceLevelText, "10.5");
    EXPECT_EQ(pit->m_SurfaceLevelText, "12.0");
    EXPECT_EQ(pit->m_FamilyIndex, 0);
    EXPECT_EQ(pit->m_SizeIndex, 1);
    EXPECT_FLOAT_EQ(pit->m_Ku, 1.5f);

    EXPECT_EQ(pipe->m_UpstreamNode, pit);
    EXPECT_EQ(pipe->m_DownstreamNode, out);
    EXPECT_FLOAT_EQ(pipe->m_Length, 80.0f);
    EXPECT_FLOAT_EQ(pipe->m_UpstreamInvert, 11.0f);
    EXPECT_FLOAT_EQ(pipe->m_DownstreamInvert, 9.5f);
    EXPECT_EQ(pipe->m_TypeIndex, 0);
    EXPECT_FLOAT_EQ(pipe->m_Diameter, 375.0f);
    EXPECT_EQ(pipe->m_Barrels, 1);
    ASSERT_EQ(pipe->m_SurveyChainages.size(), 1u);
    EXPECT_NEAR(pipe->m_SurveyChainages[0], 40.0f, 0.05f);
    EXPECT_FLOAT_EQ(pipe->m_SurveyLevels[0], 12.5f);
    ASSERT_EQ(pipe->m_ServiceChainages.size(), 1u);
    EXPECT_NEAR(pipe->m_ServiceChainages[0], 20.0f, 0.05f);
    EXPECT_FLOAT_EQ(pipe->m_ServiceLevels[0], 9.1f);
    EXPECT_FLOAT_EQ(pipe->m_ServiceHeights[0], 0.3f);

    EXPECT_EQ(catchment->m_Node, pit);
    EXPECT_FLOAT_EQ(catchment->m_Area, 1.5f);
    EXPECT_FLOAT_EQ(catchment->m_PavedPercent, 60.0f);
    EXPECT_FLOAT_EQ(catchment->m_GrassedPercent, 40.0f);
}

// What the GIS set import tests start from: an empty project with the GIS columns, the fixture's data
// base, an Okrim default model (the percentages go to the builders as they are), Manning's formula,
// chainage increasing downstream, scripted services and a set base name in a folder of its own.
class GisImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        InitGisAttributeFields();
        g_PitDataFormat = 1;
        g_FrictionFormula = 1;
        g_ChainageDownstream = 1;
        LoadPipeTypes();
        LoadPitFamily();
        UseOkrimDefaultModel(*m_Document);
        m_Base = m_Folder.File("Job");
    }
    void TearDown() override
    {
        m_Document.reset();
        ClearDataBase();
        g_NetworkFromGis = 0;
    }

    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
    std::string m_Base;
};

// What the GIS set export tests start from: a fresh project with the GIS columns and the two-node
// network, map point (1000, 5000) on the drawing point (100, 100), 2 drawing units per metre, and a set
// base name in a folder of its own.
class GisExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        InitGisAttributeFields();
        g_MapScale = 2.0;
        m_Network = AddTwoNodeNetwork();
        g_MapOffset = 100.0;
        g_MapOriginX = 1000.0;
        g_MapOriginY = 5000.0;
        m_Base = m_Folder.File("Job");
    }
    void TearDown() override
    {
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
    }

    CVessaDoc m_Document;
    TempFolder m_Folder;
    TwoNodeNetwork m_Network;
    std::string m_Base;
};

} // namespace exchangefixture

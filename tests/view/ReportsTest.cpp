// The text reports of the result commands on one small network: the quantities report, the Rational
// Method results table and the check-HGL tables, after a real Rational Method run.

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/HglCheck.h"
#include "view/Reports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Pits A (surface 12.0) and B (11.0) and the outlet node Out (10.0):
//   PA       A -> B    50 m, 10.5 -> 9.5, 300 mm, one barrel
//   LongPipeB B -> Out  40 m,  9.4 -> 9.0, 375 mm, two barrels
//   PX       C -> A    20 m, 11.0 -> 10.6, 300 mm, existing
// Sizes: "300" with a 600 mm trench, "375" with a 700 mm trench, both with 50 mm walls. A
// sub-catchment of 1 ha at A and at B under a Rational Method model.
class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        document = std::make_unique<CVessaDoc>();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "Concrete";
        for (const auto& [name, trench] : {std::pair<const char*, const char*>{"300", "600"}, {"375", "700"}}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = name;
            size->m_InternalDiameter = static_cast<float>(std::atof(name));
            size->m_WallThickness = 50.0f;
            size->m_TrenchWidth = trench;
            type->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.RemoveAll();
        g_PipeTypeList.AppendType(std::move(type));

        a = AddPit("A", 0, 0, "12.0");
        b = AddPit("B", 100, 0, "11.0");
        out = new Node();
        out->SetName("Out");
        out->m_X = 200;
        out->m_SurfaceLevelText = "10.0";
        g_ShapeList->AddShape(out);
        pa = AddPipe("PA", a, b, 50.0f, 10.5f, 9.5f, 0, 1);
        pb = AddPipe("LongPipeB", b, out, 40.0f, 9.4f, 9.0f, 1, 2);
    }
    void TearDown() override
    {
        g_DefaultHydrologicalModel = nullptr;
        document.reset();
        g_PipeTypeList.RemoveAll();
        StartFreshProject();
    }

    CPit* AddPit(const char* name, double x, double y, const char* surface)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_PitKind = CPit::kIlludas;
        pit->m_X = x;
        pit->m_Y = y;
        pit->m_SurfaceLevelText = surface;
        g_ShapeList->AddShape(pit);
        return pit;
    }
    CPipe* AddPipe(const char* name, Node* up, Node* down, float length, float upInvert, float downInvert, int size,
                   int barrels, int status = 0)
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
        pipe->m_TypeIndex = 0;
        pipe->m_SizeIndex = size;
        pipe->m_Diameter = size == 0 ? 300.0f : 375.0f;
        pipe->m_WallThickness = 50.0f;
        pipe->m_Barrels = barrels;
        pipe->m_Status = status;
        pipe->m_DownstreamChainage = length;
        g_ShapeList->AddShape(pipe);
        return pipe;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    std::unique_ptr<CVessaDoc> document;
    CPit* a = nullptr;
    CPit* b = nullptr;
    Node* out = nullptr;
    CPipe* pa = nullptr;
    CPipe* pb = nullptr;
};

const char* const kQuantitiesHeading = "SUMMARY OF QUANTITIES:\r\n\r\nPipe\t\tLength(m)\t\tMaterial\r\n";
const char* const kDetailHeading = "\r\n\r\nDETAILED QUANTITIES:\r\n\r\nPipe\t\tDia.\tLength\tExcn.\tLength\tAvg.\t\tMaterial\r\n"
                                   "\t\t\t\tVol.\t>1.2m\tdepth>1.2m\r\n"
                                   "\t\t(mm)\t(m)\t(cu.m)\t(m)\t(m)\r\n";

TEST_F(ReportsTest, QuantitiesSumNewPipesBySizeAndTheirTrenches)
{
    AddPit("C", 0, 100, "12.0");
    AddPipe("PX", g_ShapeList->FindNodeByName("C"), a, 20.0f, 11.0f, 10.6f, 0, 1, 2);
    std::string text;
    WriteQuantitiesReport(text);
    // PA: bedding = 0.05 wall + 0.05 = 0.10 m; depths 12 - 10.5 + 0.1 = 1.6 and 11 - 9.5 + 0.1 = 1.6;
    //     volume 0.6 x 50 x 1.6 = 48.0; all 50 m deeper than 1.2 m at an average of 1.60.
    // LongPipeB: width 700 + (2 - 1)(375 + 200) = 1275 mm; depths 11 - 9.4 + 0.1 = 1.7 and
    //     10 - 9.0 + 0.1 = 1.1; volume 1.275 x 40 x 1.4 = 71.4; deeper than 1.2 m for
    //     (1.7 - 1.2) / 0.6 x 40 = 33.33 m at an average of (1.7 + 1.2) / 2 = 1.45.
    // Totals: 300 mm 50 m; 375 mm 2 x 40 = 80 m; volume 119.4; 83.33 m deep at
    //     (50 x 1.6 + 33.33 x 1.45) / 83.33 = 1.54. The existing PX counts nowhere.
    const std::string expected = std::string(kQuantitiesHeading) +
                                 "300mm\t\t50\t\tConcrete\r\n"
                                 "375mm\t\t80\t\tConcrete\r\n"
                                 "\r\nTotal Excavation Volume = 119.4 cu.m.\r\n"
                                 "83 metres of trench deeper than 1.2 metres, with an average depth of 1.54 metres." +
                                 kDetailHeading +
                                 "LongPipeB\t375\t40.0\t71.4\t33.3\t1.45\t\tConcrete\r\n"
                                 "PA\t\t300\t50.0\t48.0\t50.0\t1.60\t\tConcrete\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ReportsTest, QuantitiesSkipAndNameAPipeWithoutAType)
{
    // Without the check the pipe's missing size was read through a null record.
    CPit* d = AddPit("D", 0, 50, "12.0");
    CPipe* untyped = AddPipe("PU", d, a, 30.0f, 11.0f, 10.6f, 0, 1);
    untyped->m_TypeIndex = -1;
    untyped->m_SizeIndex = -1;
    std::string text;
    WriteQuantitiesReport(text);
    EXPECT_NE(text.find("300mm\t\t50\t\tConcrete\r\n"), std::string::npos) << "PU adds nothing to the 300 mm total";
    EXPECT_EQ(text.find("PU\t"), std::string::npos) << "no detailed row";
    EXPECT_NE(text.find("\r\nNot included (no pipe type or size):\r\nPU\r\n"), std::string::npos);
}

TEST_F(ReportsTest, QuantitiesOfANetworkWithoutPipes)
{
    g_ShapeList->DeleteAll(document.get());
    std::string text;
    WriteQuantitiesReport(text);
    EXPECT_EQ(text, std::string(kQuantitiesHeading) + "\r\nTotal Excavation Volume = 0.0 cu.m.\r\n"
                                                      "No sections of the trench are deeper than 1.2 metres." +
                        kDetailHeading);
}

} // namespace

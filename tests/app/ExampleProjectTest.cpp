// The shipped example, read by the program's reader as File / Open reads it: every element's data
// are complete by the program's own rules, so the Run menu's analyses and designs are enabled; its
// pipes, pits and routes take their data from the default data base it carries.

#include "analysis/RunCommands.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class ExampleProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        ASSERT_TRUE(m_Document.OnOpenDocument(ProgramFolder() + "/examples/Example.pvx"));
        // Opened without a message: nothing damaged, nothing to merge.
        EXPECT_EQ(m_Services.Messages().Count(), 0);
    }
    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    CVessaDoc m_Document;
};

} // namespace

TEST_F(ExampleProjectTest, EveryElementOpensWithCompleteData)
{
    std::string incomplete;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        e->ValidateData();
        if (!e->m_DataComplete) incomplete += e->m_Name + " ";
    }
    EXPECT_EQ(incomplete, "");
    // As stored in the file and as the elements work them out again: the analyses (all data
    // complete), the view's pipe design and the document's pit and pipe design are all enabled.
    for (int revalidate : {0, 1}) {
        const DataCompleteFlags flags = ComputeDataCompleteFlags(g_ShapeList, revalidate);
        EXPECT_EQ(flags.m_AllDataComplete, 1) << revalidate;
        EXPECT_EQ(flags.m_PipeDesignDataComplete, 1) << revalidate;
        EXPECT_EQ(flags.m_PitDesignDataComplete, 1) << revalidate;
    }
}

TEST_F(ExampleProjectTest, PipesPitsAndRoutesAreChosenFromTheDataBaseItCarries)
{
    // The default data base's four pipe types; every pipe a size of one of them.
    ASSERT_EQ(g_PipeTypeList.GetTypeCount(), 4);
    std::set<int> families;
    int sagPits = 0;
    int routesFromSagPits = 0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (auto* pipe = dynamic_cast<CPipe*>(e)) {
            const CPipeType* type = g_PipeTypeList.GetPipeType(pipe->m_TypeIndex);
            ASSERT_NE(type, nullptr) << pipe->m_Name;
            EXPECT_EQ(type->m_Name, "Reinforced concrete") << pipe->m_Name;
            const CPipeSize* size = type->GetSize(pipe->m_SizeIndex);
            ASSERT_NE(size, nullptr) << pipe->m_Name;
            EXPECT_EQ(pipe->m_Diameter, size->m_InternalDiameter) << pipe->m_Name;
        } else if (auto* pit = dynamic_cast<CPit*>(e)) {
            families.insert(pit->m_FamilyIndex);
            EXPECT_NE(pit->GetPitSize(), nullptr) << pit->m_Name;
            if (pit->m_PitKind == CPit::kSag) ++sagPits;
        } else if (auto* route = dynamic_cast<COverflowRoute*>(e)) {
            // Every route has its road section and its share of the downstream sub-catchment.
            EXPECT_GE(route->m_SectionId, 0) << route->m_Name;
            EXPECT_GE(route->m_DownstreamAreaShare, 0.0f) << route->m_Name;
            const auto* from = dynamic_cast<const CPit*>(route->m_UpstreamNode);
            if (from && from->m_PitKind == CPit::kSag) ++routesFromSagPits;
        }
    }
    EXPECT_GE(families.size(), 2u);
    EXPECT_EQ(sagPits, 1);
    EXPECT_EQ(routesFromSagPits, 1);
}

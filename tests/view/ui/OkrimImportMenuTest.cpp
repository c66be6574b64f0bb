// File / Import / Okrim Files on the plan: the two file choices and the network they give.

#include "app/CommandIds.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "rainfall/Globals.h"
#include "view/ui/PlanViewFixture.h"

#include <QCoreApplication>

#include <fstream>

namespace {

class OkrimImportMenuTest : public PlanViewFixture {
protected:
    void AddPipeType()
    {
        QCoreApplication::processEvents();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "RCP";
        auto size = std::make_unique<CPipeSize>();
        size->m_NominalSize = "375";
        size->m_InternalDiameter = 375.0f;
        type->m_Sizes.push_back(std::move(size));
        g_PipeTypeList.AppendType(std::move(type));
    }
    std::string WritePipeFile()
    {
        const std::string path = m_Data.File("pipe.dat");
        std::ofstream out(path, std::ios::binary);
        out << "*4D,100,100,101.5,0.5,x,RCP,375,99.0,200,100,98.5\r\n"
               "1 1 0 9 0 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n"
               "*4D,200,100,101.0,0.5,x,RCP,375,98.5,300,100,98.0\r\n"
               "1 2 0 9 0 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n"
               "out\r\nend\r\n";
        return path;
    }
};

// Cancelling the run and rainfall file still imports the network, joined and reconnected: the
// storms stay as they were.
TEST_F(OkrimImportMenuTest, PipeFileAloneImportsTheNetworkWithoutStorms)
{
    AddPipeType();
    const int storms = g_StormList.GetCount();
    m_Scripted.Files().QueueCancel();
    m_Scripted.Files().QueuePath(WritePipeFile());
    Run(kIdImportOkrim);
    Node* first = g_ShapeList->FindNodeByName("1.1");
    Node* second = g_ShapeList->FindNodeByName("1.2");
    ASSERT_TRUE(first && second);
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("P1.1", kKindPipe));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->m_DownstreamNode, second);
    EXPECT_EQ(first->m_OutgoingLink, pipe);
    ASSERT_NE(g_ShapeList->FindNodeByName("Outlet2"), nullptr);
    EXPECT_EQ(g_StormList.GetCount(), storms);
    EXPECT_TRUE(m_Document->IsModified());
}

TEST_F(OkrimImportMenuTest, CancellingThePipeFileChangesNothing)
{
    m_Scripted.Files().QueueCancel();
    m_Scripted.Files().QueueCancel();
    const int elements = g_ShapeList->CountElements();
    Run(kIdImportOkrim);
    EXPECT_EQ(g_ShapeList->CountElements(), elements);
    EXPECT_FALSE(m_Document->IsModified());
}

} // namespace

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

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs the import command with scripted file choices and checks the outcome in the global shape
// and storm lists and the document's modified flag. The pipe type and the file answers must be in
// place before Run, which takes the answers in the order queued: run and rainfall file first, pipe
// file second. The tests cover a joined network, two cancelled choices, and bad files that must
// leave an earlier import as it was.
class OkrimImportMenuTest : public PlanViewFixture {
protected:
    void AddPipeType()
    {
        QCoreApplication::processEvents();
        auto type = std::make_unique<CPipeType>();
        // The name and nominal size match the "RCP,375" in the records of WritePipeFile; change
        // them together.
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
        // Binary mode keeps the \r\n line ends as written, and the stream closes on return, before
        // the caller uses the path.
        std::ofstream out(path, std::ios::binary);
        // The first record runs from (100, 100) to (200, 100), the second from there to (300,
        // 100), so the second pipe begins where the first ends.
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
    // The file holds no such name, so the import itself must have made this node.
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

// A pipe file that is empty, cut short before its "end" line or damaged, or a folder chosen as the
// pipe file, is refused with a message that names it; the project is as it was and not modified.
TEST_F(OkrimImportMenuTest, EmptyDamagedOrCutFilesAndFoldersAreRefusedWithAMessage)
{
    AddPipeType();
    m_Scripted.Files().QueueCancel();
    m_Scripted.Files().QueuePath(WritePipeFile());
    Run(kIdImportOkrim);
    const int elements = g_ShapeList->CountElements();
    ASSERT_GT(elements, 0);
    // The good import marked the document modified; without this reset the modified check in the
    // loop would fail.
    m_Document->SetModifiedFlag(false);

    std::string whole;
    {
        std::ifstream in(WritePipeFile(), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string folder = m_Data.File("folder.dat");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string name;
        std::string bytes;
        bool isFolder;
    };
    // cut.dat stops just before "out", so both records are whole but "end" is gone.
    // cut-in-a-record.dat keeps 9 characters of the first "1 0 30 0 0.3", that is "1 0 30 0 ", and
    // stops before the 0.3.
    const Case cases[] = {
        {"empty.dat", "", false},
        {"cut.dat", whole.substr(0, whole.find("out\r\n")), false},
        {"cut-in-a-record.dat", whole.substr(0, whole.find("1 0 30 0 0.3") + 9), false},
        {"damaged.dat", std::string("\x01\x02\xff\x00\x7f garbage\n\x00\x00", 20), false},
        {"folder.dat", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_Data.File(c.name);
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before Run. The folder was created above and gets none.
        if (!c.isFolder) std::ofstream(path, std::ios::binary) << c.bytes;
        const int messages = m_Scripted.Messages().Count();
        m_Scripted.Files().QueueCancel();
        m_Scripted.Files().QueuePath(path);
        Run(kIdImportOkrim);
        // Counting from before the run demands exactly one new message, and a failure stops here
        // before Last() is read.
        ASSERT_EQ(m_Scripted.Messages().Count(), messages + 1);
        const std::string expected =
            c.isFolder ? "ERROR:  Cannot read from " + path
                       : "ERROR: " + path +
                             " ended before its \"end\" line.  The file is empty, damaged or cut short.  Nothing was "
                             "imported.";
        EXPECT_EQ(m_Scripted.Messages().Last().text, expected);
        EXPECT_EQ(g_ShapeList->CountElements(), elements);
        EXPECT_NE(g_ShapeList->FindByName("P1.1", kKindPipe), nullptr);
        EXPECT_FALSE(m_Document->IsModified());
    }
}

} // namespace

// Merge files: a small network written by one project and joined into another on two shared node
// names, the refusals of the join, two join nodes on one point, and a stop during the merge.

#include "exchange/ExchangeFixture.h"

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/MergeFile.h"
#include "exchange/gis/XmlFile.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(static_cast<bool>(ReadWholeFile(path, bytes)));
    return bytes;
}

class MergeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        g_PitDataFormat = 1;
        g_AllowLargeDrawing = 0;
        exchangefixture::LoadPipeTypes();
        g_PitFamilyList.clear();
        g_OverflowCrossSectionList.clear();
    }

    void TearDown() override
    {
        m_Document.reset();
        g_PipeTypeList.RemoveAll();
        g_PitFamilyList.clear();
    }

    Node* AddNode(const std::string& name, double x, double y, const std::string& surface = "")
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_X = x;
        node->m_Y = y;
        node->m_SurfaceLevelText = surface;
        g_ShapeList->AddShape(node);
        return node;
    }

    CPipe* AddPipe(const std::string& name, Node* from, Node* to)
    {
        auto* pipe = new CPipe();
        pipe->SetName(name);
        pipe->m_StartX = from->m_X;
        pipe->m_StartY = from->m_Y;
        pipe->m_EndX = to->m_X;
        pipe->m_EndY = to->m_Y;
        pipe->m_X = (from->m_X + to->m_X) / 2.0;
        pipe->m_Y = (from->m_Y + to->m_Y) / 2.0;
        pipe->m_UpstreamNode = from;
        pipe->m_DownstreamNode = to;
        pipe->m_TypeIndex = 0;
        pipe->m_SizeIndex = 1;
        g_ShapeList->AddShape(pipe);
        return pipe;
    }

    // The part drawn by the other engineer: A and B 100 apart upwards, C half-way between them and a
    // pipe from C to A.
    std::string WritePart()
    {
        Node* a = AddNode("A", 10.0, 10.0, "99");
        AddNode("B", 10.0, 110.0, "99");
        Node* c = AddNode("C", 10.0, 60.0, "12");
        AddPipe("P1", c, a);
        g_ShapeList->BuildTopology(0);
        const std::string path = m_Folder.File("part" + std::to_string(m_Files++) + ".mrg");
        EXPECT_TRUE(m_Document->WriteMergeFile(path));
        m_Document->DeleteContents();
        m_Document->m_DrawingSize = CSize(1280, 960);
        return path;
    }

    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
    int m_Files = 0;
};

// Join nodes in the project: A (100, 100) and B (300, 100), 200 apart along x; in the file a (10, 10)
// and b (10, 110), 100 apart along y. Factor f = 100 / 200 = 0.5: the project is zoomed to A (50, 50),
// B (150, 50). d = A - a = (40, 40); θ = atan2(0, -100) - atan2(-100, 0) = π + π/2 = 3π/2.
// C (10, 60) + d = (50, 100), 50 above A; turned by 3π/2 (-90°) about A: (50 + 50, 50) = (100, 50),
// half-way between A and B as in the file. The pipe runs from (100, 50) to A (50, 50).
TEST_F(MergeFileTest, PartIsScaledTurnedAndJoinedOnTheSharedNodes)
{
    const std::string path = WritePart();
    Node* a = AddNode("A", 100.0, 100.0, "10");
    Node* b = AddNode("B", 300.0, 100.0, "11");
    AddNode("Far", 300.0, 300.0);

    EXPECT_NE(m_Document->ReadMergeFile(path), 0u);
    EXPECT_TRUE(m_Services.Messages().Texts().empty());
    EXPECT_EQ(g_ShapeList->CountElements(), 5); // A, B, Far + C and P1; the file's A and B are not added
    EXPECT_EQ(g_ShapeList->FindByName("A"), a);
    EXPECT_EQ(g_ShapeList->FindByName("B"), b);
    EXPECT_EQ(a->m_SurfaceLevelText, "10"); // the project's join nodes keep their data
    EXPECT_NEAR(a->m_X, 50.0, 1e-9);
    EXPECT_NEAR(b->m_X, 150.0, 1e-9);
    EXPECT_NEAR(dynamic_cast<Node*>(g_ShapeList->FindByName("Far"))->m_Y, 150.0, 1e-9);

    auto* c = dynamic_cast<Node*>(g_ShapeList->FindByName("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->m_X, 100.0, 1e-6);
    EXPECT_NEAR(c->m_Y, 50.0, 1e-6);
    EXPECT_EQ(c->m_SurfaceLevelText, "12");

    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("P1"));
    ASSERT_NE(pipe, nullptr);
    EXPECT_NEAR(pipe->m_StartX, 100.0, 1e-6);
    EXPECT_NEAR(pipe->m_StartY, 50.0, 1e-6);
    EXPECT_NEAR(pipe->m_EndX, 50.0, 1e-6);
    EXPECT_NEAR(pipe->m_EndY, 50.0, 1e-6);
    EXPECT_EQ(pipe->m_UpstreamNode, c);
    EXPECT_EQ(pipe->m_DownstreamNode, a);
    EXPECT_EQ(pipe->m_TypeIndex, 0);
    EXPECT_EQ(pipe->m_SizeIndex, 1);
    EXPECT_TRUE(m_Document->IsModified());
}

// A pipe type of another name at the same position: the pipe arrives without type and size. A
// project with one type more at its end accepts the file; one whose type has another number of
// sizes refuses it.
TEST_F(MergeFileTest, PipeDataBasesAreCheckedByCountAndName)
{
    const std::string path = WritePart();
    auto extra = std::make_unique<CPipeType>();
    extra->m_Name = "FRC";
    g_PipeTypeList.AppendType(std::move(extra));
    g_PipeTypeList.GetPipeType(0)->m_Name = "VCP";
    AddNode("A", 100.0, 100.0);
    AddNode("B", 300.0, 100.0);
    EXPECT_NE(m_Document->ReadMergeFile(path), 0u);
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("P1"));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->m_TypeIndex, -1);
    EXPECT_EQ(pipe->m_SizeIndex, -1);

    m_Document->DeleteContents();
    AddNode("A", 100.0, 100.0);
    AddNode("B", 300.0, 100.0);
    g_PipeTypeList.GetPipeType(0)->m_Sizes.pop_back();
    EXPECT_EQ(m_Document->ReadMergeFile(path), 0u);
    EXPECT_EQ(m_Services.Messages().Texts(),
              std::vector<std::string>{std::string(kMergePipeDataBaseMessage) + kMergeHintMessage});
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
}

// A pit takes its family and size only where the names in the file match the project's data base:
// another family name clears both, another size name clears the size.
TEST_F(MergeFileTest, PitsKeepOnlyMatchingFamilyAndSize)
{
    auto makeFamily = [](const std::string& name, std::vector<std::string> sizes) {
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = name;
        for (const std::string& sizeName : sizes) {
            auto size = std::make_unique<CPitSize>();
            size->m_Name = sizeName;
            family->m_Sizes.push_back(std::move(size));
        }
        return family;
    };
    struct Case {
        std::string family, size; // the project's family 0 and the name of its size 1
        int familyIndex, sizeIndex;
    };
    const std::vector<Case> cases = {
        {"Fam", "S2", 0, 1},
        {"Fam", "S9", 0, -1},
        {"Other", "S2", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family + " " + c.size);
        m_Document->DeleteContents();
        m_Services.Messages().Clear();
        g_PitFamilyList.clear();
        g_PitFamilyList.push_back(makeFamily("Fam", {"S1", "S2"}));
        AddNode("A", 10.0, 10.0);
        AddNode("B", 10.0, 110.0);
        auto* pit = new CPit();
        pit->SetName("Pit1");
        pit->m_X = 10.0;
        pit->m_Y = 60.0;
        pit->m_FamilyIndex = 0;
        pit->m_SizeIndex = 1;
        g_ShapeList->AddShape(pit);
        const std::string path = m_Folder.File("pit.mrg");
        ASSERT_TRUE(m_Document->WriteMergeFile(path));

        m_Document->DeleteContents();
        m_Document->m_DrawingSize = CSize(1280, 960);
        g_PitFamilyList.clear();
        g_PitFamilyList.push_back(makeFamily(c.family, {"S1", c.size}));
        AddNode("A", 100.0, 100.0);
        AddNode("B", 300.0, 100.0);
        EXPECT_NE(m_Document->ReadMergeFile(path), 0u);
        auto* merged = dynamic_cast<CPit*>(g_ShapeList->FindByName("Pit1"));
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->m_FamilyIndex, c.familyIndex);
        EXPECT_EQ(merged->m_SizeIndex, c.sizeIndex);
    }
}

// The join needs exactly two shared names (case-sensitive).
TEST_F(MergeFileTest, JoinNeedsExactlyTwoSharedNames)
{
    const std::string path = WritePart();
    struct Case {
        std::vector<std::string> names;
        std::string message;
    };
    const std::string two = "There must be 2, and only 2, nodes with the same name.";
    const std::vector<Case> cases = {
        {{"X", "Y", "a"}, "0 nodes with the same name were found.  " + two},
        {{"A", "Y"}, "1 nodes with the same name were found.  " + two},
        {{"A", "B", "C"},
         "3 nodes with the same name were found.  " + two + "  Check for unintended matches such as Outlet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_Document->DeleteContents();
        m_Services.Messages().Clear();
        double x = 100.0;
        for (const std::string& name : c.names) AddNode(name, x += 100.0, 100.0);
        EXPECT_EQ(m_Document->ReadMergeFile(path), 0u);
        EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(g_ShapeList->CountElements(), static_cast<int>(c.names.size()));
    }
}

// Two join nodes on one point give no scale (0 / 0) and no direction: the merge is refused with a
// message and the project is left as it was. Before the mend the part was placed with a scale of
// infinity or not-a-number.
TEST_F(MergeFileTest, CoincidentJoinNodesAreRefused)
{
    const std::string path = WritePart();
    Node* a = AddNode("A", 100.0, 100.0);
    AddNode("B", 100.0, 100.0);
    EXPECT_EQ(m_Document->ReadMergeFile(path), 0u);
    // The file lists its nodes newest first (C, B, A): B is the first join node.
    EXPECT_EQ(m_Services.Messages().Texts(),
              std::vector<std::string>{Format(kMergeCoincidentJoinMessage, "B", "A", "in this drawing")});
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
    EXPECT_EQ(a->m_X, 100.0);
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 1280);
}

// A position beyond the range of a drawing (a join node or another element of the file at 5.3e13,
// or a join that would zoom the open network past it) is refused, naming the file and the element,
// and the project stays as it was. Before, the positions overflowed when they became whole numbers.
TEST_F(MergeFileTest, PositionsOutOfRangeAreRefused)
{
    struct Case {
        const char* what;
        double cy;   // C of the part
        double by;   // B of the part
        const char* element;
        const char* value;
    };
    const Case cases[] = {
        {"join node", 60.0, 5.3e13, "B", "5.3e+13"},
        {"element", 5.3e13, 110.0, "C", "5.3e+13"},
        // a and b 1e9 apart against 1 here: the open network would be zoomed a thousand million times.
        {"zoom", 60.0, 1e9, "B", "1e+09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Document->DeleteContents();
        AddNode("A", 10.0, 10.0);
        AddNode("B", 10.0, c.by);
        AddNode("C", 10.0, c.cy);
        const std::string path = m_Folder.File(std::string(c.what) + ".mrg");
        ASSERT_TRUE(m_Document->WriteMergeFile(path));
        m_Document->DeleteContents();
        AddNode("A", 100.0, 100.0);
        AddNode("B", 101.0, 100.0);
        const std::vector<std::uint8_t> before = m_Document->KeepProjectCopy();
        m_Services.Messages().Clear();
        EXPECT_EQ(m_Document->ReadMergeFile(path), 0u);
        EXPECT_EQ(m_Services.Messages().Texts(),
                  std::vector<std::string>{Format("ERROR: %s holds the position %s for %s, which is out of range.  "
                                                  "The file was not merged.",
                                                  path.c_str(), c.value, c.element)});
        EXPECT_EQ(m_Document->KeepProjectCopy(), before);
        EXPECT_EQ(g_ShapeList->FindByName("A")->m_X, 100.0);
    }
}

// A stop raised during the merge (here while the warning about the drawing's maximum size is up)
// ends it with the project as it was, zoom included. Before the mend the whole network and the
// background drawing were cleared.
class StopOnMessage final : public CMessageService {
public:
    int ShowMessage(const std::string& text, const std::string&, unsigned, const std::function<void()>&) override
    {
        m_Texts.push_back(text);
        g_LoadAborted = 1;
        return IDOK;
    }
    std::vector<std::string> m_Texts;
};

TEST_F(MergeFileTest, StopDuringMergeLeavesTheProjectAsItWas)
{
    const std::string path = WritePart();
    // The file's join nodes are 100 apart, the project's 50: f = 2, and a drawing 20000 wide would
    // grow past the largest drawing of 32000 units, which the warning says.
    m_Document->m_DrawingSize = CSize(20000, 960);
    Node* a = AddNode("A", 100.0, 100.0);
    AddNode("B", 150.0, 100.0);
    AddNode("Keep", 500.0, 500.0);
    StopOnMessage stopper;
    PlatformServices services = m_Services.Services();
    services.messages = &stopper;
    {
        ScopedServices use(services);
        EXPECT_EQ(m_Document->ReadMergeFile(path), 0u);
    }
    ASSERT_EQ(stopper.m_Texts.size(), 1u);
    EXPECT_EQ(g_LoadAborted, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 3);
    EXPECT_EQ(g_ShapeList->FindByName("C"), nullptr);
    auto* kept = dynamic_cast<Node*>(g_ShapeList->FindByName("Keep"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_X, 500.0);
    a = dynamic_cast<Node*>(g_ShapeList->FindByName("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_X, 100.0);
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 20000);
}

// A merge file may carry an overflow route without a polyline (its record holds no vertex): the merge
// adds it as it is, and an import refused afterwards, which puts the project back as it was, keeps
// it with everything else.
TEST_F(MergeFileTest, RouteWithoutPolylineOutlivesARefusedImport)
{
    Node* a = AddNode("A", 10.0, 10.0, "99");
    AddNode("B", 10.0, 110.0, "99");
    Node* c = AddNode("C", 10.0, 60.0, "12");
    auto* route = new COverflowRoute();
    route->SetName("R1");
    route->m_UpstreamNode = c;
    route->m_DownstreamNode = a;
    route->m_TravelTime = 2.5f;
    route->m_TravelTimeMode = 1;
    g_ShapeList->AddShape(route);
    g_ShapeList->BuildTopology(0);
    ASSERT_EQ(route->GetFirstVertex(), nullptr);
    const std::string path = m_Folder.File("route.mrg");
    ASSERT_TRUE(m_Document->WriteMergeFile(path));
    m_Document->DeleteContents();
    m_Document->m_DrawingSize = CSize(1280, 960);
    AddNode("A", 100.0, 100.0);
    AddNode("B", 100.0, 200.0);
    ASSERT_NE(m_Document->ReadMergeFile(path), 0u);
    ASSERT_EQ(g_ShapeList->CountElements(), 4); // A, B + C and R1
    ASSERT_NE(g_ShapeList->FindByName("R1", kKindOverflowRoute), nullptr);
    ASSERT_TRUE(m_Document->WriteMergeFile(m_Folder.File("before.mrg")));
    const std::vector<std::uint8_t> before = ReadBytes(m_Folder.File("before.mrg"));

    const std::string xml = m_Folder.File("cut.xml");
    exchangefixture::WriteFile(xml, "<Node>\n<Name>New1\n<Type>Node\n<Xcoord>1010\n");
    m_Services.Messages().Clear();
    EXPECT_EQ(m_Document->ReadXmlFile(xml), 0u);
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{Format(kXmlUnclosedBlockMessage, xml.c_str(), "Node")});
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    const auto* kept = dynamic_cast<const COverflowRoute*>(g_ShapeList->FindByName("R1", kKindOverflowRoute));
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(kept->m_TravelTime, 2.5f);
    EXPECT_EQ(kept->GetFirstVertex(), nullptr);
    // Every element comes back as it was: the network written again gives the same merge file.
    ASSERT_TRUE(m_Document->WriteMergeFile(m_Folder.File("after.mrg")));
    EXPECT_EQ(ReadBytes(m_Folder.File("after.mrg")), before);
}

// A file of another kind, and a merge file cut short, change nothing.
TEST_F(MergeFileTest, ForeignAndDamagedFilesChangeNothing)
{
    const std::string path = WritePart();
    AddNode("A", 100.0, 100.0);
    AddNode("B", 300.0, 100.0);

    const std::string foreign = m_Folder.File("foreign.mrg");
    {
        CArchive ar(CArchive::store, foreign);
        ar << "This file is for something else";
        ASSERT_TRUE(static_cast<bool>(ar.WriteToFile(foreign)));
    }
    EXPECT_EQ(m_Document->ReadMergeFile(foreign), 0u);
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{kMergeNotValidMessage});

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(static_cast<bool>(ReadWholeFile(path, bytes)));
    bytes.resize(bytes.size() - 20);
    const std::string cut = m_Folder.File("cut.mrg");
    {
        std::ofstream out(cut, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    m_Services.Messages().Clear();
    EXPECT_EQ(m_Document->ReadMergeFile(cut), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().size(), 1u);
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
    EXPECT_EQ(dynamic_cast<Node*>(g_ShapeList->FindByName("A"))->m_X, 100.0);
}

} // namespace

// The long-section windows of the plan view: the "Add a Long Section" dialog (its refusals, its
// caption, Cancel) and Conveyance / Long Section with the pipe long-section window it opens (storm
// box, placement, closing, deletion with the results), with screenshots for a person to look at.

#include "PlanViewFixture.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "support/DialogTestHelpers.h"
#include "support/ModalDriver.h"
#include "view/Globals.h"
#include "view/ui/AddLongSectionDlg.h"
#include "view/ui/PipeLongSectDlg.h"
#include "view/ui/TraceFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class LongSectionWindowsTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        PlanViewFixture::SetUp();
        g_EnsembleMode = 0;
        g_ChainageDownstream = 1;
        g_DefaultHydrologicalModel = nullptr;
        // Top (surface 12.0) → Pipe1 → Mid (surface 11.5) → Pipe2 → B1 (basin, table top 11.0), and
        // a separate node Away.
        top = AddNode("Top", kKindNode, "12.0");
        mid = AddNode("Mid", kKindNode, "11.5");
        basin = new CDetentionBasin();
        basin->SetName("B1");
        basin->m_StorageLevels = {8.0f, 11.0f};
        basin->m_StorageValues = {0.0f, 500.0f};
        g_ShapeList->AddShape(basin);
        AddNode("Away", kKindNode, "10.0");
        pipe1 = AddPipe("Pipe1", top, mid, 10.0f, 9.5f);
        pipe2 = AddPipe("Pipe2", mid, basin, 9.4f, 9.0f);
    }
    void TearDown() override
    {
        DeleteGraphWindows();
        CloseAllTraceFrames();
        QApplication::processEvents();
        g_ResultsAvailable = 0;
        g_RunStorms.RemoveAll();
        g_RunStormCount = 0;
        g_ContextElement = nullptr;
        PlanViewFixture::TearDown();
    }
    Node* AddNode(const std::string& name, int kind, const std::string& surface)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_Kind = kind;
        node->m_SurfaceLevelText = surface;
        g_ShapeList->AddShape(node);
        return node;
    }
    CPipe* AddPipe(const std::string& name, Node* up, Node* down, float upInvert, float downInvert)
    {
        auto* pipe = new CPipe();
        pipe->SetName(name);
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = down;
        pipe->m_Length = 40.0f;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        pipe->m_Diameter = 450.0f;
        pipe->m_WallThickness = 50.0f;
        pipe->m_DownstreamChainage = 40.0f;
        pipe->m_SurveyChainages = {15.0f, 30.0f};
        pipe->m_SurveyLevels = {12.4f, 11.2f};
        g_ShapeList->AddShape(pipe);
        up->m_OutgoingLink = pipe;
        return pipe;
    }
    // A run of two storms with results on Pipe1 and its upstream node.
    void TwoStormRun()
    {
        for (const char* name : {"10% AEP 25 min", "10% AEP 45 min"}) {
            storms.push_back(std::make_unique<CStorm>());
            storms.back()->m_Name = name;
            g_RunStorms.AddTail(storms.back().get());
        }
        g_RunStormCount = 2;
        g_StepCounts.assign(2, 4);
        g_RunStormSet = 2;
        g_ResultsAvailable = 1;
        pipe1->AllocatePeakArrays(3);
        const float upGrade[] = {10.3f, 10.5f, 10.5f};
        const float downGrade[] = {9.8f, 9.95f, 9.95f};
        const float flow[] = {0.12f, 0.2f, 0.2f};
        for (int i = 0; i < 3; ++i) {
            pipe1->m_MaxUpstreamLevels[i] = upGrade[i];
            pipe1->m_MaxDownstreamLevels[i] = downGrade[i];
            pipe1->m_PeakFlow[i] = flow[i];
        }
        top->m_HighestLevelPerStorm = {10.6f, 10.9f, 10.9f};
    }
    CPipeLongSectDlg* Newest() const { return g_LongSectionWindows.IsEmpty() ? nullptr : g_LongSectionWindows.GetTail(); }

    Node* top = nullptr;
    Node* mid = nullptr;
    CDetentionBasin* basin = nullptr;
    CPipe* pipe1 = nullptr;
    CPipe* pipe2 = nullptr;
    std::vector<std::unique_ptr<CStorm>> storms;
};

TEST_F(LongSectionWindowsTest, AddLongSectionRefusesUnknownNamesAndMissingRoutes)
{
    const struct Case {
        const char* from;
        const char* to;
        int anyConduit;
        bool accepted;
        std::string message;
        int focus;   // control expected to hold the focus after a refusal (0: none checked)
    } cases[] = {
        // The existence test is exact about letter case.
        {"top", "B1", 1, false, "ERROR: top does not exist.", 102},
        {"Top", "Nowhere", 1, false, "ERROR: Nowhere does not exist.", 103},
        {"", "B1", 1, false, "ERROR:  does not exist.", 102},
        // Upstream of the from node, and a node no route reaches.
        {"B1", "Top", 1, false,
         "ERROR: There is no valid route between these two nodes. The FromPit must be upstream of the ToPit, and there "
         "must be continuous pipes or channels between them.  (Overflow routes don't count).",
         0},
        {"Top", "Away", 0, false,
         "ERROR: There is no valid route between these two nodes. The FromPit must be upstream of the ToPit, and there "
         "must be continuous pipes between them.",
         0},
        {"Top", "B1", 0, true, "", 0},
        {"Mid", "B1", 1, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        m_Scripted.Messages().Clear();
        CAddLongSectionData data(m_Document.get());
        data.m_AnyConduit = c.anyConduit;
        CAddLongSection dialog(data, *g_ShapeList);
        SetItemText(&dialog, 102, c.from);
        SetItemText(&dialog, 103, c.to);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(m_Scripted.Messages().Count(), 0);
            EXPECT_EQ(data.m_FromName, c.from);
            EXPECT_EQ(data.m_ToName, c.to);
        } else {
            EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{c.message});
            // A refused name is not taken over.
            EXPECT_EQ(data.m_FromName, "");
            if (c.focus) {
                EXPECT_EQ(dialog.focusWidget(), DialogItem(&dialog, c.focus));
            }
        }
    }
}

TEST_F(LongSectionWindowsTest, AddLongSectionShowsItsFieldsAndRunsByName)
{
    CAddLongSectionData data(m_Document.get());
    data.m_FromName = "Top";
    CAddLongSection plain(data, *g_ShapeList);
    EXPECT_EQ(plain.windowTitle(), "Add a Long Section");
    EXPECT_EQ(GetItemText(&plain, 102), "Top");
    EXPECT_EQ(GetItemText(&plain, 103), "");
    SaveDialogScreenshot(plain, "CAddLongSection");
    data.m_Caption = "Animate a Long Section";
    EXPECT_EQ(CAddLongSection(data, *g_ShapeList).windowTitle(), "Animate a Long Section");

    // Through the dialog service: OK with a route returns IDOK and the names.
    RegisterAddLongSectionDialog();
    data.m_Caption.clear();
    m_Scripted.Messages().Clear();
    CAddLongSectionData run(m_Document.get());
    run.m_FromName = "Top";
    WhenModalOpens([](QDialog* dialog) {
        SetItemText(dialog, 103, "B1");
        dialog->accept();
    });
    EXPECT_EQ(DialogService().RunDialog("CAddLongSection", run), IDOK);
    EXPECT_EQ(run.m_ToName, "B1");

    // Cancel changes nothing, even after a refused OK.
    CAddLongSectionData cancelled(m_Document.get());
    WhenModalOpens([](QDialog* dialog) {
        SetItemText(dialog, 102, "Nowhere");
        dialog->accept();
        dialog->reject();
    });
    EXPECT_EQ(DialogService().RunDialog("CAddLongSection", cancelled), IDCANCEL);
    EXPECT_EQ(cancelled.m_FromName, "");
}

TEST_F(LongSectionWindowsTest, LongSectionOfAPipeOpensTheWindowWithTheWorstCaseChosen)
{
    TwoStormRun();
    g_ContextElement = pipe1;
    ASSERT_TRUE(View().RunCommand(kIdLongSection));
    QApplication::processEvents();
    ASSERT_EQ(g_LongSectionWindows.GetCount(), 1);
    CPipeLongSectDlg* window = Newest();
    EXPECT_EQ(window->windowTitle(), "Pipe1 - Maximum Flow and HGLs for the Selected Storm");
    auto* combo = qobject_cast<QComboBox*>(DialogItem(window, 1386));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(IsItemVisible(window, 102));
    EXPECT_TRUE(IsItemVisible(window, 1386));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "Worst case minor storm");
    EXPECT_EQ(combo->currentIndex(), 2);
    window->grab().save(QString::fromStdString(TestOutputDir() + "/CPipeLongSectDlg.png"));

    // The drawing area shows white paper with the pipe drawn on it.
    const QImage image = window->Render();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(0, 0, 255)) ++blue;
    EXPECT_GT(blue, 0);

    // Choosing the first storm shows its values.
    combo->setCurrentIndex(0);
    EXPECT_EQ(window->Section().m_Entry, 0);
    EXPECT_NEAR(window->Section().m_UpstreamGrade, 10.3, 1e-6);
    window->grab().save(QString::fromStdString(TestOutputDir() + "/CPipeLongSectDlg-storm1.png"));

    // A second window, for the pipe into the basin: the basin's surface is the top of its table
    // (11.0), and looking at it changes neither the basin nor the project.
    m_Document->SetModifiedFlag(false);
    g_ContextElement = pipe2;
    ASSERT_TRUE(View().RunCommand(kIdLongSection));
    QApplication::processEvents();
    ASSERT_EQ(g_LongSectionWindows.GetCount(), 2);
    EXPECT_EQ(Newest()->windowTitle(), "Pipe2 - Maximum Flow and HGLs for the Selected Storm");
    EXPECT_DOUBLE_EQ(Newest()->Section().m_DownstreamSurface, 11.0);
    EXPECT_EQ(basin->m_SurfaceLevelText, "");
    EXPECT_FALSE(m_Document->IsModified());
    Newest()->grab().save(QString::fromStdString(TestOutputDir() + "/CPipeLongSectDlg-basin.png"));

    // Closing a window takes it out of the list; clearing the results deletes the rest.
    Newest()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_LongSectionWindows.GetCount(), 1);
    View().ClearResults();
    EXPECT_EQ(g_LongSectionWindows.GetCount(), 0);
}

TEST_F(LongSectionWindowsTest, LongSectionOfAPipeWithoutDataSaysWhatIsMissing)
{
    basin->m_StorageLevels.clear();
    basin->m_StorageValues.clear();
    g_ContextElement = pipe2;
    ASSERT_TRUE(View().RunCommand(kIdLongSection));
    EXPECT_EQ(m_Scripted.Messages().Texts(),
              std::vector<std::string>{"Please enter data for B1 before displaying this long section."});
    EXPECT_EQ(g_LongSectionWindows.GetCount(), 0);

    // Without results the window has no storm controls.
    g_ContextElement = pipe1;
    ASSERT_TRUE(View().RunCommand(kIdLongSection));
    ASSERT_EQ(g_LongSectionWindows.GetCount(), 1);
    EXPECT_EQ(Newest()->windowTitle(), "Pipe1 Long Section");
    EXPECT_FALSE(IsItemVisible(Newest(), 102));
    EXPECT_FALSE(IsItemVisible(Newest(), 1386));
    Newest()->grab().save(QString::fromStdString(TestOutputDir() + "/CPipeLongSectDlg-noresults.png"));

    // A pipe deleted while its window is open takes the window with it at the next paint.
    CPipeLongSectDlg* window = Newest();
    g_ShapeList->RemoveShape(pipe1);
    top->m_OutgoingLink = nullptr;
    window->DrawingArea()->grab();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_LongSectionWindows.GetCount(), 0);
    delete pipe1;
}

TEST_F(LongSectionWindowsTest, LongSectionOfAChannelOpensOneGraphPerCrossSection)
{
    // An irregular channel with sections at 0 and 25 m: two cross-section graphs, no long-section
    // window.
    auto* channel = new CIrregularChannel();
    channel->SetName("Creek");
    channel->m_UpstreamNode = mid;
    channel->m_DownstreamNode = basin;
    channel->m_Length = 25.0f;
    for (const char* chainage : {"0", "25"}) {
        auto section = std::make_unique<CCrossSection>();
        section->SetPoints({0.0f, 3.0f, 6.0f}, {11.0f, 9.0f, 11.0f});
        section->m_ChannelDistance = chainage;
        channel->AddSection(std::move(section));
    }
    g_ShapeList->AddShape(channel);
    g_ContextElement = channel;
    ASSERT_TRUE(View().RunCommand(kIdLongSection));
    QApplication::processEvents();
    int open = 0;
    std::vector<std::string> titles;
    for (CTraceFrame* frame : g_TraceFrames)
        if (frame) {
            ++open;
            titles.push_back(frame->windowTitle().toStdString());
        }
    EXPECT_EQ(open, 2);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Creek - 25 m from Upstream Node", "Creek - At Upstream Node"}));
    EXPECT_EQ(g_LongSectionWindows.GetCount(), 0);
}

} // namespace

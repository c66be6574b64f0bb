// The plan of a small network drawn into a real image, as the plan view's back buffer is drawn:
// every element, label and grip is drawn with exclusive-or operations, so drawing the plan a
// second time gives back the image as it was. The drawn plan is saved for a person to look at.

#include "model/PlanAccessDouble.h"
#include "support/TestSupport.h"

#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "model/DeviceAtNode.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/qt/QtImageDC.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// The program's resources live in the user-interface library.
static void InitResources() { Q_INIT_RESOURCE(pluvix); }

namespace {

class PlanImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Previous = InstallPlanViewAccess(&access);
        g_LabelFont.CreatePointFont(70, "MS Shell Dlg");
        g_NodeLabelMode = 0;
        g_PipeLabelMode = 0;
    }
    void TearDown() override
    {
        list.DeleteAll(nullptr);
        g_LabelFont.DeleteObject();
        InstallPlanViewAccess(m_Previous);
    }

    TestPlanAccess access;
    CPlanViewAccess* m_Previous = nullptr;
    shapelist list;
};

TEST_F(PlanImageTest, DrawingThePlanTwiceGivesBackTheImage)
{
    CQtImageDC dc(400, 300);
    // A pit symbol: a blue square with a black cross.
    access.AddSymbol(dc, PlanSymbol::Pit, 0);
    CDC* symbol = access.GetSymbolDC(nullptr, PlanSymbol::Pit, 0);
    symbol->FillSolidRect(0, 0, 18, 18, RGB(0, 0, 255));
    symbol->MoveTo(0, 0);
    symbol->LineTo(18, 18);

    auto* node = new Node();
    node->SetName("N1");
    node->m_X = 60;
    node->m_Y = 150;
    node->m_DataComplete = 1;
    list.AddShape(node);
    auto* pit = new CPit();
    pit->SetName("Pit1");
    pit->m_X = 250.5;
    pit->m_Y = 150.2;
    list.AddShape(pit);
    auto* pipe = new CPipe();
    pipe->SetName("Pipe1");
    pipe->SetEndPoints(&dc, CPoint(60, 150), CPoint(250, 150));
    list.AddShape(pipe);
    auto* channel = new CChannel();
    channel->SetName("Chnl1");
    channel->SetEndPoints(&dc, CPoint(250, 150), CPoint(350, 250));
    list.AddShape(channel);
    access.m_Visible = CRect(0, 0, 400, 300);
    access.m_Selected = node;
    list.UpdateVisibility(nullptr);

    const QImage before = dc.Image().copy();
    dc.SetROP2(R2_NOT);
    list.DrawAll(&dc, nullptr, 0);
    const QImage drawn = dc.Image().copy();
    EXPECT_NE(drawn, before);
    // The plain node's circle passes through (57, 150) on its left side; the pipe's line through
    // (150, 150); both are dark on the white plan.
    EXPECT_LT(qGray(drawn.pixel(150, 150)), 128);
    // The pit symbol's blue square, inverted by exclusive-or on white, is yellow at its corner.
    EXPECT_EQ(drawn.pixel(258, 142) & 0xFFFFFF, 0xFFFF00u);
    QDir().mkpath(PLUVIX_TEST_OUTPUT_DIR);
    drawn.save(QString(PLUVIX_TEST_OUTPUT_DIR) + "/plan-drawn-once.png");

    list.DrawAll(&dc, nullptr, 0);
    EXPECT_EQ(dc.Image(), before);
}

// The symbols of the plan as the resources hold them: 18 by 18, drawn on black so that the black
// part leaves the plan unchanged when copied with exclusive-or.
TEST(PlanSymbolResources, EverySymbolIsEighteenUnitsSquareOnBlack)
{
    InitResources();
    const char* const names[] = {"catchment", "bridge", "culvert", "basin", "headwall", "pit0", "pit1",
                                 "pit2",      "pit3",   "pit4",    "pit5",  "pit6",     "pit7"};
    for (const char* name : names) {
        const QImage image(QString(":/symbols/%1.xpm").arg(name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(18, 18)) << name;
        EXPECT_EQ(image.pixel(0, 17) & 0xFFFFFF, 0u) << name;
    }
    // A pit found short of capacity shows red on the white plan: its outline is cyan.
    EXPECT_EQ(QImage(":/symbols/pit4.xpm").pixel(3, 3) & 0xFFFFFF, 0x00FFFFu);
}

} // namespace

// The plan view in a frame, offscreen: the example project drawn (a screenshot for a person), drawing
// twice restores the pixels, zoom steps give the drawing sizes and scroll positions of the rules,
// the menus hold every command with the unbuilt ones disabled, and the settings file is written when
// the view goes.

#include "view/ui/PlanViewFixture.h"
#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "model/ElementKinds.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "platform/qt/QtImageDC.h"
#include "rainfall/Globals.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/SettingsFile.h"
#include "view/ui/PluvixView.h"
#include "view/ui/ZoomDlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace {

class PluvixViewTest : public PlanViewFixture {
protected:

    void OpenExample()
    {
        ASSERT_TRUE(m_Document->OpenDocumentFile(ProgramFolder() + "/examples/Example.pvx"));
        View().OnInitialUpdate();
    }

    static int NonWhitePixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++count;
        return count;
    }

};

// A plan image that also keeps the rectangle of every bitmap copied onto it (symbols and labels) and
// of every ellipse drawn (plain nodes).
class BoxRecordingDC : public CQtImageDC {
public:
    using CQtImageDC::CQtImageDC;
    std::vector<CRect> m_Boxes;

protected:
    bool DoBlt(const CRect& destination, CDC& source, const CRect& sourceRect, std::uint32_t rop) override
    {
        m_Boxes.push_back(destination);
        return CQtImageDC::DoBlt(destination, source, sourceRect, rop);
    }
    void DoEllipse(const CRect& rect) override
    {
        m_Boxes.push_back(rect);
        CQtImageDC::DoEllipse(rect);
    }
};

bool Overlap(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string BoxText(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(PluvixViewTest, ExampleProjectIsDrawnWithEveryElementKindAndSavedAsAScreenshot)
{
    OpenExample();
    // Twelve pits, the basin and the outlet node; thirteen pipes; twelve sub-catchments; thirteen
    // overflow routes (one from every pit and the basin's spillway).
    EXPECT_EQ(g_ShapeList->CountElements(), 12 + 2 + 13 + 12 + 13);
    const QImage& plan = View().RenderPlan();
    EXPECT_GT(NonWhitePixels(plan), 500);
    m_Frame->grab().save(QString::fromStdString(TestOutputDir() + "/plan-view-example.png"));
}

TEST_F(PluvixViewTest, NoLabelOfTheExampleCoversASymbolOrAnotherLabel)
{
    OpenExample();
    // Each element drawn on its own, as the plan draws it at zoom 1: the rectangle of its label
    // and those of its symbol (node symbols and sub-catchment symbols are bitmaps, a plain node an
    // ellipse).
    BoxRecordingDC dc(1280, 960);
    struct Drawn {
        std::string name;
        CRect label;
    };
    std::vector<Drawn> labels;
    std::vector<Drawn> symbols;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        dc.m_Boxes.clear();
        e->DrawLabel(&dc, 0);
        ASSERT_FALSE(dc.m_Boxes.empty()) << e->m_Name;
        labels.push_back({e->m_Name, dc.m_Boxes.back()});
        dc.m_Boxes.clear();
        e->Draw(&View(), &dc);
        if (e->m_IsNode || e->m_Kind == kKindCatchment) {
            ASSERT_EQ(dc.m_Boxes.size(), 1u) << e->m_Name;
            symbols.push_back({e->m_Name, dc.m_Boxes.front()});
        }
    }
    EXPECT_EQ(symbols.size(), 12u + 2u + 12u);
    std::ostringstream faults;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (const Drawn& symbol : symbols)
            if (Overlap(labels[i].label, symbol.label))
                faults << "label of " << labels[i].name << " (" << BoxText(labels[i].label) << ") covers the symbol of "
                       << symbol.name << " (" << BoxText(symbol.label) << ")\n";
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (Overlap(labels[i].label, labels[j].label))
                faults << "label of " << labels[i].name << " (" << BoxText(labels[i].label) << ") covers that of "
                       << labels[j].name << " (" << BoxText(labels[j].label) << ")\n";
    }
    EXPECT_EQ(faults.str(), "");
    dc.Image().save(QString::fromStdString(TestOutputDir() + "/example-labels.png"));
}

TEST_F(PluvixViewTest, DrawingTheNetworkTwiceRestoresEveryPixel)
{
    OpenExample();
    CQtImageDC dc(800, 600);
    const QImage blank = dc.Image().copy();
    dc.SetROP2(R2_NOT);
    g_ShapeList->DrawAll(&dc, &View(), 1);
    EXPECT_NE(dc.Image(), blank);
    g_ShapeList->DrawAll(&dc, &View(), 1);
    EXPECT_EQ(dc.Image(), blank);
}

TEST_F(PluvixViewTest, TrimAndZoomExtentsGiveTheDrawingSizesOfTheRules)
{
    // A network 1000 wide and 200 high: height widened to 810; width 1150, height 1035; 1035/1150
    // is not below 0.75, so the width becomes 1035 x 640 / 480 = 1380.
    m_Document->DeleteContents();
    for (auto [x, y] : {std::pair{100.0, 100.0}, std::pair{1100.0, 300.0}}) {
        auto* node = new Node();
        node->m_X = x;
        node->m_Y = y;
        g_ShapeList->AddShape(node);
    }
    View().m_bTrimShowsIndexSheet = 0;
    View().TrimDrawingEdges();
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 1380);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 1035);
    double minX, minY, maxX, maxY;
    g_ShapeList->GetExtents(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 75.0);
    EXPECT_EQ(minY, 75.0);
}

TEST_F(PluvixViewTest, ZoomFactorInAndOutScrollsThePointToTheMiddle)
{
    OpenExample();
    m_Document->m_DrawingSize = CSize(4000, 3000);
    View().SetScrollSizes(m_Document->m_DrawingSize);
    const CRect client = View().GetClientRect();
    // A click at client (400, 300) with the view at (0, 0): zoom 2 gives the drawing 8000 by 6000 and
    // the point (800, 600) centred: scroll (800 - w/2, 600 - h/2).
    m_Scripted.Dialogs().RegisterDialog("CZoomDlg", [](CDialogData& data) {
        static_cast<CZoomData&>(data).m_Factor = 2.0;
        return IDOK;
    });
    View().OnZoomFactor();
    View().ZoomFactorAt(QPoint(400, 300));
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 8000);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 6000);
    EXPECT_EQ(View().GetScrollPosition().x, std::max(0, 800 - client.Width() / 2));
    EXPECT_EQ(View().GetScrollPosition().y, std::max(0, 600 - client.Height() / 2));
    EXPECT_EQ(View().m_bZoomFactorMode, 0);
    EXPECT_DOUBLE_EQ(g_DrawingZoom, 4.0);  // 2 after the initial update, times 2
}

TEST_F(PluvixViewTest, WheelAtTheTopLeftCornerKeepsTheScrollAtZero)
{
    OpenExample();
    m_Document->m_DrawingSize = CSize(4000, 3000);
    View().SetScrollSizes(m_Document->m_DrawingSize);
    View().ScrollToPosition(CPoint(0, 0));
    // Forward: f = 1.2; x = 1.2 x 0 - (0 - 0) x (1 - 1.2) = 0; y = -(60 - 0) x (1 - 1.2) - 12 = 0.
    View().WheelZoom(120, QPoint(0, 0));
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 4800);
    EXPECT_EQ(View().GetScrollPosition().x, 0);
    EXPECT_EQ(View().GetScrollPosition().y, 0);
    // Back at the same place: f = 1/1.2; the drawing returns to 4000 by 3000 (integer parts).
    View().WheelZoom(-120, QPoint(0, 0));
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 4000);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 3000);
}

TEST_F(PluvixViewTest, ZoomExtentsFitsTheNetworkAndTrimsTheEdges)
{
    OpenExample();
    View().OnZoomExtents();
    EXPECT_EQ(View().GetScrollPosition().x, 0);
    EXPECT_EQ(View().GetScrollPosition().y, 0);
    double minX, minY, maxX, maxY;
    g_ShapeList->GetExtents(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 75.0);
    EXPECT_EQ(minY, 75.0);
    // Trim: drawing = extents + margins with the 4 : 3 aspect.
    const double width = maxX - minX + 150, height = maxY - minY + 225;
    if (height / width < 0.75)
        EXPECT_EQ(m_Document->m_DrawingSize.cx, static_cast<int>(width));
    else
        EXPECT_EQ(m_Document->m_DrawingSize.cy, static_cast<int>(height));
}

TEST_F(PluvixViewTest, MenusHoldEveryCommandAndUnbuiltOnesAreDisabled)
{
    QMenuBar* bar = m_Frame->menuBar();
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Draw", "&Project", "&Run", "&Help"}));
    View().UpdateCommands();
    // Built: the zoom commands, Find, the drawing tools and Copy Notes; not yet built: runs.
    EXPECT_TRUE(m_Frame->FindCommand(kIdZoomFactor)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdPan)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdFind)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdDrawPipe)->isEnabled());
    EXPECT_FALSE(m_Frame->FindCommand(kIdAnalyseMajorLite)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdCopyNotes)->isEnabled());
    // Undo and Redo of a new project.
    EXPECT_EQ(m_Frame->FindCommand(kIdUndo)->text(), "&Undo");
    EXPECT_FALSE(m_Frame->FindCommand(kIdUndo)->isEnabled());
    EXPECT_EQ(m_Frame->FindCommand(kIdRedo)->text(), "&Redo");
    // The Mills revision is removed from the menus.
    for (QAction* top : bar->actions())
        for (QAction* item : top->menu()->actions()) EXPECT_NE(item->property("commandId").toInt(), kIdReviseLossesMills);
    // The Rational Method is the new project's default model: its menu bar, without storm selection.
    EXPECT_EQ(View().CurrentMenuResource(), 192);
    EXPECT_EQ(m_Frame->FindCommand(kIdImportDxf)->text(), "Import &DXF file...");
}

TEST_F(PluvixViewTest, NewProjectLoadsTheStandardStormsAndStaysUnnamedAndUnmodified)
{
    m_Document->NewDocumentFile();
    View().OnInitialUpdate();
    EXPECT_EQ(g_StormList.GetCount(), 16);
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    EXPECT_FALSE(m_Document->IsModified());
    EXPECT_EQ(m_Document->GetPathName(), "");
}

TEST_F(PluvixViewTest, LargeTextWritesTheSettingsAndClosingWritesThemAgain)
{
    View().OnLargeText();
    ViewOptions options = kDefaultViewOptions;
    g_LargeText = 0;
    EXPECT_TRUE(ReadSettingsFile(SettingsFilePath(), options));
    EXPECT_EQ(g_LargeText, 1);
    g_LargeText = 0;
    std::filesystem::remove(SettingsFilePath());
    m_Frame.reset();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(SettingsFilePath(), bytes));
    EXPECT_EQ(bytes[0], 7);  // "2014.14"
}

TEST_F(PluvixViewTest, BackupLeftByAnAbnormalEndIsOfferedAtTheNextStart)
{
    OpenExample();
    m_Document->SetPathName(ProgramFolder() + "/examples/Example.pvx", false);
    View().BackupAfterEdit();
    // The program ends abnormally: the backup stays. The next start opens another frame.
    const std::string backup = m_Data.Path() + "/pluvix-" + std::to_string(::geteuid()) + "/~temp.pvx";
    ASSERT_TRUE(std::filesystem::exists(backup));
    std::filesystem::copy_file(backup, backup + ".kept");
    m_Frame.reset();  // a normal end removes it: put the abnormal end's file back
    m_Document.reset();
    std::filesystem::rename(backup + ".kept", backup);
    m_Document = std::make_unique<CVessaDoc>();
    m_Frame = std::make_unique<CMainFrame>(*m_Document);
    m_Scripted.Messages().QueueAnswer(IDYES);
    m_Document->NewDocumentFile();
    View().OnInitialUpdate();
    EXPECT_EQ(g_ShapeList->CountElements(), 52);
    EXPECT_EQ(m_Document->GetTitle(), "Untitled");
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_EQ(View().m_bIndexSheet, 1);
}

TEST_F(PluvixViewTest, CtrlUBringsOlderProceduresUpToDateWhenThePersonAgrees)
{
    QApplication::setActiveWindow(m_Frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame.get()));
    struct Case {
        double version;
        int answer;        // 0: no question is to be asked
        double after;
        int keepAll;       // g_KeepAllStepResults afterwards
        int results;       // g_ResultsAvailable afterwards
    };
    const Case cases[] = {
        {2016.12, IDYES, 2020.061, 0, 0},
        {2016.12, IDNO, 2016.12, 1, 1},
        {2020.061, 0, 2020.061, 1, 1},
    };
    for (const Case& c : cases) {
        m_Scripted.Messages().Clear();
        g_ProceduresVersion = c.version;
        g_KeepAllStepResults = 1;
        g_ResultsAvailable = 1;
        if (c.answer) m_Scripted.Messages().QueueAnswer(c.answer);
        // The key works wherever the focus is in the frame.
        QTest::keyClick(m_Frame.get(), Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(g_ProceduresVersion, c.after) << c.version << " " << c.answer;
        EXPECT_EQ(g_KeepAllStepResults, c.keepAll) << c.version << " " << c.answer;
        EXPECT_EQ(g_ResultsAvailable, c.results) << c.version << " " << c.answer;
        if (c.answer) {
            ASSERT_EQ(m_Scripted.Messages().Count(), 1);
            EXPECT_EQ(m_Scripted.Messages().Last().text,
                      "PLUVIX will update this file to use the latest procedures.  This may give slightly different, "
                      "but more accurate answers.  You should not update if you need to maintain compatibility with "
                      "previous results (e.g. they have been submitted to Council).  Do you wish to update?");
            // Yes and No, No the default.
            EXPECT_EQ(m_Scripted.Messages().Last().style, unsigned(MB_YESNO | MB_DEFBUTTON2));
        } else {
            EXPECT_EQ(m_Scripted.Messages().Count(), 0);
        }
    }
    g_ResultsAvailable = 0;
}

} // namespace

#pragma once
// The whole program in the window, offscreen: the application started as a person starts it, a
// small project written through File / Save As and opened again through File / Open, and the
// commands chosen from the frame's menus and keys, with every question answered from a script.
//
// The project: three on-grade pits in a row draining east to an outlet node through three pipes of
// the default data base's first pipe type, a suburban sub-catchment at each pit under the harness's
// initial and continuing loss model, and an overflow route from the first pit to the third bending
// south of the pipes. Its major storms are the two shortest 100-year standard storms, its minor
// storms the two shortest 5-year ones.

#include "RunCommands.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VessaApp.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "platform/qt/PrinterService.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <string>

// A computer without any printer.
class CNoPrinters final : public CPrinterService {
public:
    bool TakeDefaultPrinter(QPrinter&) override { return false; }
    bool AnyPrinterInstalled() override { return false; }
    bool RunPrintSetup(QPrinter&, QWidget*) override { return false; }
    bool RunPrintDialog(QPrinter&, QWidget*) override { return false; }
};

class WholeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepProgramSettingsIn(m_Folder.Path());
        // The crash backup and the temporary files of the run go to the test's own folder.
        ::setenv("TMP", m_Folder.Path().c_str(), 1);
        m_App.SetSingleInstanceCheck([] { return false; });
        ASSERT_TRUE(m_App.InitInstance(CommandLine()));
        Frame().resize(1200, 900);
        Frame().show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_Scripted.Messages().Clear();
        m_Scripted.Messages().QueueAnswer(IDNO);  // a modified project is not saved
        Frame().close();
        m_App.ExitInstance();
        ::unsetenv("TMP");
    }

    // The arguments the program is started with: none, a new project.
    virtual QStringList CommandLine() { return {}; }

    CMainFrame& Frame() { return *m_App.GetMainFrame(); }
    CPluvixView& View() { return *Frame().GetView(); }
    CVessaDoc& Document() { return *m_App.GetDocument(); }
    QWidget* Plan() { return View().viewport(); }
    QAction* Command(int id)
    {
        View().UpdateCommands();
        return Frame().FindCommand(id);
    }
    // A menu command as the person chooses it: only an enabled command runs.
    void Choose(int id)
    {
        QAction* action = Command(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << "command " << id << " " << action->text().toStdString();
        action->trigger();
        QApplication::processEvents();
    }
    // A key pressed in the plan, as the window's shortcuts see it.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        View().setFocus();
        QTest::keyClick(Plan(), static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }
    QPoint ClientOf(double x, double y)
    {
        const CPoint scroll = View().GetScrollPosition();
        return QPoint(static_cast<int>(x) - scroll.x, static_cast<int>(y) - scroll.y);
    }
    void Click(QPoint client, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Plan(), button, Qt::NoModifier, client);
        QApplication::processEvents();
    }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(Plan(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(Plan(), from + (to - from) * i / 10);
        QTest::mouseRelease(Plan(), Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }
    cadshape* Element(const std::string& name)
    {
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
            if (e->GetName() == name) return e;
        return nullptr;
    }
    void SaveScreenshot(const std::string& name)
    {
        QApplication::processEvents();
        Frame().grab().save(QString::fromStdString(TestOutputDir() + "/" + name));
    }

    // Builds the project in the new project the program started with, writes it with File / Save As
    // and reads it back with File / Open.
    void OpenSmallProject()
    {
        BuildSmallProject();
        const std::string path = m_Folder.File("small.pvx");
        m_Scripted.Files().QueuePath(path);
        Choose(kIdFileSaveAs);
        ASSERT_TRUE(CanOpenForReading(path));
        m_Scripted.Files().QueuePath(path);
        Choose(kIdFileOpen);
        ASSERT_EQ(Document().GetPathName(), path);
        ASSERT_EQ(g_ShapeList->CountElements(), 11);
        m_Scripted.Messages().Clear();
    }

    // Edit Data of the outlet node from its context menu, answered OK with nothing changed: the
    // program works out whether every element's data are complete, which enables the runs.
    void ConfirmOutletData()
    {
        m_Scripted.Dialogs().RegisterDialog("COutletNodeDlg", [](CDialogData&) { return IDOK; });
        m_Scripted.Dialogs().RegisterDialog("CNodeDlg", [](CDialogData&) { return IDOK; });
        cadshape* outlet = Element("Out");
        ASSERT_NE(outlet, nullptr);
        Click(ClientOf(outlet->m_X, outlet->m_Y), Qt::RightButton);
        QMenu* menu = View().ContextMenu();
        ASSERT_NE(menu, nullptr);
        QAction* edit = menu->findChild<QAction*>(QString::number(kIdEditDataNode));
        ASSERT_NE(edit, nullptr);
        menu->close();
        edit->trigger();
        QApplication::processEvents();
    }

    TempFolder m_Folder;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    CVessaApp m_App;

private:
    void BuildSmallProject()
    {
        shapelist& list = *g_ShapeList;
        ASSERT_GT(g_PipeTypeList.GetTypeCount(), 0);
        ASSERT_FALSE(g_PitFamilyList.empty());
        ASSERT_FALSE(g_OverflowCrossSectionList.empty());
        ASSERT_GE(g_StormList.GetCount(), 16);

        CLossModel* model = UseInitialContinuingLossModel(Document());
        g_EnsembleMode = 0;
        // The standard storms hold the 5-year storms first, then the 100-year ones, shortest first.
        std::fill(std::begin(g_MajorStorms), std::end(g_MajorStorms), -1);
        std::fill(std::begin(g_MinorStorms), std::end(g_MinorStorms), -1);
        g_MajorStormChoice = g_MinorStormChoice = 2;
        g_MajorStorms[0] = 8;
        g_MajorStorms[1] = 9;
        g_MinorStorms[0] = 0;
        g_MinorStorms[1] = 1;

        const double surfaces[3] = {24.0, 23.4, 22.8};
        Node* nodes[4] = {};
        for (int i = 0; i < 3; ++i) {
            auto* pit = new CPit();
            pit->SetName(Format("Pit%d", i + 1));
            pit->m_X = 200 + 200 * i;
            pit->m_Y = 300;
            pit->m_SurfaceLevelText = Format("%.2f", surfaces[i]);
            pit->m_PitKind = CPit::kOnGrade;
            pit->m_FamilyIndex = 0;
            pit->m_SizeIndex = 0;
            pit->m_LabelOffsetX = 8;
            pit->m_LabelOffsetY = -30;
            list.AddShape(pit);
            nodes[i] = pit;
        }
        auto* outlet = new Node();
        outlet->SetName("Out");
        outlet->m_X = 800;
        outlet->m_Y = 300;
        outlet->m_SurfaceLevelText = "22.20";
        outlet->m_LabelOffsetX = 8;
        outlet->m_LabelOffsetY = -30;
        list.AddShape(outlet);
        nodes[3] = outlet;

        for (int i = 0; i < 3; ++i) {
            auto* pipe = new CPipe();
            pipe->SetName(Format("P%d", i + 1));
            Join(*pipe, nodes[i], nodes[i + 1]);
            pipe->m_Length = 60.0f;
            pipe->m_TypeIndex = 0;
            pipe->m_SizeIndex = 2 + i;
            CPipeSize* size = g_PipeTypeList.GetPipeSize(0, pipe->m_SizeIndex, false);
            ASSERT_NE(size, nullptr);
            pipe->m_Diameter = size->m_InternalDiameter;
            pipe->m_UpstreamInvert = static_cast<float>(surfaces[i] - 1.5 - 0.1 * i);
            pipe->m_DownstreamInvert = pipe->m_UpstreamInvert - 0.6f;
            pipe->m_DownstreamChainage = pipe->m_Length;
            pipe->m_Status = CPipe::kStatusNewFixed;
            // The label where a pipe drawn with the mouse has it, 3 units below its line; P2's where
            // the GIS and XML imports put it, 5 units along the line from its middle.
            pipe->PlaceLabel(nullptr);
            if (i == 1) {
                pipe->m_LabelOffsetX = 5;
                pipe->m_LabelOffsetY = 0;
            }
            list.AddShape(pipe);
        }
        for (int i = 0; i < 3; ++i) {
            auto* catchment = new CCatchment();
            catchment->SetName(Format("Cat%d", i + 1));
            catchment->m_Node = nodes[i];
            catchment->m_Area = 0.3f;
            SetSuburbanCatchmentData(*catchment, model);
            catchment->m_X = nodes[i]->m_X - 12;
            catchment->m_Y = nodes[i]->m_Y - 12;
            nodes[i]->m_Catchment = catchment;
            list.AddShape(catchment);
        }
        auto* route = new COverflowRoute();
        route->SetName("OF1");
        Join(*route, nodes[0], nodes[2]);
        // From the downstream end: the first vertex lies on Pit3, the last on Pit1.
        for (CPoint vertex : {CPoint(600, 300), CPoint(520, 400), CPoint(280, 400), CPoint(200, 300)})
            route->AppendVertex(vertex.x, vertex.y);
        route->m_Length = 400.0f;
        route->m_ReachLength = "400";
        route->m_UpstreamInvert = static_cast<float>(surfaces[0]);
        route->m_DownstreamInvert = static_cast<float>(surfaces[2]);
        route->m_Slope = "0.30";
        route->m_SectionId = g_OverflowCrossSectionList.front()->m_Id;
        route->m_DownstreamAreaShare = 0.0f;
        // Its label 3 units below the middle of its middle segment, which is horizontal.
        route->PlaceLabel(nullptr);
        list.AddShape(route);
        g_ShowOverflowRoutes = 1;
        g_ShowCatchments = 1;
        Document().m_DrawingSize = CSize(1280, 960);
        list.BuildTopology(0);
        for (cadshape* e = list.GetHead(); e; e = e->m_Next) {
            e->ValidateData();
            EXPECT_TRUE(e->m_DataComplete) << e->GetName();
        }
    }
    static void Join(CConveyance& link, Node* from, Node* to)
    {
        JoinLink(link, from, to);
        link.m_DataComplete = 1;
    }
};

// Every import that brings network data into the open project leaves the Run menu's Analyse commands
// as the data the project then holds say: enabled when every element is complete, disabled when one
// is not. Each case starts from the opposite state, runs the import from its menu with a file the
// program's own exporters wrote (the spreadsheet text through the clipboard), and opens the Run menu.
// The sub-catchments come through with their times of entry, and the harness, given the same files,
// writes a project its run refuses exactly when the window's Analyse commands are disabled.

#include "ExportCommands.h"
#include "DxfCommands.h"
#include "ProjectCommands.h"
#include "RunCommands.h"
#include "Session.h"
#include "SheetCommands.h"

#include "app/CommandIds.h"
#include "app/EntryChecks.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VessaApp.h"
#include "exchange/cad/DxfCommands.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "conveyance/Pipe.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "conveyance/Globals.h"
#include "conveyance/CrossSection.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/StormDialogData.h"
#include "structures/Pit.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The harness's generated network of two pits and one storm: Pit1 to the outlet Out by P1 and OF1,
// Pit2 to Pit1 by P2 and OF2, a sub-catchment at each pit; every element complete. The changes below
// make the other projects of the cases from it.
using Change = std::function<void()>;

cadshape* Named(const std::string& name)
{
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->GetName() == name) return e;
    return nullptr;
}

void Remove(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        cadshape* element = Named(name);
        ASSERT_NE(element, nullptr) << name;
        g_ShapeList->DisconnectElement(element);
        g_ShapeList->RemoveShape(element);
        delete element;
    }
}

void Pit1WithoutFamily() { static_cast<CPit*>(Named("Pit1"))->m_FamilyIndex = -1; }

// A new sag pit Pit3 east of Pit2, as complete as Pit2, that spills into Pit2 by the overflow route OF3
// but has no pipe yet: a pit that spills and has no outlet pipe is incomplete.
void AddPit3WithoutPipe()
{
    const auto* pit2 = static_cast<CPit*>(Named("Pit2"));
    auto* pit = new CPit();
    pit->SetName("Pit3");
    pit->m_PitKind = CPit::kSag;
    pit->m_FamilyIndex = pit2->m_FamilyIndex;
    pit->m_SizeIndex = pit2->m_SizeIndex;
    pit->m_FullDepth = pit2->m_FullDepth;
    pit->m_Coefficients[3] = pit2->m_Coefficients[3];
    pit->m_SurfaceLevelText = Format("%.2f", TextToDouble(pit2->m_SurfaceLevelText) + 0.5);
    pit->m_X = pit2->m_X + 80.0;
    pit->m_Y = pit2->m_Y;
    g_ShapeList->AddShape(pit);

    auto* route = new COverflowRoute();
    route->SetName("OF3");
    JoinLink(*route, pit, const_cast<CPit*>(pit2));
    route->AppendVertex(pit2->m_X, pit2->m_Y);
    route->AppendVertex(pit->m_X, pit->m_Y);
    route->FindMiddleVertex();
    route->m_Length = 80.0f;
    int road = -1;
    for (const auto& section : g_OverflowCrossSectionList)
        if (section->m_Name == "Road") road = section->m_Id;
    SetRoadRouteData(*route, road);
    g_ShapeList->AddShape(route);
}

// Pit3's pipe P3 to Pit2, as P2 is: Pit3 is then complete.
void AddPipeP3()
{
    const auto* p2 = static_cast<CPipe*>(Named("P2"));
    auto* pipe = new CPipe();
    pipe->SetName("P3");
    JoinLink(*pipe, static_cast<Node*>(Named("Pit3")), static_cast<Node*>(Named("Pit2")));
    pipe->m_Length = 80.0f;
    pipe->m_DownstreamInvert = p2->m_UpstreamInvert + 0.05f;
    pipe->m_UpstreamInvert = pipe->m_DownstreamInvert + 0.8f;
    pipe->m_Diameter = p2->m_Diameter;
    pipe->m_Barrels = p2->m_Barrels;
    pipe->m_SizeIndex = p2->m_SizeIndex;
    pipe->m_TypeIndex = p2->m_TypeIndex;
    SetFixedPipeData(*pipe);
    g_ShapeList->AddShape(pipe);
}

// The project's default model becomes an Okrim model (the MapInfo import works only with one); the
// sub-catchments keep their own initial and continuing loss model.
void OkrimDefaultModel()
{
    auto* okrim = new COkrimLossModel();
    okrim->m_Name = "Okrim";
    g_HydrologicalModels.AddTail(okrim);
    g_DefaultHydrologicalModel = okrim;
    g_DefaultModelIndex = 1;
}

void WriteProject(const std::string& path, std::initializer_list<Change> changes)
{
    CVessaDoc document;
    GenerateDendriticProject(document, 2, 1);
    for (const Change& change : changes) change();
    ASSERT_TRUE(document.OnSaveDocument(path));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ImportRunMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepProgramSettingsIn(m_Folder.Path());
        ::setenv("TMP", m_Folder.Path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMP"); }

    static void Choose(CMainFrame& frame, int id)
    {
        frame.GetView()->UpdateCommands();
        QAction* action = frame.FindCommand(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        QApplication::processEvents();
    }

    // Starts the program afresh: no settings and no messages from an earlier run of it.
    bool Start(CVessaApp& app)
    {
        QSettings().clear();
        m_Scripted.Messages().Clear();
        app.SetSingleInstanceCheck([] { return false; });
        return app.InitInstance({});
    }

    TempFolder m_Folder;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
};

// One import: the project it starts from, how the person runs it, and what the project then holds.
struct ImportCase {
    const char* name;
    std::string project;  // the project opened first; empty: the new project the program starts with
    std::function<void(CMainFrame&)> import;
    bool enabledBefore;   // the Analyse commands before the import
    bool enabledAfter;    // and after it: every element complete
    int elementsAfter;    // -1: not counted
    // The same import by the harness into the same project, written to the path; empty: the
    // harness imports this kind of file only into a new project.
    std::function<int(const std::string& out)> harness = {};
};

TEST_F(ImportRunMenuTest, EveryImportLeavesTheRunMenuAsTheImportedDataAreComplete)
{
    const auto file = [this](const std::string& name) { return m_Folder.File(name); };
    // The projects the cases start from, and those their files are written from.
    WriteProject(file("complete.pvx"), {});
    WriteProject(file("pit1-without-family.pvx"), {Pit1WithoutFamily});
    WriteProject(file("with-pit3.pvx"), {AddPit3WithoutPipe});
    WriteProject(file("okrim-complete.pvx"), {OkrimDefaultModel});
    WriteProject(file("okrim-pit1-without-family.pvx"), {OkrimDefaultModel, Pit1WithoutFamily});
    WriteProject(file("okrim-with-pit3.pvx"), {OkrimDefaultModel, AddPit3WithoutPipe});
    // Pit2 spills by OF2 but has lost its pipe P2: incomplete until P2 comes back.
    WriteProject(file("without-p2.pvx"), {[] { Remove({"P2"}); }});
    // Merge parts: the join nodes Pit1 and Pit2 with the pipe P2 between them, or with Pit3.
    WriteProject(file("part-p2.pvx"), {[] { Remove({"Cat1", "Cat2", "OF1", "OF2", "P1", "Out"}); }});
    WriteProject(file("part-pit3.pvx"),
                 {[] { Remove({"Cat1", "Cat2", "OF1", "OF2", "P1", "P2", "Out"}); }, AddPit3WithoutPipe});

    // The files, written by the program's exporters.
    ASSERT_EQ(ProjectExportXml(file("complete.pvx"), file("complete.xml")), 0);
    ASSERT_EQ(ProjectExportXml(file("with-pit3.pvx"), file("with-pit3.xml")), 0);
    for (const char* name : {"complete", "with-pit3"}) {
        const std::string folder = file(std::string("shp-") + name);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(ProjectExportShapefiles(file(std::string(name) + ".pvx"), folder), 0);
    }
    for (const char* name : {"okrim-complete", "okrim-with-pit3"}) {
        const std::string folder = file(std::string("mif-") + name);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(ProjectExportMif(file(std::string(name) + ".pvx"), folder), 0);
    }
    ASSERT_EQ(ProjectExportMerge(file("part-p2.pvx"), file("part-p2.mrg")), 0);
    ASSERT_EQ(ProjectExportMerge(file("part-pit3.pvx"), file("part-pit3.mrg")), 0);
    ASSERT_EQ(ProjectCopyData(file("complete.pvx"), file("complete.txt")), 0);
    // The spreadsheet of the project with Pit3 and its pipe, from which the person deletes the row of
    // P3 before pasting: the pit's own row is complete, but Pit3 then spills with no pipe.
    WriteProject(file("with-pit3-and-p3.pvx"), {AddPit3WithoutPipe, AddPipeP3});
    ASSERT_EQ(ProjectCopyData(file("with-pit3-and-p3.pvx"), file("with-pit3-and-p3.txt")), 0);
    {
        std::string text = ReadText(file("with-pit3-and-p3.txt"));
        const std::size_t row = text.find("\r\nP3\t");
        ASSERT_NE(row, std::string::npos);
        text.erase(row, text.find("\r\n", row + 2) - row);
        std::ofstream(file("with-pit3.txt"), std::ios::binary) << text;
    }
    ASSERT_EQ(ProjectExportDxf(file("complete.pvx"), file("plan.dxf")), 0);
    // An Okrim pipe data file of two on-grade pits on branch 1 draining to an outlet.
    {
        std::ofstream okrim(file("pipe.dat"), std::ios::binary);
        okrim << "NOTES window\r\n"
                 "*4D,300,100,15.0,0.5,x,Generated,300,13.0,400,100,12.6\r\n"
                 "1 1 0 -1 0 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n2 40 5 0 50 12 3\r\n"
                 "*4D,400,100,14.6,0.5,x,Generated,375,12.55,500,150,12.2\r\n"
                 "1 2 0 9 0 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\nout\r\nend\r\n";
    }

    const auto importFile = [this](int command, std::string path, std::initializer_list<int> answers = {}) {
        return [this, command, path, answers](CMainFrame& frame) {
            for (int answer : answers) m_Scripted.Messages().QueueAnswer(answer);
            m_Scripted.Files().QueuePath(path);
            Choose(frame, command);
        };
    };
    const auto paste = [this](std::string path) {
        return [this, path](CMainFrame& frame) {
            m_Scripted.Clipboard().Put(ReadText(path));
            m_Scripted.Messages().QueueAnswer(IDYES);  // paste now: it cannot be undone
            Choose(frame, kIdPasteDataFromSpreadsheet);
        };
    };
    const std::vector<ImportCase> cases = {
        {"XML, complete", file("pit1-without-family.pvx"), importFile(kIdImportXml, file("complete.xml")), false, true, 9,
         [&](const std::string& out) {
             return ProjectImportXml(file("complete.xml"), out, file("pit1-without-family.pvx"));
         }},
        {"XML, Pit3 incomplete", file("complete.pvx"), importFile(kIdImportXml, file("with-pit3.xml")), true, false, 11,
         [&](const std::string& out) { return ProjectImportXml(file("with-pit3.xml"), out, file("complete.pvx")); }},
        {"shapefiles, complete", file("pit1-without-family.pvx"),
         importFile(kIdImportShapefiles, file("shp-complete/complete_Nodes.shp"), {IDYES}), false, true, 9},
        {"shapefiles, Pit3 incomplete", file("complete.pvx"),
         importFile(kIdImportShapefiles, file("shp-with-pit3/with-pit3_Nodes.shp"), {IDYES}), true, false, 11},
        {"MapInfo, complete", file("okrim-pit1-without-family.pvx"),
         importFile(kIdImportMif, file("mif-okrim-complete/okrim-complete_Nodes.mif"), {IDYES}), false, true, 9},
        {"MapInfo, Pit3 incomplete", file("okrim-complete.pvx"),
         importFile(kIdImportMif, file("mif-okrim-with-pit3/okrim-with-pit3_Nodes.mif"), {IDYES}), true, false, 11},
        {"merge, P2 completes Pit2", file("without-p2.pvx"), importFile(kIdImportMerge, file("part-p2.mrg")), false, true, 9,
         [&](const std::string& out) { return ProjectImportMerge(file("part-p2.mrg"), file("without-p2.pvx"), out); }},
        {"merge, Pit3 incomplete", file("complete.pvx"), importFile(kIdImportMerge, file("part-pit3.mrg")), true, false, 11,
         [&](const std::string& out) { return ProjectImportMerge(file("part-pit3.mrg"), file("complete.pvx"), out); }},
        {"spreadsheet paste, complete", file("pit1-without-family.pvx"), paste(file("complete.txt")), false, true, 9,
         [&](const std::string& out) {
             return ProjectPasteData(file("pit1-without-family.pvx"), file("complete.txt"), out);
         }},
        {"spreadsheet paste, Pit3 incomplete", file("complete.pvx"), paste(file("with-pit3.txt")), true, false, 11,
         [&](const std::string& out) { return ProjectPasteData(file("complete.pvx"), file("with-pit3.txt"), out); }},
        // Two on-grade pits without a pit family come in with their pipes and an outlet.
        {"Okrim, pits incomplete", file("complete.pvx"),
         [this](CMainFrame& frame) {
             m_Scripted.Files().QueueCancel();  // no run and rainfall file
             m_Scripted.Files().QueuePath(m_Folder.File("pipe.dat"));
             Choose(frame, kIdImportOkrim);
         },
         true, false, -1},
        // A drawing becomes a network only in an empty project, which never runs; its pits come
        // without surface levels and pit families, so the Analyse commands stay disabled.
        {"DXF network", "",
         [this](CMainFrame& frame) {
             m_Scripted.Dialogs().RegisterDialog("CReadDXFDlg", [](CDialogData& data) {
                 auto& layers = static_cast<CReadDXFData&>(data);
                 layers.m_PipeLayer = "PIPES";
                 layers.m_PitLayer = "PITS";
                 return IDOK;
             });
             m_Scripted.Files().QueuePath(m_Folder.File("plan.dxf"));
             Choose(frame, kIdImportDxf);
         },
         false, false, -1},
    };

    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVessaApp app;
        ASSERT_TRUE(Start(app));
        CMainFrame& frame = *app.GetMainFrame();
        if (!c.project.empty()) {
            m_Scripted.Files().QueuePath(c.project);
            Choose(frame, kIdFileOpen);
            ASSERT_EQ(app.GetDocument()->GetPathName(), c.project);
        }
        EXPECT_EQ(RunMenuAnalyseEnabled(frame, 1), c.enabledBefore) << "before the import";

        const std::size_t reportsBefore = m_Scripted.Reports().Reports().size();
        c.import(frame);
        // What the person would look for when the menu is not as expected: the incomplete elements
        // and the messages the import showed.
        std::string found = "incomplete:";
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (!e->m_DataComplete) found += " " + e->GetName();
        for (const std::string& text : m_Scripted.Messages().Texts()) found += "\n  message: " + text;
        const auto reports = m_Scripted.Reports().Reports();
        for (std::size_t r = reportsBefore; r < reports.size(); ++r) found += "\n  report: " + reports[r].text;
        if (c.elementsAfter >= 0) {
            EXPECT_EQ(g_ShapeList->CountElements(), c.elementsAfter) << found;
        }
        EXPECT_EQ(RunMenuAnalyseEnabled(frame, 1), c.enabledAfter) << found;
        // The sub-catchments keep their times of entry: 5 minutes paved, 10 minutes grassed.
        for (const char* name : {"Cat1", "Cat2"})
            if (const auto* catchment = dynamic_cast<const CCatchment*>(Named(name))) {
                EXPECT_FLOAT_EQ(catchment->m_PavedTime, 5.0f) << name;
                EXPECT_FLOAT_EQ(catchment->m_GrassedTime, 10.0f) << name;
            }

        m_Scripted.Messages().Clear();
        m_Scripted.Messages().QueueAnswer(IDNO);  // the imported project is not saved
        app.GetDocument()->SetModifiedFlag(false);
        app.ExitInstance();
    }

    // The harness takes the window's path: its run of the project it writes after the same import
    // refuses incomplete data, naming the elements, exactly when the window's Analyse commands are
    // disabled; otherwise the run goes through its checks and runs the storm.
    for (const ImportCase& c : cases) {
        if (!c.harness) continue;
        SCOPED_TRACE(std::string("harness: ") + c.name);
        const std::string out = file("harness.pvx");
        std::filesystem::remove(out);
        ASSERT_EQ(c.harness(out), 0);
        {
            Session session;
            ASSERT_TRUE(session.document.OpenDocumentFile(out));
            EXPECT_EQ(RefuseIncompleteProject(), !c.enabledAfter);
        }
        EXPECT_EQ(ProjectRun(out, RunOptions{}), c.enabledAfter ? 0 : 1);
    }
}

} // namespace

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An import the program refuses leaves the project exactly as it was: the project (opened through the
// File menu, or the new project the program starts with) is saved, an import of a damaged XML network
// file is refused, and the project saved again gives the same bytes. In the new project, a Rational
// Method project under the 2019 procedures, the person first switches the rainfall data to the 1987
// IFDs (Project / Rainfall Data, "Use 1987 IFDs", then Cancel in the 1987 rainfall dialog); that
// choice is kept with the project and must come back with it. A damaged project file refused by
// File / Open afterwards leaves the project as it was as well.
TEST_F(ImportRunMenuTest, ARefusedImportLeavesTheSavedProjectByteForByte)
{
    const std::string damaged = m_Folder.File("damaged.xml");
    std::ofstream(damaged, std::ios::binary) << "<Node>\n<Name>New1\n<Type>Node\n<Xcoord>1010\n";
    struct Case {
        std::string name;
        std::string source;  // empty: the new project, switched to the 1987 IFDs
        int procedures;      // the 1987 procedures switch of the project
    };
    const std::vector<Case> cases = {
        {"Example", std::string(PLUVIX_SOURCE_RES_DIR) + "/examples/Example.pvx", 1},
        {"run storm set", TestDataPath("fuzz-regressions/run-storm-set-both-lists-fit.pvx"), 0},
        {"snapped route ends", TestDataPath("fuzz-regressions/route-end-points-follow-snapped-ends.pvx"), 0},
        {"new project", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVessaApp app;
        ASSERT_TRUE(Start(app));
        CMainFrame& frame = *app.GetMainFrame();
        if (!c.source.empty()) {
            const std::string project = m_Folder.File("project.pvx");
            std::filesystem::copy_file(c.source, project, std::filesystem::copy_options::overwrite_existing);
            m_Scripted.Files().QueuePath(project);
            Choose(frame, kIdFileOpen);
            ASSERT_EQ(app.GetDocument()->GetPathName(), project);
        } else {
            m_Scripted.Dialogs().RegisterDialog("CSelectMajorMinorRat2016Dlg", [](CDialogData& data) {
                static_cast<CSelectMajorMinorRatData&>(data).m_IfdSource = 1;
                return IDOK;
            });
            m_Scripted.Dialogs().RegisterDialog("CRatRainfallDlg", [](CDialogData&) { return IDCANCEL; });
            Choose(frame, kIdRainfallData);
        }
        ASSERT_EQ(g_Arr87Procedures, c.procedures);
        const std::string before = m_Folder.File("before.pvx"), after = m_Folder.File("after.pvx");
        ASSERT_TRUE(app.GetDocument()->OnSaveDocument(before));
        const int elements = g_ShapeList->CountElements();

        m_Scripted.Messages().Clear();
        m_Scripted.Files().QueuePath(damaged);
        Choose(frame, kIdImportXml);
        EXPECT_EQ(m_Scripted.Messages().Texts(),
                  std::vector<std::string>{"ERROR:  " + damaged + " is damaged: it ends inside a Node block.  Nothing was imported."});
        EXPECT_EQ(g_ShapeList->CountElements(), elements);
        EXPECT_EQ(g_Arr87Procedures, c.procedures);
        ASSERT_TRUE(app.GetDocument()->OnSaveDocument(after));
        const std::vector<std::uint8_t> beforeBytes = FileBytes(before), afterBytes = FileBytes(after);
        EXPECT_EQ(afterBytes.size(), beforeBytes.size());
        const auto differ = std::mismatch(beforeBytes.begin(), beforeBytes.end(), afterBytes.begin(), afterBytes.end());
        EXPECT_TRUE(differ.first == beforeBytes.end() && differ.second == afterBytes.end())
            << "first difference at byte " << (differ.first - beforeBytes.begin());


        // A damaged project file chosen in File / Open is refused too, and the open project comes back
        // as it was.
        m_Scripted.Messages().Clear();
        if (app.GetDocument()->IsModified()) m_Scripted.Messages().QueueAnswer(IDNO);  // not saved first
        m_Scripted.Files().QueuePath(TestDataPath("fuzz-regressions/refused-truncated.pvx"));
        Choose(frame, kIdFileOpen);
        EXPECT_FALSE(m_Scripted.Messages().Texts().empty()) << "the refusal is shown";
        EXPECT_EQ(g_Arr87Procedures, c.procedures);
        const std::string reopened = m_Folder.File("after-open.pvx");
        ASSERT_TRUE(app.GetDocument()->OnSaveDocument(reopened));
        EXPECT_TRUE(FileBytes(reopened) == beforeBytes);

        m_Scripted.Messages().Clear();
        app.GetDocument()->SetModifiedFlag(false);
        app.ExitInstance();
    }
}

} // namespace

// The view's commands on the project file as a whole: File / Export / Pluvix Template File (a
// project without its network, or the data bases alone), File / Close into an empty project, and
// File / Import / PLUVIX Database (DB1) File marking the project modified.

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "conveyance/DataBaseEditing.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"
#include "view/ProjectCommands.h"
#include "view/ui/PlanViewFixture.h"

#include <gtest/gtest.h>

#include <QAction>

namespace {

class ProjectCommandsTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        MakeFrame(false);
        // The shipped default data base, as on the program's first start.
        g_DefaultDataBasePath = m_Data.Path() + "/Pluvix.db1";
        ASSERT_TRUE(InstallDefaultDataBase(ShippedDataBasePath(g_ProgramFolder)));
        m_Document->NewDocumentFile();
        View().OnInitialUpdate();
        m_Document->SetModifiedFlag(false);
    }
    void TearDown() override
    {
        if (g_ShapeList) g_ShapeList->DeleteAll(nullptr);
        PlanViewFixture::TearDown();
        g_PitDataFormat = 1;
    }
    // n pipes in a row between n + 1 nodes.
    void BuildPipeRow(int n)
    {
        Node* previous = nullptr;
        for (int i = 0; i <= n; ++i) {
            auto* node = new Node();
            node->SetName("N" + std::to_string(i));
            node->m_X = 100 + 40 * i;
            node->m_Y = 300;
            g_ShapeList->AddShape(node);
            if (previous) {
                auto* pipe = new CPipe();
                pipe->SetName("P" + std::to_string(i));
                pipe->m_UpstreamNode = previous;
                pipe->m_DownstreamNode = node;
                pipe->m_StartX = previous->m_X;
                pipe->m_StartY = previous->m_Y;
                pipe->m_EndX = node->m_X;
                pipe->m_EndY = node->m_Y;
                pipe->m_X = (previous->m_X + node->m_X) / 2;
                pipe->m_Y = 300;
                g_ShapeList->AddShape(pipe);
            }
            previous = node;
        }
    }
    void ChooseTemplateType(int type, int button = IDOK)
    {
        m_Scripted.Dialogs().RegisterDialog("CExportTemplateFileDlg", [=](CDialogData& data) {
            static_cast<CExportTemplateFileData&>(data).m_FileType = type;
            return button;
        });
    }
    // The elements of a project file, read into the document.
    int ElementsInFile(const std::string& path)
    {
        EXPECT_TRUE(m_Document->OnOpenDocument(path));
        return g_ShapeList->CountElements();
    }
    // Triggers the menu command as it stands (the modified flag as it is).
    void Trigger(int command)
    {
        View().UpdateCommands();
        QAction* action = m_Frame->FindCommand(command);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
};

TEST_F(ProjectCommandsTest, AFailedTemplateExportLeavesTheNextSaveWhole)
{
    BuildPipeRow(2);  // 3 nodes and 2 pipes
    ASSERT_EQ(g_ShapeList->CountElements(), 5);
    ChooseTemplateType(0);
    m_Scripted.Files().QueuePath(m_Data.Path() + "/no such folder/template.pvx");
    Run(kIdExportTemplate);
    EXPECT_EQ(m_Scripted.Messages().Count(), 1);  // the file could not be written
    EXPECT_EQ(g_ShapeList->m_Template, 0);

    const std::string saved = m_Data.Path() + "/project.pvx";
    ASSERT_TRUE(m_Document->OnSaveDocument(saved));
    EXPECT_EQ(ElementsInFile(saved), 5);
}

TEST_F(ProjectCommandsTest, ATemplateHoldsNoNetworkButEverythingElse)
{
    BuildPipeRow(50);
    const int elements = g_ShapeList->CountElements();
    ASSERT_EQ(elements, 101);
    const int storms = static_cast<int>(g_StormList.GetCount());
    const int pipeTypes = g_PipeTypeList.GetTypeCount();
    const int models = static_cast<int>(g_HydrologicalModels.GetCount());
    ASSERT_GT(storms, 0);
    ASSERT_GT(pipeTypes, 0);

    const std::string path = m_Data.Path() + "/template.pvx";
    ChooseTemplateType(0);
    m_Scripted.Files().QueuePath(path);
    Run(kIdExportTemplate);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    const FileChoice asked = m_Scripted.Files().Requests().back();
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.defaultExtension, "PVX");
    EXPECT_EQ(asked.filter, "Pluvix File (*.PVX) ||");
    // The project itself keeps its network for the next save.
    EXPECT_EQ(g_ShapeList->m_Template, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), elements);
    EXPECT_FALSE(m_Document->IsModified());

    EXPECT_EQ(ElementsInFile(path), 0);
    EXPECT_EQ(static_cast<int>(g_StormList.GetCount()), storms);
    EXPECT_EQ(g_PipeTypeList.GetTypeCount(), pipeTypes);
    EXPECT_EQ(static_cast<int>(g_HydrologicalModels.GetCount()), models);
}

TEST_F(ProjectCommandsTest, TheDataBaseAloneGoesToADb1File)
{
    const std::string path = m_Data.Path() + "/exported.db1";
    ChooseTemplateType(1);
    m_Scripted.Files().QueuePath(path);
    Run(kIdExportTemplate);
    const FileChoice asked = m_Scripted.Files().Requests().back();
    EXPECT_EQ(asked.defaultExtension, "DB1");
    EXPECT_EQ(asked.filter, "Pluvix Data Base File (*.DB1) ||");
    const int pipeTypes = g_PipeTypeList.GetTypeCount();
    CPipeTypeList readBack;
    ASSERT_TRUE(readBack.LoadDataBase(path));
    EXPECT_EQ(readBack.GetTypeCount(), pipeTypes);

    // Old pit data: refused before any file is asked for; Cancel asks nothing at all.
    g_PitDataFormat = 0;
    const std::size_t choices = m_Scripted.Files().Requests().size();
    Run(kIdExportTemplate);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "You cannot export a .DB1 file from this job because it uses the old pit data base format.  You can "
              "however export a .PVX file as a template.");
    ChooseTemplateType(1, IDCANCEL);
    Run(kIdExportTemplate);
    EXPECT_EQ(m_Scripted.Files().Requests().size(), choices);
}

TEST_F(ProjectCommandsTest, CloseLeavesAnEmptyUntitledProject)
{
    BuildPipeRow(3);
    m_Document->m_TitleLine1 = "Job";
    g_PipeNameCounter = 7;
    g_NextElementId = 40;
    g_FrictionFormula = 0;
    g_KeepAllStepResults = 1;
    m_Document->SetPathName(m_Data.Path() + "/job.pvx", false);
    m_Document->SetModifiedFlag(true);

    // Cancel at the save question changes nothing.
    m_Scripted.Messages().QueueAnswer(IDCANCEL);
    Trigger(kIdFileClose);
    EXPECT_EQ(g_ShapeList->CountElements(), 7);
    EXPECT_EQ(m_Document->GetTitle(), "job.pvx");

    m_Scripted.Messages().QueueAnswer(IDNO);
    Trigger(kIdFileClose);
    EXPECT_EQ(m_Scripted.Messages().Count(), 2);
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    EXPECT_EQ(m_Document->GetTitle(), "Untitled");
    EXPECT_TRUE(m_Document->GetPathName().empty());
    EXPECT_TRUE(m_Document->m_TitleLine1.empty());
    EXPECT_EQ(g_PipeNameCounter, 1);  // the next pipe is "Pipe1"
    EXPECT_EQ(g_NextElementId, 1);
    EXPECT_EQ(g_FrictionFormula, 1);
    EXPECT_EQ(g_KeepAllStepResults, 0);
    EXPECT_EQ(g_BasicModelAvailable, 0);
    EXPECT_EQ(g_BasinStorageByArea, 1);
    EXPECT_EQ(g_FileVersion, "2020.061");
    EXPECT_DOUBLE_EQ(g_ProceduresVersion, 2020.061);
    EXPECT_GT(g_PipeTypeList.GetTypeCount(), 0);  // the default data base again
    EXPECT_FALSE(m_Document->IsModified());
}

TEST_F(ProjectCommandsTest, ImportingADataBaseFileMarksTheProjectModified)
{
    const std::string path = m_Data.Path() + "/import.db1";
    ASSERT_TRUE(g_PipeTypeList.SaveDataBase(path));
    m_Scripted.Files().QueuePath(path);
    m_Scripted.Dialogs().RegisterDialog("CImportDBOptionsDlg", [](CDialogData& data) {
        auto& options = static_cast<CImportDBOptionsData&>(data);
        options.m_PipeChoice = 0;
        options.m_PitChoice = 2;
        options.m_SectionChoice = 2;
        return IDOK;
    });
    Run(kIdImportDataBase);
    EXPECT_TRUE(m_Document->IsModified());

    // Cancelled: not modified.
    m_Scripted.Files().QueueCancel();
    Run(kIdImportDataBase);
    EXPECT_FALSE(m_Document->IsModified());
}

// File / Import / PLUVIX Database with the dialog's own choices (pits appended) and a file in the old
// pit format, into a project that uses pit families: the old pits are refused with a message, and the
// project keeps its pit families and their format, so that its next save keeps every pit's family.
TEST_F(ProjectCommandsTest, DefaultChoicesDoNotMixOldFormatPitsIntoPitFamilies)
{
    ASSERT_NE(g_PitDataFormat, 0);
    const std::size_t families = g_PitFamilyList.size();
    ASSERT_GT(families, 0u);
    // An old-format data base file: the project's data bases written with the old pit format.
    const std::string path = m_Data.Path() + "/old.db1";
    g_PitDataFormat = 0;
    const bool saved = g_PipeTypeList.SaveDataBase(path);
    g_PitDataFormat = 1;
    ASSERT_TRUE(saved);

    // A pit of the project's second family and its third size.
    ASSERT_GE(families, 2u);
    ASSERT_GE(g_PitFamilyList[1]->GetSizeCount(), 3);
    auto* pit = new CPit();
    pit->SetName("Pit1");
    pit->m_FamilyIndex = 1;
    pit->m_SizeIndex = 2;
    g_ShapeList->AddShape(pit);

    m_Scripted.Files().QueuePath(path);
    m_Scripted.Dialogs().RegisterDialog("CImportDBOptionsDlg", [](CDialogData&) { return IDOK; });
    Run(kIdImportDataBase);
    EXPECT_EQ(m_Scripted.Messages().Last().text, kOldPitsIntoFamiliesMessage);
    EXPECT_EQ(g_PitDataFormat, 1);
    EXPECT_EQ(g_PitFamilyList.size(), families);

    // Saved and opened again, the pit keeps its family and size.
    const std::string project = m_Data.Path() + "/after-import.pvx";
    ASSERT_TRUE(m_Document->OnSaveDocument(project));
    ASSERT_TRUE(m_Document->OnOpenDocument(project));
    auto* opened = dynamic_cast<CPit*>(g_ShapeList->FindByName("Pit1"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->m_FamilyIndex, 1);
    EXPECT_EQ(opened->m_SizeIndex, 2);
    EXPECT_EQ(g_PitFamilyList.size(), families);
}

} // namespace

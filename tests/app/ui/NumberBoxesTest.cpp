// The number boxes of the data dialogs, typed into as a person types: a number followed by other
// characters ("1O.0" with the letter O for a nought) is refused whole with "Please enter a number.",
// the dialog stays open with the focus in the box, and what the element or data base held is
// unchanged, instead of the leading number being taken. One box of each dialog, tables included (a
// trench width of "9000x" would otherwise only be questioned as very large).

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/PageSheet.h"
#include "app/ui/ProgramDialogs.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "conveyance/ui/PipeDataBaseDlg.h"
#include "conveyance/ui/SurveyDataDlg.h"
#include "hydrology/LossModel.h"
#include "hydrology/ui/OkrimLossDlg.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/CrossSectionDataBase.h"
#include "overflow/Globals.h"
#include "overflow/HydroBrake.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Bridge.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitDataBaseEditing.h"
#include "structures/PitDialogData.h"
#include "structures/ui/PitSheet.h"
#include "structures/PitFamily.h"
#include "structures/ui/PitDataBase.h"
#include "app/VessaDoc.h"
#include "support/DialogTestHelpers.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string RecordOf(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    const std::vector<std::uint8_t> bytes = ar.GetBytes();
    return {bytes.begin(), bytes.end()};
}

class NumberBoxesTest : public ::testing::Test {
protected:
    NumberBoxesTest()
    {
        StartFreshProject();
        RegisterProgramDialogs();
        g_DefaultDataBasePath = TestOutputDir() + "/no-default.db1";
        EXPECT_TRUE(g_PipeTypeList.LoadDataBase(PLUVIX_DEFAULT_DATABASE_FILE));
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
    }
    ~NumberBoxesTest() override
    {
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_PreviousList;
        g_PipeTypeList.RemoveAll();
        g_PitFamilyList.clear();
        g_OverflowCrossSectionList.clear();
        StartFreshProject();
    }
    template <class Element> Element* Add(Element* element, const char* name)
    {
        element->SetName(name);
        m_List.AddShape(element);
        return element;
    }

    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
};

// One dialog: how the program opens it, what the person does first (a page, a mode, the boxes
// checked before this one), the box typed into, and what must stay as it was.
struct NumberBoxCase {
    const char* dialog;
    std::function<void()> open;
    std::function<void(QDialog*)> ready;
    const char* page;  // the page that holds the box (pages of a sheet repeat identifiers); null: the dialog
    int box;
    std::function<std::string()> kept;
    const char* typed = "1O.0";
};

TEST_F(NumberBoxesTest, TextThatIsNotANumberIsRefusedAndTheDialogStaysOpen)
{
    // A pipe of the data base's first type, with its levels.
    auto* pipe = Add(new CPipe(), "P1");
    pipe->m_TypeIndex = 0;
    pipe->m_SizeIndex = 0;
    pipe->m_Length = 50.0f;
    pipe->m_Status = CPipe::kStatusNewFixed;
    pipe->m_UpstreamInvert = 10.5f;
    pipe->m_DownstreamInvert = 10.0f;
    // A pump with a two-row table and a hydro-brake.
    auto* pump = Add(new CPump(), "Pump1");
    pump->SetPumpTable(std::vector<std::string>{"10", "11"}, std::vector<std::string>{"0.1", "0.2"});
    auto* brake = Add(new CHydroBrake(), "HB1");
    auto* bridge = Add(new CBridge(), "Br1");
    bridge->m_AbutmentType = 1;  // abutments: the opening's stations are asked for
    auto* basin = Add(new CDetentionBasin(), "Basin1");
    // The data that the data-base and sub-dialogs edit.
    auto channel = std::make_shared<CChannelDlgData>();
    channel->m_LeftSlope = channel->m_RightSlope = "2";
    channel->m_Depth = "1";
    channel->m_BaseWidth = "3";
    channel->m_Roughness = "0.03";
    channel->m_Length = "100";
    channel->m_UpstreamInvert = "10";
    channel->m_DownstreamInvert = "9";
    auto river = std::make_shared<CRiverDlgData>();
    river->m_Name = "Crk1";
    river->m_Length = "100";
    river->m_UpstreamInvert = "10";
    river->m_DownstreamInvert = "9";
    river->m_Sections.push_back(std::make_unique<CCrossSection>());
    river->m_Sections[0]->m_MainN = "0.035";
    river->m_Sections[0]->SetPoints({0, 5, 10}, {10, 8, 10});
    auto survey = std::make_shared<CSurveyDataDlgData>();
    survey->m_UpstreamChainage = 0.0f;
    survey->m_DownstreamChainage = 50.0f;
    survey->m_GroundChainages = {"10"};
    survey->m_GroundLevels = {"12"};
    survey->m_GroundCount = 1;
    auto okrim = std::make_shared<COkrimLossModel>();
    okrim->m_Name = "Okrim";
    okrim->m_FirstInitialLoss = okrim->m_SecondInitialLoss = okrim->m_ThirdInitialLoss = "1";
    okrim->m_SoilSource = 0;
    okrim->m_SoilType = 3.0f;
    auto size = std::make_shared<CPitSizeSheetData>();
    size->m_Name = "Size1";
    size->m_OnGradeFlow = {"0", "100"};
    size->m_OnGradeCaptured = {"0", "50"};
    size->m_OnGradeRows = 2;
    // An overflow route from a basin, which spills over a weir.
    auto* route = Add(new COverflowRoute(), "OF1");
    route->m_UpstreamNode = basin;
    route->m_DownstreamNode = Add(new Node(), "J2");
    route->m_SpillMode = COverflowRoute::kSpillWeir;
    route->m_TravelTimeMode = 1;
    route->m_TravelTime = 2.5f;
    route->m_ReachLength = "40";
    route->m_SectionId = 0;
    route->m_Slope = "2";
    route->m_DownstreamAreaShare = 50.0f;
    auto oldPits = std::make_shared<std::vector<std::unique_ptr<CPitSize>>>();
    oldPits->push_back(std::make_unique<CPitSize>());
    oldPits->back()->m_Name = "Grate A";
    oldPits->back()->m_VCAP1 = 0.5f;
    auto pitTypes = std::make_shared<COldPitDataBaseData>();
    pitTypes->m_OldPitTypes = oldPits.get();
    auto pipeSize = std::make_shared<CPipeDataDlgData>();
    pipeSize->m_NominalSize = "300";
    pipeSize->m_InternalDiameter = "300";
    pipeSize->m_WallThickness = "30";
    pipeSize->m_MinSlope = "0.5";
    pipeSize->m_TrenchWidth = "900";
    // A sag pit's sheet opened on its pond page, with the pond given as a table.
    auto pond = std::make_shared<CPitSheetData>();
    pond->m_Kind = CPit::kSag;
    pond->m_Name = "Pit1";
    pond->m_SurfaceLevel = "20";
    pond->m_FamilyIndex = 0;
    pond->m_SizeIndex = 0;
    pond->m_BlockingFactor = "0";
    pond->m_PondChoice = 1;
    pond->m_PondElevations.assign(99, "");
    pond->m_PondAreas.assign(99, "");
    pond->m_PondElevations[0] = "20";
    pond->m_PondAreas[0] = "5";
    pond->m_PondElevations[1] = "20.5";
    pond->m_PondAreas[1] = "8";
    pond->m_SpillDepth = "0.3";
    pond->m_MinorSafeDepth = "0.1";
    pond->m_MajorSafeDepth = "0.2";
    pond->m_StartPage = CPitSheetData::kPondPage;
    int pondResult = IDCANCEL;
    // Dialogs whose tables work on the caller's data: the caller takes the data only after OK.
    int surveyResult = IDCANCEL;
    int sizeResult = IDCANCEL;
    const auto Taken = [](int result, const std::string& value) { return result == IDOK ? value : std::string(); };
    const auto sections = [] {
        const std::vector<std::uint8_t> bytes = CrossSectionRecords(g_OverflowCrossSectionList);
        return std::string(bytes.begin(), bytes.end());
    };
    // The sheet's page of that object name shown without leaving the page before it.
    const auto page = [](const char* name) {
        return [name](QDialog* dialog) {
            auto* sheet = dynamic_cast<CPageSheet*>(dialog);
            ASSERT_NE(sheet, nullptr);
            QWidget* shown = dialog->findChild<QWidget*>(name);
            ASSERT_NE(shown, nullptr) << name;
            sheet->ShowPageUnchecked(shown);
        };
    };
    const auto none = [](QDialog*) {};

    const NumberBoxCase cases[] = {
        {"CPipeDlg slope", [&] { pipe->EditData(nullptr); }, none, nullptr, 144, [&] { return RecordOf(*pipe); }},
        {"CChannelDlg length", [&] { DialogService().RunDialog("CChannelDlg", *channel); }, none, nullptr, 136,
         [&] { return channel->m_Length; }},
        {"CRiverDlg first offset", [&] { DialogService().RunDialog("CRiverDlg", *river); }, none, nullptr, 203,
         [&] { return Format("%g", static_cast<double>(river->m_Sections[0]->m_UserX[0])); }},
        {"CSurveyDataDlg first chainage", [&] { surveyResult = DialogService().RunDialog("CSurveyDataDlg", *survey); },
         none, nullptr, 203, [&] { return Taken(surveyResult, survey->m_GroundChainages[0]); }},
        {"COkrimLossDlg soil type",
         [&] {
             COkrimLossDlg dialog(*okrim);
             dialog.OnInitDialog();
             dialog.exec();
         },
         none, nullptr, 146, [&] { return Format("%g", static_cast<double>(okrim->m_SoilType)); }},
        {"CPumpDlg first flow", [&] { pump->EditData(nullptr); }, none, nullptr, 215, [&] { return RecordOf(*pump); }},
        {"CHydroBrakeDlg first head loss", [&] { brake->EditData(nullptr); },
         [](QDialog* dialog) { TypeIntoItem(dialog, 142, "10"); }, nullptr, 203, [&] { return RecordOf(*brake); }},
        {"COverflowXS first offset", [] { EditOverflowCrossSectionDataBase(); }, none, nullptr, 203, sections},
        {"CBridgeDlg first station", [&] { bridge->EditData(nullptr); }, none, nullptr, 203,
         [&] { return RecordOf(*bridge); }},
        {"CDetentionBasinSheet infiltration table", [&] { basin->EditData(nullptr); },
         [&](QDialog* dialog) {
             page("10048")(dialog);
             // A permeable floor: the table takes perimeters.
             auto* permeable = qobject_cast<QAbstractButton*>(DialogItem(dialog, 1493));
             ASSERT_NE(permeable, nullptr);
             QTest::mouseClick(permeable, Qt::LeftButton, Qt::NoModifier, QPoint(6, permeable->height() / 2));
             ASSERT_TRUE(permeable->isChecked());
         },
         "10048", 203, [&] { return RecordOf(*basin); }},
        {"CPitSizeSheet on-grade capacity", [&] { sizeResult = DialogService().RunDialog("CPitSizeSheet", *size); },
         [](QDialog* dialog) {
             auto* tabs = dialog->findChild<QTabWidget*>();
             ASSERT_NE(tabs, nullptr);
             tabs->setCurrentIndex(1);
             ASSERT_EQ(tabs->currentIndex(), 1);
         },
         "COnGradeCapacity", 1410, [&] { return Taken(sizeResult, size->m_OnGradeFlow[0]); }},
        {"COverflowRouteSheet spill table", [&] { route->EditData(nullptr); },
         [](QDialog* dialog) {
             auto* tabs = dialog->findChild<QTabWidget*>();
             ASSERT_NE(tabs, nullptr);
             tabs->setCurrentIndex(1);
             ASSERT_EQ(tabs->currentWidget()->objectName(), "COflowDlgEx");
             // "You specify H vs Q", clicked on its round button.
             auto* table = qobject_cast<QAbstractButton*>(DialogItem(dialog, 1140));
             ASSERT_NE(table, nullptr);
             QTest::mouseClick(table, Qt::LeftButton, Qt::NoModifier, QPoint(6, table->height() / 2));
             ASSERT_TRUE(table->isChecked());
         },
         "COflowDlgEx", 203, [&] { return RecordOf(*route); }},
        {"CPitSheet pond table", [&] { pondResult = DialogService().RunDialog("CPitSheet", *pond); }, none,
         "CPitUnsteadyDlg", CPitUnsteadyDlg::kIdElevation, [&] { return Taken(pondResult, pond->m_PondElevations[0]); }},
        {"CPitDataBase first coefficient", [&] { DialogService().RunDialog("CPitDataBase", *pitTypes); }, none,
         nullptr, CPitDataBase::kIdVcap1, [&] { return Format("%g", static_cast<double>(oldPits->front()->m_VCAP1)); }},
        {"CPipeDataDlg trench width",
         [&] {
             CPipeDataDlg dialog(*pipeSize, false);
             dialog.exec();
         },
         none, nullptr, 149, [&] { return pipeSize->m_TrenchWidth; }, "9000x"},
    };
    for (const NumberBoxCase& c : cases) {
        SCOPED_TRACE(c.dialog);
        m_Scripted.Messages().Clear();
        const std::string before = c.kept();
        bool opened = false;
        WhenModalOpens([&](QDialog* dialog) {
            opened = true;
            c.ready(dialog);
            QWidget* scope = c.page ? dialog->findChild<QWidget*>(c.page) : dialog;
            ASSERT_NE(scope, nullptr);
            auto* box = qobject_cast<QLineEdit*>(DialogItem(scope, c.box));
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->isVisible());
            ASSERT_TRUE(box->isEnabled());
            const QString held = box->text();
            TypeIntoItem(scope, c.box, c.typed);
            MouseClickItem(dialog, IDOK);
            QApplication::processEvents();
            EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{kNotANumberMessage});
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(dialog->focusWidget(), box);
            std::string shot = std::string("number-box-") + c.dialog;
            std::replace(shot.begin(), shot.end(), ' ', '-');
            SaveDialogScreenshot(*dialog, shot.c_str());
            // What the box held is typed back before Cancel: a dialog that stores on Esc closes.
            TypeIntoItem(scope, c.box, held);
            dialog->reject();
        });
        c.open();
        EXPECT_TRUE(opened);
        EXPECT_EQ(c.kept(), before);
    }
}

} // namespace

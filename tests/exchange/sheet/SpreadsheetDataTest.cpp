// The spreadsheet exchange: the text of Copy Data per default-model family, Paste Data as one step
// (applied whole with a report of refused rows, or the project left as it was), basin storage rows,
// the round trip copy -> paste -> copy, and Copy Results leaving the project as it was.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/MapTransform.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/sheet/SpreadsheetData.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/HglCheck.h"
#include "view/Reports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The opening lines of the pit/node section with pit families ("Version 15").
const std::string kPitOpening =
    "PIT / NODE DETAILS\t\t\tVersion 15\r\n"
    "Name\tType\tFamily\tSize\tPonding\tPressure\tSurface\tMax Pond\tBase\tBlocking\tx\ty\tBolt-down\tid\tPart Full\tInflow"
    "\tPit is\tInternal\tInflow is\tMinor Safe\tMajor Safe\r\n"
    "\t\t\t\tVolume\tChange\tElev (m)\tDepth (m)\tInflow\tFactor\t\t\tlid\t\tShock Loss\tHydrograph\t\tWidth\tMisaligned"
    "\tPond Depth\tPond Depth\r\n"
    "\t\t\t\t(cu.m)\tCoeff. Ku\t\t\t(cu.m/s)\t\t\t\t\t\t\t\t\t(mm)\t\t(m)\t(m)\r\n";
const std::string kPitOpeningOld =
    "PIT / NODE DETAILS\t\t\tVersion 1\r\n"
    "Name\tType\tCAP1 or\tCAP2 or\tCAP3 or\tCAP4\tPonding\tPressure\tSurface\tBase\tBlocking\tx\ty\r\n"
    "\t\tVCAP1\tVCAP2\tVCAP3\t\tVolume\tChange\tElev (m)\tInflow\tFactor\r\n"
    "\t\t\t\t\t\t(cu.m)\tCoeff. Ku\t\t(cu.m/s)\t(0=clear)\r\n";
const std::string kBasinOpeningVolume =
    "\r\nDETENTION BASIN DETAILS\r\n"
    "Name\tElev\tVolume\tNot Used\tOutlet Type\t  K  \tDia(mm)\tCentre RL\tPit Family\tPit Type\tx\ty\tHED\tCrest "
    "RL\tCrest Length(m)\tid\r\n";
const std::string kPipeOpening =
    "\r\nPIPE DETAILS\r\n"
    "Name\tFrom\tTo\tLength\tU/S IL\tD/S IL\tSlope\tType\tDia\tI.D.\tRough\tPipe Is\tNo. Pipes\tChg From\tAt "
    "Chg\tChg\tRl\tChg\tRL\tetc\r\n"
    "\t\t\t(m)\t(m)\t(m)\t(%)\t\t(mm)\t(mm)\t\t\t\t\t\t(m)\t(m)\t(m)\t(m)\t(m)\r\n";
const std::string kServicesOpening =
    "\r\nDETAILS of SERVICES CROSSING PIPES\r\n"
    "Pipe\tChg\t Bottom\tHeight of Service\tChg\t Bottom\tHeight of Service\tChg\t Bottom\tHeight of Service\tetc\r\n"
    "\t(m)\tElev (m)\t        (m)\t(m)\tElev (m)\t        (m)\t(m)\tElev (m)\t        (m)\tetc\r\n";
const std::string kChannelOpening =
    "\r\nCHANNEL DETAILS\r\n"
    "Name\tFrom\tTo\tType\tLength\tU/S IL\tD/S IL\tSlope\tBase Width\tL.B. Slope\tR.B. Slope\tManning\tDepth\tRoofed\r\n"
    "\t\t\t\t(m)\t(m)\t(m)\t(%)\t(m)\t(1:?)\t(1:?)\tn\t(m)\r\n";
const std::string kCoverOpening = "\r\nPIPE COVER DETAILS\r\nName\tType\tDia (mm)\tSafe Cover (m)\tCover (m)\r\n";
const std::string kNoValves = "\r\n\r\nThis model has no pipes with non-return valves";

class SpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        g_PitDataFormat = 1;
        g_DataBaseFormat = 14;
        g_FrictionFormula = 1; // Manning: rows name the type's n
        g_ChainageDownstream = 1;
        g_BasinStorageByArea = 0;
        g_RoofedAreasUsed = 0;
        // As a project read from a file has it, so that a project put back from its copy is the same.
        g_Arr87Procedures = g_EnsembleMode == 0 ? 1 : 0;

        g_PipeTypeList.RemoveAll();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "RCP";
        type->m_n = 0.013f;
        type->m_MinCover = 0.6f;
        auto size = std::make_unique<CPipeSize>();
        size->m_NominalSize = "450";
        size->m_InternalDiameter = 450.0f;
        size->m_WallThickness = 0.0f;
        type->m_Sizes.push_back(std::move(size));
        g_PipeTypeList.AppendType(std::move(type));

        g_PitFamilyList.clear();
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Fam";
        auto pitSize = std::make_unique<CPitSize>();
        pitSize->m_Name = "S1";
        family->m_Sizes.push_back(std::move(pitSize));
        g_PitFamilyList.push_back(std::move(family));

        UseModel(new CContinuingLossModel(2), "ILCL");
    }

    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        m_Document.reset();
        g_PipeTypeList.RemoveAll();
        g_PitFamilyList.clear();
        StartFreshProject();
    }

    void UseModel(CLossModel* model, const char* name)
    {
        m_Document->ClearHydrologicalModels();
        model->m_Name = name;
        g_HydrologicalModels.AddTail(model);
        g_DefaultHydrologicalModel = model;
        m_Model = model;
    }

    // Out (plain node) and the on-grade pit P1 joined by Pipe1, the sub-catchment C1 at P1. The map
    // transform is the one an import of these two nodes into an empty drawing sets (scale 1200 / 80
    // = 15, origin at the least x and the greatest y, offset 50), so that a paste into an empty
    // project puts every node back where it was: P1 map (1000, 2000) = drawing (50, 50), Out map
    // (1080, 1990) = drawing ((1080 - 1000) * 15 + 50, 50 - (1990 - 2000) * 15) = (1250, 200).
    void BuildNetwork()
    {
        exchangefixture::UseFixtureTransform();
        m_Out = exchangefixture::AddOutNode();
        m_Out->m_DataComplete = 1;

        m_Pit = exchangefixture::AddPit(CPit::kOnGrade, 0, 0.35f);
        m_Pit->m_PartFullMethod = CPit::kQudmMethod;
        m_Pit->m_PitIs = CPit::kPitNew;
        m_Pit->m_PitWidthText = "600";
        m_Pit->m_InflowAlignment = 0;
        m_Pit->m_DataComplete = 1;

        m_Pipe = exchangefixture::AddPipe(m_Pit, m_Out, 9.4f, 450.0f);
        m_Pipe->m_DataComplete = 1;
        m_Pipe->m_ServiceChainages = {10.0f};
        m_Pipe->m_ServiceLevels = {10.2f};
        m_Pipe->m_ServiceHeights = {0.3f};

        m_Catchment = exchangefixture::AddCatchment(m_Pit);
        m_Catchment->m_Model = m_Model;
        m_Catchment->m_EffectiveImperviousPercent = 60.0f;
        m_Catchment->m_PerviousPercent = 40.0f;
        m_Catchment->m_RemainingImperviousPercent = 0.0f;
        m_Catchment->m_LagTime = -1.0f;
        m_Catchment->m_RainfallFactor = 1.0f;
        m_Catchment->m_DataComplete = 1;
        g_ShapeList->BuildTopology(0);
    }

    // A new element of the project with the given name.
    template <class Element>
    static Element* AddNamed(const char* name)
    {
        auto* element = new Element();
        element->SetName(name);
        g_ShapeList->AddShape(element);
        return element;
    }

    // A plain node of the project.
    static Node* AddNode(const char* name) { return AddNamed<Node>(name); }

    // The detention basin "B1" at drawing (600, 100), between the pit and the outlet.
    static CDetentionBasin* AddBasin()
    {
        auto* basin = AddNamed<CDetentionBasin>("B1");
        basin->m_X = 600.0;
        basin->m_Y = 100.0;
        return basin;
    }

    std::vector<std::uint8_t> ProjectBytes() { return m_Document->KeepProjectCopy(); }
    // The project's bytes once it has been put back from its copy (the reader completes a few texts a
    // network built in code leaves empty): the baseline of the paste that must leave it as it was.
    std::vector<std::uint8_t> SettledProjectBytes()
    {
        m_Document->RestoreProjectCopy(m_Document->KeepProjectCopy());
        return m_Document->KeepProjectCopy();
    }

    // Where two copies of the project first differ (their length when one is the start of the other):
    // a failure names the place and the bytes around it.
    static std::string Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        if (i == a.size() && i == b.size()) return "same";
        const std::size_t from = i >= 40 ? i - 40 : 0;
        auto around = [&](const std::vector<std::uint8_t>& v) {
            std::string text;
            for (std::size_t j = from; j < std::min(v.size(), i + 20); ++j)
                text += v[j] >= 32 && v[j] < 127 ? static_cast<char>(v[j]) : '.';
            return text;
        };
        return Format("differ at %zu of %zu/%zu: [%s] [%s]", i, a.size(), b.size(), around(a).c_str(), around(b).c_str());
    }

    // The paste with the clipboard holding the text and the question answered Yes.
    unsigned Paste(const std::string& text)
    {
        m_Services.Clipboard().Put(text);
        m_Services.Messages().QueueAnswer(IDYES);
        return m_Document->OnPasteDataFromSpreadsheet();
    }

    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
    CLossModel* m_Model = nullptr;
    Node* m_Out = nullptr;
    CPit* m_Pit = nullptr;
    CPipe* m_Pipe = nullptr;
    CCatchment* m_Catchment = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Copy Data

// The whole text for the initial and continuing loss model with pit families, written from the
// section layouts: pit/node rows upstream first (P1, then Out), then the basin opening (not a
// Rational model), the sub-catchments under the EIA titles, pipes, services, channels, cover.
// Rows: P1 "%s\tOnGrade\t%s\t%s\t\t<Ku>\t%s\t\t%g\t%g" + map x, y "%.3lf", "No" lid, id 2, "QUDM",
// "No" inflow, "New", width "600", "No" misaligned; Ku 0.35 in as many digits as it needs.
// Out: "%s\tNode\t\t\t\t\t%s\t\t%g" + "\t\t%.3lf\t%.3lf\t\t%d" + "\t\tNo".
// Pipe1: slope (11 - 9.4) / 80 = 2.00 %, n 0.013, chainages from the upstream node P1 at 0.
// Cover: smallest of 12.0 - (11 + 0.45) = 0.55 and 10.5 - (9.4 + 0.45) = 0.65; safe cover 0.6
// exceeds 0.55 by more than 0.005, so "Unsafe". Services: chainage 10, bottom 10.2, height 0.3.
// C1 (type 2, abbreviated data, no lag): name, node, "%.4f" area, "%.1f" EIA, pervious, RIA, the
// three times, ten cells left empty but the last, then the multiplier four cells on.
TEST_F(SpreadsheetTest, CopyDataWritesEverySectionForTheLossModel)
{
    BuildNetwork();
    const std::string expected =
        kPitOpening +
        "P1\tOnGrade\tFam\tS1\t\t0.35\t12.0\t\t0\t0.5\t1000.000\t2000.000\tNo\t2\tQUDM\tNo\tNew\t600\tNo\r\n"
        "Out\tNode\t\t\t\t\t10.5\t\t0\t\t1080.000\t1990.000\t\t1\t\tNo\r\n" +
        kBasinOpeningVolume +
        "\r\nSUB-CATCHMENT DETAILS\r\n"
        "Name\tPit or\tTotal\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tRainfall\r\n"
        "\tNode\tArea\t\tArea\t\tTime\tTime\tTime\tLength\tLength\tLength\tSlope(%)\tSlope\tSlope\tRough\tRough\tRough"
        "\tMultiplier\r\n"
        "\t\t(ha)\t%\t%\t%\t(min)\t(min)\t(min)\t(m)\t(m)\t(m)\t%\t%\t%\t\t\t\t\t\t\r\n"
        "C1\tP1\t1.5000\t60.0\t40.0\t0.0\t5\t10\t2\t\t\t\t\t\t\t\t\t\t\t\t\t\t1\r\n" +
        kPipeOpening + "Pipe1\tP1\tOut\t80\t11.000\t9.400\t2.00\tRCP\t450\t450\t0.013\tNew\t1\tP1\t0\t\r\n" +
        kServicesOpening + "Pipe1\t10\t10.2\t0.3\r\n" + kChannelOpening + kCoverOpening +
        "Pipe1\tRCP\t450\t0.6\t0.55\tUnsafe\r\n" + kNoValves;
    EXPECT_EQ(FormatSpreadsheetDataText(*m_Document), expected);
}

// An empty network gives the openings that are always written; the basin opening only for a model
// other than the Rational Method, whose basin rows follow the pit rows without a title.
TEST_F(SpreadsheetTest, EmptyNetworkGivesTheOpeningsOfEachModelFamily)
{
    const std::string catchmentTitle = "\r\nSUB-CATCHMENT DETAILS\r\n";
    EXPECT_EQ(FormatSpreadsheetDataText(*m_Document), kPitOpening + kBasinOpeningVolume + catchmentTitle + kPipeOpening +
                                                          kServicesOpening + kChannelOpening + kCoverOpening + kNoValves);

    UseModel(new CLossModel(), "Rational"); // type 4
    ASSERT_EQ(m_Model->m_Type, 4);
    EXPECT_EQ(FormatSpreadsheetDataText(*m_Document),
              kPitOpening + catchmentTitle + kPipeOpening + kServicesOpening + kChannelOpening + kCoverOpening + kNoValves);

    // The old pit data format and basins given by surface area.
    UseModel(new COkrimLossModel(), "Horton");
    g_PitDataFormat = 0;
    g_BasinStorageByArea = 1;
    std::string basinByArea = kBasinOpeningVolume;
    basinByArea.replace(basinByArea.find("Volume"), 6, "Surf. Area");
    EXPECT_EQ(FormatSpreadsheetDataText(*m_Document), kPitOpeningOld + basinByArea + catchmentTitle + kPipeOpening +
                                                          kServicesOpening + kChannelOpening + kCoverOpening + kNoValves);
}

// The sub-catchment titles by the default model. Storage-routing sub-catchments (own model type 6 or above) go to their
// own group with its titles (RAFTS: slope and n columns).
TEST_F(SpreadsheetTest, SubCatchmentTitlesFollowTheDefaultModel)
{
    struct Case {
        CLossModel* model;
        const char* firstTitle;
        const char* secondTitle;
    };
    auto* okrim = new COkrimLossModel();
    const Case cases[] = {
        {new CContinuingLossModel(2), "Name\tPit or\tTotal\tEIA\tPerv\tRIA", "\tNode\tArea\t\tArea\t\tTime"},
        {okrim, "Name\tPit or\tTotal\tPaved\tGrass\tSupp\tPaved\tGrass\tSupp\tPaved\tGrass\tSupp\tPaved\tGrass\tSupp\tPaved"
                "\tGrass\tSupp\tLag Time\tGutter\tGutter\tGutter\tRainfall\r\n",
         "\tNode\tArea\tArea\tArea\tArea\tTime\tTime\tTime\tLength\tLength\tLength\tSlope(%)\tSlope\tSlope\tRough\tRough"
         "\tRough\tor Factor\tLength\tSlope\tFlowFactor\tMultiplier\r\n"},
    };
    BuildNetwork();
    for (const Case& c : cases) {
        UseModel(c.model, "M");
        m_Catchment->m_Model = c.model;
        const std::string text = FormatSpreadsheetDataText(*m_Document);
        const std::string group = std::string("\r\nSUB-CATCHMENT DETAILS\r\n") + c.firstTitle;
        EXPECT_NE(text.find(group), std::string::npos) << c.firstTitle;
        EXPECT_NE(text.find(c.secondTitle), std::string::npos);
    }

    // A storage-routing sub-catchment under a RAFTS default model.
    auto* rafts = new CContinuingLossModel(8);
    UseModel(rafts, "RAFTS");
    m_Catchment->m_Model = rafts;
    const std::string text = FormatSpreadsheetDataText(*m_Document);
    EXPECT_NE(text.find("\r\nSUB-CATCHMENT DETAILS\r\nName\tPit or\tTotal\tImpervious\tAvg\tMannings\tTime lag\tRainfall"
                        "\tHydrological\r\n\tNode\tArea\tArea\tSlope(%)\tn\t (mins)\tMultiplier\tModel\r\nC1\tP1\t"),
              std::string::npos);
}

// Two pipes with non-return valves are named at the end, in the order of the walk; a network with
// only length-routed overflow routes gets one "OVERFLOW ROUTE DETAILS" title before the length titles.
TEST_F(SpreadsheetTest, NonReturnValvesAndLengthRoutedRoutes)
{
    BuildNetwork();
    m_Pipe->m_NonReturnValve = 1;
    auto* second = new CPipe();
    second->SetName("Twin");
    second->m_UpstreamNode = m_Pit;
    second->m_DownstreamNode = m_Out;
    second->m_NonReturnValve = 1;
    g_ShapeList->AddShape(second);
    m_Pit->m_TwinPipe = second;

    auto* route = new COverflowRoute();
    route->SetName("OF1");
    route->m_UpstreamNode = m_Pit;
    route->m_DownstreamNode = m_Out;
    route->m_RoutingMethod = COverflowRoute::kRoutingSection;
    route->m_DataComplete = 0;
    g_ShapeList->AddShape(route);
    m_Pit->m_OutgoingRoutes.AddTail(route);

    const std::string text = FormatSpreadsheetDataText(*m_Document);
    // The outgoing pipe is written first, then the twin (which of the two the network set-up makes
    // the twin is its own affair).
    ASSERT_NE(m_Pit->m_OutgoingLink, nullptr);
    ASSERT_NE(m_Pit->m_TwinPipe, nullptr);
    const std::string ending = "\r\n\r\nThese pipes have non-return valves: " + m_Pit->m_OutgoingLink->GetName() + ", " +
                               m_Pit->m_TwinPipe->GetName();
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    const std::string routes =
        "\r\nOVERFLOW ROUTE DETAILS\r\n"
        "Name\tFrom\tTo\tLength\tSpill\tCrest\tWeir\tCross\tSafe Depth\tSafeDepth\tSafe\tBed\tD/S Area\t\tid\tU/S IL\tD/S IL"
        "\r\n\t\t\t(m)\tLevel\tLength\tCoeff. C\tSection\tMajor Storms\tMinor Storms\tDxV\tSlope\tContributing\t\t\t(m)\t(m)"
        "\r\n\t\t\t\t(m)\t(m)\t\t\t(m)\t(m)\t(sq.m/sec)\t(%)\t%\r\n"
        "OF1\tP1\tOut\r\n";
    EXPECT_NE(text.find(routes + kCoverOpening), std::string::npos);
    EXPECT_EQ(text.find("OVERFLOW ROUTE DETAILS"), text.rfind("OVERFLOW ROUTE DETAILS"));
}

// Copy Data leaves the project as it was (the network set-up it needs resets the run purpose, which
// the copy puts back), and puts the same text on the clipboard.
TEST_F(SpreadsheetTest, CopyDataLeavesTheProjectUnchanged)
{
    BuildNetwork();
    g_RunPurpose = 7;
    const std::vector<std::uint8_t> before = ProjectBytes();
    EXPECT_EQ(m_Document->OnCopyDataToSpreadsheet(), 0u);
    EXPECT_EQ(g_RunPurpose, 7);
    EXPECT_EQ(Difference(ProjectBytes(), before), "same");
    EXPECT_EQ(m_Services.Clipboard().Text(), FormatSpreadsheetDataText(*m_Document));

    g_DefaultHydrologicalModel = nullptr;
    m_Services.Clipboard().Put(std::string("kept"));
    m_Document->OnCopyDataToSpreadsheet();
    EXPECT_EQ(m_Services.Messages().Texts().back(),
              "Please specify a default hydrologic model (under the Project menu item), then try again.");
    EXPECT_EQ(m_Services.Clipboard().Text(), std::string("kept"));
}

// ---------------------------------------------------------------------------------------------
// Paste Data

// Copy then paste into an empty project gives the same network: its copy is the same text, and the
// pit keeps its Ku 0.35 (a copy to one decimal wrote "0.3" or "0.4").
TEST_F(SpreadsheetTest, CopyThenPasteIntoAnEmptyProjectReproducesTheNetwork)
{
    BuildNetwork();
    const std::string copied = FormatSpreadsheetDataText(*m_Document);
    m_Document->DeleteContents();
    ASSERT_EQ(g_ShapeList->GetHead(), nullptr);
    g_NextElementId = 100;
    const SpreadsheetPasteResult result = PasteSpreadsheetText(*m_Document, copied);
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(result.refusedRows, 0) << result.report;
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    auto* pit = dynamic_cast<CPit*>(g_ShapeList->FindByName("P1"));
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(pit->m_Ku, 0.35f);
    m_Document->m_NetworkOrderList.RemoveAll();
    EXPECT_EQ(FormatSpreadsheetDataText(*m_Document), copied);
}

// A rejected last row no longer decides the paste: the rows before it are applied, the rejected one
// is reported, and there is no "unable to paste" message.
TEST_F(SpreadsheetTest, RejectedLastRowIsReportedAndTheRestApplied)
{
    BuildNetwork();
    const std::string text = kPitOpening + "N2\tNode\t\t\t\t\t11.0\t\t0\t\t1040.000\t1995.000\t\t\t\tNo\r\n" +
                             "N3\tNode\t\t\t\t\t11.0\t\t-5\t\t1050.000\t1995.000\t\t\t\tNo\r\n" + kPipeOpening +
                             "PX\tN2\tNoSuchNode\t30\t10.5\t10\t\tRCP\t450\t450\t0.013\tNew\t1\t\r\n";
    const unsigned update = Paste(text);
    EXPECT_NE(update & kViewRepaint, 0u);
    EXPECT_NE(g_ShapeList->FindByName("N2"), nullptr);
    EXPECT_EQ(g_ShapeList->FindByName("N3"), nullptr);
    EXPECT_EQ(g_ShapeList->FindByName("PX"), nullptr);
    for (const std::string& message : m_Services.Messages().Texts())
        EXPECT_EQ(message.find("Unable to paste data."), std::string::npos) << message;
    const auto reports = m_Services.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Errors");
    EXPECT_EQ(reports[0].text.rfind(kPasteReportHeading, 0), 0u);
    EXPECT_NE(reports[0].text.find("N3"), std::string::npos);
    EXPECT_NE(reports[0].text.find("PX"), std::string::npos);
    EXPECT_NE(reports[0].text.find("If an error is not obvious"), std::string::npos);
}

// A paste ended by a format refusal, or in which no row could be applied, leaves the project exactly
// as it was: the nodes and the overflow route read before the refusal are gone, and no route is left
// attached to a node.
TEST_F(SpreadsheetTest, RefusedPasteLeavesTheProjectAsItWas)
{
    BuildNetwork();
    AddBasin();
    const std::vector<std::uint8_t> before = SettledProjectBytes();
    const int elements = g_ShapeList->CountElements();

    const std::string refused =
        kPitOpening + "N2\tNode\t\t\t\t\t11.0\t\t0\t\t1040.000\t1995.000\t\t\t\tNo\r\n" +
        "\r\nOVERFLOW ROUTE DETAILS\r\nName\tFrom\tTo\tTravel\tSpill\r\nOFnew\tP1\tOut\t2\r\n" +
        "\r\nDETENTION BASIN DETAILS\r\nName\tElev\tSurf. Area\tNot Used\r\n";
    Paste(refused);
    EXPECT_EQ(m_Services.Messages().Texts().back(),
              "This PLUVIX file uses Volume vs Elevation data for detention basins.  You cannot paste from a "
              "spreadsheet containing Surf. Area vs Elevation data into this file.");
    EXPECT_EQ(g_ShapeList->CountElements(), elements);
    EXPECT_EQ(g_ShapeList->FindByName("N2"), nullptr);
    EXPECT_EQ(Difference(ProjectBytes(), before), "same");
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (auto* node = dynamic_cast<Node*>(e)) {
            EXPECT_TRUE(node->m_OutgoingRoutes.IsEmpty()) << node->GetName();
        }

    // Nothing that can be applied: the message, and the project as it was.
    const std::string nothing = "some words\r\nthat are\tno spreadsheet\r\n";
    Paste(nothing);
    EXPECT_EQ(m_Services.Messages().Texts().back(),
              "Unable to paste data.  Format of data on the clipboard was not recognised.  Try copying it again, "
              "then paste it.");
    EXPECT_EQ(Difference(ProjectBytes(), before), "same");
}

// A row never makes a twin of an element of another kind: a pit row with the name and id of the plain
// node "Out" (id 1), a pit row with only its name, a node row with the id of the pit P1 (id 2) and a
// basin row with the name of the pit are each refused with a report line and create nothing; the
// other rows are applied.
TEST_F(SpreadsheetTest, RowsThatWouldTwinAnElementOfAnotherKindAreRefused)
{
    BuildNetwork();
    const int elements = g_ShapeList->CountElements();
    const std::string pitRow = "\tSag\tFam\tS1\t1\t0.5\t10.5\t0.3\t0\t0.5\t1040.000\t1995.000\tNo\t";
    const std::string text = kPitOpening + "Out" + pitRow + "1\r\n" + "out" + pitRow + "\r\n" +
                             "N9\tNode\t\t\t\t\t11.0\t\t0\t\t1040.000\t1995.000\t\t2\t\tNo\r\n" +
                             "N8\tNode\t\t\t\t\t11.0\t\t0\t\t1060.000\t1995.000\t\t\t\tNo\r\n" +
                             kBasinOpeningVolume + "p1\t\t\t\tNone\t\t\t\t\t\t1030\t1990\tNo\t\t\t\r\n";
    Paste(text);
    // Only the node N8 comes in.
    EXPECT_EQ(g_ShapeList->CountElements(), elements + 1);
    EXPECT_NE(g_ShapeList->FindByName("N8"), nullptr);
    EXPECT_EQ(g_ShapeList->FindByName("N9"), nullptr);
    EXPECT_EQ(g_ShapeList->FindByName("Out")->m_Kind, kKindNode);
    EXPECT_EQ(g_ShapeList->FindById(1), m_Out);
    EXPECT_EQ(g_ShapeList->FindById(2), m_Pit);
    const auto reports = m_Services.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    for (const char* line : {"Out not created.  Its PLUVIXid 1 is already used by Out.\r\n",
                             "out not created.  A node of another kind already has this name.\r\n",
                             "N9 not created.  Its PLUVIXid 2 is already used by P1.\r\n",
                             "p1 not created.  A node of another kind already has this name.\r\n"})
        EXPECT_NE(reports[0].text.find(line), std::string::npos) << line << reports[0].text;
}

// The pit layouts must match: a text with pit families into a project of the old format ends at the
// column-title line, leaving the project as it was.
TEST_F(SpreadsheetTest, PitLayoutOfAnotherFormatIsRefused)
{
    BuildNetwork();
    const std::string copied = FormatSpreadsheetDataText(*m_Document);
    g_PitDataFormat = 0;
    const std::vector<std::uint8_t> before = SettledProjectBytes();
    Paste(copied);
    EXPECT_EQ(m_Services.Messages().Texts().back(),
              "ERROR: The spreadsheet pit data is a more recent format than the current file.  They are not compatible.");
    EXPECT_EQ(Difference(ProjectBytes(), before), "same");
}

// Basin rows and their storage rows: a basin row followed by lines that start with a tab and carry
// only elevation and storage builds a table of all the pairs. A storage line with no basin row
// before it, or after a refused basin row, is refused and changes no basin.
TEST_F(SpreadsheetTest, BasinStorageRowsBelongToTheBasinRowBeforeThem)
{
    BuildNetwork();
    const std::string title = "\r\nDETENTION BASIN DETAILS\r\nName\tElev\tVolume\tNot Used\tOutlet Type\r\n";
    const std::string text = title +
                             "\t5\t50\r\n"                                           // no basin yet: refused
                             "B1\t10\t0\t\tNone\t\t\t\t\t\t1020.000\t1995.000\tNo\t\t\r\n"
                             "\t11\t100\r\n"
                             "\t12\t300\r\n"
                             "B2\t10\t0\t\t\t\t\t\t\t\t\t\tNo\t\t\r\n"                 // no position: not found
                             "\t13\t999\r\n";                                        // refused, B1 keeps its table
    Paste(text);
    auto* b1 = dynamic_cast<CDetentionBasin*>(g_ShapeList->FindByName("B1"));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->m_StorageLevels, (std::vector<float>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(b1->m_StorageValues, (std::vector<float>{0.0f, 100.0f, 300.0f}));
    EXPECT_EQ(g_ShapeList->FindByName("B2"), nullptr);
    const auto reports = m_Services.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].text.find("Storage row\t5\t50\thas no detention basin row before it."), std::string::npos);
    EXPECT_NE(reports[0].text.find("Storage row\t13\t999\thas no detention basin row before it."), std::string::npos);
}

// Prismatic channel rows make a channel between two plain nodes, and are refused with the Part's
// reasons when a node is missing, a pit or already drained.
TEST_F(SpreadsheetTest, PrismaticChannelRows)
{
    BuildNetwork();
    Node* a = AddNode("A");
    a->m_X = 300.0;
    a->m_Y = 300.0;
    const std::string text = kChannelOpening +
                             "Ch1\tA\tOut\tPrismatic\t40\t10\t9\t2.50\t2\t1.5\t1.5\t0.03\t1\tYES\r\n"
                             "Ch2\tX\tOut\tPrismatic\t40\t10\t9\t2.50\t2\t1.5\t1.5\t0.03\t1\tNo\r\n"
                             "Ch3\tP1\tOut\tPrismatic\t40\t10\t9\t2.50\t2\t1.5\t1.5\t0.03\t1\tNo\r\n";
    Paste(text);
    auto* channel = dynamic_cast<CConveyance*>(g_ShapeList->FindByName("Ch1", kKindChannel));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->m_UpstreamNode, a);
    EXPECT_EQ(a->m_OutgoingLink, channel);
    EXPECT_EQ(channel->m_Length, 40.0f);
    EXPECT_DOUBLE_EQ(channel->m_X, (300.0 + 1250.0) / 2.0);
    const auto reports = m_Services.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].text.find("Ch2 not created.  FromNode and/or ToNode do not exist.\r\n"), std::string::npos);
    EXPECT_NE(reports[0].text.find("Ch3 not created.  You cannot have a channel to or from a pit.\r\n"), std::string::npos);
}

TEST_F(SpreadsheetTest, PasteNeedsADefaultModelAndAYes)
{
    BuildNetwork();
    const std::vector<std::uint8_t> before = ProjectBytes();
    m_Services.Clipboard().Put(kPitOpening + "N2\tNode\t\t\t\t\t11.0\t\t0\t\t1040.000\t1995.000\t\t\t\tNo\r\n");
    m_Services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(m_Document->OnPasteDataFromSpreadsheet(), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(),
              "Pasting of data cannot be undone.  You might wish to save the present data before proceeding.  Do you "
              "want to paste data now?");
    EXPECT_EQ(Difference(ProjectBytes(), before), "same");

    g_DefaultHydrologicalModel = nullptr;
    EXPECT_EQ(m_Document->OnPasteDataFromSpreadsheet(), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(), "Please specify a default hydrological model before pasting data.");
}

// ---------------------------------------------------------------------------------------------
// Copy Results

class SpreadsheetResultsTest : public SpreadsheetTest {
protected:
    // Two run storms of 30 minutes at 36 mm/h with computation steps of 1 minute whose results hold
    // 2 and 3 steps; the sub-catchment (1 ha, half paved, half grassed) at node N1 keeps a total and
    // a second (pervious) runoff hydrograph per storm, each one step longer than its storm's count,
    // the extra step carrying a large flow that only a wrong step count would add.
    void BuildResults()
    {
        for (const char* name : {"S1", "S2"}) {
            CStorm* storm = AddRunStorm(name, 30.0f, 5.0f);
            for (int i = 0; i < storm->GetPeriodCount(); ++i) storm->m_Pattern[static_cast<std::size_t>(i)] = 36.0f;
        }
        UseResults({2, 3});

        m_Node = AddNode("N1");
        CCatchment* catchment = AddCatchment("C1", m_Node);
        catchment->m_Area = 1.0f;
        catchment->m_PavedPercent = 50.0f;
        catchment->m_GrassedPercent = 50.0f;
        catchment->m_SupplementaryPercent = 0.0f;
        catchment->m_CriticalStormIndex = 1;
        m_ResultCatchment = catchment;
        catchment->m_StormSeries.AddTail(Series({0.5f, 0.5f, 9.0f}));
        catchment->m_StormSeries.AddTail(Series({1.0f, 1.0f, 1.0f, 9.0f}));
        catchment->m_SecondRunoff.AddTail(Series({0.2f, 0.2f, 9.0f}));
        catchment->m_SecondRunoff.AddTail(Series({0.5f, 0.5f, 0.5f, 9.0f}));
        m_Document->m_NetworkOrderList.AddTail(m_Node);
    }

    // The results of one run storm "S1" of the given duration with 1-minute steps, of which the
    // results hold the given number.
    void UseOneStorm(float duration, int steps)
    {
        AddRunStorm("S1", duration, 1.0f);
        UseResults({steps});
    }

    // A run storm with 1-minute computation steps, kept by the test and listed among the run storms.
    CStorm* AddRunStorm(const char* name, float duration, float patternStep)
    {
        auto storm = std::make_unique<CStorm>(duration, patternStep);
        storm->m_Name = name;
        storm->m_ComputationStep = 1.0f;
        g_RunStorms.AddTail(storm.get());
        m_Storms.push_back(std::move(storm));
        return m_Storms.back().get();
    }

    // Results available for the run storms, whose results hold the given numbers of steps.
    static void UseResults(std::initializer_list<int> steps)
    {
        g_RunStormCount = static_cast<int>(steps.size());
        g_StepCounts.assign(steps.begin(), steps.end());
        g_ResultsAvailable = 1;
        g_EnsembleMode = 0;
    }

    // A sub-catchment of the default model at the node.
    CCatchment* AddCatchment(const char* name, Node* node)
    {
        auto* catchment = AddNamed<CCatchment>(name);
        catchment->m_Node = node;
        catchment->m_Model = m_Model;
        node->m_Catchment = catchment;
        return catchment;
    }

    // A hydrograph, one flow a step, as the results keep it (the element deletes it).
    static float* Series(std::initializer_list<float> values)
    {
        auto* array = new float[values.size()];
        std::copy(values.begin(), values.end(), array);
        return array;
    }

    std::vector<std::unique_ptr<CStorm>> m_Storms;
    Node* m_Node = nullptr;
    CCatchment* m_ResultCatchment = nullptr;
};

// Outflow volumes by hand: rainfall R = 36 / 3600 mm/s × 30 × 60 s × 10 × 1 ha = 180 m³ per storm.
// S1 over its own 2 steps of 60 s: pervious P = (0.2 + 0.2) × 60 = 24, impervious I = (0.3 + 0.3) ×
// 60 = 36; total 60 = 33.3 % of R, I / (R × 0.5) = 40.0 %, P / 90 = 26.7 %. S2 over its 3 steps: P =
// 1.5 × 60 = 90, I = 90, total 180 = 100 %. (Reading the next storm's count would take S1's third
// step of 9 m³/s, and read past the counts for S2.)
TEST_F(SpreadsheetResultsTest, OutflowVolumesUseEachStormsOwnStepCount)
{
    BuildResults();
    std::string text;
    ASSERT_TRUE(FormatSpreadsheetResultsText(*m_Document, text));
    EXPECT_NE(text.find("Storm\tTotal Rainfall\tTotal Runoff\tImpervious Runoff\tPervious Runoff\r\n"
                        "\tcu.m\tcu.m (Runoff %)\tcu.m (Runoff %)\tcu.m (Runoff %)\r\n"
                        "S1\t180.00\t60.00 (33.3%)\t36.00 (40.0%)\t24.00 (26.7%)\t\r\n"
                        "S2\t180.00\t180.00 (100.0%)\t90.00 (100.0%)\t90.00 (100.0%)\t\r\n"),
              std::string::npos)
        << text;
    // The continuity check is made for S2, the storm critical for the one sub-catchment.
    EXPECT_NE(text.find("\r\nCONTINUITY CHECK for S2\r\nNode\tInflow\tOutflow\tStorage Change\tDifference\r\n"),
              std::string::npos);
}

// Copying results changes nothing that the project keeps: after a one-storm run the critical storm
// is read as storm 0 but stays as stored, and the run purpose stays.
TEST_F(SpreadsheetResultsTest, CopyResultsLeavesTheProjectUnchanged)
{
    BuildResults();
    g_RunStormCount = 1;
    g_RunPurpose = 7;
    const std::vector<std::uint8_t> before = ProjectBytes();
    m_Document->OnCopyResultsToSpreadsheet();
    EXPECT_EQ(m_ResultCatchment->m_CriticalStormIndex, 1);
    EXPECT_EQ(g_RunPurpose, 7);
    EXPECT_EQ(Difference(ProjectBytes(), before), "same");
    const std::optional<std::string> copied = m_Services.Clipboard().Text();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->rfind("PLUVIX results prepared from Version ", 0), 0u);
    // One run storm: every "Due to Storm" cell names it.
    EXPECT_NE(copied->find("C1\t0.000\t0.000\t0.000\t"), std::string::npos);
}

// Continuity of a detention basin for one storm of 4 steps of 1 minute (60 s each), by hand:
// inflow from its sub-catchment 2 + 4 + 2 + 0 = 8 m³/s·steps = 480 m³; it empties through its
// low-level outlet (the outgoing pipe) 0.5 + 1 + 1 + 0.5 = 3 -> 180 m³ and spills at its high-level
// outlet (the outgoing route) 0 + 1 + 1 + 0 = 2 -> 120 m³; it holds 200 m³ at the end after 20 m³
// at the start, a storage change of 180 m³; 480 = 180 + 120 + 180, so the difference is 0.0 %.
// (Counting either outlet twice gives a difference of -37.5 % or -25.0 %.) The same basin without
// outlets keeps everything it receives: outflow 0, storage change 480 - 0 = 480, difference 0.0 %
// (taking the inflow as its outflow would give -100.0 %).
TEST_F(SpreadsheetResultsTest, BasinContinuityBalancesOutletsAndStorage)
{
    UseOneStorm(4.0f, 4);
    g_UnsteadyHydraulics = 0;

    auto* basin = new CDetentionBasin();
    basin->SetName("B1");
    basin->m_InitialStorage = 20.0f;
    basin->m_BasinWorkArray.assign(1, 200.0f);
    g_ShapeList->AddShape(basin);
    CCatchment* catchment = AddCatchment("C1", basin);
    catchment->m_StormSeries.AddTail(Series({2.0f, 4.0f, 2.0f, 0.0f}));

    auto* pipe = new CPipe();
    pipe->SetName("P1");
    pipe->m_UpstreamNode = basin;
    pipe->m_StormSeries.AddTail(Series({0.5f, 1.0f, 1.0f, 0.5f}));
    g_ShapeList->AddShape(pipe);
    auto* route = new COverflowRoute();
    route->SetName("R1");
    route->m_UpstreamNode = basin;
    route->m_StormSeries.AddTail(Series({0.0f, 1.0f, 1.0f, 0.0f}));
    g_ShapeList->AddShape(route);

    std::string row;
    basin->m_OutgoingLink = pipe;
    basin->m_OutgoingRoutes.AddTail(route);
    basin->FormatContinuityRow(row, 0, g_RunStorms.GetHead());
    EXPECT_EQ(row, "B1\t480.00\t300.00\t180.00\t0.0\r\n");

    // Without outlets everything that arrived is held: the end volume is 20 + 480 = 500 m³.
    basin->m_OutgoingLink = nullptr;
    basin->m_OutgoingRoutes.RemoveAll();
    basin->m_BasinWorkArray.assign(1, 500.0f);
    basin->FormatContinuityRow(row, 0, g_RunStorms.GetHead());
    EXPECT_EQ(row, "B1\t480.00\t0.00\t480.00\t0.0\r\n");

    // A plain node without outlets passes on what it receives.
    Node node;
    node.SetName("N9");
    node.m_Catchment = catchment;
    node.FormatContinuityRow(row, 0, g_RunStorms.GetHead());
    EXPECT_EQ(row, "N9\t480.00\t480.00\t0.00\t0.0\r\n");
    node.m_Catchment = nullptr;
}

// The route sections that Copy Results and the bottom-up HGL check share, after one storm S1. R1 runs
// from N1 to N2, whose sub-catchment peaks at 0.4 m³/s, and carries 50 % of it; its worst upstream
// flow is 0.3 and its worst downstream flow 0.25 m³/s. By hand: basic model q1 = 0.300, q2 = 0.25 +
// 0.4 × 50 / 100 = 0.450; full unsteady model (Copy Results only) q1 = 0.3 - 0.2 / 2 = 0.200, q2 =
// 0.3 + 0.2 / 2 = 0.400; the HGL check keeps 0.300 and 0.450 in every model. R3 has a cross-section
// and no flow: its name, two zeros, its minor-storm safe flow 0.5 and four zeros. R2 is a RORB
// stream carrying 0.1 m³/s at both ends.
TEST_F(SpreadsheetResultsTest, RouteSectionsOfTheResultsCopyAndTheHglCheck)
{
    UseOneStorm(30.0f, 0);
    g_RunStormSet = 0;
    auto section = std::make_unique<CCrossSection>();
    section->m_Id = 77;
    g_OverflowCrossSectionList.push_back(std::move(section));

    Node* n1 = AddNode("N1");
    Node* n2 = AddNode("N2");
    m_Document->m_NetworkOrderList.AddTail(n1);
    m_Document->m_NetworkOrderList.AddTail(n2);
    AddCatchment("C2", n2)->m_PeakTotalFlow = {0.4f};
    auto addRoute = [](const char* name, Node* up, Node* down, float flow, float outflow) {
        auto* route = new COverflowRoute();
        route->SetName(name);
        route->m_UpstreamNode = up;
        route->m_DownstreamNode = down;
        route->AllocatePeakArrays(1);
        route->m_ResultCount = 1;
        route->m_PeakFlow[0] = flow;
        route->m_PeakOutflow[0] = outflow;
        up->m_OutgoingRoutes.AddTail(route);
        g_ShapeList->AddShape(route);
        return route;
    };
    COverflowRoute* r1 = addRoute("R1", n1, n2, 0.3f, 0.25f);
    r1->m_DownstreamAreaShare = 50.0f;
    COverflowRoute* r3 = addRoute("R3", n1, nullptr, 0.0f, 0.0f);
    r3->m_SectionId = 77;
    r3->m_SafeFlowMinor = 0.5f;
    addRoute("R2", n2, nullptr, 0.1f, 0.1f)->m_RoutingMethod = COverflowRoute::kRoutingRorb;

    auto routeSection = [](const std::string& q1, const std::string& q2) {
        return "\r\nOVERFLOW ROUTE DETAILS\r\nName\tMax Q U/S\tMax Q D/S\tSafe Q\tMax D\tMax DxV\tMax Width\tMax V\tDue to "
               "Storm\r\n"
               "R1\t" + q1 + "\t" + q2 + "\t\t\t\t\t\tS1\r\n"
               "R3\t0\t0\t0.500\t0\t0\t0\t0\r\n"
               "\r\n"
               "\r\nRORB STREAM DETAILS\r\nName\tMax Q U/S\tMax Q D/S\tDue to Storm\r\n"
               "R2\t0.100\t0.100\tS1\r\n"
               "\r\n";
    };
    const struct {
        int unsteady;
        const char* q1;
        const char* q2;
    } models[] = {{0, "0.300", "0.450"}, {1, "0.200", "0.400"}};
    for (const auto& model : models) {
        g_UnsteadyHydraulics = model.unsteady;
        g_LiteHydraulics = 0;
        std::string copied;
        ASSERT_TRUE(FormatSpreadsheetResultsText(*m_Document, copied));
        EXPECT_NE(copied.find(routeSection(model.q1, model.q2) + "\r\nDETENTION BASIN DETAILS"), std::string::npos)
            << "unsteady " << model.unsteady << "\n" << copied;
        std::string checked;
        WriteHglCheckTable(m_Document.get(), checked);
        EXPECT_NE(checked.find(routeSection("0.300", "0.450")), std::string::npos) << checked;
        EXPECT_EQ(checked.substr(checked.size() - routeSection("0.300", "0.450").size()), routeSection("0.300", "0.450"));
    }
    g_UnsteadyHydraulics = 0;
    g_OverflowCrossSectionList.clear();
}

TEST(RunLogAsPlainTextTest, RemovesTheRichTextFrameAndBreaksLines)
{
    const std::string rich = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\\cf2 Warning\\cf1 "
                             "\\line Run ended.\\line To see more detailed results select the Edit/Copy Results to "
                             "Spreadsheet menu item, and paste them into a spreadsheet.\n\\par }";
    EXPECT_EQ(RunLogAsPlainText(rich), "Warning\r\nRun ended.\r\n");
}

} // namespace

namespace {

// A new overflow route joins the network only when the paste is applied: it leaves its upstream pit
// with a polyline, and the network is reconnected.
TEST_F(SpreadsheetTest, NewOverflowRouteJoinsTheNetworkAtTheEnd)
{
    BuildNetwork();
    const std::string text = "\r\nOVERFLOW ROUTE DETAILS\r\n"
                             "Name\tFrom\tTo\tTravel\tSpill\tCrest\tWeir\tCross\tSafe Depth\tSafeDepth\tSafe\tBed\tD/S Area\t\tid\r\n"
                             "OF9\tP1\tOut\t2\r\n";
    const SpreadsheetPasteResult result = PasteSpreadsheetText(*m_Document, text);
    ASSERT_TRUE(result.applied) << result.report;
    auto* route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindByName("OF9", kKindOverflowRoute));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->m_UpstreamNode, m_Pit);
    // The polyline runs between the two nodes (its chain from the downstream end up).
    int vertices = 0;
    bool atPit = false;
    for (const PolyPoint* v = route->GetFirstVertex(); v; v = v->m_Next) {
        ++vertices;
        atPit = atPit || (v->m_X == m_Pit->m_X && v->m_Y == m_Pit->m_Y);
    }
    EXPECT_GE(vertices, 2);
    EXPECT_TRUE(atPit);
    bool attached = false;
    for (CConveyance* link : m_Pit->m_OutgoingRoutes) attached = attached || link == route;
    EXPECT_TRUE(attached);
}

} // namespace

namespace {

// The Rational Method family: the C columns follow the model's procedure (1 the C10 texts, 0 two C
// texts, 2 the roofed-area mode without C columns), and basin rows follow the pit rows without a
// basin title.
TEST_F(SpreadsheetTest, RationalMethodTitlesAndBasinRows)
{
    const std::string first = "Name\tPit or\tTotal\tRoofed\tImpervious\tPervious\tImpervious\tPervious";
    struct Case {
        int procedure;
        std::string titles;
    };
    const Case cases[] = {
        {1, first + "\tImpervious\tPervious\tImpervious\tPervious\tImpervious\tPervious\tImpervious\tPervious\r\n"
                    "\tNode\tArea (ha)\t%\t%\t%\tTc (min)\tTc (min)\t  C10\t  C10\tLength (m)\tLength (m)\tSlope (%)"
                    "\tSlope (%)\tRoughness\tRoughness\r\n"},
        {0, first + "\tImpervious\tPervious\tImpervious\tPervious\tImpervious\tPervious\tImpervious\tPervious\r\n"
                    "\tNode\tArea (ha)\t%\t%\t%\tTc (min)\tTc (min)\t  C\t  C\tLength (m)\tLength (m)\tSlope (%)"
                    "\tSlope (%)\tRoughness\tRoughness\r\n"},
        {2, first + "\r\n\tNode\tArea (ha)\t%\t%\t%\tTc (min)\tTc (min)\r\n"},
    };
    BuildNetwork();
    AddBasin();
    for (const Case& c : cases) {
        auto* rational = new CLossModel();
        rational->m_RationalProcedure = c.procedure;
        UseModel(rational, "Rational");
        m_Catchment->m_Model = rational;
        const std::string text = FormatSpreadsheetDataText(*m_Document);
        EXPECT_NE(text.find("\r\nSUB-CATCHMENT DETAILS\r\n" + c.titles + "C1\tP1\t"), std::string::npos) << c.procedure;
        EXPECT_EQ(text.find("DETENTION BASIN DETAILS"), std::string::npos);
        EXPECT_NE(text.find("\r\nB1\r\n\r\nSUB-CATCHMENT DETAILS"), std::string::npos) << c.procedure;
    }
}

// With the Rational Method as default model, Copy Results copies the Rational Method results table.
TEST_F(SpreadsheetTest, RationalMethodResultsAreTheRationalTable)
{
    BuildNetwork();
    UseModel(new CLossModel(), "Rational");
    m_Catchment->m_Model = m_Model;
    std::string table;
    ASSERT_TRUE(WriteRationalResultsTable(m_Document.get(), table));
    std::string text;
    ASSERT_TRUE(FormatSpreadsheetResultsText(*m_Document, text));
    EXPECT_EQ(text, table);
    EXPECT_EQ(text.rfind("PIT & NODE DETAILS\t\t\tVersion 3", 0), 0u);
}

} // namespace

namespace {

// A sag pit whose safe pond depths were never given copies with their cells empty, so that its row
// pastes back into the project it came from without a refusal.
TEST_F(SpreadsheetTest, SagPitWithoutSafeDepthsPastesBack)
{
    BuildNetwork();
    m_Pit->m_PitKind = CPit::kSag;
    m_Pit->m_FullDepth = 0.3f;
    m_Pit->m_Coefficients[3] = 2.0f; // ponding volume, m³
    m_Pit->m_MinorSafeDepth = 99999.0f;
    m_Pit->m_MajorSafeDepth = 99999.0f;
    const std::string copied = FormatSpreadsheetDataText(*m_Document);
    EXPECT_NE(copied.find("\tNo\tNew\t600\tNo\t\r\n"), std::string::npos);
    const SpreadsheetPasteResult result = PasteSpreadsheetText(*m_Document, copied);
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(result.refusedRows, 0) << result.report;
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
}

} // namespace

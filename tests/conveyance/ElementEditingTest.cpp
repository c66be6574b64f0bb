// The exchange of pipes and channels with their dialogs (the dialogs scripted behind the dialog
// service): a dialog edits copies, so a cancelled dialog leaves the element byte for byte as it was,
// and an accepted one applies everything at once.

#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "app/UndoHistory.h"
#include "../model/PlanAccessDouble.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Serves as a snapshot: comparing the bytes taken before and after an edit covers the whole stored
// state at once, without naming its fields.
Bytes Record(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// One text serves for the channel and both overbank distances. The x and rl values are parallel
// lists, one pair for each survey point.
std::unique_ptr<CCrossSection> Section(const std::string& distance, std::vector<float> x, std::vector<float> rl)
{
    auto section = std::make_unique<CCrossSection>();
    section->m_ChannelDistance = section->m_LOBDistance = section->m_ROBDistance = distance;
    section->m_MainN = "0.035";
    section->SetPoints(x, rl);
    return section;
}

// A test registers a function under a dialog's class name. EditData then fills the dialog data,
// runs that function in place of the window and acts on the returned IDOK or IDCANCEL, so the
// function plays the user and the checks after EditData see what was applied.
class ElementEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear, [](const std::string&) { return false; });
        g_FileVersion = "2020.05";
        // Emptied first so that RCP stands at type index 0, with 300 at size index 0 and 375 at
        // size index 1; the pipe tests use these indices.
        g_PipeTypeList.RemoveAll();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "RCP";
        for (const char* nominal : {"300", "375"}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = nominal;
            // The second character decides: "300" has a 0 there and gives 300, "375" has a 7 and
            // gives 375.
            size->m_InternalDiameter = nominal[0] == '3' && nominal[1] == '0' ? 300.0f : 375.0f;
            size->m_WallThickness = 40.0f;
            type->AppendSize(size);
        }
        g_PipeTypeList.AppendType(std::move(type));
    }
    void TearDown() override { g_PipeTypeList.RemoveAll(); }

    // Runs the function for the dialog of that name.
    void Script(const std::string& name, std::function<int(CDialogData&)> run)
    {
        // Registering a name again replaces the earlier function, which lets one test play Cancel
        // first and OK afterwards.
        m_Services.Dialogs().RegisterDialog(name, std::move(run));
    }

    // Declared before m_Use, which is built from it and has to be destroyed before it.
    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
};

// ----- Irregular channel

TEST_F(ElementEditingTest, IrregularChannelTakesOverTheUpstreamSectionOnlyWhenSaved)
{
    Node node;
    CIrregularChannel upstream(false);
    upstream.AddSection(Section("40", {0, 1, 2}, {5, 3, 5}));
    // The node's list holds a plain pointer to this local channel; ownership stays here.
    node.m_IncomingLinks.AddTail(&upstream);
    CIrregularChannel channel(false);
    channel.m_UpstreamNode = &node;
    // A section without points is the case in which the dialog is offered the upstream channel's
    // section instead.
    channel.AddSection(std::make_unique<CCrossSection>());
    channel.m_UpstreamInvert = 10.0f;
    channel.m_DownstreamInvert = 9.0f;
    channel.m_RepresentativeSection = -1;
    const Bytes before = Record(channel);

    std::string offeredDistance;
    std::string offeredRepresentative;
    Script("CRiverDlg", [&](CDialogData& data) {
        // The cast is unchecked, so the type has to belong to the dialog name under which the
        // function is registered.
        auto& river = static_cast<CRiverDlgData&>(data);
        offeredDistance = river.m_Sections.at(0)->m_ChannelDistance;
        offeredRepresentative = river.m_RepresentativeSection;
        return IDCANCEL;
    });
    EXPECT_FALSE(channel.EditData(nullptr));
    // The dialog was offered the upstream channel's last section at distance 0 and section 1 ...
    EXPECT_EQ("0.0", offeredDistance);
    EXPECT_EQ("1", offeredRepresentative);
    // ... but after Cancel the channel is as it was.
    EXPECT_EQ(before, Record(channel));
    EXPECT_EQ(-1, channel.m_RepresentativeSection);
    // The three offered points went into the dialog's copy and not into the channel's own section.
    EXPECT_EQ(0, channel.GetSection(0)->GetPointCount());

    Script("CRiverDlg", [](CDialogData& data) {
        auto& river = static_cast<CRiverDlgData&>(data);
        river.m_Length = "25";
        river.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(channel.EditData(nullptr));
    // The function did not touch the sections, so OK alone stores the three points that were
    // offered.
    EXPECT_EQ(3, channel.GetSection(0)->GetPointCount());
    EXPECT_EQ("0.0", channel.GetSection(0)->m_ChannelDistance);
    // The dialog counts sections from 1 and the channel from 0, so the offered "1" is stored as 0.
    EXPECT_EQ(0, channel.m_RepresentativeSection);
    EXPECT_FLOAT_EQ(25.0f, channel.m_Length);
    // The local channels are destroyed before the node, so the list is emptied while its pointer
    // is still good.
    node.m_IncomingLinks.RemoveAll();
}

// ----- Pipe

class PipeEditingTest : public ElementEditingTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because it fills the pipe type list that the indices
        // below refer to.
        ElementEditingTest::SetUp();
        m_Up.m_Name = "Up";
        m_Down.m_Name = "Down";
        m_Up.m_SurfaceLevelText = "12";
        m_Down.m_SurfaceLevelText = "11";
        m_Pipe.m_UpstreamNode = &m_Up;
        m_Pipe.m_DownstreamNode = &m_Down;
        m_Pipe.m_Length = 120.0f;
        m_Pipe.m_UpstreamInvert = 10.0f;
        m_Pipe.m_DownstreamInvert = 9.0f;
        m_Pipe.m_TypeIndex = 0;
        m_Pipe.m_SizeIndex = 0;
        m_Pipe.m_Diameter = 300.0f;
        // 120 survey points, one a metre.
        for (int i = 0; i < 120; ++i) {
            // Chainages run from 0 to 119 and levels fall from 12.0 to 10.81, one centimetre at
            // each point.
            m_Pipe.m_SurveyChainages.push_back(static_cast<float>(i));
            m_Pipe.m_SurveyLevels.push_back(12.0f - i * 0.01f);
        }
        m_Pipe.m_UpstreamChainage = 0.0f;
        m_Pipe.m_DownstreamChainage = 120.0f;
    }
    // Declared before the pipe, so the end nodes outlive the pipe that points at them.
    Node m_Up, m_Down;
    CPipe m_Pipe{false};
};

TEST_F(PipeEditingTest, CancelledDialogLeavesSurveyAndBarrelsAsTheyWere)
{
    const Bytes before = Record(m_Pipe);
    const int nextId = g_NextElementId;
    int pointsOffered = 0;
    Script("CPipeDlg", [&](CDialogData& data) {
        auto& pipe = static_cast<CPipeDlgData&>(data);
        // Read before the survey is cut down below, so it shows what the dialog received on
        // opening.
        pointsOffered = pipe.m_Working->GetSurveyPointCount();
        // What the survey dialog and the barrels field do while the dialog is open.
        pipe.m_Working->m_SurveyChainages.resize(10);
        // Chainages and levels are parallel lists and have to keep the same length.
        pipe.m_Working->m_SurveyLevels.resize(10);
        pipe.m_Working->m_Barrels = 3;
        pipe.m_SurveyChanged = 1;
        pipe.m_Changed = 1;
        (void)pipe.QuantitiesText(0, 0);
        (void)pipe.CoverText(0, 0);
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Pipe.EditData(nullptr));
    EXPECT_EQ(120, pointsOffered);   // no survey is cut on opening
    // Survey and barrels were changed through m_Working, so equal bytes show that it is a separate
    // pipe and not the edited one.
    EXPECT_EQ(before, Record(m_Pipe));
    EXPECT_EQ(120, m_Pipe.GetSurveyPointCount());
    EXPECT_EQ(1, m_Pipe.m_Barrels);
    // The copies made for the dialog took no element id for good.
    EXPECT_EQ(nextId, g_NextElementId);
}

TEST_F(PipeEditingTest, AcceptedDialogAppliesSurveyBarrelsAndLevelsTogether)
{
    Script("CPipeDlg", [&](CDialogData& data) {
        auto& pipe = static_cast<CPipeDlgData&>(data);
        // The survey travels through the working pipe, but barrels, size and invert text through
        // the dialog's own fields. OK has to gather both, which is why this test sets some of
        // each.
        pipe.m_Working->m_SurveyChainages = {0.0f, 60.0f};
        pipe.m_Working->m_SurveyLevels = {12.0f, 11.5f};
        pipe.m_SurveyChanged = 1;
        pipe.m_Barrels = 2;
        pipe.m_SizeIndex = 1;
        pipe.m_DownstreamInvert = "";
        pipe.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pipe.EditData(nullptr));
    EXPECT_EQ(2, m_Pipe.GetSurveyPointCount());
    EXPECT_EQ(2, m_Pipe.m_Barrels);
    EXPECT_FLOAT_EQ(375.0f, m_Pipe.m_Diameter);
    // π D²/4 with π = 3.14159 and D = 0.375 m: 0.110447.
    EXPECT_NEAR(0.110447, m_Pipe.m_BarrelArea, 1e-6);
    EXPECT_FLOAT_EQ(-9999.0f, m_Pipe.m_DownstreamInvert);   // an empty invert text is "not given"
    // The accepted type and size are remembered as the suggestion for the next new pipe.
    EXPECT_EQ(0, g_LastPipeTypeIndex);
    EXPECT_EQ(1, g_LastPipeSizeIndex);
}

TEST_F(PipeEditingTest, NewPipeIsOfferedTheLastTypeAndSizeAndTakesThemOnOk)
{
    // Set by hand, so the test does not depend on a pipe accepted earlier. Index 1 is the 375
    // size.
    g_LastPipeTypeIndex = 0;
    g_LastPipeSizeIndex = 1;
    CPipe pipe(false);
    int suggested = 0;
    std::string internal;
    Script("CPipeDlg", [&](CDialogData& data) {
        auto& values = static_cast<CPipeDlgData&>(data);
        suggested = values.m_Suggested;
        internal = values.m_InternalDiameter;
        return IDOK;   // nothing typed
    });
    EXPECT_TRUE(pipe.EditData(nullptr));
    EXPECT_EQ(1, suggested);
    // The internal diameter is offered as text with one decimal, looked up from the suggested
    // size.
    EXPECT_EQ("375.0", internal);
    EXPECT_EQ(0, pipe.m_TypeIndex);
    EXPECT_EQ(1, pipe.m_SizeIndex);
    EXPECT_FLOAT_EQ(375.0f, pipe.m_Diameter);
}

// ----- Prismatic and circular channels

TEST_F(ElementEditingTest, PrismaticChannelShowsUnsetDimensionsBlankAndChangesOnlyOnOk)
{
    CChannel channel(false);
    // Zero is a real base width and has to appear as "0", while the slopes and depth left as
    // constructed count as unset and appear blank.
    channel.m_BaseWidth = 0.0f;
    CChannelDlgData seen;
    Script("CChannelDlg", [&](CDialogData& data) {
        auto& values = static_cast<CChannelDlgData&>(data);
        seen.m_LeftSlope = values.m_LeftSlope;
        seen.m_Depth = values.m_Depth;
        seen.m_BaseWidth = values.m_BaseWidth;
        // Typed and then cancelled: the value must not reach the channel.
        values.m_Depth = "1.5";
        return IDCANCEL;
    });
    const Bytes before = Record(channel);
    EXPECT_FALSE(channel.EditData(nullptr));
    EXPECT_EQ("", seen.m_LeftSlope);
    EXPECT_EQ("", seen.m_Depth);
    EXPECT_EQ("0", seen.m_BaseWidth);
    EXPECT_EQ(before, Record(channel));

    // OK without a change is no change either.
    Script("CChannelDlg", [](CDialogData&) { return IDOK; });
    EXPECT_FALSE(channel.EditData(nullptr));
    EXPECT_EQ(before, Record(channel));

    // The mode decides which coefficient the roughness text goes to, so it is set before the
    // dialog opens.
    g_ChannelFrictionMode = 2;
    Script("CChannelDlg", [](CDialogData& data) {
        auto& values = static_cast<CChannelDlgData&>(data);
        values.m_Depth = "1.5";
        values.m_Roughness = "60";
        values.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(channel.EditData(nullptr));
    EXPECT_FLOAT_EQ(1.5f, channel.m_Depth);
    EXPECT_FLOAT_EQ(60.0f, channel.m_AlternativeCoefficient);   // Chezy C under mode 2
}

TEST_F(ElementEditingTest, CircularChannelKeepsANegativeInvert)
{
    CCircularChannel channel(false);
    // A negative level is valid data and must not be confused with the marker for an invert that
    // is not given.
    channel.m_UpstreamInvert = -2.5f;
    std::string shown;
    Script("CCircChannelDlg", [&](CDialogData& data) {
        auto& values = static_cast<CCircChannelDlgData&>(data);
        shown = values.m_UpstreamInvert;
        // Only the notes are edited, so the invert makes the full trip from number to text and
        // back.
        values.m_Notes = "relined";
        values.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(channel.EditData(nullptr));
    EXPECT_EQ("-2.5", shown);
    EXPECT_FLOAT_EQ(-2.5f, channel.m_UpstreamInvert);
    EXPECT_EQ("relined", channel.m_Comments);
}

// ----- Multiple channel

class MultiChannelEditingTest : public ElementEditingTest {
protected:
    void SetUp() override
    {
        ElementEditingTest::SetUp();
        for (float length : {10.0f, 20.0f}) {
            auto member = std::make_unique<CChannel>(false);
            member->m_Length = length;
            // The limit of 15 lies between the two lengths: 10 becomes Chnl1 and 20 becomes Chnl2.
            member->SetName(length < 15.0f ? "Chnl1" : "Chnl2");
            m_Channel.AddMember(std::move(member));
        }
        m_Channel.m_UpstreamNode = &m_Up;
        m_Channel.m_DownstreamNode = &m_Down;
        m_Channel.SetName("MC1");
    }
    Node m_Up, m_Down;
    CMultiChannel m_Channel{false};
};

TEST_F(MultiChannelEditingTest, CancelLeavesMembersNamesAndCountersAsTheyWere)
{
    const Bytes before = Record(m_Channel);
    const int nextId = g_NextElementId;
    const int channelCounter = g_ChannelNameCounter;
    Script("CMultiChannelDlg", [](CDialogData& data) {
        auto& values = static_cast<CMultiChannelDlgData&>(data);
        // Works on the dialog's member copies; the channel keeps both of its own.
        values.DeleteMember(0);
        values.m_Changed = 0;   // as the dialog reports a Cancel before any change
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Channel.EditData(nullptr));
    EXPECT_EQ(before, Record(m_Channel));
    // Copying the members for the dialog must not use up ids or channel names once the edit is
    // dropped.
    EXPECT_EQ(nextId, g_NextElementId);
    EXPECT_EQ(channelCounter, g_ChannelNameCounter);
}

TEST_F(MultiChannelEditingTest, AddedMemberJoinsOnOkAndTheLengthIsTheMean)
{
    // AddMember opens the new member's own dialog from within the multiple channel's dialog, so
    // both have to be scripted.
    Script("CChannelDlg", [](CDialogData& data) {
        auto& values = static_cast<CChannelDlgData&>(data);
        values.m_Length = "60";
        values.m_Changed = 1;
        return IDOK;
    });
    // Starts at a value that AddMember does not return here: -1 stands for a cancelled add, so -2
    // left over would mean the function never ran.
    int position = -2;
    Script("CMultiChannelDlg", [&](CDialogData& data) {
        auto& values = static_cast<CMultiChannelDlgData&>(data);
        position = values.AddMember(kKindChannel);
        // There is no need to set m_Changed here, since AddMember marks the change itself.
        return IDOK;
    });
    const int firstId = m_Channel.GetMember(0)->m_Id;
    EXPECT_TRUE(m_Channel.EditData(nullptr));
    EXPECT_EQ(2, position);
    ASSERT_EQ(3, m_Channel.GetMemberCount());
    EXPECT_EQ(3, m_Channel.m_MemberCount);
    // (10 + 20 + 60) / 3.
    EXPECT_FLOAT_EQ(30.0f, m_Channel.m_Length);
    EXPECT_EQ(firstId, m_Channel.GetMember(0)->m_Id);   // the kept members keep their ids
    // The new member takes over the end nodes of the multiple channel.
    EXPECT_EQ(&m_Up, m_Channel.GetMember(2)->m_UpstreamNode);
    EXPECT_EQ(1, m_Channel.GetMember(2)->m_SubChannel);
}

TEST_F(MultiChannelEditingTest, AddWhoseMemberDialogIsCancelledKeepsNoMemberButCountsAsChange)
{
    Script("CCircChannelDlg", [](CDialogData&) { return IDCANCEL; });
    Script("CMultiChannelDlg", [](CDialogData& data) {
        auto& values = static_cast<CMultiChannelDlgData&>(data);
        EXPECT_EQ(-1, values.AddMember(kKindCircularChannel));
        EXPECT_EQ(1, values.m_Changed);
        return IDOK;
    });
    // The result follows the change mark and not the member count, which is still two.
    EXPECT_TRUE(m_Channel.EditData(nullptr));
    EXPECT_EQ(2, m_Channel.GetMemberCount());
}

// The multiple channel records one step for the whole edit, before anything changes, and keeps the
// steps recorded before it: Undo puts the members back.
TEST_F(MultiChannelEditingTest, AcceptedEditIsOneUndoStepAndKeepsTheHistory)
{
    struct Access : TestPlanAccess {
        CUndoHistory* GetUndoHistory(CPluvixView*) override { return m_History; }
        CUndoHistory* m_History = nullptr;
    } access;
    CUndoHistory history(nullptr, nullptr);
    access.m_History = &history;
    // The access is installed globally, so the previous one is kept and put back at the end,
    // before this local object goes out of scope.
    CPlanViewAccess* previous = InstallPlanViewAccess(&access);
    auto* view = reinterpret_cast<CPluvixView*>(&access);   // any view: the access answers for it

    CChannel other(false);
    // Placed in the history first, so that the test can tell adding a step from starting the
    // history afresh.
    history.RecordStep(&other, CUndoHistory::kEditData);   // an earlier edit
    Script("CMultiChannelDlg", [](CDialogData& data) {
        auto& values = static_cast<CMultiChannelDlgData&>(data);
        values.DeleteMember(0);
        return IDOK;
    });
    EXPECT_TRUE(m_Channel.EditData(view));
    EXPECT_EQ(1, m_Channel.GetMemberCount());
    EXPECT_EQ(0, access.m_UndoDiscarded);
    // Index 0 is the newest step, and older ones move up by one.
    EXPECT_EQ(CUndoHistory::kEditData, history.m_Kind[0]);
    EXPECT_EQ(&m_Channel, history.m_Element[0]);
    EXPECT_EQ(&other, history.m_Element[1]);   // the earlier step is still there
    history.Undo();
    EXPECT_EQ(2, m_Channel.GetMemberCount());
    // The steps point at the local channel, which is destroyed before the history, so they are
    // dropped while it still exists.
    history.Clear();
    InstallPlanViewAccess(previous);
}

} // namespace

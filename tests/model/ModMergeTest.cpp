// The merge of a project's companion file of changes: where it is looked for, what the user is asked
// and told, what is applied and what is listed as not found.

#include "NetworkFixture.h"
#include "support/TestSupport.h"

#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "model/ElementKinds.h"
#include "model/ModMerge.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {

// Creates missing parent folders first, so a path such as "Both/JOB.MOD" works in a fresh folder.
// Binary mode keeps each "\r\n" and zero byte as given, and the temporary stream closes at the end
// of its statement, so the file is complete when the function returns.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Tells a file that cannot be opened (nullopt) from an empty one (an empty string); the check that
// no list was written rests on this difference.
std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kQuestion = "Do you wish to merge data from JOB.MOD into this file?";

// Takes the full path of the companion, whereas the question above names the file without its
// folder.
std::string HintFor(const std::string& modPath)
{
    return "We recommend that you rename the file " + modPath +
           " to avoid being asked if you wish to wish to merge the files every time you open this data file.";
}

// Builds A1 -P1-> B1 -P2-> Outlet, with the overflow route R1 beside P1 between the same two
// nodes. A line for "A1 B1" therefore fits two links by its node names, which lets the tests check
// that the pipe alone is renamed.
class ModMergeTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // The list of unmatched lines goes to the program-data folder: one of this test's own.
        if (const char* old = std::getenv("PLUVIX_DATA_DIR")) m_OldDataDir = old;
        // The old value is copied into a std::string first, because the pointer from getenv may
        // not survive this call.
        setenv("PLUVIX_DATA_DIR", folder.File("data").c_str(), 1);
        document.SetModifiedFlag(false);

        Node* a = AddPit("A1");
        Node* b = AddPit("B1");
        Node* c = AddPit("Outlet");
        ab = AddLink(kKindPipe, a, b, "P1");
        bc = AddLink(kKindPipe, b, c, "P2");
        route = AddLink(kKindOverflowRoute, a, b, "R1");
    }
    void TearDown() override
    {
        // An empty optional means the variable was not set before the test, so it is removed again
        // instead of being left as an empty string.
        if (m_OldDataDir) setenv("PLUVIX_DATA_DIR", m_OldDataDir->c_str(), 1);
        else unsetenv("PLUVIX_DATA_DIR");
        NetworkTest::TearDown();
    }

    // The m_Ku of 1.5 is the starting value that later checks use to show that a pit was not
    // changed.
    CPit* AddPit(const std::string& name)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_Kind = kKindPit;
        pit->m_Ku = 1.5f;
        list.AddShape(pit);
        return pit;
    }
    // Gives null when the name is unknown or the element is not a CPit. The tests use the result
    // directly, so they may ask just for pits made in SetUp.
    CPit* Pit(const std::string& name) { return dynamic_cast<CPit*>(list.FindPitByName(name)); }

    // Writes the companion of the project "job.pvx" and merges it, answering the question.
    int Merge(const std::string& modBytes, int answer = IDYES)
    {
        WriteBytes(modPath, modBytes);
        // The answer has to be queued before the merge, since the question is asked during that
        // call.
        services.Messages().QueueAnswer(answer);
        // The tests expect 1 once the file holds a pipe line, even an unmatched one, and 0 after a
        // No or with pit lines alone.
        return list.MergeModFile(nullptr, &document, projectPath);
    }

    // Must stay declared before the two paths: members are initialised in order of declaration,
    // and both paths are built from it.
    TempFolder folder;
    std::string projectPath = folder.File("job.pvx");
    std::string modPath = folder.File("JOB.MOD");
    CVessaDoc document;
    TestLink* ab = nullptr;
    TestLink* bc = nullptr;
    TestLink* route = nullptr;

private:
    std::optional<std::string> m_OldDataDir;
};

TEST_F(ModMergeTest, CompanionIsTheFileNameUpToItsFirstPointInUpperCase)
{
    struct Case {
        const char* project;     // relative to the folder
        const char* existing;    // file present in the project's folder, or null
        const char* companion;   // expected, relative to the folder
    };
    const Case cases[] = {
        {"job.pvx", nullptr, "JOB.MOD"},
        {"my.job.v2.pvx", nullptr, "MY.MOD"},
        {"v1.2/site.pvx", nullptr, "v1.2/SITE.MOD"},  // a point in a folder's name does not cut
        {"Lower/job.pvx", "Lower/job.mod", "Lower/job.mod"},  // a companion in another case is found
        {"Both/job.pvx", "Both/job.mod", "Both/JOB.MOD"},     // the upper-case name is preferred
    };
    // Written ahead of the loop, which then adds "Both/job.mod". Where the file system tells case
    // apart, both files exist when that case is looked up.
    WriteBytes(folder.File("Both/JOB.MOD"), "");
    for (const Case& c : cases) {
        if (c.existing) WriteBytes(folder.File(c.existing), "");
        // A path is expected even where no companion exists: "my.job.v2.pvx" is cut to "my" and
        // gives "MY.MOD" without such a file in the folder.
        EXPECT_EQ(ModFilePathOf(folder.File(c.project)), folder.File(c.companion)) << c.project;
    }
}

TEST_F(ModMergeTest, WithoutCompanionNothingIsAskedOrChanged)
{
    // No companion was written and no answer queued; the result 0 is the same as after a No.
    EXPECT_EQ(list.MergeModFile(nullptr, &document, projectPath), 0);
    EXPECT_EQ(services.Messages().Count(), 0);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(ModMergeTest, AnsweringNoLeavesTheNetworkAsItWas)
{
    // Both lines would match the network, so unchanged values show that the answer stopped the
    // merge and not a failed lookup.
    EXPECT_EQ(Merge("**PIPES\nA1 B1 NEW\n**PITS\nB1 x 0.3\n", IDNO), 0);
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(services.Messages().Last().caption, "PLUVIX");
    // The mask leaves the button bits of the style, so an icon flag does not affect the
    // comparison.
    EXPECT_EQ(services.Messages().Last().style & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_EQ(ab->GetName(), "P1");
    EXPECT_FLOAT_EQ(Pit("B1")->m_Ku, 1.5f);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(ModMergeTest, PipeLinesRenameOrKeepTheirPipe)
{
    struct Case {
        const char* line;
        const char* nameOfAb;
    };
    const std::string longName(45, 'N');
    // Commas, blanks and tabs all separate tokens, and a run of them counts as one: "A1, B1 ,\t
    // Mixed" still has three tokens. A third token of "!" keeps the present name.
    const Case cases[] = {
        {"A1,B1,Main", "Main"},
        {"A1 B1   Blanks", "Blanks"},
        {"A1\tB1\tTabs\r", "Tabs"},  // a line end written on another system is no part of the name
        {"A1, B1 ,\t Mixed", "Mixed"},
        {"A1 B1 !", "P1"},
        {"A1 B1", "P1"},             // without a third token the name stays
        {"a1 B1 Case", "P1"},        // node names are compared exactly
        {"B1 A1 Reversed", "P1"},    // upstream first
    };
    for (const Case& c : cases) {
        // The network lives on through all cases, so a name given by the previous line must be
        // undone before the next one.
        ab->SetName("P1");
        services.Messages().Clear();
        EXPECT_EQ(Merge(std::string("**PIPES\n") + c.line + "\n"), 1) << c.line;
        EXPECT_EQ(ab->GetName(), c.nameOfAb) << c.line;
        EXPECT_EQ(bc->GetName(), "P2");
        EXPECT_EQ(route->GetName(), "R1") << "only pipes are renamed";
    }
    // A new name is cut to 40 characters: of the 45 letters written, the last five are dropped.
    Merge("**PIPES\nA1 B1 " + longName + "\n");
    EXPECT_EQ(ab->GetName(), std::string(40, 'N'));
}

TEST_F(ModMergeTest, MatchedLinesAreAppliedWithQuestionAndHintOnly)
{
    // The second line would rename P1 if it counted, but it stands before any section. The pit
    // names "b1" and "OUTLET" match in spite of their case, unlike node names in pipe lines; their
    // third token becomes m_Ku. Blank lines are skipped and not listed as unmatched.
    const std::string mod =
        "Changes of 3 May\n"
        "A1 B1 Ignored before any section\n"
        "**PIPES\r\n"
        "A1 B1 Upper\r\n"
        "\r\n"
        "B1,Outlet,!\r\n"
        "**PITS\r\n"
        "b1 0 0.25\r\n"
        "OUTLET, - ,0.7\r\n"
        "\r\n";
    EXPECT_EQ(Merge(mod), 1);
    EXPECT_EQ(ab->GetName(), "Upper");
    EXPECT_EQ(bc->GetName(), "P2");
    EXPECT_FLOAT_EQ(Pit("A1")->m_Ku, 1.5f);
    EXPECT_FLOAT_EQ(Pit("B1")->m_Ku, 0.25f);
    EXPECT_FLOAT_EQ(Pit("Outlet")->m_Ku, 0.7f);
    EXPECT_TRUE(document.IsModified());

    const auto shown = services.Messages().Messages();
    // Stops the test here on a wrong count, because the lines below index into the messages.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, kQuestion);
    EXPECT_EQ(shown[1].text, HintFor(modPath));
    EXPECT_EQ(shown[1].caption, "Hint");
    EXPECT_EQ(shown[1].style & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    EXPECT_FALSE(ReadBytes(BadDataFilePath(projectPath))) << "nothing unmatched, no list";
}

TEST_F(ModMergeTest, UnmatchedLinesAreListedThenWarnedOfThenHinted)
{
    struct Case {
        const char* mod;
        int result;
        const char* list;
    };
    // The pit heading follows two empty lines even when no pipe part comes before it. A pipe line
    // with one token is listed with an empty second name, hence the blank after "OnlyOne".
    const Case cases[] = {
        {"**PIPES\nA1 X9 New\nQ1,Q2,!\n**PITS\nNoSuchPit 0 0.5\nB1 0 0.4\n", 1,
         "The following pipes were not found in the network\r\nA1 X9\r\nQ1 Q2\r\n"
         "\r\n\r\nThe following pits were not found in the network\r\nNoSuchPit\r\n"},
        {"**PIPES\nA1 B1 New\nOnlyOne\n", 1,
         "The following pipes were not found in the network\r\nOnlyOne \r\n"},
        {"**PITS\nP7 0 1\n", 0,  // no pipe line: the result says so
         "\r\n\r\nThe following pits were not found in the network\r\nP7\r\n"},
    };
    for (const Case& c : cases) {
        services.Messages().Clear();
        // Removes the list of the previous case, so that the text read below can come only from
        // this merge.
        std::filesystem::remove(BadDataFilePath(projectPath));
        EXPECT_EQ(Merge(c.mod), c.result) << c.mod;
        EXPECT_EQ(ReadBytes(BadDataFilePath(projectPath)).value_or("(none)"), c.list) << c.mod;
        const auto shown = services.Messages().Messages();
        ASSERT_EQ(shown.size(), 3u) << c.mod;
        EXPECT_EQ(shown[1].text, "The .MOD file contains pipes and/or pits which were not found in the network.  "
                                 "These nodes are listed in the file " + BadDataFilePath(projectPath) +
                                     ".  These lines were ignored.");
        EXPECT_EQ(shown[1].caption, "Warning");
        EXPECT_EQ(shown[1].style & MB_ICONMASK, unsigned(MB_ICONERROR));
        EXPECT_EQ(shown[2].text, HintFor(modPath));
    }
    // The value comes from the first case; the later ones have no line for B1, so it still holds
    // after the loop.
    EXPECT_FLOAT_EQ(Pit("B1")->m_Ku, 0.4f) << "matched lines beside unmatched ones are applied";
}

TEST_F(ModMergeTest, AListThatCannotBeWrittenIsReported)
{
    // A folder stands where the list would go: the list cannot be written, and the person is told.
    std::filesystem::create_directories(BadDataFilePath(projectPath));
    // The failed list changes neither the result nor the hint, which still comes last.
    EXPECT_EQ(Merge("**PIPES\nX1 X2 New\n"), 1);
    EXPECT_EQ(services.Messages().Texts(),
              (std::vector<std::string>{kQuestion,
                                        "The .MOD file contains pipes and/or pits which were not found in the network.  "
                                        "These lines were ignored.  Their list could not be written to the file " +
                                            BadDataFilePath(projectPath) + ".",
                                        HintFor(modPath)}));
    EXPECT_EQ(BadDataFilePath(projectPath), folder.File("job_BAD_DATA.TXT")); // beside the project, after it
}

TEST_F(ModMergeTest, LongLinesAndBinaryBytesAreReadWithoutHarm)
{
    // A line longer than 199 characters goes on as the next line; a line of control bytes and
    // zero bytes names nothing that exists.
    std::string mod = "**PITS\n";
    // "A1 0 0.9" has 8 characters and 191 blanks follow, 199 in all, so "B1 0 0.2" begins exactly
    // where the next line is taken to start.
    mod += "A1 0 0.9" + std::string(191, ' ') + "B1 0 0.2\n";
    // The explicit length is needed because a plain C string would end at the zero byte. Its 16
    // bytes stop after the "3", so this last line has no line end.
    mod += std::string("\x01\x02\0\xff\xfe Outlet 0 3\n", 16);
    EXPECT_EQ(Merge(mod), 0);
    EXPECT_FLOAT_EQ(Pit("A1")->m_Ku, 0.9f);
    EXPECT_FLOAT_EQ(Pit("B1")->m_Ku, 0.2f);
    EXPECT_FLOAT_EQ(Pit("Outlet")->m_Ku, 1.5f);
    // Question, warning and hint: the line of control bytes counts as an unmatched pit.
    EXPECT_EQ(services.Messages().Count(), 3);
}

// Reading a project offers the merge of its companion, which then applies to the network just read.
TEST(ModMergeOnLoadTest, ReadingAProjectOffersTheMergeOfItsCompanion)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    TempFolder folder;
    auto document = std::make_unique<CVessaDoc>();
    document->DeleteContents();
    Node* up = new Node();
    up->SetName("N1");
    up->m_X = 10;
    up->m_Y = 10;
    Node* down = new Node();
    down->SetName("Out");
    down->m_X = 60;
    down->m_Y = 10;
    auto* pipe = new CPipe();
    pipe->SetName("P1");
    pipe->m_StartX = 10;
    pipe->m_StartY = 10;
    pipe->m_EndX = 60;
    pipe->m_EndY = 10;
    // The companion names a pipe by its upstream and downstream nodes, so both must be set for "N1
    // Out" to find it after saving and reading.
    pipe->m_UpstreamNode = up;
    pipe->m_DownstreamNode = down;
    pipe->m_Length = 50.0f;
    for (cadshape* e : {static_cast<cadshape*>(up), static_cast<cadshape*>(down), static_cast<cadshape*>(pipe)})
        g_ShapeList->AddShape(e);
    // The second point checks the cut at the first one on loading too: the companion is SITE.MOD.
    const std::string path = folder.File("site.v2.pvx");
    ASSERT_TRUE(document->OnSaveDocument(path));
    WriteBytes(folder.File("SITE.MOD"), "**PIPES\r\nN1 Out Renamed\r\n");

    // The test saves nothing between the rounds, so both open a project in which the pipe is still
    // called P1.
    for (const int answer : {IDNO, IDYES}) {
        scripted.Messages().Clear();
        scripted.Messages().QueueAnswer(answer);
        ASSERT_TRUE(document->OnOpenDocument(path));
        // Looks the pipe up in the network just read, since the pointer above refers to the one
        // built by hand.
        const cadshape* read = g_ShapeList->FindByName(answer == IDYES ? "Renamed" : "P1", kKindPipe);
        EXPECT_TRUE(read) << answer;
        EXPECT_EQ(scripted.Messages().CountOf("Do you wish to merge data from SITE.MOD into this file?"), 1);
        // A Yes brings the question and the hint, a No the question alone.
        EXPECT_EQ(scripted.Messages().Count(), answer == IDYES ? 2 : 1);
    }
    document.reset();
}

}  // namespace

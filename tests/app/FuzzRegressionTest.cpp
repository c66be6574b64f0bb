// Every input kept in tests/data/fuzz-regressions (inputs that once broke the project reader, and a
// few hand-made damaged files) is read as a project over an open project: it is either refused
// with a message, leaving the open project exactly as it was, or read into a project that can be
// saved and opened again. Inputs whose names begin with "refused-" must be refused.

#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "TwoNodeNetwork.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Questions are answered No, as the fuzz target answers them; every box is counted.
class CountingMessages final : public CMessageService {
public:
    int ShowMessage(const std::string&, const std::string&, unsigned style, const std::function<void()>&) override
    {
        ++m_Count;
        const unsigned buttons = style & MB_TYPEMASK;
        if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return IDNO;
        return DefaultButtonOfStyle(style);
    }
    int m_Count = 0;
};

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

// Inputs are named as files of a folder that does not exist, so nothing beside them is ever read.
std::string InputPath(const std::string& name) { return "/nonexistent-pluvix-fuzz/" + name; }

class FuzzRegressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        // The open project: two nodes joined by a pipe.
        AddTwoNodeNetwork();
        m_Document->m_TitleLine1 = "Open project";
        // The open project as a read leaves it, so that "unchanged" compares like with like.
        ASSERT_TRUE(m_Document->ReadProjectBytes(WriteOpenProject(), InputPath("open.pvx")));
        m_Open = WriteOpenProject();
    }
    void TearDown() override { m_Document.reset(); }

    std::vector<std::uint8_t> WriteOpenProject()
    {
        CArchive ar(CArchive::store);
        m_Document->Serialize(ar);
        return ar.GetBytes();
    }

    CountingMessages m_Messages;
    ScopedServices m_Use{[this] {
        PlatformServices services;
        services.messages = &m_Messages;
        return services;
    }()};
    std::unique_ptr<CVessaDoc> m_Document;
    std::vector<std::uint8_t> m_Open;
};

TEST_F(FuzzRegressionTest, EveryKeptInputIsRefusedCleanlyOrReadIntoAProjectThatSavesAndOpensAgain)
{
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("fuzz-regressions")))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    // The hand-made damaged inputs are always there: the replay never passes by reading nothing.
    ASSERT_GE(inputs.size(), 3u);

    for (const auto& input : inputs) {
        const std::string name = input.filename().string();
        SCOPED_TRACE(name);
        const int messagesBefore = m_Messages.m_Count;
        const bool read = m_Document->ReadProjectBytes(FileBytes(input), InputPath(name));
        if (name.starts_with("refused-")) {
            EXPECT_FALSE(read);
        }
        if (!read) {
            // A refusal says so, and the open project is exactly as it was.
            EXPECT_GT(m_Messages.m_Count, messagesBefore);
            EXPECT_EQ(WriteOpenProject(), m_Open);
            ASSERT_NE(g_ShapeList->FindNodeByName("N1"), nullptr);
            continue;
        }
        // What was read is a project the program can save and open again; from the second save on,
        // a save and an open change nothing.
        const std::vector<std::uint8_t> saved = WriteOpenProject();
        EXPECT_TRUE(m_Document->ReadProjectBytes(saved, InputPath("saved.pvx")));
        const std::vector<std::uint8_t> second = WriteOpenProject();
        EXPECT_TRUE(m_Document->ReadProjectBytes(second, InputPath("second.pvx")));
        const std::vector<std::uint8_t> third = WriteOpenProject();
        EXPECT_TRUE(third == second) << "the third save differs from the second from byte "
                                     << FirstDifference(third, second) << " of " << second.size();
        // Back to the open project for the next input.
        ASSERT_TRUE(m_Document->ReadProjectBytes(m_Open, InputPath("open.pvx")));
        ASSERT_EQ(WriteOpenProject(), m_Open);
    }
}

// A drawing area is widened or heightened to 4 : 3 when read; a side that would pass the largest
// int stays at the largest int instead of wrapping round.
TEST_F(FuzzRegressionTest, AHugeDrawingAreaKeepsItsFourByThreeWithinTheIntRange)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    struct Case {
        CSize stored;
        CSize read;
    } cases[] = {
        {CSize(0, 2'000'000'000), CSize(kLargest, 2'000'000'000)},
        {CSize(kLargest, 0), CSize(kLargest, 1'610'612'735)},
        {CSize(640, 300), CSize(640, 480)},
        // A negative side counts as 0; (-5, -1) would otherwise change on every read: (-1, -1),
        // (-1, 0), then (0, 0).
        {CSize(-5, -1), CSize(0, 0)},
        {CSize(-1, 300), CSize(400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.cx << " x " << c.stored.cy);
        m_Document->m_DrawingSize = c.stored;
        const std::vector<std::uint8_t> bytes = WriteOpenProject();
        m_Document->m_DrawingSize = CSize(0, 0);
        ASSERT_TRUE(m_Document->ReadProjectBytes(bytes, InputPath("drawing.pvx")));
        EXPECT_EQ(m_Document->m_DrawingSize.cx, c.read.cx);
        EXPECT_EQ(m_Document->m_DrawingSize.cy, c.read.cy);
    }
}

// The in-memory reader is the reader of File Open: the same bytes give the same project.
TEST_F(FuzzRegressionTest, ReadingBytesAndOpeningTheFileGiveTheSameProject)
{
    TempFolder folder;
    const std::string path = folder.File("open.pvx");
    ASSERT_TRUE(m_Document->OnSaveDocument(path));
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    const std::vector<std::uint8_t> opened = WriteOpenProject();
    ASSERT_TRUE(m_Document->ReadProjectBytes(FileBytes(path), path));
    EXPECT_EQ(WriteOpenProject(), opened);
    EXPECT_EQ(opened, m_Open);
}

} // namespace

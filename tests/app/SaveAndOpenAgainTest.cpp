// A project saved, opened and saved again is the same file, byte for byte: every project the program
// ships and every project kept as a regression input is opened from a file, saved, opened from what
// was saved and saved once more, and the two saves are compared.

#include "app/VessaDoc.h"
#include "platform/Scripted.h"
#include "platform/Services.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> ShippedAndKeptProjects()
{
    std::vector<std::filesystem::path> projects = {std::filesystem::path(PLUVIX_SOURCE_RES_DIR) / "examples/Example.pvx",
                                                   std::filesystem::path(PLUVIX_SOURCE_RES_DIR) / "StandardStorms.pvx"};
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("fuzz-regressions")))
        if (entry.is_regular_file() && entry.path().extension() == ".pvx" &&
            !entry.path().filename().string().starts_with("refused-"))
            projects.push_back(entry.path());
    std::sort(projects.begin() + 2, projects.end());
    return projects;
}

TEST(SaveAndOpenAgain, TheSecondSaveOfEveryShippedOrKeptProjectEqualsTheFirst)
{
    int compared = 0;
    for (const auto& source : ShippedAndKeptProjects()) {
        SCOPED_TRACE(source.filename().string());
        CScriptedServices scripted;
        ScopedServices use(scripted.Services());
        StartFreshProject();
        TempFolder folder;
        const std::string opened = folder.File(source.filename().string());
        std::filesystem::copy_file(source, opened);
        auto document = std::make_unique<CVessaDoc>();
        // A kept input that the reader refuses (damaged on purpose) has nothing to save.
        if (!document->OnOpenDocument(opened)) continue;
        const std::string first = folder.File("first.pvx"), second = folder.File("second.pvx");
        ASSERT_TRUE(document->OnSaveDocument(first));
        // The program opening a file afresh: the first document is gone before the next one is made.
        document.reset();
        StartFreshProject();
        document = std::make_unique<CVessaDoc>();
        ASSERT_TRUE(document->OnOpenDocument(first)) << ::testing::PrintToString(scripted.Messages().Texts());
        ASSERT_TRUE(document->OnSaveDocument(second));
        const std::vector<char> a = FileBytes(first), b = FileBytes(second);
        const auto difference = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        EXPECT_TRUE(a == b) << "the second save differs from the first at byte " << (difference.first - a.begin())
                            << " of " << a.size() << " (" << int(a[static_cast<std::size_t>(difference.first - a.begin())]) << " then "
                            << int(b[static_cast<std::size_t>(difference.first - a.begin())]) << ")";
        ++compared;
    }
    // The shipped example, the standard storms and the two kept inputs that once changed.
    EXPECT_GE(compared, 4);
}

} // namespace

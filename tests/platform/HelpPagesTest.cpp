/*
 * Checks the help pages in the source tree against each other and against the program. The page
 * table must name files that are there, the scanned .cpp files may not spell out a page name,
 * links and anchors must resolve, and the introduction must link directly to each other page. Two
 * helpers feed these checks: one lists the pages in the folder, the other pulls decoded link
 * targets out of their text. The pages are searched as plain text, so the exact spelling of tags
 * and attributes matters.
 */
#include "platform/HelpPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder comes from a path fixed at compile time, so the tests read the source tree and not an
// installed copy.
const fs::path kHelpFolder = fs::path(PLUVIX_SOURCE_RES_DIR) / "help";

// Reads in binary, so line endings arrive unchanged. A file that can't be opened gives an empty
// string and no error, so a test that expects some text to be absent passes on a missing file too.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks at the top level of the folder only and compares extensions with their case. The order of
// the result is whatever the file system gives, so no test may rely on it.
std::vector<fs::path> ShippedPages()
{
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(kHelpFolder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".htm" || extension == ".html") pages.push_back(entry.path());
    }
    return pages;
}

// The targets of href and src attributes, with %20 and &amp; decoded.
std::vector<std::string> LinksOf(const std::string& html)
{
    // Group 2 is the target. Only double-quoted values match, while the attribute name may be in
    // either case. The backslash before the last quote keeps the bracket and quote from ending the
    // raw string early.
    static const std::regex link(R"((href|src)\s*=\s*"([^"]*)\")", std::regex::icase);
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
        std::string target = (*it)[2].str();
        // Each pass searches from the start and shortens the text, so the loop ends.
        // "Project%20options%20PS.htm" becomes "Project options PS.htm", which is how the file is
        // named on disk.
        for (size_t at; (at = target.find("%20")) != std::string::npos;) target.replace(at, 3, " ");
        for (size_t at; (at = target.find("&amp;")) != std::string::npos;) target.replace(at, 5, "&");
        links.push_back(target);
    }
    return links;
}

bool IsExternal(const std::string& target)
{
    // rfind with position 0 can match only at the start, so this is a prefix test that doesn't
    // scan the rest of the target.
    return target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 || target.rfind("mailto:", 0) == 0;
}

TEST(HelpPages, EveryPageTheProgramOpensShips)
{
    std::set<std::string> names;
    for (const char* page : HelpPage::kAll) {
        // Stops the test here, because a std::string can't be built from a null pointer on the
        // next line.
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(names.insert(page).second) << page << " is listed twice";
        EXPECT_TRUE(fs::is_regular_file(kHelpFolder / page)) << page << " is missing from res/help";
    }
}

// The table is the only place the program names a page: a Help button that spelt its page in
// place would escape the check above.
TEST(HelpPages, NoPageNameIsWrittenOutsideTheTable)
{
    // Excluding the newline keeps the closing quote of one string from pairing with a quote on a
    // later line.
    static const std::regex literal(R"re("[^"\n]*\.html?")re");
    for (const auto& entry : fs::recursive_directory_iterator(PLUVIX_SOURCE_DIR)) {
        // Headers are passed over, so a page name in a header is allowed. This test file writes
        // page names itself and would fail the check if the scanned folder contained it.
        if (entry.path().extension() != ".cpp") continue;
        // Kept in a named variable because the match holds iterators into this string.
        const std::string code = ReadFile(entry.path());
        std::smatch found;
        EXPECT_FALSE(std::regex_search(code, found, literal))
            << entry.path() << " names " << (found.empty() ? "" : found[0].str());
    }
}

TEST(HelpPages, EveryLinkBetweenPagesResolvesAndEveryPageUsesTheStyleSheet)
{
    const std::vector<fs::path> pages = ShippedPages();
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(fs::is_regular_file(kHelpFolder / "pluvix.css"));
    for (const fs::path& page : pages) {
        const std::string html = ReadFile(page);
        bool styled = false;
        for (const std::string& target : LinksOf(html)) {
            if (target == "pluvix.css") styled = true;
            if (IsExternal(target)) continue;
            // Without a '#', find gives npos and substr keeps the whole target. "Page.htm#top"
            // gives "Page.htm", and "#top" gives an empty name, meaning the same page.
            const std::string file = target.substr(0, target.find('#'));
            if (file.empty()) {
                const std::string anchor = target.substr(1);
                // An anchor counts only when written as id="..." with double quotes.
                EXPECT_NE(html.find("id=\"" + anchor + "\""), std::string::npos)
                    << page.filename() << " links to the missing anchor " << target;
                continue;
            }
            EXPECT_TRUE(fs::is_regular_file(kHelpFolder / file)) << page.filename() << " links to " << target;
            // The file is tested again so that a missing page is reported once, by the check
            // above, and not a second time for its anchor.
            if (const size_t hash = target.find('#'); hash != std::string::npos && fs::is_regular_file(kHelpFolder / file)) {
                EXPECT_NE(ReadFile(kHelpFolder / file).find("id=\"" + target.substr(hash + 1) + "\""), std::string::npos)
                    << page.filename() << " links to the missing anchor " << target;
            }
        }
        EXPECT_TRUE(styled) << page.filename() << " does not use pluvix.css";
        EXPECT_NE(html.find("<title>"), std::string::npos) << page.filename() << " has no title";
    }
}

// Help / Contents and F1 open the introduction, which is the contents: it reaches every page.
// What the pages say of the program matches what it does: the time step a user may give is checked
// from 0.001 to 1 minute (0.005 to 120 for RORB and WBNM models), and no menu carries the sensitivity
// test's command.
TEST(HelpPages, PagesStateTheLimitsAndCommandsTheProgramHas)
{
    const std::string options = ReadFile(kHelpFolder / "Project options PS.htm");
    EXPECT_NE(std::string::npos, options.find("0.001 to 1 when you specify it"));
    EXPECT_NE(std::string::npos, options.find("0.005 to 120 when the default hydrological model is a RORB or WBNM model"));
    // This absence check would also pass on an empty string. The two checks before it show that
    // the page was really read.
    EXPECT_EQ(std::string::npos, options.find("<td>0.005 to 120 when you specify it</td>"));
    const std::string sensitivity = ReadFile(kHelpFolder / "Sensitivity testing DB.htm");
    EXPECT_EQ(std::string::npos, sensitivity.find("The window opens from the Sensitivity Testing command"));
    EXPECT_NE(std::string::npos, sensitivity.find("No menu of this version of PLUVIX carries the Sensitivity Testing command"));
}

TEST(HelpPages, TheIntroductionLinksEveryOtherPage)
{
    std::set<std::string> linked;
    // Targets are cut at '#', so a link to a section of a page counts as a link to the page. Links
    // within the introduction add an empty name, which matches no file.
    for (const std::string& target : LinksOf(ReadFile(kHelpFolder / HelpPage::kIntroduction)))
        linked.insert(target.substr(0, target.find('#')));
    for (const fs::path& page : ShippedPages()) {
        const std::string name = page.filename().string();
        if (name == HelpPage::kIntroduction) continue;
        EXPECT_TRUE(linked.count(name)) << "the introduction does not link " << name;
    }
}

} // namespace

// The update check's decisions: the update list read against the program file's time, the report
// texts, the server settings, and what the view is told to show and record for each kind of answer.

#include "platform/Files.h"
#include "platform/Paths.h"
#include "view/UpdateCheck.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Local noon of 10 March 2020: the program file's time in these tests.
std::int64_t ProgramTime()
{
    // The braces zero every field, so minutes and seconds are 0 and the time is exactly 12:00:00.
    std::tm noon{};
    noon.tm_mday = 10;
    // Months count from 0 in std::tm, so 2 is March, and years count from 1900, so 120 is 2020.
    noon.tm_mon = 2;
    noon.tm_year = 120;
    noon.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies; 0 would assert
    // standard time and could move the result by an hour in some zones.
    noon.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&noon));
}

// Two heading lines the check ignores, then the update lines.
std::string List(const std::string& lines) { return "PLUVIX updates\r\nday\tmonth\tyear\r\n" + lines; }

// Each row goes through List, then ReadUpdateList fills the counts. A line holds day, month, year,
// six codes and a description; its highest code decides the kind: 3 critical, 2 recommended, 1
// minor. The "critical" row holds both a 2 and a 3 and still adds only to the critical count.
TEST(UpdateListTest, CountsTheUpdatesPublishedAfterTheProgramFile)
{
    struct Case {
        const char* name;
        std::string lines;
        int critical, recommended, minor;
        std::string criticalList, recommendedList;
    };
    // Descriptions join their list in file order, each after a "\r\n", and get a full stop where
    // they have none. In the "two critical" row the last line has no line end and still counts. In
    // the tabs row the skipped lines carry a 3, so critical staying 0 shows that their codes are
    // not read.
    const Case cases[] = {
        // One recommended update the day after: "\r\n" + description up to its full stop + ".".
        {"recommended", "11\t3\t2020\t0\t0\t2\t0\t0\t0\tFaster pipe design. More text\r\n", 0, 1, 0, "", "\r\nFaster pipe design."},
        // A 3 anywhere makes it critical, whatever the other codes are.
        {"critical", "11\t3\t2020\t2\t0\t0\t0\t0\t3\tWrong HGL fixed\r\n", 1, 0, 0, "\r\nWrong HGL fixed.", ""},
        {"minor", "1\t1\t2021\t1\t0\t0\t0\t0\t0\tNew icons\r\n", 0, 0, 1, "", ""},
        // Midnight starting the program file's own day is earlier than its noon; the day before too.
        {"same day and older", "10\t3\t2020\t3\t3\t3\t3\t3\t3\tToday\n9\t3\t2020\t3\t0\t0\t0\t0\t0\tOld\n", 0, 0, 0, "", ""},
        // Runs of tabs are one separator; a line with day 0, a word or only a carriage return is skipped.
        {"tabs and skipped lines",
         "\r\n0\t3\t2021\t3\t0\t0\t0\t0\t0\tZero\nx\t3\t2021\t3\t0\t0\t0\t0\t0\tWord\n12\t\t3\t\t\t2020\t0\t0\t0\t2\t0\t0\tA\tB\n",
         0, 1, 0, "", "\r\nA\tB."},
        // An empty line ends the list: what follows is not read.
        {"empty line ends", "11\t3\t2020\t3\t0\t0\t0\t0\t0\tFirst\n\n11\t3\t2020\t3\t0\t0\t0\t0\t0\tAfter\n", 1, 0, 0, "\r\nFirst.", ""},
        {"two critical", "11\t3\t2020\t3\t0\t0\t0\t0\t0\tOne\n12\t3\t2020\t0\t0\t0\t0\t0\t3\tTwo", 2, 0, 0, "\r\nOne.\r\nTwo.", ""},
        {"headings only", "", 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row starts from fresh counts.
        UpdateCounts counts;
        std::string problem;
        ASSERT_TRUE(ReadUpdateList(List(c.lines), ProgramTime(), counts, problem)) << problem;
        EXPECT_EQ(counts.critical, c.critical);
        EXPECT_EQ(counts.recommended, c.recommended);
        EXPECT_EQ(counts.minor, c.minor);
        EXPECT_EQ(counts.criticalList, c.criticalList);
        EXPECT_EQ(counts.recommendedList, c.recommendedList);
    }
}

// A day of 0 or a word in its place is skipped quietly, as the test above shows, but a negative
// day or an impossible date makes the whole list unreadable.
TEST(UpdateListTest, RefusesDatesAndCodesThatAreNotThere)
{
    // The first seven rows have all six codes, so only the date can be refused. 31 April and 30
    // February pass a plain 1 to 31 check and need the month's own length; 2020 is a leap year, so
    // February ends at 29.
    const char* lines[] = {
        "32\t3\t2020\t0\t0\t2\t0\t0\t0\tDay 32\n",
        "11\t13\t2020\t0\t0\t2\t0\t0\t0\tMonth 13\n",
        "11\t0\t2020\t0\t0\t2\t0\t0\t0\tMonth 0\n",
        "11\t3\t1899\t0\t0\t2\t0\t0\t0\tYear 1899\n",
        "-1\t3\t2020\t0\t0\t2\t0\t0\t0\tNegative day\n",
        "31\t4\t2020\t0\t0\t2\t0\t0\t0\t31 April\n",
        "30\t2\t2020\t0\t0\t2\t0\t0\t0\t30 February\n",
        "11\t3\t2020\t0\tx\t2\t0\t0\t0\tA code that is a word\n",
        "11\t3\t2020\t0\t0\t2\n",   // codes missing
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        UpdateCounts counts;
        std::string problem;
        EXPECT_FALSE(ReadUpdateList(List(line), ProgramTime(), counts, problem));
        // Lines are counted from 1 with the headings included: List puts two headings first, so
        // the bad line is the third.
        EXPECT_NE(problem.find("line 3 of the update list"), std::string::npos) << problem;
    }
}

// The same counts grow step by step, so each text keeps the earlier sections and puts the more
// serious one in front. The closing advice follows the most serious kind present. Texts are
// compared in full, including the double spaces.
TEST(UpdateListTest, ReportTextsOfTheCounts)
{
    UpdateCounts counts;
    EXPECT_EQ(UpdateReportText(counts), "You have the latest version of PLUVIX");
    // Minor updates are reported by number alone, without descriptions.
    counts.minor = 2;
    EXPECT_EQ(UpdateReportText(counts), "There have been 2 minor updates to PLUVIX.\r\n\r\nYou may wish to upgrade to the latest version.");
    counts.recommended = 1;
    counts.recommendedList = "\r\nB.";
    EXPECT_EQ(UpdateReportText(counts), "There have been 1 recommended updates to PLUVIX. These include:  \r\nB.\r\n\r\n"
                                        "There have been 2 minor updates to PLUVIX.\r\n\r\n"
                                        "We recommend you upgrade to the latest version.");
    counts.critical = 1;
    counts.criticalList = "\r\nA.";
    EXPECT_EQ(UpdateReportText(counts), "There have been 1 critical updates to PLUVIX.  These include:  \r\nA.\r\n\r\n"
                                        "There have been 1 recommended updates to PLUVIX. These include:  \r\nB.\r\n\r\n"
                                        "There have been 2 minor updates to PLUVIX.\r\n\r\n"
                                        "We strongly recommend you upgrade to the latest version.");
}

// Every answer is tried as a check the user asked for and as the one at start-up. Success needs a
// list that can be read, not merely a reply from the server.
TEST(UpdateCheckDecisionTest, OnlyAReadableListIsASuccess)
{
    const std::string failure = "Failed to connect to updates.example.  No information is available on updates.  Suggest "
                                "you update manually from time to time.";
    const std::string newer = List("11\t3\t2020\t0\t0\t2\t0\t0\t0\tFaster pipe design.\r\n");
    const std::string older = List("9\t3\t2020\t0\t0\t2\t0\t0\t0\tOld.\r\n");
    struct Case {
        const char* name;
        UpdateAnswer answer;
        bool success;
        std::string report;   // for a success
    };
    const std::string recommended = "There have been 1 recommended updates to PLUVIX. These include:  \r\nFaster pipe "
                                    "design.\r\n\r\nWe recommend you upgrade to the latest version.";
    // The "empty" and "not found page" rows set both flags to true and must fail on their text
    // alone. An empty answer is therefore not the same as a list with headings only, which reads
    // as no updates.
    const Case cases[] = {
        {"newer", {true, true, newer, ""}, true, recommended},
        {"older", {true, true, older, ""}, true, "You have the latest version of PLUVIX"},
        {"same day", {true, true, List("10\t3\t2020\t3\t0\t0\t0\t0\t0\tToday\r\n"), ""}, true, "You have the latest version of PLUVIX"},
        {"not connected", {false, false, "", ""}, false, ""},
        {"empty", {true, true, "", ""}, false, ""},
        {"not found page", {true, true, "<html>404 Not Found</html>", ""}, false, ""},
        {"malformed date", {true, true, List("31\t2\t2020\t0\t0\t2\t0\t0\t0\tX\r\n"), ""}, false, ""},
        {"error status", {true, false, "", "the server answered 500 Internal Server Error"}, false, ""},
        {"too large", {true, false, "", "the answer is longer than 1048576 bytes"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value goes to both of the last two arguments: true for a check the user asked
        // for, false for the start-up check.
        for (bool wanted : {true, false}) {
            const UpdateCheckOutcome outcome = DecideUpdateCheck("updates.example", c.answer, ProgramTime(), wanted, wanted);
            // The time is recorded after a success even if nothing is shown, and not after a
            // failure.
            EXPECT_EQ(outcome.recordTime, c.success);
            if (c.success) {
                EXPECT_TRUE(outcome.failureMessage.empty());
                // The report is filled in even when showReport is false, so the flag, not an empty
                // text, tells whether to show it.
                EXPECT_EQ(outcome.report, c.report);
                // The start-up check shows only news.
                EXPECT_EQ(outcome.showReport, wanted || c.report != kUpToDateReport);
            } else {
                EXPECT_FALSE(outcome.showReport);
                // A failure at start-up stays silent; only a check the user asked for gets a
                // message.
                EXPECT_EQ(outcome.failureMessage.empty(), !wanted);
                if (wanted && !c.answer.connected) {
                    EXPECT_EQ(outcome.failureMessage, failure);
                }
                // With a connection the message must still name the server and say that no
                // information is available, and it must carry the answer's own problem text when
                // there is one.
                if (wanted && c.answer.connected) {
                    EXPECT_NE(outcome.failureMessage.find("updates.example"), std::string::npos);
                    EXPECT_NE(outcome.failureMessage.find("No information is available on updates."), std::string::npos);
                    if (!c.answer.problem.empty()) {
                        EXPECT_NE(outcome.failureMessage.find(c.answer.problem), std::string::npos);
                    }
                }
            }
        }
    }
}

// UpdateServerProblem returns an empty string for usable settings. The address is always https
// here and spells out the port, even 443, the https default.
TEST(UpdateServerSettingsTest, OnlyAHostNameAndAPathMakeAnAddress)
{
    UpdateServerSettings settings{"updates.example.org", 443, "/pluvix/updates.txt", ""};
    EXPECT_EQ(UpdateServerProblem(settings), "");
    EXPECT_EQ(UpdateListAddress(settings), "https://updates.example.org:443/pluvix/updates.txt");
    // Each row spoils one field of a good setting. A "/" in the server would start the path early,
    // and text before "@" would be read as a user name, not as the host. Ports 0 and 65536 lie
    // just outside 1 to 65535. The path must start with "/", and a space or line break in it would
    // cut the request line short.
    const UpdateServerSettings bad[] = {
        {"", 443, "/a", ""},
        {"http://updates.example.org", 443, "/a", ""},
        {"updates.example.org/evil", 443, "/a", ""},
        {"user@updates.example.org", 443, "/a", ""},
        {"updates.example.org", 0, "/a", ""},
        {"updates.example.org", 65536, "/a", ""},
        {"updates.example.org", 443, "", ""},
        {"updates.example.org", 443, "a.txt", ""},
        {"updates.example.org", 443, "/a b.txt", ""},
        {"updates.example.org", 443, "/a\r\nHost: x", ""},
    };
    for (const auto& s : bad) EXPECT_NE(UpdateServerProblem(s), "") << s.server << " " << s.port << " " << s.requestPath;
}

TEST(UpdateServerSettingsTest, TheMarkerFileSwitchesTheCheckOff)
{
    const std::string marker = UpdateMarkerFilePath();
    // An ofstream does not create directories, so the folder must exist before the marker is
    // written.
    std::filesystem::create_directories(std::filesystem::path(marker).parent_path());
    // Clears a marker left by an interrupted run; removing a file that is not there is no error.
    std::filesystem::remove(marker);
    EXPECT_FALSE(UpdateCheckSwitchedOff());
    // The temporary stream closes at the end of this statement, so the file exists before the next
    // check. It is empty: its presence alone switches the check off.
    std::ofstream(marker) << "";
    EXPECT_TRUE(UpdateCheckSwitchedOff());
    // Taking the marker away switches the check on again within the same run, so the answer may
    // not be remembered from an earlier call. It also leaves no marker behind for other tests.
    std::filesystem::remove(marker);
    EXPECT_FALSE(UpdateCheckSwitchedOff());
}

} // namespace

/*
 * Checks how a version text is cut at a suffix and then read as a number.
 */
#include "platform/Version.h"

#include <gtest/gtest.h>

TEST(VersionTest, VersionTextsAndTheirNumbers)
{
    struct Case {
        const char* text;
        const char* cut;
        double number;   // of the cut text
    };
    // The cut is case-sensitive and falls at the first of certain letters: "2020.05 beta" keeps
    // its b and loses "eta", while "1E5" stays whole. The number is the leading decimal part: no
    // exponent, no hexadecimal, and "1.2.3" gives 1.2.
    const Case cases[] = {
        {"2017.1", "2017.1", 2017.1},
        {"2017.10", "2017.10", 2017.1},
        {"2016.121", "2016.121", 2016.121},
        {"2020.05Beta", "2020.05", 2020.05},
        {"2020.05 beta", "2020.05 b", 2020.05},
        {"abc", "", 0.0},
        {"xyz", "xyz", 0.0},
        {"  2013.03", "  2013.03", 2013.03},
        {"", "", 0.0},
        {"2020.05 extra", "2020.05 ", 2020.05},
        {"-1.5", "-1.5", -1.5},
        {"+3", "+3", 3.0},
        {"1.2.3", "1.2.3", 1.2},
        {".5", ".5", 0.5},
        {"7.", "7.", 7.0},
        {".", ".", 0.0},
        {"-", "-", 0.0},
        {"1E5", "1E5", 1.0},
        {"0x10", "0x10", 0.0},
        {"\t99.422UK", "\t99.422UK", 99.422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string cut = CutVersionText(c.text);
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(VersionNumber(cut), c.number);
    }
    // Versions compare as decimals, not part by part: .121 exceeds .12, and .10 equals .1.
    EXPECT_GT(VersionNumber("2016.121"), VersionNumber("2016.12"));
    EXPECT_EQ(VersionNumber("2017.1"), VersionNumber("2017.10"));
}

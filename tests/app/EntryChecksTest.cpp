/*
 * Runs the range checks for entry fields through a table of cases, then tests the small text
 * helpers one by one. Each case gets its own scripted message boxes and a control that counts
 * focus calls, so that the result, the box and the focus can be compared together. The control
 * decides how strict a check is: with one, the text must be a number as a whole and a refusal
 * shows a box; without one, the leading number is read and a refusal is silent.
 */
#include "app/EntryChecks.h"

#include "platform/DialogControl.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Stands in for the entry field and counts the calls instead of moving a real focus, so that a
// second, needless call would show too.
class CountingControl : public CDialogControl {
public:
    void SetFocus() override { ++m_Focus; }
    int m_Focus = 0;
};

enum class Check { Number, NumberText, Integer };

// One row of the table. The bounds are texts because the checks take them as texts and quote them
// unaltered in the box. When text is null, no box and no focus call are expected, and caption and
// style are not compared.
struct CheckCase {
    const char* name;
    Check check;
    const char* value;
    const char* minText;
    const char* maxText;
    bool allowEmpty;
    bool warnOnly;
    bool withControl;
    std::optional<int> answer;   // the button pressed, when a box is expected to ask
    bool accepted;
    const char* text;            // the box shown; null for none
    const char* caption;
    unsigned style;
};

class EntryCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(EntryCheckCases, ResultMessageAndFocus)
{
    const CheckCase& c = GetParam();
    CScriptedServices services;
    ScopedServices use(services.Services());
    // Queued only for rows where a question is expected. The other rows expect a plain box or
    // none.
    if (c.answer) services.Messages().QueueAnswer(*c.answer);
    CountingControl control;
    // A null control is how a caller says that the text did not come from a dialog.
    CDialogControl* target = c.withControl ? &control : nullptr;

    bool accepted = false;
    switch (c.check) {
    case Check::Number:
        accepted = CheckNumberInRange(c.value, target, c.minText, c.maxText, c.allowEmpty, c.warnOnly);
        break;
    case Check::NumberText:
        accepted = CheckNumberTextInRange(c.value, target, c.minText, c.maxText, c.allowEmpty, c.warnOnly);
        break;
    case Check::Integer:
        accepted = CheckIntegerInRange(c.value, target, c.minText, c.maxText, c.allowEmpty, c.warnOnly);
        break;
    }

    EXPECT_EQ(c.accepted, accepted);
    if (c.text) {
        // Stops the test here if no box was shown, since Last() below needs a recorded one.
        ASSERT_EQ(1, services.Messages().Count());
        RecordedMessage shown = services.Messages().Last();
        EXPECT_EQ(c.text, shown.text);
        EXPECT_EQ(c.caption, shown.caption);
        EXPECT_EQ(c.style, shown.style);
        // The focus returns to the field once whenever a box was shown, even when Yes accepts the
        // unusual value.
        EXPECT_EQ(1, control.m_Focus);
    } else {
        EXPECT_EQ(0, services.Messages().Count());
        EXPECT_EQ(0, control.m_Focus);
    }
}

// The style of the one box that asks something. The refusals offer nothing to choose.
constexpr unsigned kWarningQuestion = MB_YESNO | MB_ICONWARNING;

// The rows fix the order of the checks: empty text first, then unreadable text, then the range.
// Only the last can become a question, so "abc" with warnOnly is still refused outright. Bounds
// are compared as numbers but quoted as written: 30 lies outside 1e1 to 2.50E+01, that is 10 to
// 25. An unusual value without a control is refused, as there is nobody to ask. The integer check
// refuses "3.0" for its point although 3 is in range. The row names become test names, so they
// must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Checks, EntryCheckCases,
    ::testing::Values(
        CheckCase{"EmptyAllowed", Check::Number, "", "0", "100", true, false, true, {}, true, nullptr, "", 0},
        CheckCase{"EmptyRefused", Check::Number, "", "0", "100", false, false, true, {}, false, "Enter a number",
                  "PLUVIX", MB_OK},
        CheckCase{"EmptyRefusedEvenWhenOnlyWarning", Check::Number, "", "0", "100", false, true, true, {}, false,
                  "Enter a number", "PLUVIX", MB_OK},
        CheckCase{"EmptyRefusedSilently", Check::Number, "", "0", "100", false, false, false, {}, false, nullptr, "", 0},
        // Typed text is a number or nothing: its leading number is not taken.
        CheckCase{"TypedLeadingNumberRefused", Check::Number, "12abc", "0", "20", false, false, true, {}, false,
                  "Please enter a number.", "PLUVIX", MB_OK},
        CheckCase{"TypedLetterORefused", Check::Number, "1O.0", "-999.0", "20000", false, false, true, {}, false,
                  "Please enter a number.", "PLUVIX", MB_OK},
        CheckCase{"TypedWordRefusedThoughZeroIsInside", Check::Number, "abc", "0", "20", false, false, true, {}, false,
                  "Please enter a number.", "PLUVIX", MB_OK},
        CheckCase{"TypedWordRefusedEvenWhenEmptyIsAllowed", Check::Number, "abc", "0", "20", true, false, true, {},
                  false, "Please enter a number.", "PLUVIX", MB_OK},
        CheckCase{"TypedWordRefusedBeforeTheQuestion", Check::Number, "abc", "0", "20", false, true, true, {}, false,
                  "Please enter a number.", "PLUVIX", MB_OK},
        CheckCase{"BlanksAroundANumberAccepted", Check::Number, " 12 ", "0", "20", false, false, true, {}, true,
                  nullptr, "", 0},
        CheckCase{"BlanksAloneAreNothing", Check::Number, "  ", "0", "20", true, false, true, {}, true, nullptr, "", 0},
        CheckCase{"BlanksAloneRefusedAsEmpty", Check::Number, "  ", "0", "20", false, false, true, {}, false,
                  "Enter a number", "PLUVIX", MB_OK},
        CheckCase{"NotANumberAtAllRefused", Check::Number, "nan", "0", "20", false, false, true, {}, false,
                  "Please enter a number.", "PLUVIX", MB_OK},
        // Texts read from files (no control) keep their leading number, as they always did.
        CheckCase{"FileTextLeadingNumberRead", Check::Number, "12abc", "0", "20", false, false, false, {}, true,
                  nullptr, "", 0},
        CheckCase{"FileTextUnreadableIsZeroInside", Check::Number, "abc", "0", "20", false, false, false, {}, true,
                  nullptr, "", 0},
        CheckCase{"FileTextUnreadableIsZeroOutside", Check::Number, "abc", "1", "20", false, false, false, {}, false,
                  nullptr, "", 0},
        CheckCase{"MinimumIncluded", Check::Number, "-999.0", "-999.0", "20000", false, false, true, {}, true, nullptr,
                  "", 0},
        CheckCase{"MaximumIncluded", Check::Number, "100", "0", "100", false, false, true, {}, true, nullptr, "", 0},
        CheckCase{"AboveRange", Check::Number, "100.01", "0", "100", false, false, true, {}, false,
                  "Enter a number between 0 and 100", "PLUVIX", MB_OK},
        CheckCase{"BoundsQuotedAsTyped", Check::Number, "30", "1e1", "2.50E+01", false, false, true, {}, false,
                  "Enter a number between 1e1 and 2.50E+01", "PLUVIX", MB_OK},
        CheckCase{"OutOfRangeSilentWithoutControl", Check::Number, "-5", "0", "100", false, false, false, {}, false,
                  nullptr, "", 0},
        CheckCase{"UnusualAccepted", Check::Number, "5000", "0", "100", false, true, true, IDYES, true,
                  "Value of 5000 is unusual.  Is this correct?", "Warning", kWarningQuestion},
        CheckCase{"UnusualRefused", Check::Number, "5000", "0", "100", false, true, true, IDNO, false,
                  "Value of 5000 is unusual.  Is this correct?", "Warning", kWarningQuestion},
        CheckCase{"UnusualQuotesTheTypedText", Check::Number, "5e3", "0", "100", false, true, true, IDYES, true,
                  "Value of 5e3 is unusual.  Is this correct?", "Warning", kWarningQuestion},
        CheckCase{"UnusualWithoutControlRefusedSilently", Check::Number, "5000", "0", "100", false, true, false, {},
                  false, nullptr, "", 0},
        CheckCase{"PlainTextWithoutControl", Check::NumberText, "99999.5", "0", "99999", false, false, false, {},
                  false, nullptr, "", 0},
        CheckCase{"PlainTextInRange", Check::NumberText, "12", "0", "9999", false, false, false, {}, true, nullptr, "",
                  0},
        CheckCase{"IntegerRefusesPoint", Check::Integer, "3.0", "0", "10", false, false, true, {}, false,
                  "Enter a number", "Entry is not acceptable", MB_OK | MB_ICONWARNING},
        CheckCase{"IntegerRefusesPointSilently", Check::Integer, "3.0", "0", "10", false, false, false, {}, false,
                  nullptr, "", 0},
        CheckCase{"IntegerInRange", Check::Integer, "3", "0", "10", false, false, true, {}, true, nullptr, "", 0},
        CheckCase{"IntegerOutOfRange", Check::Integer, "11", "0", "10", false, false, true, {}, false,
                  "Enter a number between 0 and 10", "PLUVIX", MB_OK},
        CheckCase{"IntegerTypedWithALetterRefused", Check::Integer, "3x", "1", "20", false, false, true, {}, false,
                  "Please enter a number.", "PLUVIX", MB_OK},
        CheckCase{"IntegerEmptyAllowed", Check::Integer, "", "0", "10", true, false, true, {}, true, nullptr, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks and tabs in front are skipped and reading stops at the first character that does not fit:
// "  -1.5e2x" gives -150 and "1,5" gives 1. An exponent without digits is left out, so "1e" is 1.
// With nothing to read the result is 0, which cannot be told from a typed zero.
TEST(TextToDouble, ReadsTheLeadingNumberLikeAtof)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {{"12abc", 12},   {"abc", 0},    {"", 0},        {"  -1.5e2x", -150}, {"+.5", 0.5},
                 {"1,5", 1},      {"2.50E+01", 25}, {"\t7", 7},   {"-", 0},            {"1e", 1}};
    // The quotes around the text keep empty and blank cases visible in a failure message.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.value, TextToDouble(c.text)) << '"' << c.text << '"';
    const char* text = "5\t12.5";
    const char* end = nullptr;
    // The end pointer lets a caller walk along a row of numbers. The first call stops on the tab
    // at position 1. The second starts there, skips the tab, reads 12.5 and stops on the closing
    // null.
    EXPECT_DOUBLE_EQ(5.0, TextToDouble(text, &end));
    EXPECT_EQ(text + 1, end);
    EXPECT_DOUBLE_EQ(12.5, TextToDouble(end, &end));
    EXPECT_EQ('\0', *end);
}

// Whole means that the entire text is one number, not that it is an integer: "10.5" passes and
// "12.5 m" does not. "1e999" is refused because it is too large for a double, and "0x10" because
// hexadecimal is not accepted.
TEST(IsWholeNumberText, OneFiniteNumberWithBlanksAroundAtMost)
{
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"10.5", true},  {"-999", true},  {" 1e3\t", true}, {"+.5", true},  {"2.50E+01", true},
                 {"1O.0", false}, {"3x", false},   {"abc", false},   {"", false},    {"  ", false},
                 {"1 2", false},  {"1,5", false},  {"inf", false},   {"nan", false}, {"0x10", false},
                 {"1e999", false}, {"-", false},   {".", false},     {"12.5 m", false}};
    for (const auto& c : cases) EXPECT_EQ(c.number, IsWholeNumberText(c.text)) << '"' << c.text << '"';
}

// Only the characters and the number of slashes count, not whether the date exists. A lone "/"
// passes without a digit, "125" fails for want of a slash and "1/2/3/4" for having three.
TEST(LooksLikeDate, OneOrTwoSlashesBetweenDigits)
{
    const struct {
        const char* name;
        bool date;
    } cases[] = {{"12/5", true},  {"1/2/2020", true}, {"/", true},      {"1/2/3/4", false}, {"12-5", false},
                 {"", false},     {"125", false},     {"1/2a", false}, {"A1/2", false}};
    for (const auto& c : cases) EXPECT_EQ(c.date, LooksLikeDate(c.name)) << '"' << c.name << '"';
}

// Tests the characters only, not their order, so the empty text and "--..E" pass although neither
// can be read as a number. A lower-case "e" is refused, unlike in IsWholeNumberText, which takes
// "1e3".
TEST(IsNumberText, DigitsSignsPointAndUpperCaseE)
{
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"1E5", true}, {"1e5", false}, {"", true},     {"-3.5", true}, {"+2", true},
                 {"1 2", false}, {"1,5", false}, {"--..E", true}, {"x", false}};
    for (const auto& c : cases) EXPECT_EQ(c.number, IsNumberText(c.text)) << '"' << c.text << '"';
}

// Six digits hide the rounding of a float: 3.14159274 shows as 3.14159. A seven-digit value no
// longer fits, so 1234567 is rounded and written with an exponent, as is a very small one. Zeros
// at the end are dropped, which gives "100" and not "100.000".
TEST(FormatFloatForEdit, SixSignificantDigits)
{
    EXPECT_EQ("3.14159", FormatFloatForEdit(3.14159274f));
    EXPECT_EQ("0.1", FormatFloatForEdit(0.1f));
    EXPECT_EQ("100", FormatFloatForEdit(100.0f));
    EXPECT_EQ("1.23457e+06", FormatFloatForEdit(1234567.0f));
    EXPECT_EQ("-1.2345e-05", FormatFloatForEdit(-0.000012345f));
}

} // namespace

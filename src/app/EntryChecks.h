#pragma once
// The checks every data dialog applies to what the user typed, with the program's own messages, and
// the program's one conversion of typed text to a number.

#include <string>

class CDialogControl;

// The number at the start of a text, read as the C library's atof reads it (leading blanks, an
// optional sign, decimals, an exponent) but always with "." as the decimal point, whatever the
// locale. A text that does not start with a number gives 0.
double TextToDouble(const std::string& text);
// The same for a C text; end receives the position just after the number (text itself when none).
double TextToDouble(const char* text, const char** end);

// The program's refusal of a typed text that is not a number.
inline constexpr const char* kNotANumberMessage = "Please enter a number.";

// True when the whole text, but for blanks around it, is one finite decimal number ("1.5", "-2",
// "1e3"); "1O.0", "3x", "abc" and an empty text are not.
bool IsWholeNumberText(const std::string& text);

// Range check of a number typed as text. With a control, a text that is not a whole number (blanks
// aside) is refused with "Please enter a number." before the range is looked at. The bounds are texts and are quoted in the message as
// given; both are inclusive. An empty value is accepted only when allowEmpty is set. With warnOnly
// an out-of-range value draws a Yes/No question instead of a refusal. With a null control nothing is
// shown and only the result tells; otherwise the focus moves to the control before the message.
// Returns true when the value is accepted.
bool CheckNumberInRange(const std::string& value, CDialogControl* control, const std::string& minText,
                        const std::string& maxText, bool allowEmpty, bool warnOnly);

// The same check for a plain text (clipboard pastes pass no control).
bool CheckNumberTextInRange(const std::string& value, CDialogControl* control, const std::string& minText,
                            const std::string& maxText, bool allowEmpty, bool warnOnly);

// Range check of a whole number: a value containing "." is refused even when its number is whole.
bool CheckIntegerInRange(const std::string& value, CDialogControl* control, const std::string& minText,
                         const std::string& maxText, bool allowEmpty, bool warnOnly);

// True for a non-empty name of digits and "/" only with one or two "/": a spreadsheet would read it
// as a date.
bool LooksLikeDate(const std::string& name);

// True when every character is a digit, "-", "+", "." or an upper-case "E"; an empty text counts.
bool IsNumberText(const std::string& text);

// A float as a dialog's edit control shows it: six significant digits ("%.6g").
std::string FormatFloatForEdit(float value);

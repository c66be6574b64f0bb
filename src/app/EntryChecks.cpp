#include "app/EntryChecks.h"

#include "platform/DialogControl.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The "C" locale, made once: conversions never follow the user's decimal comma.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double TextToDouble(const char* text, const char** end)
{
    if (!text) {
        if (end) *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    double value = strtod_l(text, &stop, ClassicLocale());
    if (end) *end = stop;
    return value;
}

double TextToDouble(const std::string& text) { return TextToDouble(text.c_str(), nullptr); }

bool IsWholeNumberText(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string number = text.substr(first, last - first + 1);
    for (char c : number)
        if (!IsDigit(c) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') return false;
    const char* end = nullptr;
    const double value = TextToDouble(number.c_str(), &end);
    return end == number.c_str() + number.size() && std::isfinite(value);
}

bool CheckNumberInRange(const std::string& value, CDialogControl* control, const std::string& minText,
                        const std::string& maxText, bool allowEmpty, bool warnOnly)
{
    if (value.empty() && allowEmpty) return true;
    if (control) {
        // What the user typed is a number or nothing: "1O.0" is not 1, "abc" is not 0 and blanks are
        // nothing. Texts read from files (no control) keep their leading number.
        if (value.find_first_not_of(" \t") == std::string::npos) {
            if (allowEmpty) return true;
            control->SetFocus();
            AfxMessageBox("Enter a number");
            return false;
        }
        if (!IsWholeNumberText(value)) {
            control->SetFocus();
            AfxMessageBox(kNotANumberMessage);
            return false;
        }
    }
    if (!value.empty()) {
        double number = TextToDouble(value);
        if (TextToDouble(minText) <= number && number <= TextToDouble(maxText)) return true;
    }

    std::string message;
    if (value.empty())
        message = "Enter a number";
    else if (!warnOnly)
        message = "Enter a number between " + minText + " and " + maxText;

    if (!control) return false;
    control->SetFocus();
    if (warnOnly && !value.empty()) {
        int answer = AfxMessageBox("Value of " + value + " is unusual.  Is this correct?", MB_YESNO | MB_ICONWARNING,
                                   "Warning");
        return answer != IDNO;
    }
    AfxMessageBox(message);
    return false;
}

bool CheckNumberTextInRange(const std::string& value, CDialogControl* control, const std::string& minText,
                            const std::string& maxText, bool allowEmpty, bool warnOnly)
{
    return CheckNumberInRange(value, control, minText, maxText, allowEmpty, warnOnly);
}

bool CheckIntegerInRange(const std::string& value, CDialogControl* control, const std::string& minText,
                         const std::string& maxText, bool allowEmpty, bool warnOnly)
{
    if (value.find('.') != std::string::npos && IsWholeNumberText(value)) {
        if (control) {
            control->SetFocus();
            AfxMessageBox("Enter a number", MB_OK | MB_ICONWARNING, "Entry is not acceptable");
        }
        return false;
    }
    return CheckNumberInRange(value, control, minText, maxText, allowEmpty, warnOnly);
}

bool LooksLikeDate(const std::string& name)
{
    if (name.empty()) return false;
    int slashes = 0;
    for (char c : name) {
        if (c == '/')
            ++slashes;
        else if (!IsDigit(c))
            return false;
    }
    return slashes == 1 || slashes == 2;
}

bool IsNumberText(const std::string& text)
{
    for (char c : text)
        if (!IsDigit(c) && c != '-' && c != '+' && c != '.' && c != 'E') return false;
    return true;
}

std::string FormatFloatForEdit(float value)
{
    return Format("%.6g", static_cast<double>(value));
}

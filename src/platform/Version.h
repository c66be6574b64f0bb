#pragma once
// Version texts of project files and their numeric values.
//
// A project file begins with its format version text. The reader cuts the text before its first
// 'B', 'e', 't' or 'a' (so "2020.05Beta" is read as "2020.05") and every optional field is read by
// comparing the text's number with the field's threshold. A field that came "after N" (or "> N")
// is present when the file's number is strictly greater than N; the few fields that came "at N"
// are present when the number is at least N. Numbers order as numbers, not as texts: "2017.1" and
// "2017.10" are the same version, and "2016.121" comes after "2016.12".

#include <string>
#include <string_view>

// The text up to (not including) its first 'B', 'e', 't' or 'a'; the whole text when it has none.
std::string CutVersionText(std::string_view text);

// The number spelt by the longest numeric prefix of the text: leading white space is skipped, then
// an optional sign, then digits with at most one decimal point. No exponent, no hexadecimal, no
// infinity. A text without such a prefix gives 0.
double VersionNumber(std::string_view text);

#pragma once
// What the pre-run checks share: the list report that names every offending element at once.

#include <string>
#include <vector>

// The list report of a check that collects its offenders before it speaks. The report is the
// heading, each name with its separator (as given) and the closing sentence. When it names two or
// more elements a copy with the hint appended goes to the clipboard and the box shows the report
// with the note appended; with one name the box shows the report alone and the clipboard is left
// as it was. The box has the given style. Returns 0: the check stops.
int ShowNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                       const std::string& closing, const std::string& hint, const std::string& note,
                       int boxFlags);

// The same report for a rule that asks: boxOnly follows the closing sentence in the box (not on the
// clipboard), before the note. Returns the button pressed.
int AskNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                      const std::string& closing, const std::string& boxOnly, const std::string& hint,
                      const std::string& note, int boxFlags);

// The list report of the pre-run checks.

#include "analysis/PreRunChecks.h"

#include "app/Messages.h"
#include "platform/Services.h"

// Joins heading, names and closing into one report, shows it in a message box and returns the
// box's answer; ShowNameListReport puts up the same box but drops that answer.
int AskNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                      const std::string& closing, const std::string& boxOnly, const std::string& hint,
                      const std::string& note, int boxFlags)
{
    std::string report = heading;
    for (const std::string& name : namesWithSeparators) report += name;
    report += closing;
    std::string box = report + boxOnly;
    // With two or more names the clipboard gets the report plus hint, without boxOnly; only then
    // does the box end with note.
    if (namesWithSeparators.size() >= 2) {
        CopyTextToClipboard(report + hint);
        box += note;
    }
    return AfxMessageBox(box, static_cast<unsigned>(boxFlags));
}

int ShowNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                       const std::string& closing, const std::string& hint, const std::string& note,
                       int boxFlags)
{
    AskNameListReport(heading, namesWithSeparators, closing, std::string(), hint, note, boxFlags);
    return 0;
}

#pragma once
// The spreadsheet exchange of Edit / Copy Data to Spreadsheet, Paste Data from Spreadsheet and Copy
// Results to Spreadsheet: tab-separated texts with "\r\n" line ends, one section per element group,
// each opened by a title line and its column titles. The commands themselves (members of CVessaDoc)
// put the texts on the clipboard or take them from it; the functions here build and read the texts.

#include <string>

class CVessaDoc;

// The whole network's input data in the layout that Paste Data reads back: pit/node, basin,
// sub-catchment, pipe, services, channel, overflow-route and cover sections, then the note on
// non-return valves. Needs a default hydrological model. When the document's network-order list is
// empty the network is set up to fill it; nothing that the project file keeps is changed.
std::string FormatSpreadsheetDataText(CVessaDoc& document);

// What a paste did: whether it was applied, how many data rows were applied and refused, and the
// report of refused rows (its heading alone when none was refused).
struct SpreadsheetPasteResult {
    bool applied = false;
    int acceptedRows = 0;
    int refusedRows = 0;
    std::string report;
};

// Reads a spreadsheet text (the layout of FormatSpreadsheetDataText) into the network as one step:
// either every accepted row is applied, the new overflow routes join the network and the network is
// reconnected, or, when the text ends early on a format refusal or no data row could be applied,
// the project is left exactly as it was. Messages go through the message service; the report of
// refused rows is shown in the "Errors" report window. Asks nothing (the command asks first).
SpreadsheetPasteResult PasteSpreadsheetText(CVessaDoc& document, const std::string& text);

// The peak results of the last run (Copy Results to Spreadsheet), or with the Rational Method as
// default model the Rational Method results table. False (text unchanged) when the network cannot
// be set up. Nothing that the project file keeps is changed.
bool FormatSpreadsheetResultsText(CVessaDoc& document, std::string& text);

// The run log's rich text as plain text for the results copy: the rich-text frame, the colour
// table, the colour switches and the pointer to this very command removed, each "\line " a line end.
std::string RunLogAsPlainText(const std::string& richText);

// The opening of the paste's report of refused rows (82 characters).
inline constexpr const char* kPasteReportHeading =
    "The following were not pasted because the spreadsheet line contains error(s):\r\n\r\n";

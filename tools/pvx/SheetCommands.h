#pragma once
// The harness's spreadsheet exchange: the texts that Edit / Copy Data to Spreadsheet and Copy Results
// to Spreadsheet put on the clipboard, written to files, and Paste Data from Spreadsheet from a file.

#include <string>

// "pvx copy-data": reads the project and writes the text Copy Data puts on the clipboard. Exit code 1
// when the project cannot be read or has no default hydrological model.
int ProjectCopyData(const std::string& path, const std::string& out);

// "pvx paste-data": reads the project, pastes the text of the file into it as Paste Data does and
// saves it as out. Prints the rows applied and refused and the elements; the report of refused rows
// goes to standard error. Exit code 1, with nothing written, when the paste was not applied.
int ProjectPasteData(const std::string& path, const std::string& in, const std::string& out);

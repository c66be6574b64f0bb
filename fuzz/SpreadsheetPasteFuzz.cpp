// Fuzz target for Edit / Paste Data from Spreadsheet: every input is the clipboard's text pasted
// into the example project. A paste that is not applied must leave the project as it was.
#include "ReaderFuzz.h"

#include "exchange/sheet/SpreadsheetData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SpreadsheetPasteResult result =
        PasteSpreadsheetText(fuzz::g_Reader->Document(), std::string(reinterpret_cast<const char*>(data), size));
    fuzz::EndInput(!result.applied, true);
    return 0;
}

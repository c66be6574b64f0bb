// The check of an imported row of a plain node, which the node kinds built on it (headwalls) run
// before their own.

#include "model/Node.h"

#include "app/EntryChecks.h"
#include "exchange/gis/ImportRow.h"
#include "platform/Text.h"
#include "structures/Globals.h"

bool ValidateImportedNode(const ImportRow& row, std::string& report)
{
    const bool families = g_PitDataFormat != 0;
    const int levelCell = 6;
    const int baseFlowCell = families ? 8 : 9;
    report = Format("%s Node", row.Cell(0).c_str());
    bool ok = true;
    auto check = [&](int cell, const char* minText, const char* maxText) {
        std::string value = row.Cell(cell);
        if (families && value == "N/A") value.clear();
        if (CheckNumberInRange(value, nullptr, minText, maxText, true, false)) return;
        report += "\t?? " + value + " ??";
        ok = false;
    };
    check(levelCell, "-999.0", "20000");
    check(baseFlowCell, "0", "999");
    report += "\r\n";
    return ok;
}

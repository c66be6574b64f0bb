/*
 * Both commands open a project in their own Session, require a default hydrological model, then
 * move spreadsheet text between the document and a file. The model check and element count read
 * globals rather than the document object, so they describe the project only after OnOpenDocument
 * has succeeded. A failed step ends the command with 1.
 */
#include "SheetCommands.h"

#include "Session.h"

#include "app/Messages.h"
#include "exchange/sheet/SpreadsheetData.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Files.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    // Whole or not at all, as the program's own files.
    const FileResult result = WriteFileSafely(path, text.data(), text.size());
    if (result) return true;
    std::fprintf(stderr, "pvx: %s\n", ProjectCannotBeWrittenMessage(path, result).c_str());
    return false;
}

} // namespace

int ProjectCopyData(const std::string& path, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    if (!g_DefaultHydrologicalModel) {
        session.document.OnCopyDataToSpreadsheet(); // says why
        return 1;
    }
    return WriteText(out, FormatSpreadsheetDataText(session.document)) ? 0 : 1;
}

int ProjectPasteData(const std::string& path, const std::string& in, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(in, bytes)) {
        std::fprintf(stderr, "pvx: cannot read %s\n", in.c_str());
        return 1;
    }
    if (!g_DefaultHydrologicalModel) {
        AfxMessageBox("Please specify a default hydrological model before pasting data.", MB_OK);
        return 1;
    }
    // The iterator range keeps the file's exact length, so zero bytes do not cut the text short.
    const SpreadsheetPasteResult result =
        PasteSpreadsheetText(session.document, std::string(bytes.begin(), bytes.end()));
    // Printed before the applied test, so a paste that was not applied still reports its row
    // counts.
    std::printf("rows pasted: %d, refused: %d\n", result.acceptedRows, result.refusedRows);
    std::printf("elements: %d\n", g_ShapeList ? g_ShapeList->CountElements() : 0);
    if (!result.applied) return 1;
    // The project at path changes only if out names the same file.
    if (!session.document.OnSaveDocument(out)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("written: %s\n", out.c_str());
    return 0;
}

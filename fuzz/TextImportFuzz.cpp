// Fuzz target for the text imports of rainfall data. The first byte of an input chooses the reader,
// the rest is its file (or, where a reader takes two files, the parts of the rest):
//   0 the pre-burst depths of a rainfall data hub site file;
//   1 the ensemble storms: the temporal pattern file, then the IFD depths file (two parts);
//   2 the rational method depths file (one or two parts, asked for in turn);
//   3 the meteorological agency's IFD text pasted into its dialog, then the intensities looked up
//     from it;
//   4 a rainfall pattern pasted into the storm editor.
// A refused file must leave the project as it was.
#include "ReaderFuzz.h"

#include "rainfall/EnsembleImport.h"
#include "rainfall/Globals.h"
#include "rainfall/PreburstDepths.h"
#include "rainfall/RationalDepths.h"
#include "rainfall/StormDialogData.h"
#include "rainfall/StormEditor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    const int choice = data[0] % 5;
    const std::vector<std::string_view> parts = fuzz::SplitParts(data + 1, size - 1);
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i)
        reader.files.paths.push_back(reader.folder.Write("input" + std::to_string(i) + ".csv", parts[i]));
    bool refused = false;
    switch (choice) {
    case 0: {
        reader.messages.answerYes = true;
        refused = ImportPreburstDepths() != PreburstImportResult::Done;
        break;
    }
    case 1: {
        const EnsembleImportResult result = ImportEnsembleStorms();
        refused = result == EnsembleImportResult::Refused || result == EnsembleImportResult::Cancelled;
        break;
    }
    case 2: {
        reader.messages.answerYes = true;
        RationalDepthTables tables;
        for (int minor = 0; minor < 2; ++minor) {
            reader.files.next = 0;
            ImportRationalDepthTables(minor, minor + 2, tables);
        }
        break;
    }
    case 3: {
        g_BomPolynomialTable = CutPastedBomTable(std::string(parts[0]));
        std::string error;
        for (double hours : {0.1, 1.0, 24.0})
            for (int ari : {1, 2, 5, 10, 20, 50, 100}) GetBomIntensity(hours, ari, error);
        break;
    }
    default: {
        CStormEditor editor;
        editor.Open();
        editor.Paste(std::string(parts[0]));
        break;
    }
    }
    fuzz::EndInput(refused, true);
    return 0;
}

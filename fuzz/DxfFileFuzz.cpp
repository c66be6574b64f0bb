// Fuzz target for DXF files: every input is read as File / Import / DXF File reads it, into an empty
// drawing (its lines and circles on the layers PIPES and PITS become pipes and pits; the layer
// BACKGROUND the background drawing). A refused network import must leave the project as it was.
#include "ReaderFuzz.h"

#include "exchange/cad/DxfCommands.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ReaderState& reader = fuzz::StartReader(false);
    reader.state->dialogs.RegisterDialog("CReadDXFDlg", [](CDialogData& data) {
        auto& layers = static_cast<CReadDXFData&>(data);
        layers.m_PipeLayer = "PIPES";
        layers.m_PitLayer = "PITS";
        layers.m_BackgroundLayer = "BACKGROUND";
        return IDOK;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ReaderState& reader = *fuzz::g_Reader;
    const std::string path = reader.folder.Write("input.dxf", std::string_view(reinterpret_cast<const char*>(data), size));
    reader.Document().ImportDxfFile(path, {});
    fuzz::EndInput(false, false);
    return 0;
}

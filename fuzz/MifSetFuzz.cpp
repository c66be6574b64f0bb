// Fuzz target for MapInfo MIF/MID sets: every input is a set (see GisSetFuzz.h: the .mif and .mid of
// each layer) read as File / Import / MapInfo reads it into a new project whose default model is an
// Okrim model (the import reads sub-catchments for that model only). A refused set must leave the
// project as it was.
#include "GisSetFuzz.h"

#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(false);
    auto* okrim = new COkrimLossModel();
    okrim->m_Name = "Okrim";
    g_HydrologicalModels.AddTail(okrim);
    g_DefaultHydrologicalModel = okrim;
    g_DefaultModelIndex = g_HydrologicalModels.GetCount() - 1;
    fuzz::KeepOpenProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string chosen = fuzz::WriteGisSet(data, size, {".mif", ".mid"});
    const unsigned done = fuzz::g_Reader->Document().ImportMifSet(chosen);
    fuzz::EndInput(done == 0, true);
    return 0;
}

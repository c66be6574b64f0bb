// Fuzz target for shapefile sets: every input is a set (see GisSetFuzz.h: the .shp, .shx and .dbf of
// each layer) read as File / Import / Shapefiles reads it into a new project. A refused set must
// leave the project as it was.
#include "GisSetFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartReader(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string chosen = fuzz::WriteGisSet(data, size, {".shp", ".shx", ".dbf"});
    const unsigned done = fuzz::g_Reader->Document().ImportShapefileSet(chosen);
    fuzz::EndInput(done == 0, true);
    return 0;
}

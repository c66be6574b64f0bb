// The files of a GIS set (shapefiles or MIF/MID): the parts of an input are the files of the six
// layers in a fixed order, each layer's files in the order of the extensions given (an empty part is
// an empty file). The files after the input's last part are not there.
#pragma once

#include "ReaderFuzz.h"

#include <initializer_list>

namespace fuzz {

inline constexpr const char* kGisLayers[] = {"Nodes", "Pipes", "Survey", "Services", "OverflowRoutes", "Catchments"};

// Writes the set with base name "input" and returns the path of its node file (the file a person
// chooses).
inline std::string WriteGisSet(const std::uint8_t* data, std::size_t size, std::initializer_list<const char*> extensions)
{
    const std::vector<std::string_view> parts = SplitParts(data, size);
    std::size_t part = 0;
    for (const char* layer : kGisLayers)
        for (const char* extension : extensions) {
            if (part < parts.size())
                g_Reader->folder.Write(std::string("input_") + layer + extension, parts[part]);
            ++part;
        }
    return g_Reader->folder.File(std::string("input_Nodes") + *extensions.begin());
}

} // namespace fuzz

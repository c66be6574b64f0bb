#include "solvers/UnsteadyNetworkData.h"

#include <algorithm>
#include <cstring>

void CopyUnsteadyName(char (&field)[kUnsteadyNameLength], std::string_view name)
{
    const std::size_t length = std::min(name.size(), kUnsteadyNameLength - 1);
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, kUnsteadyNameLength - length);
}

void UnsteadyNetworkData::ThrowOutside(const char* what, int index, std::size_t size)
{
    throw std::out_of_range("The hydraulic model has no " + std::string(what) + " record " + std::to_string(index) +
                            " (it holds " + std::to_string(size) + ").");
}

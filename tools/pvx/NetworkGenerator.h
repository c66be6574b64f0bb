#pragma once
// Generated networks for the harness, its tests and the benchmarks: a grid of elements of every
// kind the program can store, with names, positions, levels and comments.

#include <cstdint>
#include <string>
#include <vector>

class shapelist;

// The format version that generated network sections are written and read under.
inline constexpr const char* kGeneratedNetworkVersion = "2020.05";

// Adds count elements to the list, oldest first, laid out on a grid.
void GenerateNetwork(shapelist& list, int count);

// The network section of the list as bytes.
std::vector<std::uint8_t> WriteNetworkSection(shapelist& list);

// Reads a network section into the (empty) list under the generated version; throws
// CArchiveException when the bytes are damaged. The file name is used in the error.
void ReadNetworkSection(shapelist& list, std::vector<std::uint8_t> bytes, const std::string& fileName);

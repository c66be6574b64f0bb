#pragma once
// The network as a set of six MapInfo interchange layers (pipes, survey points, service crossings,
// nodes, sub-catchments, overflow routes), each a ".mif" file with the header and graphic objects and
// a ".mid" file with one attribute line per object, and the coordinate systems the user may choose.

#include <string>
#include <vector>

class shapelist;
struct FileResult;

// The header text a project starts with, before any "CoordSys" line.
extern const char* const kDefaultMifHeader;

// The five projection categories of "Choose Projection" and the members of one of them.
std::vector<std::string> MapProjectionCategories();
std::vector<std::string> MapProjectionMembers(int category);

// The "CoordSys" line (without a line end) of a category and member; empty when either is out of range.
std::string MapProjectionCoordSys(int category, int member);

// Reads the result columns of the existing MIF set named by base into the container's four
// attribute-column lists (each descriptor named by its whole declaration line) and each element's
// imported texts; columns whose declaration holds the suffix are not carried over, nor any with an
// empty suffix. False when a file is missing or its rows do not match the elements by name.
bool ReadExistingMifResults(shapelist& container, const std::string& base, const std::string& suffix);

// Writes the twelve files of the set: each ".mif" begins with the header text, then the layer's
// declarations (result columns named with the suffix) and its objects. The files are put in place
// together once all are complete (see CSafeFileSet): false when one cannot be written, failedPath
// then names it and result says why, and every file of an earlier set is as it was.
bool WriteMifSet(shapelist& container, const std::string& base, const std::string& header, const std::string& suffix,
                 std::string& failedPath, FileResult* result = nullptr);

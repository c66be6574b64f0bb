#pragma once
// The network as a set of six ESRI shapefile layers (pipes, nodes, pipe survey points, service
// crossings, overflow routes, sub-catchments) with their dBASE tables, and the result columns of an
// earlier export of the same set carried over beside the new ones.

#include <string>

class shapelist;
struct FileResult;

// The names of the seven result columns of an export.
struct ShapefileResultNames {
    std::string pipeFlow, pipeVelocity;
    std::string nodeHgl;
    std::string routeFlow, routeVelocity, routeDepthVelocity;
    std::string catchmentFlow;
};

// Gives the seven result descriptors of g_GisFields the names "Flow_", "V_", "HGL_", "DxV_" + suffix
// and returns them.
ShapefileResultNames RenameResultFields(const std::string& suffix);

// The base name of the set from a chosen ".shp" path: the path without its last four characters,
// cut at the last underscore of the file name (after its first character), so that MyJob.shp and
// MyJob_Pipes.shp both give MyJob. An underscore in a folder name is kept.
std::string ShapefileSetBaseName(const std::string& chosenPath);

// Reads the result columns of the existing set named by base into the container's four attribute
// column lists and each element's imported texts. False when a table is missing or its records do
// not match the elements by name and number.
bool ReadExistingShapefileResults(shapelist& container, const std::string& base, const ShapefileResultNames& names);

// Empties the container's four attribute-column lists and every element's imported texts.
void ClearImportedAttributes(shapelist& container);

// Writes the six layers of the container's network to base + "_Pipes", "_Nodes", "_Survey",
// "_Services", "_OverflowRoutes" and "_Catchments"; with results the result columns (after the
// carried-over ones) are added. A layer without elements makes no files. The files are put in place
// together once every layer is complete (see CSafeFileSet): false when one cannot be written,
// failedPath then names it and result says why, and every file of an earlier set is as it was.
// Values too wide for any column are listed in unfitValues.
bool WriteShapefileSet(shapelist& container, const std::string& base, bool withResults, std::string& failedPath,
                       std::string& unfitValues, FileResult* result = nullptr);

// The message of a layer whose files cannot be created.
extern const char* const kCannotOpenShapefilesMessage;

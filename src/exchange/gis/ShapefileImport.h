#pragma once
// Reading a six-layer shapefile set (nodes, pipes, survey points, service crossings, sub-catchments,
// overflow routes) into the project.

#include <string>

// The base name of the set from the chosen file: the path cut at the last underscore among its
// characters from the second to the fourth from the end (Job_Nodes.shp gives Job). False when no
// underscore stands there.
bool ShapefileImportBaseName(const std::string& chosenPath, std::string& base);

// The texts the import shows.
extern const char* const kShapefileImportIntroMessage;
extern const char* const kShapefileImportOldPitFormatMessage;
extern const char* const kShapefileImportNoUnderscoreMessage;
extern const char* const kShapefileImportTooFewNodesMessage;
// With the base name and the layer ("Nodes", "Pipes", ...).
extern const char* const kShapefileImportFailedLayerMessage;

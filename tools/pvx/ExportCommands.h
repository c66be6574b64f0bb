#pragma once
// The harness's exports of a project: the shapefile set, the TUFLOW time series and the 12d
// connection data, without windows.

#include <string>

// Writes the open project's network as a shapefile set named after the project in the folder:
// <folder>/<project name>_Pipes.shp and so on; with results the result columns take the default
// suffix of the last run's storms (no carried-over columns). Prints the base name; 0 when written.
int ExportShapefileSet(const std::string& projectPath, const std::string& folder);

// Writes the TS1 files of the last run into the folder, named after the project, at the step in
// minutes. Prints the number of files; 0 when written.
int ExportTs1Set(const std::string& projectPath, const std::string& folder, double stepMinutes);

// "pvx export-shp": reads the project and writes its shapefile set.
int ProjectExportShapefiles(const std::string& path, const std::string& folder);

// "pvx export-mif": reads the project and writes its MapInfo MIF/MID set named after the project in
// the folder, with the project's header text, a "Non Earth" coordinate system when that has none and
// the default result suffix of the last run's storms.
int ProjectExportMif(const std::string& path, const std::string& folder);

// "pvx export-12d": reads the project and writes the 12d connection data of its data bases.
int ProjectExport12d(const std::string& path, const std::string& out);
// The DXF long section of the route from the top node down to the bottom node (any conduit), as
// File / Export / DXF Long Section... saves it from its preview. Exit code 1 after a message.
int ProjectExportDxfLongSection(const std::string& path, const std::string& top, const std::string& bottom,
                                const std::string& out);


// "pvx import-shp": reads the shapefile set of a base name (or the one set in a folder, found by its
// "_Nodes.shp" file) into a new project and writes it. 1 when the import is refused.
int ProjectImportShapefiles(const std::string& folderOrBase, const std::string& out);
// A MapInfo set (a folder holding one, or its base name) into a new project saved as out.
int ProjectImportMif(const std::string& folderOrBase, const std::string& out);

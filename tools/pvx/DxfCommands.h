#pragma once
// The harness's DXF exchange: the plan of a project written as DXF, and a DXF drawing imported as
// a new network, without windows.

#include <string>

// "pvx export-dxf": reads the project and writes its DXF plan (through the shipped template).
int ProjectExportDxf(const std::string& path, const std::string& out);

// "pvx import-dxf": reads the drawing into a new project, lines of the pipe layer as pipes and
// circles and block inserts of the pit layer as pits (the entities of the background layer, when
// one is named, as background), and writes the project. 1 when the import is refused.
int ProjectImportDxf(const std::string& in, const std::string& out, const std::string& pipeLayer,
                     const std::string& pitLayer, const std::string& backgroundLayer);

#pragma once
// What every DXF file the program writes has in common: the head and tail copied from the shipped
// "template.dxf" (header, tables, closing sections), entity handles from g_DxfHandleCounter, and
// the drawing primitives of the long-section drawing, which write one entity to the file (when one
// is given) and, while g_DxfScreenDC is set, draw the same entity on that device context.
//
// Files are written through the C library in text mode; every entity text is written exactly as
// given here, with "\n" line ends.

#include <cstdio>
#include <istream>
#include <string>

// <program folder>/template.dxf.
std::string DxfTemplatePath();

// "Check that TEMPLATE.DXF is in the <program folder> directory", titled "ERROR - File not found".
void ShowMissingDxfTemplateMessage();

// Template head: copies template lines (leading blanks dropped), each followed by a line feed, up
// to and including the first line equal to "ENTITIES", or to the end of the template.
void CopyDxfTemplateHead(std::istream& templateFile, std::FILE* output);

// Template tail: copies the remaining lines up to and including the first line that begins with
// "EOF", or to the end of the template.
void CopyDxfTemplateTail(std::istream& templateFile, std::FILE* output);

// The section ends written by the program itself when it does not copy the template's tail.
inline constexpr const char* kDxfSectionEnd = "0\nENDSEC\n0\nEOF\n";

// The next entity handle: the current g_DxfHandleCounter, which is then incremented.
unsigned NextDxfHandle();

// One CIRCLE (map units as given) with the next handle: the node symbols of the plan and the
// background circles.
void WriteDxfCircleEntity(std::FILE* file, const std::string& layer, double x, double y, double radius);

// Long-section primitives. The file may be null (screen only); the coordinates are written as
// given. A handle is taken only for an entity that is written to a file.
void WriteDxfLineEntity(std::FILE* file, double x1, double y1, double x2, double y2, const std::string& layer);
// A filled rectangle as a SOLID with the corners (x1, y1), (x1, y2), (x2, y1), (x2, y2).
void WriteDxfSolidRect(std::FILE* file, double x1, double y1, double x2, float y2, const std::string& layer);
// A TEXT at (x, y); a centred text carries the horizontal justification 1 when rotated, else 4.
// Rotation in degrees.
void WriteDxfText(std::FILE* file, const std::string& text, double x, double y, float height,
                  const std::string& layer, bool centred, float rotation);
// Two one-unit LINEs from (x, y), 15 degrees either side of the direction (radians).
void WriteDxfArrowHead(std::FILE* file, double x, double y, double direction, const std::string& layer);

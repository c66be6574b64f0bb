#pragma once
// The DXF drawing primitives of the long sections: each writes one entity (or two lines for an
// arrow head) with the next handle of g_DxfHandleCounter to the file, when one is given, in the
// coordinates given, and draws the same entity on g_DxfScreenDC when that is set, every coordinate
// multiplied by g_DxfScreenScale and truncated to whole pixels. So the preview, the print-out and
// the file come from the same steps.

#include <cstdio>
#include <string>

// A LINE from (x1, y1) to (x2, y2); on the screen with the pen selected.
void WriteDxfLineEntity(std::FILE* file, double x1, double y1, double x2, double y2, const std::string& layer);
// A SOLID filling the rectangle; y2 is carried in single precision. On the screen filled with the
// stock black brush.
void WriteDxfSolidRect(std::FILE* file, double x1, double y1, double x2, float y2, const std::string& layer);
// A TEXT of the height at (x, y), rotated by the degrees; a centred text is aligned on its middle.
// On the screen with the font selected (not rotated by the primitive): aligned bottom-centre when
// centred, bottom-left otherwise, moved right by half the font's height for a rotation above 45
// degrees, else down by half of it.
void WriteDxfText(std::FILE* file, const std::string& text, double x, double y, float height,
                  const std::string& layer, int centred, float rotation);
// Two LINEs of one unit from the point, 15 degrees either side of the direction (radians); on the
// screen one polyline from the first tip to the point to the second tip.
void WriteDxfArrowHead(std::FILE* file, double x, double y, double direction, const std::string& layer);

// The end of the ENTITIES section and of the file, as the writers of the program end them.
inline constexpr const char* kDxfEntitiesEnd = "0\nENDSEC\n0\nEOF\n";

// Copies the lines of the template to the output, each followed by a line feed and without its
// leading blanks, up to and including the first line "ENTITIES" (or to the template's end).
void CopyDxfTemplateHead(std::FILE* templateFile, std::FILE* output);

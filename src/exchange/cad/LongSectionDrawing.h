#pragma once
// The long-section drawing: the profile of the network along a saved route, in long-section units
// (x the distance along the route in metres, y = (level - datum) x scale ratio), with a table of
// chainages and levels below the datum line and the ground, pits, pipes, channels, grade line,
// flows and sizes above it. One set of steps serves the DXF file, the preview window and the
// printer page: every entity goes through the DXF primitives (exchange/cad/DxfWriter.h).
// The same primitives paint the frames of the long-section animation.

#include "platform/SafePtrList.h"

#include <string>

class CConveyance;
class CDC;
class CVessaDoc;
class LongSectionDefinition;
class shapelist;

// The line and text multipliers of the drawing.
struct LongSectionStyle {
    float pipeLines = 1.0f;   // Mp
    float pitLines = 1.0f;    // Mk
    float otherLines = 1.0f;  // Mo
    float textSize = 1.0f;    // S
};

// The refusal of an output file that cannot be opened.
inline constexpr const char* kDxfCannotOpenFormat =
    "Unable to open %s.  Check that it is not already open in another application.";

// Draws the long section of the definition's route in the network (see CVessaDoc::DrawDxfLongSection):
// into fileName when it is not empty, on dc when it is given. results draws the grade line and
// flows (only while results are available); L the scale ratio, D the datum, C0 the chainage of the
// top node. 1 done; 0 after the missing-template or cannot-open message.
int DrawLongSectionDrawing(const shapelist& network, const LongSectionDefinition& definition,
                           const LongSectionStyle& style, const std::string& fileName, int results, float L,
                           float D, float C0, CDC* dc);

// The datum of the DXF long section from the measured one: lowered by a tenth of the longest saved
// route's length in vertical units, then rounded to the nearest whole metre (halves upwards:
// 12.5 -> 13, -3.7 -> -4).
float ComputeDxfLongSectionDatum(float measuredDatum, float longest, float scaleRatio);

// The screen scale of the preview: 1000, divided by 10 while longest x scale > 31000.
double ComputePreviewScreenScale(float longest);

#pragma once
// The hyetograph of the storm dialogs: the pattern of a storm drawn as bars of its periods (or, for a
// node's inflow hydrograph, as a line through its points) inside a square frame with nice axis
// scales, time along the bottom and intensity (or flow) up the side.

#include <string>

class CDC;
class CStorm;
struct CRect;

// A nice scale for an axis whose values reach maxValue: 0 to 1 by 0.2 when the largest value is
// below 0.0001; otherwise an interval of 1, 2 or 5 times a power of ten close to a fifth of the
// largest value, and a maximum that is the first whole number of intervals reaching it. The minimum
// is always 0.
struct AxisScale {
    double minimum = 0.0;
    double maximum = 1.0;
    double interval = 0.2;
};
AxisScale ComputeNiceAxisScale(double maxValue);

// What the hyetograph draws.
struct HyetographSpec {
    const CStorm* storm = nullptr; // nothing but the white background without a storm
    float duration = 30.0f;         // minutes shown
    float step = 5.0f;              // minutes per period
    bool bars = true;               // periods as bars; false: a line through the points at i x step
    std::string verticalTitle = "Intensity (mm/h)";
};

// Draws the hyetograph into the client rectangle (device units) of the owner-drawn control: the
// rectangle is filled white; the logical window of 1310 x 1350 units puts the origin 250 units from
// the left and 1100 from the top, y upwards, and the frame is the square 0..1000. The pattern must
// already hold the periods shown (ResizePattern of the dialogs).
void DrawHyetograph(CDC& dc, const CRect& client, const HyetographSpec& spec);

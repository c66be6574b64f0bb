#pragma once
// One frame of the long-section animation: the pipes, channels and pits of the animated route with
// the water in them at one stored time step of the selected storm, filled in blue, and the time of
// the frame. Drawn on the screen only, through the DXF primitives without a file: the caller sets
// g_DxfScreenDC to the same device context and g_DxfScreenScale to the animation's scale.

class CAnimationData;
class CDC;
class CVessaDoc;

// Paints frame n of the animation on dc; returns 1.
int DrawLongSectionAtTime(CVessaDoc* document, CDC* dc, int n, CAnimationData& animation);

#pragma once
// The ratings of culvert barrels at a headwater level, each shared by the culvert's headwater search
// and by the basin: circular barrels for a basin whose outlet is rated as a culvert (the
// high-early-discharge check), box barrels for a basin's rectangular conduit outlet.
//
// The barrels are the structure's outlet-conduit fields (number, diameter in mm, length, slope in
// %, roughness, entry and bend loss, invert); a conduit shorter than 1.1 m or without a diameter
// takes the outgoing pipe's barrels, diameter, length and roughness and its downstream soffit.
// Starting from the inlet-control flow, the flow is relaxed towards the barrels' energy equation
// with the tailwater halfway between the critical depth and the soffit at the outlet (or the water
// level of the outgoing link's downstream node when that is higher or the halfway level is not
// below the headwater). The result never exceeds the inlet-control flow.

class CDetentionBasin;

struct CulvertBarrelRating {
    float flow = 0.0f;            // m³/s through all barrels
    bool passLimitReached = false;
};

// The relaxation ends after this many passes at the latest.
constexpr int kMaxCulvertBarrelPasses = 200;

// Rates the circular barrels of the structure at the headwater level for the step; step - 1 of the
// outgoing link's flow series is the starting flow when the inlet control gives no bound. A
// structure without an outgoing link, or whose barrels have no size, passes nothing.
CulvertBarrelRating RateCircularCulvertBarrels(const CDetentionBasin& structure, float level, int step);

// Rates the box barrels (outlet size = width, outlet height, m) of the structure at the headwater
// level for the step: relaxation from the inlet-control flow towards the barrels' energy equation,
// with the tailwater halfway between the critical depth (of the structure's own width) and the
// soffit at the outlet, or the downstream node's level; at most 51 passes, the weight halving at
// each change of direction (the direction before the first pass counting as rising). A conduit
// shorter than 1.1 m or without a height takes the outgoing pipe's section, barrels, length and
// roughness with no entry loss; without a pipe it keeps its own. Never above the inlet-control
// flow; 0 without an outgoing link or a section.
float RateBoxCulvertBarrels(const CDetentionBasin& structure, float level, int step);

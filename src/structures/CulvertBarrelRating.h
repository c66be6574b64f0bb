#pragma once
// The one rating of circular culvert barrels at a headwater level, shared by the culvert's headwater
// search and by a basin whose outlet is rated as a culvert (the high-early-discharge check).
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

#pragma once
// The tabulated irregular section of the dynamic-wave engine (the transect) and how it is built from
// a CCrossSection: its stations in ft, the Manning's n of its left overbank, main channel and right
// overbank, and the tables of relative area, conveyance-weighted radius and top width at 26 depths
// from the bed to the lower of its two ends.

#include "solvers/UnsteadyNetworkData.h"

class CCrossSection;

// What AddTransectStation did with a station.
enum : int {
    kTransectStationIgnored = 0,     // the transect already holds its most stations
    kTransectStationAdded = 1,
    kTransectStationOutOfOrder = 44, // added, although its offset lies left of the one before
};

// Appends a station (offset and level in ft).
int AddTransectStation(UnsteadyTransectRecord& transect, float offset, float level);

// Sets the three Manning's n. A negative value rejects the whole set (false, nothing changes); a
// value above 0 replaces the stored one; then an overbank n of 0 takes the main channel's.
bool SetTransectRoughness(UnsteadyTransectRecord& transect, float leftN, float rightN, float mainN);

// Builds the tables from the stations, banks and roughness: the full depth reaches from the lowest
// interior station to the lower of the two end stations. Sets the full depth, full area, full
// radius, maximum width and main-channel n. Returns false, leaving all of them 0 and the tables
// empty, for a transect that holds no water: fewer than three stations, or ends no higher than its
// bed.
bool BuildTransectTables(UnsteadyTransectRecord& transect);

// Fills a transect from a cross-section (offsets and levels in m): banks (blank: the first and last
// point), stations, roughness (divided by the flow correction factor under the current procedures or
// ensembles when the factor is given and not 0) and tables. Returns what BuildTransectTables returns.
bool BuildTransectFromCrossSection(UnsteadyTransectRecord& transect, const CCrossSection& section);

#pragma once
// A small generated network for the checks of the water balance of the three hydraulic models: sag
// pits that pond and spill, an on-grade pit whose inlet lets half of its flow pass, a headwall, a
// detention basin, and overflow routes of every routing method, under one storm.

#include <string>

class CVessaDoc;

// The storm's rain: 30 minutes in 5-minute periods of 0, 60, 120, 90, 0 and 0 mm/h, 22.5 mm in all.
inline constexpr float kBalanceStormRain = 22.5f;  // mm

// Fills the document (emptied first) with the network, from upstream:
// - the plain nodes "N0" and "N1" without pipes, each with an inflow hydrograph (0.05 m³/s from 0 to
//   10 minutes and back to 0 at 20 minutes, 30 m³); N0's runs down the stream "OFR" (RORB routing,
//   its Kc and m model a RORB model; a network takes sub-catchments of one storage-routing model
//   only) to N1, and N1's water down "OFW" (WBNM routing) to "N2", which takes the runoff of "Cat0"
//   (0.2 ha, a WBNM model without losses) down the stream "OF0" (translation) to Pit1; without
//   storageRouting (the full unsteady model refuses those methods) they are routes routed through
//   their section and translating, and Cat0 has the loss-free model below;
// - sag pits "Pit1" and "Pit3" (pond 0.2 m deep, 8 m³) and the on-grade pit "Pit2" whose inlet takes
//   half of the flow that reaches it, joined by the pipes "P1" and "P2" and the routes "OF1"
//   (translation) and "OF2" (routed through its section); "OF3" (S = kQ^m, k 60, m 0.8) carries
//   Pit3's spill to the headwall "HW1", which Pit3's pipe "P3" reaches through the node "N3" and
//   the channel "CH3";
// - "HW1", whose pipe "PH" fills the basin "B1" and whose route "OFH" (Q = xA^y) spills to it; "B1"
//   empties by the pipe "PB" to the outlet "Out" and spills over "OFB" (translation) to it;
// - loss-free sub-catchments "Cat1" to "Cat3" (0.4, 0.4 and 0.3 ha, initial and continuing losses
//   of 0) at the pits;
// - one storm "Balance storm" of kBalanceStormRain mm chosen for the major storms.
// The pipes are small for the flows, so that pipes surcharge and pits pond and spill.
void GenerateBalanceProject(CVessaDoc& document, bool storageRouting);

// "pvx balance-project": writes the network to a project file.
int BalanceProjectWrite(const std::string& path, bool storageRouting);

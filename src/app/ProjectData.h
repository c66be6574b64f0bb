#pragma once
// Routines on the project's data that several subsystems call.

#include "conveyance/PipeType.h"
#include "platform/SafePtrList.h"

#include <string>

class CStorm;
class shapelist;

// Removes every element of a pointer list from the head and deletes it. The run set-up empties with
// it each element's lists of per-run records, which the lists own.
template <class T>
void FreeListElements(CSafePtrList<T>& list)
{
    while (!list.IsEmpty()) delete list.RemoveHead();
}

// Empties the list and fills it, in list order, with the storms of the ensemble list in use whose
// AEP text and duration text equal the given ones exactly. The list does not own the storms.
void CollectMatchingStorms(CSafePtrList<CStorm>& list, const std::string& aep, const std::string& duration);
// Gives every section of the overflow cross-section data base its 0-based position in the list as
// its id; then every overflow route (kind 5) of the network whose section id is 0 or more and equals
// an old id takes the new id of the first section that had it. An id that matches no section stays
// as it was. The network may be null.
void RenumberCrossSectionIds(CCrossSectionList& sectionList, shapelist* shapes);

// Sets the water levels of the nodes that a pipe leaves, walking the run's ordered nodes
// (g_OrderedNodes) from start towards the first node; a null start begins at the last (most
// downstream) node. For each node whose outgoing link is a pipe: when the pipe's downstream node has
// no outgoing pipe, that node's water level becomes the critical level of the pipe's peak flow above
// its downstream invert; then the node's water level becomes the pipe's upstream level for the
// downstream node's water level and that flow, plus the entry loss of the flow running full. A pipe
// without a downstream node leaves its upstream node as it was.
void SetPitOutletWaterLevels(POSITION start = nullptr);

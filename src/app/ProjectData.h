#pragma once
// Routines on the project's data that several subsystems call.

#include "platform/SafePtrList.h"

#include <string>

class CStorm;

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

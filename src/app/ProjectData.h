#pragma once
// Routines on the project's data that several subsystems call.

#include "platform/SafePtrList.h"

// Removes every element of a pointer list from the head and deletes it. The run set-up empties with
// it each element's lists of per-run records, which the lists own.
template <class T>
void FreeListElements(CSafePtrList<T>& list)
{
    while (!list.IsEmpty()) delete list.RemoveHead();
}

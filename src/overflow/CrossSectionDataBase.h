#pragma once
// Editing the overflow cross-section data base (g_OverflowCrossSectionList) with the "Overflow Cross
// Section Data Base" dialog ("COverflowXS"), from Project / Overflow Route Data Base.

#include "conveyance/PipeType.h"
#include "platform/Services.h"

#include <cstdint>
#include <vector>

// What the dialog edits: the data base list, changed in place, and whether it was changed.
class COverflowXSData : public CDialogData {
public:
    CCrossSectionList* m_List = nullptr;
    int m_Changed = 0;
};

// True when an overflow route (kind 5) of the network takes the section of that id.
bool IsCrossSectionUsedByRoute(int id);

// The sections as the data base file stores them, to tell whether a list holds what it held.
std::vector<std::uint8_t> CrossSectionRecords(const CCrossSectionList& list);

// Saves the project's cross sections in the default data base file (g_DefaultDataBasePath), keeping
// the pipe types and pit data the file holds. A file that cannot be read is left alone with a
// message; sections of the file that the project lacks are removed only when the user says so (No is
// the default). Without a file there, the project's whole data base is saved as it. False when
// nothing was written.
bool SaveCrossSectionsInDefaultDataBase();

// Runs the dialog on the project's data base. When a section differs from what it held, asks whether
// to save the sections in the default data base (No is the default) and returns true (the project's
// own data base changed, so the document is then modified).
bool EditOverflowCrossSectionDataBase();

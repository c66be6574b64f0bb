#pragma once
// Editing the overflow cross-section data base (g_OverflowCrossSectionList) with the "Overflow Cross
// Section Data Base" dialog ("COverflowXS"), from Project / Overflow Route Data Base.

#include "conveyance/PipeType.h"
#include "platform/Services.h"

// What the dialog edits: the data base list, changed in place, and whether it was changed.
class COverflowXSData : public CDialogData {
public:
    CCrossSectionList* m_List = nullptr;
    int m_Changed = 0;
};

// True when an overflow route (kind 5) of the network takes the section of that id.
bool IsCrossSectionUsedByRoute(int id);

// Runs the dialog on the project's data base. When it was changed, asks whether to save the data
// base file as the default data base, and returns true (the document is then modified).
bool EditOverflowCrossSectionDataBase();

#include "app/ProjectData.h"

#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

void CollectMatchingStorms(CSafePtrList<CStorm>& list, const std::string& aep, const std::string& duration)
{
    list.RemoveAll();
    if (!g_EnsembleStormList) return;
    POSITION pos = g_EnsembleStormList->GetHeadPosition();
    while (pos) {
        CStorm* storm = g_EnsembleStormList->GetNext(pos);
        if (storm && storm->m_Aep == aep && storm->m_DurationText == duration) list.AddTail(storm);
    }
}

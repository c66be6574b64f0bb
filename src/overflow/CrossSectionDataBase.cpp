#include "overflow/CrossSectionDataBase.h"

#include "conveyance/Globals.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"

bool IsCrossSectionUsedByRoute(int id)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (e->m_Kind != kKindOverflowRoute) continue;
        if (const auto* route = dynamic_cast<const COverflowRoute*>(e); route && route->m_SectionId == id) return true;
    }
    return false;
}

bool EditOverflowCrossSectionDataBase()
{
    COverflowXSData data;
    data.m_List = &g_OverflowCrossSectionList;
    DialogService().RunDialog("COverflowXS", data);
    // The dialog changes the data base in place: whichever way it was closed, its changes stand.
    if (!data.m_Changed) return false;
    if (AfxMessageBox("Do you want to save the overflow route data base changes in Pluvix.db1?  Pluvix.db1 is used "
                      "each time you start a new file.",
                      MB_YESNO) == IDYES)
        g_PipeTypeList.SaveDataBase(g_DefaultDataBasePath);
    return true;
}

// Per-storm working copies of the network: every element makes one copy per storm and the copies of
// one storm index are linked into a network of their own; every element takes back the results of
// its copies, each storm's into its own entries. Either all copies are made before the storms and
// merged after them in storm order, or (the run driver's way, which holds only the running storms'
// copies) each storm's copies are made when its task starts and merged and deleted when it ends.

#include "model/Shapelist.h"

#include "analysis/Globals.h"
#include "model/Cadshape.h"

void shapelist::CreateWorkingCopies(int count)
{
    DeleteWorkingCopies();
    if (!g_ParallelRun || count <= 0) return;
    for (cadshape* e = m_Head; e; e = e->m_Next) e->CreateWorkingCopies(count);
    // Every copy exists before any is re-linked, so that each finds copy i of what it points at.
    for (cadshape* e = m_Head; e; e = e->m_Next) e->LinkWorkingCopies();
}

void shapelist::MergeWorkingCopyResults()
{
    if (!m_Head) return;
    const int copies = m_Head->GetWorkingCopyCount();
    for (int i = 0; i < copies; ++i)
        for (cadshape* e = m_Head; e; e = e->m_Next) e->MergeWorkingCopyResults(i);
}

void shapelist::DeleteWorkingCopies()
{
    for (cadshape* e = m_Head; e; e = e->m_Next) e->DeleteWorkingCopies();
}

void shapelist::OpenStormCopies(int count)
{
    DeleteWorkingCopies();
    if (!g_ParallelRun || count <= 0) return;
    for (cadshape* e = m_Head; e; e = e->m_Next) e->OpenWorkingCopySlots(count);
}

void shapelist::CreateStormCopies(int k)
{
    for (cadshape* e = m_Head; e; e = e->m_Next) e->CreateWorkingCopy(k);
    for (cadshape* e = m_Head; e; e = e->m_Next) e->LinkWorkingCopy(k);
}

void shapelist::MergeStormCopies(int k)
{
    for (cadshape* e = m_Head; e; e = e->m_Next) e->MergeWorkingCopyResults(k);
    for (cadshape* e = m_Head; e; e = e->m_Next) e->DeleteWorkingCopy(k);
}

void shapelist::CloseStormCopies()
{
    for (cadshape* e = m_Head; e; e = e->m_Next) e->CloseWorkingCopySlots();
}

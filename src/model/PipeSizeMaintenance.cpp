// The network's side of pipe data base edits: pipes follow their sizes when sizes are removed,
// changed or renumbered.

#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "model/Shapelist.h"

#include <cmath>

namespace {

// The pipe's type when it names one of the data base; a pipe without a type has none.
CPipeType* TypeOf(const CPipe& pipe)
{
    // An index outside the list gives null, and the callers below then leave the pipe as it is.
    if (pipe.m_TypeIndex < 0 || pipe.m_TypeIndex >= g_PipeTypeList.GetTypeCount()) return nullptr;
    return g_PipeTypeList.GetPipeType(pipe.m_TypeIndex);
}

// A return inside visit ends the work on that pipe only. The next element is read after the visit,
// so a visitor must not delete or unlink its pipe.
template <class Visit>
void ForEachPipe(cadshape* head, Visit visit)
{
    for (cadshape* e = head; e; e = e->m_Next)
        if (auto* pipe = dynamic_cast<CPipe*>(e)) visit(*pipe);
}

} // namespace

// The replacement index counts in the list after the removal and is not shifted. With size 2
// removed and 0 as replacement, pipes on 1, 2, 3 and 4 end on 1, 0, 2 and 3.
void shapelist::RenumberPipeSizes(int typeIndex, int removedIndex, int replacementIndex)
{
    ForEachPipe(m_Head, [&](CPipe& pipe) {
        if (pipe.m_TypeIndex != typeIndex) return;
        if (pipe.m_SizeIndex == removedIndex)
            pipe.m_SizeIndex = replacementIndex;
        else if (pipe.m_SizeIndex > removedIndex)
            --pipe.m_SizeIndex;
    });
}

void shapelist::RefreshPipeSizes()
{
    ForEachPipe(m_Head, [](CPipe& pipe) {
        const CPipeType* type = TypeOf(pipe);
        if (!type) return;
        pipe.m_Shape = type->m_Shape;
        // An index without a size keeps the pipe's old dimensions, though the shape above already
        // follows the type.
        if (const CPipeSize* size = type->GetSize(pipe.m_SizeIndex)) {
            pipe.m_Diameter = size->m_InternalDiameter;
            pipe.m_Width = size->m_Width;
            pipe.m_Height = size->m_Height;
            pipe.m_WallThickness = size->m_WallThickness;
        }
    });
}

// Works the other way round from RefreshPipeSizes: the diameter stays and the index is looked up.
void shapelist::MatchPipeSizeIndices()
{
    ForEachPipe(m_Head, [](CPipe& pipe) {
        const CPipeType* type = TypeOf(pipe);
        if (!type) return;
        for (int i = 0; i < type->GetSizeCount(); ++i) {
            const CPipeSize* size = type->GetSize(i);
            // The first size within 0.5 wins, so 300.4 takes a size of 300; without a match the
            // old index stays.
            if (size && std::fabs(size->m_InternalDiameter - pipe.m_Diameter) < 0.5f) {
                pipe.m_SizeIndex = i;
                return;
            }
        }
    });
}

// Among equal diameters the first link in the list wins; null when no pipe arrives.
CPipe* Node::GetLargestIncomingPipe() const
{
    CPipe* largest = nullptr;
    for (CConveyance* link : m_IncomingLinks) {
        if (!link || link->m_Kind != kKindPipe) continue;
        auto* pipe = dynamic_cast<CPipe*>(link);
        if (pipe && (!largest || pipe->m_Diameter > largest->m_Diameter)) largest = pipe;
    }
    return largest;
}

/*
 * Keeps a family's pit sizes in owning pointers, so lookups return borrowed pointers that stay
 * valid until that size is removed, and starts the capacity tables at the origin.
 */
#include "structures/PitFamily.h"

#include "platform/OwnedList.h"

#include <algorithm>

namespace {

void PrependZero(std::vector<float>& x, std::vector<float>& y)
{
    // The negated test also stops on a NaN first value; both columns grow together or not at all.
    if (x.empty() || !(x.front() > 0.0001f)) return;
    x.insert(x.begin(), 0.0f);
    y.insert(y.begin(), 0.0f);
}

} // namespace

void CPitSize::PrependZeroPoint()
{
    PrependZero(m_OnGradeFlow, m_OnGradeCaptured);
    PrependZero(m_SagDepth, m_SagCapacity);
}

CPitSize* CPitFamily::GetSize(int position) const
{
    if (position < 0 || position >= GetSizeCount()) return nullptr;
    return m_Sizes[static_cast<std::size_t>(position)].get();
}

void CPitFamily::AppendSize(std::unique_ptr<CPitSize> size)
{
    if (size) m_Sizes.push_back(std::move(size));
}

CPitSize* CPitFamily::RemoveSize(CPitSize* size)
{
    return RemoveOwnedRecord(m_Sizes, size);
}

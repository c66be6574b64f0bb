#include "structures/PitFamily.h"

#include <algorithm>

namespace {

void PrependZero(std::vector<float>& x, std::vector<float>& y)
{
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
    if (!size || m_Sizes.empty()) return nullptr;
    auto it = std::find_if(m_Sizes.begin(), m_Sizes.end(), [size](const auto& p) { return p.get() == size; });
    if (it == m_Sizes.end()) return nullptr;
    const auto position = it - m_Sizes.begin();
    m_Sizes.erase(it);
    if (m_Sizes.empty()) return nullptr;
    if (position == 0) return m_Sizes.front().get();
    return m_Sizes[static_cast<std::size_t>(position - 1)].get();
}

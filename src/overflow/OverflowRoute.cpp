#include "overflow/OverflowRoute.h"

#include "platform/Archive.h"
#include "platform/Text.h"

#include <cstdint>

IMPLEMENT_SERIAL(COverflowRoute, CConveyance, 0)

COverflowRoute::COverflowRoute() { m_Kind = kKindOverflowRoute; }

COverflowRoute::COverflowRoute(CDC* dc, CPoint point) : CConveyance(dc, point) { m_Kind = kKindOverflowRoute; }

COverflowRoute::~COverflowRoute() = default;

void COverflowRoute::Serialize(CArchive& ar)
{
    CConveyance::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteShort(m_SpillMode);
        ar << m_WeirCoefficient << m_CrestLength << m_CrestLevel;
        ar << static_cast<std::int32_t>(m_SpillLevels.size());
        for (std::size_t i = 0; i < m_SpillLevels.size(); ++i) ar << m_SpillLevels[i] << m_SpillFlows[i];
        ar << m_SagWeirTexts[0] << m_SagWeirTexts[1] << m_SagWeirTexts[2];
        if (IsPumpLikeKind(m_Kind)) ar << m_X << m_Y;
        return;
    }
    m_SpillMode = static_cast<std::int16_t>(ar.ReadShort());
    m_WeirCoefficient = ar.ReadFloat();
    m_CrestLength = ar.ReadFloat();
    m_CrestLevel = ar.ReadFloat();
    const std::int32_t count = ar.ReadInt();
    if (count < 0) ar.ThrowError(CArchiveException::generic, Format("a spill table of %d rows", count));
    ar.CheckCount(static_cast<std::uint64_t>(count), 2 * sizeof(float));
    if (count > 0) {
        m_SpillLevels.assign(static_cast<std::size_t>(count), 0.0f);
        m_SpillFlows.assign(static_cast<std::size_t>(count), 0.0f);
        for (std::int32_t i = 0; i < count; ++i) {
            m_SpillLevels[i] = ar.ReadFloat();
            m_SpillFlows[i] = ar.ReadFloat();
        }
    }
    for (std::string& text : m_SagWeirTexts) text = ar.ReadString();
    if (IsPumpLikeKind(m_Kind)) {
        m_X = ar.ReadDouble();
        m_Y = ar.ReadDouble();
    }
}

void COverflowRoute::CopyRouteData(const COverflowRoute* source)
{
    if (!source) return;
    CopyLinkData(source);
    m_SpillMode = source->m_SpillMode;
    m_WeirCoefficient = source->m_WeirCoefficient;
    m_CrestLength = source->m_CrestLength;
    m_CrestLevel = source->m_CrestLevel;
    m_SpillLevels = source->m_SpillLevels;
    m_SpillFlows = source->m_SpillFlows;
    for (int i = 0; i < 3; ++i) m_SagWeirTexts[i] = source->m_SagWeirTexts[i];
}

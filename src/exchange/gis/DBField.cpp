#include "exchange/gis/DBField.h"

#include "platform/Archive.h"

#include <utility>

IMPLEMENT_SERIAL(CDBField, CObject, 0)

CDBField::CDBField(std::string name, int width) : m_Name(std::move(name)), m_Width(width) {}

void CDBField::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Name << std::int32_t(m_Width) << std::int32_t(m_Decimals) << std::int32_t(m_Type)
           << std::int32_t(m_Column);
    } else {
        ar >> m_Name >> m_Width >> m_Decimals >> m_Type >> m_Column;
    }
}

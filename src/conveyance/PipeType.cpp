/*
 * Looks up, edits and reorders a two-level store in which the list owns types and each type owns
 * sizes. A lookup goes from the list to a type and then to a size, with null as the usual answer
 * to a bad position. Sorting, reversing and removing shift positions, so an index held elsewhere
 * can go stale. NumberAndSortSizes therefore stamps each size with its old position, which
 * GetPipeSize can then translate into the new one.
 */
#include "conveyance/PipeType.h"

#include "platform/OwnedList.h"

#include "platform/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CPipeSize* CPipeType::GetSize(int position) const
{
    if (position < 0 || position >= GetSizeCount()) return nullptr;
    return m_Sizes[static_cast<std::size_t>(position)].get();
}

float CPipeType::GetSizeMinimumSlope(int position) const
{
    const CPipeSize* size = GetSize(position);
    return size ? size->m_MinSlope : 0.0f;
}

int CPipeType::FindSizeByName(const std::string& name) const
{
    for (int i = 0; i < GetSizeCount(); ++i) {
        if (m_Sizes[static_cast<std::size_t>(i)]->m_NominalSize == name) return i;
    }
    return -1;
}

bool CPipeType::HasSizeNamed(const CPipeSize& size) const
{
    // Boxes have no nominal size text, so comparing them by name would make every second box a
    // duplicate.
    if (m_Shape != 0) return false;
    return FindSizeByName(size.m_NominalSize) >= 0;
}

bool CPipeType::AppendSize(std::unique_ptr<CPipeSize>& size)
{
    if (!size || HasSizeNamed(*size)) return false;
    m_Sizes.push_back(std::move(size));
    return true;
}

CPipeSize* CPipeType::RemoveSize(CPipeSize* size)
{
    return RemoveOwnedRecord(m_Sizes, size);
}

float CPipeType::DefaultTrenchWidth(const CPipeSize& size) const
{
    // A box's width is held in metres as a float: 0.45 m must count as 450 mm, not a hair above it.
    const double a =
        m_Shape == 0 ? std::atof(size.m_NominalSize.c_str()) : std::round(size.m_Width * 1000000.0) / 1000.0;
    // The first limit exceeded decides, so the tests must run from large to small. Limits are
    // strict: 300 gives 550, 301 gives 650, and 1300 gives 1900.
    if (a > 1200.0) return static_cast<float>(a + 600.0);
    if (a > 1000.0) return 1800.0f;
    if (a > 900.0) return 1550.0f;
    if (a > 750.0) return 1400.0f;
    if (a > 675.0) return 1150.0f;
    if (a > 600.0) return 1050.0f;
    if (a > 525.0) return 950.0f;
    if (a > 450.0) return 850.0f;
    if (a > 375.0) return 750.0f;
    if (a > 300.0) return 650.0f;
    return 550.0f;
}

CPipeType* CPipeTypeList::GetPipeType(int index) const
{
    if (m_Types.empty()) return nullptr;
    if (index <= 0) return m_Types.front().get();
    if (index >= GetTypeCount()) return nullptr;
    return m_Types[static_cast<std::size_t>(index)].get();
}

CPipeSize* CPipeTypeList::GetPipeSize(int typeIndex, int& sizeIndex, bool byId) const
{
    // A negative type must be refused here, because GetPipeType would answer it with the first
    // type.
    if (typeIndex < 0 || sizeIndex < 0) return nullptr;
    const CPipeType* type = GetPipeType(typeIndex);
    if (!type || type->m_Sizes.empty()) return nullptr;
    if (!byId) return type->GetSize(sizeIndex);
    for (int i = 0; i < type->GetSizeCount(); ++i) {
        if (type->m_Sizes[static_cast<std::size_t>(i)]->m_Id == sizeIndex) {
            sizeIndex = i;
            return type->m_Sizes[static_cast<std::size_t>(i)].get();
        }
    }
    AfxMessageBox("Internal error due to sorting pipe data base.  Please contact Merelane.");
    sizeIndex = type->GetSizeCount() - 1;
    return type->m_Sizes.back().get();
}

int CPipeTypeList::FindTypeByName(const std::string& name) const
{
    for (int i = 0; i < GetTypeCount(); ++i) {
        if (m_Types[static_cast<std::size_t>(i)]->m_Name == name) return i;
    }
    return -1;
}

void CPipeTypeList::AppendType(std::unique_ptr<CPipeType> type)
{
    if (type) m_Types.push_back(std::move(type));
}

void CPipeTypeList::RemoveType(CPipeType* type)
{
    if (!type) return;
    // This destroys the type, so the caller's pointer is invalid afterwards.
    std::erase_if(m_Types, [type](const auto& p) { return p.get() == type; });
}

void CPipeTypeList::ImportTypes(CPipeTypeList& other, int mode)
{
    if (mode == kImportIgnore) return;
    if (mode == kImportReplace) RemoveAll();
    for (auto& type : other.m_Types) AppendType(std::move(type));
    // The moves left null pointers behind; clearing removes them.
    other.m_Types.clear();
}

void CPipeTypeList::NumberAndSortSizes()
{
    for (auto& type : m_Types) {
        // Numbering must come before the sort. Diameters 450, 300, 375 become 300, 375, 450 with
        // ids 1, 2, 0, so looking up id 0 gives position 2. Boxes are numbered but keep their
        // order.
        for (int i = 0; i < type->GetSizeCount(); ++i) type->m_Sizes[static_cast<std::size_t>(i)]->m_Id = i;
        if (type->m_Shape != 0) continue;
        std::stable_sort(type->m_Sizes.begin(), type->m_Sizes.end(), [](const auto& a, const auto& b) {
            return a->m_InternalDiameter < b->m_InternalDiameter;
        });
    }
}

void CPipeTypeList::ReverseOrder()
{
    // Ids are not renumbered here, so they no longer follow from the positions.
    std::reverse(m_Types.begin(), m_Types.end());
    for (auto& type : m_Types) std::reverse(type->m_Sizes.begin(), type->m_Sizes.end());
}

/*
 * Keeps a process-wide table from class names to class descriptors and answers type questions by
 * following the base-class links between descriptors. AfxRegisterClass fills the table, FromName
 * looks a name up in it, and CreateObject builds an instance through the descriptor's factory
 * pointer.
 */
#include "platform/RuntimeClass.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct ClassRegistry {
    std::mutex mutex;
    // std::less<> lets find take the string_view of FromName directly, without building a
    // std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

// Made on first use, so that registrations from static initialisers in any order find it.
ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}

} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFFu, nullptr, nullptr};

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // A class counts as derived from itself. A null pBaseClass gives false, as the loop ends
    // before c could equal it.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == pBaseClass) return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view className)
{
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.classes.find(className);
    return found == registry.classes.end() ? nullptr : found->second;
}

void AfxRegisterClass(const CRuntimeClass* pClass)
{
    if (!pClass || !pClass->m_lpszClassName) return;
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.classes.emplace(pClass->m_lpszClassName, pClass);
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

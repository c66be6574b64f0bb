#pragma once
// Run-time class information and the base of every serialisable model class.
//
// A class that can be written to an archive declares DECLARE_SERIAL(CName) in its body and
// IMPLEMENT_SERIAL(CName, CBase, 0) in one source file. The archive then writes the class by name
// and re-creates it by name when reading. IMPLEMENT_SERIAL registers the class by name when the
// program starts; because a static library drops object files that nothing refers to, the
// application also registers its serialisable classes explicitly, in a fixed order, through
// AfxRegisterClass.
//
// A class that only needs IsKindOf declares DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC; it is not
// registered and cannot be created by name.

#include <string_view>

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    unsigned m_wSchema;                    // 0xFFFF for classes that cannot be stored
    CObject* (*m_pfnCreateObject)();       // null for classes that cannot be created by name
    const CRuntimeClass* m_pBaseClass;     // null for CObject

    // A new default-constructed object of the class; the caller owns it. Null when the class
    // cannot be created by name.
    CObject* CreateObject() const;
    bool IsSerializable() const { return m_pfnCreateObject != nullptr; }
    // True when this class is the given class or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered class of that name, or null.
    static const CRuntimeClass* FromName(std::string_view className);
};

// Registers a class by its name so that archives can create it. A second registration of the same
// name is harmless (the first class registered under it stays).
void AfxRegisterClass(const CRuntimeClass* pClass);

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Writes the object's record to the archive or reads it back, as the archive's direction says.
    // CObject itself stores nothing.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* pClass) const;
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Registers a class at static initialisation (used by IMPLEMENT_SERIAL).
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* pClass) { AfxRegisterClass(pClass); }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                  \
public:                                                              \
    static const CRuntimeClass class##class_name;                    \
    static const CRuntimeClass* GetThisClass();                      \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_SERIAL(class_name)                                   \
    DECLARE_DYNAMIC(class_name)                                      \
    static CObject* CreateObject();

#define PLUVIX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)            \
    const CRuntimeClass class_name::class##class_name = {                                    \
        #class_name, schema, create, RUNTIME_CLASS(base_class_name)};                        \
    const CRuntimeClass* class_name::GetThisClass() { return RUNTIME_CLASS(class_name); }     \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    PLUVIX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, nullptr)

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                         \
    CObject* class_name::CreateObject() { return new class_name; }                    \
    PLUVIX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, &class_name::CreateObject) \
    static const AFX_CLASSINIT kClassInit##class_name(RUNTIME_CLASS(class_name));

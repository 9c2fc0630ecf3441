// CObject, run-time classes and dynamic creation.
//
// DECLARE_DYNAMIC / DECLARE_DYNCREATE in the class, IMPLEMENT_DYNAMIC /
// IMPLEMENT_DYNCREATE in one source file. RUNTIME_CLASS(C) gives the class's
// descriptor; CreateObject() on it builds a new object of that class.
#pragma once

#include "win32/types.h"

class CObject;
class CArchive;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();  // null when the class is not dynamically creatable
  const CRuntimeClass* (*m_pfnGetBaseClass)();

  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // Looks up a dynamically creatable class by name (classes register when first used
  // through RUNTIME_CLASS or when their descriptor is constructed).
  static const CRuntimeClass* FromName(const char* name);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  virtual void Serialize(CArchive& ar);
  static const CRuntimeClass classCObject;
  static const CRuntimeClass* _GetBaseClass() { return nullptr; }

 protected:
  CObject() = default;
};

// Serialization is never used for real by the system's documents; the archive is
// only the argument type of Serialize.
class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  explicit CArchive(Mode m = store) : m_mode(m) {}
  BOOL IsStoring() const { return m_mode == store; }
  BOOL IsLoading() const { return m_mode == load; }

 private:
  Mode m_mode;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                 \
 public:                                                            \
  static const CRuntimeClass class##class_name;                     \
  static const CRuntimeClass* _GetBaseClass();                      \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define ORLIX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                           \
  const CRuntimeClass* class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }        \
  const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                       pfnNew, &class_name::_GetBaseClass};          \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  ORLIX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)             \
  CObject* class_name::CreateObject() { return new class_name; }      \
  ORLIX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)

// Serial classes behave as dynamically creatable ones; the schema is not used.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)
#define IMPLEMENT_SERIAL(class_name, base_class_name, schema) IMPLEMENT_DYNCREATE(class_name, base_class_name)

#define ASSERT(x) ((void)0)
#define ASSERT_VALID(x) ((void)0)
#define VERIFY(x) ((void)(x))
#define TRACE(...) ((void)0)
#define TRACE0(x) ((void)0)

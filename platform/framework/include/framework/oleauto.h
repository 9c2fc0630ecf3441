// Automation on the framework: dispatch maps, class factories, the template
// server of a local-server program, the dispatch driver, the application lock,
// OLE exceptions and per-module state.
//
// An automation object:
//
//   class CAutoThing : public CCmdTarget {
//     DECLARE_DYNCREATE(CAutoThing)
//     DECLARE_OLECREATE(CAutoThing)
//    public:
//     CAutoThing() { EnableAutomation(); AfxOleLockApp(); }
//     ~CAutoThing() override { AfxOleUnlockApp(); }
//     void Configure(long hWnd);
//     BOOL bIsActive();
//     BOOL Trap(LPCTSTR a, LPCTSTR b, LPCTSTR c);
//     DECLARE_DISPATCH_MAP()
//   };
//   IMPLEMENT_DYNCREATE(CAutoThing, CCmdTarget)
//   IMPLEMENT_OLECREATE(CAutoThing, "Vendor.Thing.1", 0x..., 0x..., 0x..., 0x.., ...)
//   BEGIN_DISPATCH_MAP(CAutoThing, CCmdTarget)
//     DISP_FUNCTION(CAutoThing, "Configure", Configure, VT_EMPTY, VTS_I4)           // id 1
//     DISP_FUNCTION(CAutoThing, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)         // id 2
//     DISP_FUNCTION(CAutoThing, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)  // id 3
//   END_DISPATCH_MAP()
//
// Entries take dispatch ids 1, 2, 3... in declaration order (entries of a base
// class's map: (level << 16) | index, level 1 for the direct base). A VTS_BSTR
// parameter arrives as LPCTSTR (8-bit bytes, never null); VTS_I4 as long,
// VTS_BOOL as BOOL. Arguments are converted to the declared types when they can
// be (DISP_E_TYPEMISMATCH otherwise); a wrong count gives DISP_E_BADPARAMCOUNT,
// an unknown id DISP_E_MEMBERNOTFOUND, named arguments DISP_E_NONAMEDARGS.
//
// An in-process library's exports:
//
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, LPVOID* p) {
//     AFX_MANAGE_STATE(AfxGetStaticModuleState()); return AfxDllGetClassObject(c, i, p); }
//   STDAPI DllCanUnloadNow() { AFX_MANAGE_STATE(AfxGetStaticModuleState()); return AfxDllCanUnloadNow(); }
//   STDAPI DllRegisterServer() { AFX_MANAGE_STATE(AfxGetStaticModuleState()); return AfxDllRegisterServer(); }
//
// Module state: every shared object (the program, each module library) has its
// own state holding its application object, its class factories, its resource
// tables and its object and lock counts. Resource tables belong to the module
// whose code defines them. A lookup searches the active module's tables first,
// then the program's; another module's tables are never searched. The program's
// state is active unless a module's code switched to its own with
// AFX_MANAGE_STATE (every entry point of a module library does, the exports
// above and the dispatch calls into its objects are switched by the framework).
// A module's application object gets InitInstance on the first switch to its
// state, and AfxGetApp() inside a module gives the module's application object.
#pragma once

#include <cstdarg>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/com.h"
#include "framework/cmdtarget.h"
#include "framework/exception.h"
#include "framework/string.h"

class CWinApp;
class CDocTemplate;
class COleObjectFactory;
struct ResourceTable;

// ---------------------------------------------------------------- module state

struct AFX_MODULE_STATE {
  explicit AFX_MODULE_STATE(const void* hModule, const char* lpszPath, BOOL bDLL);
  ~AFX_MODULE_STATE();
  AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
  AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;
  const void* m_hModule;     // base address of the shared object
  CString m_strModulePath;   // its file
  BOOL m_bDLL;               // a library module, not the program
  CWinApp* m_pCurrentWinApp = nullptr;
  BOOL m_bInitDone = FALSE;  // InitInstance ran (library modules)
  const char* m_lpszCurrentAppName = nullptr;
  LONG m_nObjectCount = 0;   // automation objects alive and lock count (AfxOleLockApp)
  LONG m_nFactoryRefs = 0;   // class factories held by clients
  COleObjectFactory* m_pFactoryFirst = nullptr;
  std::vector<const ResourceTable*> m_resourceTables;
};

// The state of the shared object containing the address. Only module libraries
// have a state of their own: a shared object gets one when it makes an
// application object or a class factory, or uses AfxGetStaticModuleState
// (bCreate). Everything else (the program, the platform libraries, an address
// on the stack or the heap) has the program's state.
AFX_MODULE_STATE* AfxModuleStateFor(const void* lpAddress, BOOL bCreate = FALSE);
// The program's state.
AFX_MODULE_STATE* AfxGetAppModuleState();
// The active state.
AFX_MODULE_STATE* AfxGetModuleState();
// Notes a shared object's unloading: its state, tables and application go.
struct AfxModuleGuard {
  AfxModuleGuard();
  ~AfxModuleGuard();
  AfxModuleGuard(const AfxModuleGuard&) = delete;
  AfxModuleGuard& operator=(const AfxModuleGuard&) = delete;
};
// One per shared object (hidden), destroyed when that object is unloaded.
__attribute__((visibility("hidden"))) inline AfxModuleGuard g_afxModuleGuard;

// The state of the shared object this is compiled into (one per shared object:
// a hidden inline function has one copy per shared object).
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  return AfxModuleStateFor(&g_afxModuleGuard, TRUE);
}

// Makes a state active for the rest of the scope.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevModuleState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

// ---------------------------------------------------------------- dispatch maps

// Parameter-type strings: one byte per parameter, a VARENUM value.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UI1 "\x11"

struct AFX_DISPMAP_ENTRY {
  const char* lpszName;  // null at the end
  VARTYPE vt;            // result type (VT_EMPTY: none)
  const char* lpszParams;
  // Calls the member with the arguments in declaration order, already converted
  // to the parameter types; fills pResult for a non-empty result type.
  HRESULT (*pfn)(CCmdTarget* pThis, VARIANT* pArgs, VARIANT* pResult);
};
struct AFX_DISPMAP {
  const AFX_DISPMAP* (*pfnGetBaseMap)();
  const AFX_DISPMAP_ENTRY* lpEntries;
};

// Unpacking of one converted argument into the member's parameter type.
template <typename T>
inline T AfxDispArg(VARIANT& v) {
  if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    return v.bstrVal ? v.bstrVal : const_cast<char*>("");
  } else if constexpr (std::is_same_v<T, CString>) {
    return CString(v.bstrVal ? v.bstrVal : "", static_cast<int>(SysStringByteLen(v.bstrVal)));
  } else if constexpr (std::is_same_v<T, IDispatch*>) {
    return v.pdispVal;
  } else if constexpr (std::is_same_v<T, const VARIANT&> || std::is_same_v<T, VARIANT&>) {
    return v;
  } else {
    static_assert(std::is_integral_v<std::remove_cvref_t<T>>, "unsupported automation parameter type");
    if (v.vt == VT_BOOL) return static_cast<T>(v.boolVal ? TRUE : FALSE);
    if (v.vt == VT_I2) return static_cast<T>(v.iVal);
    if (v.vt == VT_UI1) return static_cast<T>(v.bVal);
    return static_cast<T>(v.lVal);
  }
}
// Packing of a member's result into the declared result type.
void AfxDispSetResult(VARIANT* pResult, VARTYPE vt, long nValue);
void AfxDispSetResult(VARIANT* pResult, VARTYPE vt, const char* lpszValue, int nLength);

template <typename F, F Fn>
struct AfxDispThunk;
template <typename C, typename R, typename... A, R (C::*Fn)(A...)>
struct AfxDispThunk<R (C::*)(A...), Fn> {
  template <std::size_t... I>
  static R CallWith(C* self, VARIANT* args, std::index_sequence<I...>) {
    return (self->*Fn)(AfxDispArg<A>(args[I])...);
  }
  static HRESULT Call(CCmdTarget* pThis, VARIANT* pArgs, VARIANT* pResult) {
    C* self = static_cast<C*>(pThis);
    if constexpr (std::is_void_v<R>) {
      CallWith(self, pArgs, std::index_sequence_for<A...>{});
    } else {
      R r = CallWith(self, pArgs, std::index_sequence_for<A...>{});
      if (pResult) {
        if constexpr (std::is_same_v<R, CString>) {
          AfxDispSetResult(pResult, VT_BSTR, r.GetString(), r.GetLength());
        } else if constexpr (std::is_same_v<R, BSTR>) {
          pResult->vt = VT_BSTR;
          pResult->bstrVal = r;
        } else {
          AfxDispSetResult(pResult, pResult->vt, static_cast<long>(r));
        }
      }
    }
    return S_OK;
  }
};

#define DECLARE_DISPATCH_MAP()                        \
 protected:                                           \
  static const AFX_DISPMAP* GetThisDispatchMap();     \
  const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                             \
  const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); }      \
  const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                       \
    using ThisDispClass [[maybe_unused]] = theClass;                                          \
    using TheDispBaseClass [[maybe_unused]] = baseClass;                                      \
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

// The result type travels in pResult->vt when the thunk runs.
#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
  {szExternalName, static_cast<VARTYPE>(vtRetVal), vtsParams,                   \
   &AfxDispThunk<decltype(&theClass::pfnMember), &theClass::pfnMember>::Call},

#define END_DISPATCH_MAP()                                                                      \
  {nullptr, VT_EMPTY, nullptr, nullptr}                                                         \
  };                                                                                            \
  static const AFX_DISPMAP dispatchMap = {&TheDispBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
  return &dispatchMap;                                                                          \
  }

// An object's own dispatch interface ids, answered by its dispatch map like
// IDispatch:
//   BEGIN_INTERFACE_MAP(CAutoThing, CCmdTarget)
//     INTERFACE_PART(CAutoThing, IID_IThing, Dispatch)
//   END_INTERFACE_MAP()
#define DECLARE_INTERFACE_MAP() \
 public:                        \
  const IID* const* GetDispatchInterfaces() const override;
#define BEGIN_INTERFACE_MAP(theClass, baseClass)                  \
  const IID* const* theClass::GetDispatchInterfaces() const {     \
    static const IID* const _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass) &iid,
#define END_INTERFACE_MAP() \
  nullptr                   \
  };                        \
  return _interfaceEntries; \
  }

// ---------------------------------------------------------------- exceptions

// A failed COM call: m_sc carries the result.
class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  SCODE m_sc = S_OK;
  static SCODE Process(const CException* pAnyException);
  BOOL GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};
// An automation call that the object answered with DISP_E_EXCEPTION, or that
// failed otherwise (m_scError carries the result then).
class COleDispatchException : public CException {
  DECLARE_DYNAMIC(COleDispatchException)
 public:
  WORD m_wCode = 0;
  SCODE m_scError = S_OK;
  CString m_strSource;
  CString m_strDescription;
  CString m_strHelpFile;
  DWORD m_dwHelpContext = 0;
  BOOL GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};
[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID = 0);

// ---------------------------------------------------------------- dispatch driver

// Holds one IDispatch and calls it by dispatch id.
class COleDispatchDriver {
 public:
  COleDispatchDriver();
  explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  COleDispatchDriver(const COleDispatchDriver& dispatchSrc);  // adds a reference
  COleDispatchDriver& operator=(const COleDispatchDriver& dispatchSrc);
  virtual ~COleDispatchDriver();  // ReleaseDispatch()

  // Creates an object by ProgID (or braced class id) in any server context and
  // keeps its IDispatch. FALSE, with the result in pError when given, on failure;
  // the driver then stays empty.
  BOOL CreateDispatch(LPCTSTR lpszProgID, COleException* pError = nullptr);
  BOOL CreateDispatch(REFCLSID clsid, COleException* pError = nullptr);
  void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  LPDISPATCH DetachDispatch();
  // Releases the interface when m_bAutoRelease; the driver is empty afterwards.
  void ReleaseDispatch();

  // Invokes dwDispID with wFlags (DISPATCH_METHOD...; add DISPATCH_NOTIMEOUT for
  // a call that may wait on the user). pbParamInfo is a VTS_ string describing
  // the arguments that follow (VTS_I4: long, VTS_BOOL: BOOL, VTS_BSTR: LPCTSTR,
  // VTS_I2: short, VTS_UI1: BYTE), in order. vtRet VT_EMPTY ignores any result;
  // VT_I4 stores a long, VT_BOOL a BOOL, VT_BSTR a CString at pvRet.
  // Throws COleException* (m_sc: RPC_E_DISCONNECTED, RPC_E_TIMEOUT,
  // RPC_E_CALL_REJECTED, DISP_E_...), or COleDispatchException* when the object
  // raised an exception; an empty driver throws COleException* with E_POINTER.
  void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
  void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                     va_list argList);
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;
  void SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);

  operator LPDISPATCH() { return m_lpDispatch; }

  LPDISPATCH m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;
};

// ---------------------------------------------------------------- class factories

// One class factory per creatable class; made statically by IMPLEMENT_OLECREATE
// and listed in its module's state.
class COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)
 public:
  COleObjectFactory(REFCLSID clsid, const CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCTSTR lpszProgID);
  ~COleObjectFactory() override;

  REFCLSID GetClassID() const { return m_clsid; }
  LPCTSTR GetProgID() const { return m_lpszProgID; }
  BOOL IsRegistered() const { return m_dwRegister != 0; }
  // Registers this factory as running (a local server's class object);
  // in a library module there is nothing to register and it only succeeds.
  BOOL Register();
  void Revoke();
  // Writes (bRegister) or removes this class's HKEY_CLASSES_ROOT entries:
  // <ProgID> = name, <ProgID>\CLSID = {clsid}, CLSID\{clsid} = name,
  // CLSID\{clsid}\ProgID = <ProgID>, and CLSID\{clsid}\InprocServer32 = the
  // library's full path for a library module or CLSID\{clsid}\LocalServer32 =
  // the program's full path. name is the ProgID unless a type name is given.
  virtual BOOL UpdateRegistry(BOOL bRegister = TRUE);

  // Every factory of the active module.
  static BOOL RegisterAll();
  static void RevokeAll();
  static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);
  // The factory of a class id in the active module; null when none.
  static COleObjectFactory* FindFactory(REFCLSID clsid);

  // Makes a new object; the default builds one of the runtime class.
  virtual CCmdTarget* OnCreateObject();
  // The factory's IClassFactory (no reference added).
  IClassFactory* GetClassFactory();

  COleObjectFactory* m_pNextFactory = nullptr;
  AFX_MODULE_STATE* m_pModuleState;

 protected:
  CLSID m_clsid;
  const CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
  LPCTSTR m_lpszProgID;
  CString m_strTypeName;  // registry type name; empty: the ProgID
  DWORD m_dwRegister = 0;
  class FactoryImpl;
  FactoryImpl* m_pImpl;
};

#define DECLARE_OLECREATE(class_name) \
 public:                              \
  static COleObjectFactory factory;   \
  static const GUID guid;

#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                     \
  COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE, external_name);

// Registry kinds of COleTemplateServer::UpdateRegistry.
enum OLE_APPTYPE { OAT_INPLACE_SERVER = 0, OAT_SERVER = 1, OAT_CONTAINER = 2, OAT_DISPATCH_OBJECT = 3 };

// A local-server program's factory that makes documents of a template: each
// created object is a new document of pDocTemplate (with frame and views, not
// shown). With bMultiInstance every object gets a process of its own (the
// factory serves one creation). ProgID and type name come from the template's
// document string (regFileTypeId, regFileTypeName).
class COleTemplateServer : public COleObjectFactory {
  DECLARE_DYNAMIC(COleTemplateServer)
 public:
  COleTemplateServer();
  ~COleTemplateServer() override;
  void ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance);
  // Writes the class's entries with LocalServer32 (see COleObjectFactory).
  void UpdateRegistry(OLE_APPTYPE nAppType = OAT_INPLACE_SERVER, LPCTSTR* rglpszRegister = nullptr,
                      LPCTSTR* rglpszOverwrite = nullptr);
  BOOL UpdateRegistry(BOOL bRegister) override;
  CCmdTarget* OnCreateObject() override;

 protected:
  CDocTemplate* m_pDocTemplate = nullptr;
  CString m_strProgID;
};

// ---------------------------------------------------------------- application side

// OLE initialisation for the program (its InitInstance calls it); FALSE on
// failure. The layer stays initialised for the rest of the run.
BOOL AfxOleInit();
// The application lock: objects and explicit locks of the active module. When a
// program started for automation (-Embedding / -Automation) drops its last lock
// and the user has not taken control, the program ends.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();
void AfxOleSetUserCtrl(BOOL bUserCtrl);
BOOL AfxOleGetUserCtrl();
// TRUE once the program registered a class factory as running (it then runs its
// message loop without a main window until its objects go).
BOOL AfxOleIsServing();

// Helpers for an in-process library's exports (see the top of this file).
HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT AfxDllCanUnloadNow();
HRESULT AfxDllRegisterServer();    // UpdateRegistryAll(TRUE): S_OK or SELFREG_E_CLASS
HRESULT AfxDllUnregisterServer();  // UpdateRegistryAll(FALSE)
constexpr HRESULT SELFREG_E_CLASS = ORLIX_HR(0x80040201);

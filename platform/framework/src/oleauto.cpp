// Automation on the framework: module states, the IDispatch of command targets,
// class factories, the template server, the dispatch driver and the
// application lock.
#include "framework/oleauto.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "framework/app.h"
#include "framework/doc.h"
#include "framework/resources.h"
#include "registry/registry.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)
IMPLEMENT_DYNAMIC(COleTemplateServer, COleObjectFactory)

void AfxRemoveModuleResources(const AFX_MODULE_STATE* module);  // resources.cpp

// ---------------------------------------------------------------- module state

namespace {

// The kernel passes the address of the executable's program headers in AT_PHDR. That address lies
// inside the main program's mapping, so dladdr turns it into the load base. The result is computed
// once and is null if either lookup fails.
const void* MainProgramBase() {
  static const void* base = [] {
    Dl_info info{};
    const void* phdr = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    return phdr && dladdr(phdr, &info) ? info.dli_fbase : nullptr;
  }();
  return base;
}

// The framework's own shared object is no module.
const void* FrameworkBase() {
  // Looks up the address of a function in this very source, which yields the base of whatever
  // binary the framework is linked into.
  static const void* base = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void*>(&MainProgramBase), &info) ? info.dli_fbase : nullptr;
  }();
  return base;
}

// Never destroyed: module libraries unloading at exit still find them.
std::map<const void*, AFX_MODULE_STATE*>& ModuleStates() {
  static auto* states = new std::map<const void*, AFX_MODULE_STATE*>;
  return *states;
}

// The last entry is the current module state, and an empty stack means the application's. There is
// one stack for the process, not one per thread.
std::vector<AFX_MODULE_STATE*>& StateStack() {
  static auto* stack = new std::vector<AFX_MODULE_STATE*>;
  return *stack;
}

// While TRUE, the release of the last object does not end the program. Registering a class object
// clears it, and AfxOleSetUserCtrl can change it at run time.
BOOL g_bUserCtrl = TRUE;
// Set by the first class object registered with COM and not reset by Revoke, so it tells that the
// program has served, not that it still does.
BOOL g_bServing = FALSE;

}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(const void* hModule, const char* lpszPath, BOOL bDLL)
    : m_hModule(hModule), m_strModulePath(lpszPath), m_bDLL(bDLL) {}
AFX_MODULE_STATE::~AFX_MODULE_STATE() { AfxRemoveModuleResources(this); }

// The application's state is not entered in ModuleStates, so code that searches that map has to
// compare with this one separately. It is created on first use and stays until the process ends.
AFX_MODULE_STATE* AfxGetAppModuleState() {
  static AFX_MODULE_STATE* state = new AFX_MODULE_STATE(MainProgramBase(), "", FALSE);
  return state;
}

// Maps an address to the library that contains it and uses the load base as the key. Addresses in
// the main program, in the framework itself or in no loaded binary give the application's state.
// Without bCreate, a library not seen before gets the application's state too, so callers never
// receive null.
AFX_MODULE_STATE* AfxModuleStateFor(const void* lpAddress, BOOL bCreate) {
  Dl_info info{};
  if (!lpAddress || !dladdr(lpAddress, &info) || !info.dli_fbase || info.dli_fbase == MainProgramBase() ||
      info.dli_fbase == FrameworkBase())
    return AfxGetAppModuleState();
  auto& states = ModuleStates();
  auto it = states.find(info.dli_fbase);
  if (it != states.end()) return it->second;
  if (!bCreate) return AfxGetAppModuleState();
  char resolved[PATH_MAX];
  // The path is made absolute because it is later written to the registry as the server's
  // location, where a relative one would depend on the working directory. If it cannot be
  // resolved, the loader's own spelling is kept.
  const char* path = info.dli_fname && realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  auto* state = new AFX_MODULE_STATE(info.dli_fbase, path ? path : "", TRUE);
  states[info.dli_fbase] = state;
  return state;
}

AFX_MODULE_STATE* AfxGetModuleState() {
  auto& stack = StateStack();
  return stack.empty() ? AfxGetAppModuleState() : stack.back();
}

// The guard's own address identifies the library, so it must be a static object inside that
// library. On the stack or the heap the lookup would find no library and give the application's
// state.
AfxModuleGuard::AfxModuleGuard() { AfxModuleStateFor(this, TRUE); }

AfxModuleGuard::~AfxModuleGuard() {
  Dl_info info{};
  if (!dladdr(this, &info) || !info.dli_fbase) return;
  auto& states = ModuleStates();
  auto it = states.find(info.dli_fbase);
  if (it == states.end()) return;
  AFX_MODULE_STATE* state = it->second;
  // The state leaves the map and the stack before it is deleted, so neither AfxGetModuleState nor
  // a factory destroyed later can reach freed memory through them.
  states.erase(it);
  auto& stack = StateStack();
  stack.erase(std::remove(stack.begin(), stack.end(), state), stack.end());
  delete state;
}

// Makes a state current for the lifetime of this object; null selects the application. The
// previous state is recorded in the initializer, before the push changes what AfxGetModuleState
// returns.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState) : m_pPrevModuleState(AfxGetModuleState()) {
  AFX_MODULE_STATE* state = pModuleState ? pModuleState : AfxGetAppModuleState();
  StateStack().push_back(state);
  // A library module's application starts on the first entry into its code.
  if (state->m_bDLL && !state->m_bInitDone && state->m_pCurrentWinApp) {
    // Set before InitInstance runs, because that code may enter the module again through another
    // state switch, which would otherwise start the application a second time. The push above has
    // already made the module current for it.
    state->m_bInitDone = TRUE;
    AfxInitModuleApp(state->m_pCurrentWinApp, state->m_strModulePath);
    state->m_pCurrentWinApp->InitInstance();
  }
}

// Removes whatever is on top, not a remembered entry, so these objects must be destroyed in the
// reverse order of their creation, as scoped locals are.
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
  auto& stack = StateStack();
  if (!stack.empty()) stack.pop_back();
}

// ---------------------------------------------------------------- IDispatch of command targets

class CCmdTargetDispatch final : public IDispatch {
 public:
  CCmdTargetDispatch(CCmdTarget* owner, AFX_MODULE_STATE* module) : m_pOwner(owner), m_pModule(module) {}

  // Identity and reference count belong to the owner. A client holding this interface therefore
  // keeps the whole object alive, and the owner deletes this part in its own destructor.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->ExternalQueryInterface(riid, ppv); }
  ULONG AddRef() override { return m_pOwner->ExternalAddRef(); }
  ULONG Release() override { return m_pOwner->ExternalRelease(); }
  // Reports zero type descriptions, which tells clients to work through names and ids alone;
  // GetTypeInfo refuses accordingly.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT cNames, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    // Filled in before any name is looked at, so a failing call leaves no stale id in the caller's
    // array.
    for (UINT i = 0; i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
    if (cNames == 0) return S_OK;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    int level = 0;
    // The search goes from the most derived map towards the bases and ignores case, so a derived
    // entry hides a base entry of the same name.
    for (const AFX_DISPMAP* map = m_pOwner->GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr, ++level) {
      for (int i = 0; map->lpEntries[i].lpszName; ++i) {
        if (strcasecmp(map->lpEntries[i].lpszName, names[0]) == 0) {
          // The id packs the map's distance from the derived class into the upper half and the
          // one-based entry position into the lower. The third entry of the first base map gets (1
          // << 16) | 3 = 65539, which Find takes apart again. Reordering a map or adding a class
          // between two maps changes the ids clients may have kept.
          ids[0] = static_cast<DISPID>((level << 16) | (i + 1));
          // Named arguments are not supported.
          return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
      }
    }
    return DISP_E_UNKNOWNNAME;
  }

  // Runs one member in the module that enabled automation: finds the entry, converts the arguments
  // to the declared types, calls the handler and turns exceptions into result codes. The result is
  // made empty before the first check that can fail, so the caller can clear it after any outcome.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* params, VARIANT* pResult, EXCEPINFO* excep,
                 UINT* argErr) override {
    AFX_MANAGE_STATE(m_pModule);
    if (pResult) VariantInit(pResult);
    // A call that waits (a dialog's loop) lets events through; none of them may
    // enter the same object again.
    if (m_bInCall) return RPC_E_CALL_REJECTED;
    const AFX_DISPMAP_ENTRY* entry = Find(id);
    if (!entry) return DISP_E_MEMBERNOTFOUND;
    // Methods and property reads share the same path, and the flag is not compared with the kind
    // of entry. A call asking only for a property put is answered as an unknown member.
    if (!(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    const UINT cArgs = params ? params->cArgs : 0;
    if (params && params->cNamedArgs) return DISP_E_NONAMEDARGS;
    if (cArgs && !params->rgvarg) return E_POINTER;
    const char* types = entry->lpszParams ? entry->lpszParams : "";
    const UINT nParams = static_cast<UINT>(std::strlen(types));
    // Each byte of the parameter string stands for one argument, and the count must match exactly;
    // there are no optional arguments.
    if (cArgs != nParams) return DISP_E_BADPARAMCOUNT;
    std::vector<VARIANT> args(nParams);
    for (VARIANT& v : args) VariantInit(&v);
    auto clearArgs = [&] {
      for (VARIANT& v : args) VariantClear(&v);
    };
    for (UINT i = 0; i < nParams; ++i) {
      // With three arguments, the handler's first (i = 0) comes from rgvarg[2] and its last (i =
      // 2) from rgvarg[0].
      const UINT src = cArgs - 1 - i;  // rgvarg holds the last argument first
      const VARIANT* from = &params->rgvarg[src];
      // Script-like callers may pass a reference to a variant instead of the value. One such level
      // is followed before the conversion.
      if (from->vt == (VT_VARIANT | VT_BYREF) && from->pvarVal) from = from->pvarVal;
      const VARTYPE want = static_cast<BYTE>(types[i]);
      HRESULT hr = want == VT_VARIANT ? VariantCopy(&args[i], from) : VariantChangeType(&args[i], from, 0, want);
      if (FAILED(hr)) {
        clearArgs();
        // The position is reported in rgvarg order, as the caller laid the array out, not in the
        // handler's order.
        if (argErr) *argErr = src;
        return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
      }
    }
    VARIANT result;
    VariantInit(&result);
    result.vt = entry->vt;
    HRESULT hr = S_OK;
    // The handler may cause the last client reference to go. This extra one keeps the owner, and
    // with it this object, alive until the result has been delivered.
    m_pOwner->ExternalAddRef();
    m_bInCall = true;
    // No C++ exception may cross the COM boundary. The framework throws pointers, so each branch
    // deletes what it caught. The two specific types come before CException, which would match
    // them as well; a COleException becomes a plain result code without exception details.
    try {
      hr = entry->pfn(m_pOwner, args.data(), &result);
    } catch (COleDispatchException* e) {
      FillException(excep, e->m_strDescription, e->m_scError);
      e->Delete();
      hr = DISP_E_EXCEPTION;
    } catch (COleException* e) {
      hr = e->m_sc;
      e->Delete();
    } catch (CException* e) {
      FillException(excep, e->GetErrorText(), E_FAIL);
      e->Delete();
      hr = DISP_E_EXCEPTION;
    } catch (...) {
      FillException(excep, "the object failed", E_FAIL);
      hr = DISP_E_EXCEPTION;
    }
    m_bInCall = false;
    clearArgs();
    // A member without a return value, or a failed call, hands back an empty variant whatever the
    // handler left in the result.
    if (entry->vt == VT_EMPTY || FAILED(hr)) {
      if (result.vt != VT_BSTR) result.vt = VT_EMPTY;
      VariantClear(&result);
    }
    // A plain structure copy moves ownership of any string or interface to the caller, so the
    // local result must not be cleared in that case.
    if (pResult) *pResult = result;
    else VariantClear(&result);
    // This may delete the owner and this object along with it, so nothing but locals may be used
    // from here on.
    m_pOwner->ExternalRelease();
    return hr;
  }

  AFX_MODULE_STATE* module() const { return m_pModule; }
  CCmdTarget* owner() const { return m_pOwner; }

 private:
  // Reverses the packing done in GetIDsOfNames: 65539 gives level 1 and index 2. Zero and negative
  // ids, which COM reserves for standard members, are refused.
  const AFX_DISPMAP_ENTRY* Find(DISPID id) const {
    const int level = static_cast<int>((static_cast<DWORD>(id) >> 16) & 0x7FFF);
    const int index = static_cast<int>(id & 0xFFFF) - 1;
    if (id <= 0 || index < 0) return nullptr;
    const AFX_DISPMAP* map = m_pOwner->GetDispatchMap();
    for (int l = 0; map && l < level; ++l) map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr;
    if (!map) return nullptr;
    // The entry table has no stored length, only a final entry without a name. Walking it keeps an
    // index made up by a client from reading past the end.
    for (int i = 0; map->lpEntries[i].lpszName; ++i)
      if (i == index) return &map->lpEntries[i];
    return nullptr;
  }
  // The string allocated here belongs to the caller, which has to free it. A zero code is replaced
  // so that a failure never carries a success value.
  static void FillException(EXCEPINFO* excep, const CString& description, SCODE sc) {
    if (!excep) return;
    std::memset(excep, 0, sizeof *excep);
    excep->bstrDescription = SysAllocStringByteLen(description.GetString(), static_cast<UINT>(description.GetLength()));
    excep->scode = sc ? sc : DISP_E_EXCEPTION;
  }

  // Not counted: the owner holds this object, and a reference back would keep both alive for ever.
  CCmdTarget* m_pOwner;
  // The state that was current when EnableAutomation ran; Invoke and the final release switch to
  // it.
  AFX_MODULE_STATE* m_pModule;
  bool m_bInCall = false;
};

CCmdTarget::~CCmdTarget() { delete m_pDispatchImpl; }

// Remembers the current module state, so it must be called while the object's own module is
// current. Further calls change nothing.
void CCmdTarget::EnableAutomation() {
  if (!m_pDispatchImpl) m_pDispatchImpl = new CCmdTargetDispatch(this, AfxGetModuleState());
}

// Null until EnableAutomation has run. Without bAddRef the pointer is only borrowed and must not
// be released by the caller.
IDispatch* CCmdTarget::GetIDispatch(BOOL bAddRef) {
  if (!m_pDispatchImpl) return nullptr;
  if (bAddRef) ExternalAddRef();
  return m_pDispatchImpl;
}

// Recognizes only interfaces made by this framework; null or another implementation gives null.
// The returned object gets no extra reference.
CCmdTarget* CCmdTarget::FromIDispatch(IDispatch* lpDispatch) {
  auto* impl = dynamic_cast<CCmdTargetDispatch*>(lpDispatch);
  return impl ? impl->owner() : nullptr;
}

ULONG CCmdTarget::ExternalAddRef() { return static_cast<ULONG>(++m_dwRef); }

ULONG CCmdTarget::ExternalRelease() {
  if (m_dwRef <= 0) return 0;
  LONG n = --m_dwRef;
  if (n == 0) {
    // The module is switched before OnFinalRelease, whose default deletes the object. The count to
    // return is already in a local, so no member is read after that.
    AFX_MANAGE_STATE(m_pDispatchImpl ? m_pDispatchImpl->module() : AfxGetModuleState());
    OnFinalRelease();
  }
  return static_cast<ULONG>(n);
}

HRESULT CCmdTarget::ExternalQueryInterface(REFIID iid, void** ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  bool answers = iid == IID_IUnknown || iid == IID_IDispatch;
  // A class may list further interface ids in an array ended by null. All of them are answered
  // with the same IDispatch pointer, since they differ only in name to the client. Without
  // EnableAutomation nothing is answered.
  if (const IID* const* ids = GetDispatchInterfaces())
    for (; !answers && *ids; ++ids) answers = **ids == iid;
  if (m_pDispatchImpl && answers) {
    *ppvObj = static_cast<IDispatch*>(m_pDispatchImpl);
    ExternalAddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

void CCmdTarget::OnFinalRelease() { delete this; }
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return nullptr; }
const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() { return nullptr; }

// The last client's release closes the document through its normal path instead of deleting it
// directly.
void CDocument::OnFinalRelease() { OnCloseDocument(); }

// Stores an integer result in the declared width, and types not named here become VT_I4. Values
// are narrowed without a range check: 70000 stored as VT_I2 becomes 70000 - 65536 = 4464. Booleans
// are mapped explicitly, because VARIANT_TRUE is -1 and not 1.
void AfxDispSetResult(VARIANT* pResult, VARTYPE vt, long nValue) {
  if (vt == VT_BOOL) {
    pResult->vt = VT_BOOL;
    pResult->boolVal = nValue ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vt == VT_I2) {
    pResult->vt = VT_I2;
    pResult->iVal = static_cast<SHORT>(nValue);
  } else if (vt == VT_UI1) {
    pResult->vt = VT_UI1;
    pResult->bVal = static_cast<BYTE>(nValue);
  } else {
    pResult->vt = VT_I4;
    pResult->lVal = static_cast<LONG>(nValue);
  }
}
// Takes a byte count, so embedded zero bytes are kept; a negative count gives an empty string.
void AfxDispSetResult(VARIANT* pResult, VARTYPE, const char* s, int n) {
  pResult->vt = VT_BSTR;
  pResult->bstrVal = SysAllocStringByteLen(s, static_cast<UINT>(n > 0 ? n : 0));
}

// ---------------------------------------------------------------- exceptions

void CException::Delete() { delete this; }
BOOL CException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT*) const {
  if (lpszError && nMaxError) lpszError[0] = '\0';
  return FALSE;
}
// Asks the most derived GetErrorMessage and cuts the text to 511 characters plus the end mark. A
// class that supplies no message gives an empty string.
CString CException::GetErrorText() const {
  char buf[512];
  return GetErrorMessage(buf, sizeof buf) ? CString(buf) : CString();
}
void AfxThrowMemoryException() {
  auto* e = new COleException;
  e->m_sc = E_OUTOFMEMORY;
  // A catch clause goes by the static type of the pointer. Thrown this way, the exception reaches
  // handlers for CException* but passes by those for COleException*, although
  // COleException::Process still finds its code through dynamic_cast.
  throw static_cast<CException*>(e);
}
void AfxThrowNotSupportedException() {
  auto* e = new COleException;
  e->m_sc = E_NOTIMPL;
  throw static_cast<CException*>(e);
}
// Reduces an exception to one failure code; null and types without a code of their own give
// E_UNEXPECTED.
SCODE COleException::Process(const CException* e) {
  if (auto* o = dynamic_cast<const COleException*>(e)) return o->m_sc;
  if (auto* d = dynamic_cast<const COleDispatchException*>(e)) return d->m_scError ? d->m_scError : DISP_E_EXCEPTION;
  return E_UNEXPECTED;
}
BOOL COleException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT*) const {
  if (!lpszError || !nMaxError) return FALSE;
  std::snprintf(lpszError, nMaxError, "%s (0x%08X)", ComErrorText(m_sc), static_cast<unsigned>(m_sc));
  return TRUE;
}
BOOL COleDispatchException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT*) const {
  if (!lpszError || !nMaxError) return FALSE;
  if (m_strDescription.IsEmpty())
    std::snprintf(lpszError, nMaxError, "%s (0x%08X)", ComErrorText(m_scError), static_cast<unsigned>(m_scError));
  else
    std::snprintf(lpszError, nMaxError, "%s", m_strDescription.GetString());
  return TRUE;
}
void AfxThrowOleException(SCODE sc) {
  auto* e = new COleException;
  e->m_sc = sc;
  throw e;
}
void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
  auto* e = new COleDispatchException;
  e->m_wCode = wCode;
  e->m_scError = DISP_E_EXCEPTION;
  e->m_strDescription = lpszDescription;
  e->m_dwHelpContext = nHelpID;
  throw e;
}

// ---------------------------------------------------------------- dispatch driver

COleDispatchDriver::COleDispatchDriver() = default;
// Takes over the caller's reference without adding one; with b FALSE the driver never releases it.
COleDispatchDriver::COleDispatchDriver(LPDISPATCH p, BOOL b) : m_lpDispatch(p), m_bAutoRelease(b) {}
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& o) : m_lpDispatch(o.m_lpDispatch) {
  if (m_lpDispatch) m_lpDispatch->AddRef();
}
COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& o) {
  if (this != &o) {
    // The new object is referenced before the old one is released. If both drivers hold the same
    // object, the other order could destroy it in between.
    if (o.m_lpDispatch) o.m_lpDispatch->AddRef();
    ReleaseDispatch();
    m_lpDispatch = o.m_lpDispatch;
    m_bAutoRelease = TRUE;
  }
  return *this;
}
COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

// The previous object is released first, so after a failure the driver is empty and does not fall
// back to it. Success without a pointer is treated as a failure too.
BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* pError) {
  ReleaseDispatch();
  LPDISPATCH p = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&p));
  if (FAILED(hr) || !p) {
    if (pError) pError->m_sc = FAILED(hr) ? hr : E_NOINTERFACE;
    return FALSE;
  }
  m_lpDispatch = p;
  m_bAutoRelease = TRUE;
  return TRUE;
}

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR lpszProgID, COleException* pError) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(lpszProgID, &clsid);
  if (FAILED(hr)) {
    if (pError) pError->m_sc = hr;
    return FALSE;
  }
  return CreateDispatch(clsid, pError);
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH p, BOOL b) {
  ReleaseDispatch();
  m_lpDispatch = p;
  m_bAutoRelease = b;
}
// The reference passes to the caller, and the later destructor finds nothing to release.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH p = m_lpDispatch;
  m_lpDispatch = nullptr;
  return p;
}
void COleDispatchDriver::ReleaseDispatch() {
  LPDISPATCH p = m_lpDispatch;
  // Cleared before Release, because the object's last release can run code that comes back to this
  // driver; it then finds it empty.
  m_lpDispatch = nullptr;
  if (p && m_bAutoRelease) {
    p->Release();
    // The object may have been a library's last: let it go.
    CoFreeUnusedLibraries();
  }
}

void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                      const BYTE* pbParamInfo, ...) {
  va_list args;
  va_start(args, pbParamInfo);
  try {
    InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

// Does the work for InvokeHelper and SetProperty. The parameter string decides how many variadic
// arguments are read and as what type, so it must match the call exactly. Failures leave as
// exceptions, after the argument variants have been freed.
void COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                       const BYTE* pbParamInfo, va_list argList) {
  if (!m_lpDispatch) AfxThrowOleException(E_POINTER);
  const char* types = reinterpret_cast<const char*>(pbParamInfo ? pbParamInfo : reinterpret_cast<const BYTE*>(""));
  const UINT n = static_cast<UINT>(std::strlen(types));
  std::vector<VARIANT> v(n);
  for (VARIANT& a : v) VariantInit(&a);
  auto freeArgs = [&] {
    for (VARIANT& a : v) VariantClear(&a);
  };
  // rgvarg holds the last argument first.
  for (UINT i = 0; i < n; ++i) {
    // With two parameters, the first one read goes to v[1] and the second to v[0].
    VARIANT& a = v[n - 1 - i];
    switch (static_cast<BYTE>(types[i])) {
      // Read as long, which is 64 bits wide on 64-bit Linux, and then narrowed; callers have to
      // pass a long and not an int.
      case VT_I4: a.vt = VT_I4; a.lVal = static_cast<LONG>(va_arg(argList, long)); break;
      // Variadic calls promote short and BYTE to int, so they must be read back as int.
      case VT_I2: a.vt = VT_I2; a.iVal = static_cast<SHORT>(va_arg(argList, int)); break;
      case VT_UI1: a.vt = VT_UI1; a.bVal = static_cast<BYTE>(va_arg(argList, int)); break;
      case VT_BOOL: a.vt = VT_BOOL; a.boolVal = va_arg(argList, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
      case VT_BSTR: {
        const char* s = va_arg(argList, const char*);
        a.vt = VT_BSTR;
        a.bstrVal = SysAllocString(s ? s : "");
        if (!a.bstrVal) {
          freeArgs();
          AfxThrowOleException(E_OUTOFMEMORY);
        }
        break;
      }
      case VT_DISPATCH:
        a.vt = VT_DISPATCH;
        a.pdispVal = va_arg(argList, LPDISPATCH);
        // freeArgs releases every interface in the array, so the caller's reference needs a second
        // one beside it.
        if (a.pdispVal) a.pdispVal->AddRef();
        break;
      case VT_VARIANT: {
        const VARIANT* src = va_arg(argList, const VARIANT*);
        // A null pointer leaves the argument empty, as VariantInit set it.
        if (src) VariantCopy(&a, src);
        break;
      }
      default:
        freeArgs();
        AfxThrowOleException(DISP_E_BADVARTYPE);
    }
  }
  DISPPARAMS params{n ? v.data() : nullptr, nullptr, n, 0};
  DISPID putId = DISPID_PROPERTYPUT;
  if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // COM expects the new value of a property to be a named argument with this special id. It
    // applies to rgvarg[0], which is the last argument in the call.
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &putId;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  UINT argErr = 0;
  LPDISPATCH disp = m_lpDispatch;
  // The call can lead back to code that releases or replaces this driver's object. The local
  // pointer with its own reference keeps the target alive until Invoke returns.
  disp->AddRef();
  HRESULT hr = E_UNEXPECTED;
  try {
    hr = disp->Invoke(dwDispID, IID_NULL, 0, wFlags, &params, &result, &excep, &argErr);
  } catch (...) {
    // An object outside the framework that throws: an error, not the caller's crash.
    VariantInit(&result);
    hr = DISP_E_EXCEPTION;
  }
  disp->Release();
  freeArgs();
  if (FAILED(hr)) {
    VariantClear(&result);
    if (hr == DISP_E_EXCEPTION) {
      auto* e = new COleDispatchException;
      // A server may report an exception without a code, and the thrown object still needs a
      // failure value. The strings belong to this side after the call, so they are freed once
      // copied.
      e->m_scError = excep.scode ? excep.scode : DISP_E_EXCEPTION;
      e->m_wCode = excep.wCode;
      if (excep.bstrDescription)
        e->m_strDescription = CString(excep.bstrDescription, static_cast<int>(SysStringByteLen(excep.bstrDescription)));
      if (excep.bstrSource) e->m_strSource = excep.bstrSource;
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrSource);
      SysFreeString(excep.bstrHelpFile);
      throw e;
    }
    AfxThrowOleException(hr);
  }
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
  if (vtRet == VT_EMPTY || !pvRet) {
    VariantClear(&result);
    return;
  }
  // The result is handed over as it is, and the caller has to clear it. What pvRet held before is
  // overwritten without being cleared, so it should be empty.
  if (vtRet == VT_VARIANT) {
    *static_cast<VARIANT*>(pvRet) = result;
    return;
  }
  VARIANT conv;
  VariantInit(&conv);
  // The server may answer in another type than asked for: a VT_I2 of 5 requested as VT_I4 arrives
  // as the long 5.
  hr = VariantChangeType(&conv, &result, 0, vtRet);
  VariantClear(&result);
  if (FAILED(hr)) AfxThrowOleException(DISP_E_TYPEMISMATCH);
  switch (vtRet) {
    case VT_I4: *static_cast<long*>(pvRet) = conv.lVal; break;
    case VT_I2: *static_cast<short*>(pvRet) = conv.iVal; break;
    case VT_UI1: *static_cast<BYTE*>(pvRet) = conv.bVal; break;
    // VARIANT_TRUE is -1, so the value is turned into the framework's TRUE, which callers may
    // compare with.
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = conv.boolVal ? TRUE : FALSE; break;
    case VT_BSTR:
      *static_cast<CString*>(pvRet) =
          CString(conv.bstrVal ? conv.bstrVal : "", static_cast<int>(SysStringByteLen(conv.bstrVal)));
      break;
    default:
      VariantClear(&conv);
      AfxThrowOleException(DISP_E_BADVARTYPE);
  }
  VariantClear(&conv);
}

void COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  const_cast<COleDispatchDriver*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp,
                                                      reinterpret_cast<const BYTE*>(VTS_NONE));
}

// Builds a one-character parameter string from the type, for example {8, 0} for VT_BSTR. The type
// code must therefore fit in one byte, and VT_EMPTY would end the string at once and send no
// value.
void COleDispatchDriver::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  va_list args;
  va_start(args, vtProp);
  const char types[2] = {static_cast<char>(vtProp), 0};
  try {
    InvokeHelperV(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(types), args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

// ---------------------------------------------------------------- class factories

class COleObjectFactory::FactoryImpl final : public IClassFactory {
 public:
  explicit FactoryImpl(COleObjectFactory* owner) : m_pOwner(owner) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object: references only count its clients.
  ULONG AddRef() override { return static_cast<ULONG>(++m_pOwner->m_pModuleState->m_nFactoryRefs); }
  // The count is shared by all factories of the module and is read by AfxDllCanUnloadNow. It stops
  // at zero, and reaching zero deletes nothing.
  ULONG Release() override {
    LONG& n = m_pOwner->m_pModuleState->m_nFactoryRefs;
    if (n > 0) --n;
    return static_cast<ULONG>(n);
  }
  HRESULT LockServer(BOOL fLock) override {
    // The lock counts for the current module, so the factory's own has to be current before it is
    // taken or dropped.
    AFX_MANAGE_STATE(m_pOwner->m_pModuleState);
    if (fLock) AfxOleLockApp();
    else AfxOleUnlockApp();
    return S_OK;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The new object usually enables automation while it is built and then records the current
    // state, which must be this module's.
    AFX_MANAGE_STATE(m_pOwner->m_pModuleState);
    CCmdTarget* object = nullptr;
    try {
      object = m_pOwner->OnCreateObject();
    } catch (CException* e) {
      e->Delete();
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    if (!object) return E_OUTOFMEMORY;
    // If the object does not support the requested interface, the release below drops the only
    // reference and destroys it, so a failed request leaves no object behind.
    HRESULT hr = object->ExternalQueryInterface(riid, ppv);
    // The creator's reference goes; the one handed out (if any) keeps the object.
    object->ExternalRelease();
    return hr;
  }

 private:
  COleObjectFactory* m_pOwner;
};

// The factory's own address tells which library it lives in, so it is meant to be a static object
// there. It is put at the front of the module's list, which therefore runs from the newest factory
// to the oldest.
COleObjectFactory::COleObjectFactory(REFCLSID clsid, const CRuntimeClass* rc, BOOL bMulti, LPCTSTR progId)
    : m_pModuleState(AfxModuleStateFor(this, TRUE)), m_clsid(clsid), m_pRuntimeClass(rc), m_bMultiInstance(bMulti),
      m_lpszProgID(progId), m_pImpl(new FactoryImpl(this)) {
  m_pNextFactory = m_pModuleState->m_pFactoryFirst;
  m_pModuleState->m_pFactoryFirst = this;
}

COleObjectFactory::~COleObjectFactory() {
  Revoke();
  // The module's state may already be gone when the library is unloading.
  auto& states = ModuleStates();
  // The saved pointer is only compared, not followed, until it is known to be valid. The
  // application's state needs its own test because it is not in the map.
  bool alive = m_pModuleState == AfxGetAppModuleState();
  for (const auto& [base, st] : states)
    if (st == m_pModuleState) alive = true;
  if (alive) {
    // Walks the links themselves and not the factories, so removing the first one needs no special
    // case.
    for (COleObjectFactory** p = &m_pModuleState->m_pFactoryFirst; *p; p = &(*p)->m_pNextFactory) {
      if (*p == this) {
        *p = m_pNextFactory;
        break;
      }
    }
  }
  delete m_pImpl;
}

IClassFactory* COleObjectFactory::GetClassFactory() { return m_pImpl; }

BOOL COleObjectFactory::Register() {
  if (m_dwRegister) return TRUE;
  if (m_pModuleState->m_bDLL) {
    // A library's class objects are handed out by DllGetClassObject.
    m_dwRegister = ~0u;
    return TRUE;
  }
  DWORD cookie = 0;
  // Single use gives each client request its own program instance, while multiple use lets one
  // running program create all the objects.
  HRESULT hr = CoRegisterClassObject(m_clsid, m_pImpl, CLSCTX_LOCAL_SERVER,
                                     m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &cookie);
  if (FAILED(hr)) {
    std::fprintf(stderr, "automation: cannot register the class %s: %s\n", m_lpszProgID ? m_lpszProgID : "",
                 ComErrorText(hr));
    return FALSE;
  }
  m_dwRegister = cookie;
  // A program that serves objects runs without a window of its own until they go.
  g_bServing = TRUE;
  g_bUserCtrl = FALSE;
  return TRUE;
}

void COleObjectFactory::Revoke() {
  if (!m_dwRegister) return;
  if (m_dwRegister != ~0u) CoRevokeClassObject(m_dwRegister);
  m_dwRegister = 0;
}

namespace {
std::string HexGuid(REFGUID g) {
  // The text form of a GUID has 38 characters with its braces, so 39 bytes with the end mark fit.
  char buf[40];
  StringFromGUID2(g, buf, sizeof buf);
  return buf;
}
// Creates the key if needed and writes its unnamed default value. The size includes the
// terminating zero, as REG_SZ requires.
bool SetDefault(const std::string& key, const std::string& value) {
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                     nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueEx(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}
std::string ProgramPath() {
  char buf[PATH_MAX];
  // readlink adds no end mark, so one byte is kept free for it. A failure gives an empty path,
  // which makes UpdateRegistry stop before it writes anything.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}
}  // namespace

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
  const std::string clsidKey = "CLSID\\" + HexGuid(m_clsid);
  const std::string progId = m_lpszProgID ? m_lpszProgID : "";
  if (!bRegister) {
    bool ok = orlix::RegDeleteTree(HKEY_CLASSES_ROOT, clsidKey.c_str()) == ERROR_SUCCESS;
    if (!progId.empty()) ok = orlix::RegDeleteTree(HKEY_CLASSES_ROOT, progId.c_str()) == ERROR_SUCCESS && ok;
    return ok;
  }
  const std::string name = m_strTypeName.IsEmpty() ? progId : std::string(m_strTypeName.GetString());
  const bool dll = m_pModuleState->m_bDLL;
  const std::string server = dll ? std::string(m_pModuleState->m_strModulePath.GetString()) : ProgramPath();
  if (server.empty()) return FALSE;
  bool ok = true;
  if (!progId.empty()) {
    // The write stands before "&& ok", so it is carried out even when an earlier one failed; one
    // failure still makes the result FALSE.
    ok = SetDefault(progId, name) && ok;
    ok = SetDefault(progId + "\\CLSID", HexGuid(m_clsid)) && ok;
  }
  ok = SetDefault(clsidKey, name) && ok;
  if (!progId.empty()) ok = SetDefault(clsidKey + "\\ProgID", progId) && ok;
  ok = SetDefault(clsidKey + (dll ? "\\InprocServer32" : "\\LocalServer32"), server) && ok;
  return ok ? TRUE : FALSE;
}

// Covers only the current module's factories. One that fails does not stop the rest, but the
// result is then FALSE.
BOOL COleObjectFactory::RegisterAll() {
  BOOL ok = TRUE;
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryFirst; f; f = f->m_pNextFactory)
    if (!f->Register()) ok = FALSE;
  return ok;
}

void COleObjectFactory::RevokeAll() {
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryFirst; f; f = f->m_pNextFactory) f->Revoke();
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
  BOOL ok = TRUE;
  // A template server has GUID_NULL until ConnectTemplate runs, and such a factory must not write
  // keys under an empty class id.
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryFirst; f; f = f->m_pNextFactory)
    if (f->m_clsid != GUID_NULL && !f->UpdateRegistry(bRegister)) ok = FALSE;
  return ok;
}

COleObjectFactory* COleObjectFactory::FindFactory(REFCLSID clsid) {
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryFirst; f; f = f->m_pNextFactory)
    if (f->m_clsid == clsid) return f;
  return nullptr;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
  if (!m_pRuntimeClass) return nullptr;
  CObject* o = m_pRuntimeClass->CreateObject();
  auto* target = dynamic_cast<CCmdTarget*>(o);
  // An object that is no command target cannot serve automation and has no other owner, so it is
  // deleted here.
  if (!target) delete o;
  return target;
}

// ---------------------------------------------------------------- template server

COleTemplateServer::COleTemplateServer() : COleObjectFactory(GUID_NULL, nullptr, FALSE, nullptr) {}
COleTemplateServer::~COleTemplateServer() = default;

// Must run before the server is registered, since it supplies the class id and names used for
// that. m_lpszProgID points into m_strProgID, so that string must stay unchanged as long as the
// pointer is in use.
void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance) {
  m_clsid = clsid;
  m_pDocTemplate = pDocTemplate;
  m_bMultiInstance = bMultiInstance;
  CString s;
  if (pDocTemplate && pDocTemplate->GetDocString(s, CDocTemplate::regFileTypeId) && !s.IsEmpty()) m_strProgID = s;
  m_lpszProgID = m_strProgID.IsEmpty() ? nullptr : m_strProgID.GetString();
  s.Empty();
  if (pDocTemplate && pDocTemplate->GetDocString(s, CDocTemplate::regFileTypeName)) m_strTypeName = s;
}

void COleTemplateServer::UpdateRegistry(OLE_APPTYPE, LPCTSTR*, LPCTSTR*) { COleObjectFactory::UpdateRegistry(TRUE); }
BOOL COleTemplateServer::UpdateRegistry(BOOL bRegister) { return COleObjectFactory::UpdateRegistry(bRegister); }

CCmdTarget* COleTemplateServer::OnCreateObject() {
  if (!m_pDocTemplate) return nullptr;
  // A new document with its frame and views, not shown.
  CDocument* doc = m_pDocTemplate->OpenDocumentFile(nullptr, FALSE);
  if (doc && !doc->IsAutomationEnabled()) {
    std::fprintf(stderr, "automation: the template's document does not enable automation\n");
    return nullptr;
  }
  return doc;
}

// ---------------------------------------------------------------- application side

BOOL AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)); }

void AfxOleLockApp() { ++AfxGetModuleState()->m_nObjectCount; }

void AfxOleUnlockApp() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_nObjectCount > 0) --state->m_nObjectCount;
  // A library does not end its host, and a program under user control stays open after its last
  // object.
  if (state->m_bDLL || state->m_nObjectCount > 0 || g_bUserCtrl) return;
  // A program that ran for its objects only ends with the last of them.
  if (auto* app = QCoreApplication::instance())
    QTimer::singleShot(0, app, [] {
      if (AfxOleCanExitApp() && !g_bUserCtrl) QCoreApplication::exit(0);
    });
}

// Only objects counted for the application matter here; those of loaded libraries do not keep the
// program running.
BOOL AfxOleCanExitApp() { return AfxGetAppModuleState()->m_nObjectCount == 0; }
void AfxOleSetUserCtrl(BOOL bUserCtrl) { g_bUserCtrl = bUserCtrl; }
BOOL AfxOleGetUserCtrl() { return g_bUserCtrl; }
BOOL AfxOleIsServing() { return g_bServing; }

HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The search covers the current module alone, so a library has to make its own state current
  // before calling this.
  COleObjectFactory* f = COleObjectFactory::FindFactory(rclsid);
  if (!f) return CLASS_E_CLASSNOTAVAILABLE;
  return f->GetClassFactory()->QueryInterface(riid, ppv);
}

// Both counts must be zero: a client that holds only a factory, without any object, still needs
// the library's code.
HRESULT AfxDllCanUnloadNow() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  return state->m_nObjectCount == 0 && state->m_nFactoryRefs == 0 ? S_OK : S_FALSE;
}

HRESULT AfxDllRegisterServer() { return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS; }
HRESULT AfxDllUnregisterServer() { return COleObjectFactory::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS; }

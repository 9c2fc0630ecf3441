// Automation on the framework (placeholder bodies).
#include "framework/oleauto.h"

#include "framework/app.h"
#include "framework/doc.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)
IMPLEMENT_DYNAMIC(COleTemplateServer, COleObjectFactory)

CCmdTarget::~CCmdTarget() = default;
void CCmdTarget::EnableAutomation() {}
IDispatch* CCmdTarget::GetIDispatch(BOOL) { return nullptr; }
CCmdTarget* CCmdTarget::FromIDispatch(IDispatch*) { return nullptr; }
ULONG CCmdTarget::ExternalAddRef() { return static_cast<ULONG>(++m_dwRef); }
ULONG CCmdTarget::ExternalRelease() {
  LONG n = --m_dwRef;
  if (n == 0) OnFinalRelease();
  return static_cast<ULONG>(n);
}
HRESULT CCmdTarget::ExternalQueryInterface(REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return E_NOINTERFACE;
}
void CCmdTarget::OnFinalRelease() { delete this; }
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return nullptr; }
const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() { return nullptr; }

AFX_MODULE_STATE::AFX_MODULE_STATE(const void* hModule, const char* lpszPath, BOOL bDLL)
    : m_hModule(hModule), m_strModulePath(lpszPath), m_bDLL(bDLL) {}
AFX_MODULE_STATE* AfxGetAppModuleState() {
  static AFX_MODULE_STATE state(nullptr, "", FALSE);
  return &state;
}
AFX_MODULE_STATE* AfxModuleStateFor(const void*) { return AfxGetAppModuleState(); }
AFX_MODULE_STATE* AfxGetModuleState() { return AfxGetAppModuleState(); }
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE*) : m_pPrevModuleState(nullptr) {}
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() = default;

void AfxDispSetResult(VARIANT* pResult, VARTYPE vt, long nValue) {
  if (vt == VT_BOOL) {
    pResult->vt = VT_BOOL;
    pResult->boolVal = nValue ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    pResult->vt = VT_I4;
    pResult->lVal = static_cast<LONG>(nValue);
  }
}
void AfxDispSetResult(VARIANT* pResult, VARTYPE, const char* s, int n) {
  pResult->vt = VT_BSTR;
  pResult->bstrVal = SysAllocStringByteLen(s, static_cast<UINT>(n));
}

void CException::Delete() { delete this; }
BOOL CException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT*) const {
  if (lpszError && nMaxError) lpszError[0] = '\0';
  return FALSE;
}
CString CException::GetErrorText() const {
  char buf[512];
  return GetErrorMessage(buf, sizeof buf) ? CString(buf) : CString();
}
void AfxThrowMemoryException() { throw new CException; }
void AfxThrowNotSupportedException() { throw new CException; }
SCODE COleException::Process(const CException* e) {
  if (auto* o = dynamic_cast<const COleException*>(e)) return o->m_sc;
  if (auto* d = dynamic_cast<const COleDispatchException*>(e)) return d->m_scError ? d->m_scError : DISP_E_EXCEPTION;
  return E_UNEXPECTED;
}
BOOL COleException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT*) const {
  if (!lpszError || !nMaxError) return FALSE;
  snprintf(lpszError, nMaxError, "%s", ComErrorText(m_sc));
  return TRUE;
}
BOOL COleDispatchException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT*) const {
  if (!lpszError || !nMaxError) return FALSE;
  snprintf(lpszError, nMaxError, "%s", m_strDescription.IsEmpty() ? ComErrorText(m_scError) : m_strDescription.GetString());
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
  e->m_strDescription = lpszDescription;
  e->m_dwHelpContext = nHelpID;
  throw e;
}

COleDispatchDriver::COleDispatchDriver() = default;
COleDispatchDriver::COleDispatchDriver(LPDISPATCH p, BOOL b) : m_lpDispatch(p), m_bAutoRelease(b) {}
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& o) : m_lpDispatch(o.m_lpDispatch) {
  if (m_lpDispatch) m_lpDispatch->AddRef();
}
COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& o) {
  if (this != &o) {
    ReleaseDispatch();
    m_lpDispatch = o.m_lpDispatch;
    m_bAutoRelease = TRUE;
    if (m_lpDispatch) m_lpDispatch->AddRef();
  }
  return *this;
}
COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }
BOOL COleDispatchDriver::CreateDispatch(LPCTSTR, COleException* e) {
  if (e) e->m_sc = REGDB_E_CLASSNOTREG;
  return FALSE;
}
BOOL COleDispatchDriver::CreateDispatch(REFCLSID, COleException* e) {
  if (e) e->m_sc = REGDB_E_CLASSNOTREG;
  return FALSE;
}
void COleDispatchDriver::AttachDispatch(LPDISPATCH p, BOOL b) {
  ReleaseDispatch();
  m_lpDispatch = p;
  m_bAutoRelease = b;
}
LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH p = m_lpDispatch;
  m_lpDispatch = nullptr;
  return p;
}
void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}
void COleDispatchDriver::InvokeHelper(DISPID, WORD, VARTYPE, void*, const BYTE*, ...) { AfxThrowOleException(E_NOTIMPL); }
void COleDispatchDriver::InvokeHelperV(DISPID, WORD, VARTYPE, void*, const BYTE*, va_list) { AfxThrowOleException(E_NOTIMPL); }
void COleDispatchDriver::GetProperty(DISPID, VARTYPE, void*) const { AfxThrowOleException(E_NOTIMPL); }
void COleDispatchDriver::SetProperty(DISPID, VARTYPE, ...) { AfxThrowOleException(E_NOTIMPL); }

class COleObjectFactory::FactoryImpl {};
COleObjectFactory::COleObjectFactory(REFCLSID clsid, const CRuntimeClass* rc, BOOL bMulti, LPCTSTR progId)
    : m_pModuleState(AfxGetAppModuleState()), m_clsid(clsid), m_pRuntimeClass(rc), m_bMultiInstance(bMulti),
      m_lpszProgID(progId), m_pImpl(nullptr) {}
COleObjectFactory::~COleObjectFactory() = default;
BOOL COleObjectFactory::Register() { return TRUE; }
void COleObjectFactory::Revoke() {}
BOOL COleObjectFactory::UpdateRegistry(BOOL) { return TRUE; }
BOOL COleObjectFactory::RegisterAll() { return TRUE; }
void COleObjectFactory::RevokeAll() {}
BOOL COleObjectFactory::UpdateRegistryAll(BOOL) { return TRUE; }
COleObjectFactory* COleObjectFactory::FindFactory(REFCLSID) { return nullptr; }
CCmdTarget* COleObjectFactory::OnCreateObject() { return nullptr; }
IClassFactory* COleObjectFactory::GetClassFactory() { return nullptr; }

COleTemplateServer::COleTemplateServer() : COleObjectFactory(GUID_NULL, nullptr, FALSE, nullptr) {}
COleTemplateServer::~COleTemplateServer() = default;
void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* p, BOOL bMulti) {
  m_clsid = clsid;
  m_pDocTemplate = p;
  m_bMultiInstance = bMulti;
}
void COleTemplateServer::UpdateRegistry(OLE_APPTYPE, LPCTSTR*, LPCTSTR*) {}
BOOL COleTemplateServer::UpdateRegistry(BOOL) { return TRUE; }
CCmdTarget* COleTemplateServer::OnCreateObject() { return nullptr; }

BOOL AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)); }
void AfxOleLockApp() {}
void AfxOleUnlockApp() {}
BOOL AfxOleCanExitApp() { return TRUE; }
void AfxOleSetUserCtrl(BOOL) {}
BOOL AfxOleGetUserCtrl() { return TRUE; }
HRESULT AfxDllGetClassObject(REFCLSID, REFIID, LPVOID* ppv) {
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
HRESULT AfxDllCanUnloadNow() { return S_OK; }
HRESULT AfxDllRegisterServer() { return S_OK; }
HRESULT AfxDllUnregisterServer() { return S_OK; }

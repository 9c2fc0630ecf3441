/*
 * Calls the members of an alert module through its dispatch interface, using fixed dispatch ids
 * picked by module kind instead of looking names up. CreateModule has to succeed first; without a
 * module the calls return at once. Exceptions that the framework throws as pointers are freed here
 * and leave as ModuleCallError values, so callers have one type to catch.
 */
#include "alerts/trap_module_driver.h"

const char* const kSoundModuleProgId = "VelkoraOrlix.Sondrel.1";
const char* const kDdeModuleProgId = "VelkoraOrlix.Pashel.1";
const char* const kEMailModuleProgId = "VelkoraOrlix.Postwick.1";

namespace {

// Null means that no replacement was set, and CurrentScreenModuleProgId then asks the system.
VersionQuery& Query() {
  static VersionQuery query = nullptr;
  return query;
}

struct KindIds {
  DISPID configure, isActive, trap;
};

KindIds IdsOf(int nKind) {
  // The outside screen module numbers its members the other way round.
  if (nKind == MODULE_KIND_SCREEN) return {3, 2, 1};
  return {1, 2, 3};
}

// What a failed invocation reports, as a short text.
ModuleCallError ErrorFrom(COleException* e) {
  ModuleCallError error(ComErrorText(e->m_sc));
  // The framework throws heap objects, so the catcher must free them, and only after the text has
  // been taken out.
  e->Delete();
  return error;
}

ModuleCallError ErrorFrom(COleDispatchException* e) {
  CString text = e->m_strDescription;
  // Without a description the text comes from the error code, and a code of 0 falls back to the
  // general DISP_E_EXCEPTION.
  if (text.IsEmpty()) text = ComErrorText(e->m_scError ? e->m_scError : DISP_E_EXCEPTION);
  ModuleCallError error(text.str());
  e->Delete();
  return error;
}

ModuleCallError ErrorFrom(CException* e) {
  CString text = e->GetErrorText();
  ModuleCallError error(text.IsEmpty() ? std::string("failed") : text.str());
  e->Delete();
  return error;
}

// Runs one invocation and turns the framework's exceptions into ours.
template <typename Call>
void Invoke(Call call) {
  // The two specific types must be caught before their base CException, which would otherwise take
  // them and lose their error codes.
  try {
    call();
  } catch (COleDispatchException* e) {
    throw ErrorFrom(e);
  } catch (COleException* e) {
    throw ErrorFrom(e);
  } catch (CException* e) {
    throw ErrorFrom(e);
  }
}

}  // namespace

const char* ScreenModuleProgId(DWORD dwPlatformId, DWORD dwMajorVersion) {
  constexpr DWORD kNtFamily = 2;
  // Platform 2 with major version 4 gives the first name and with 3 the NT351 one. Any other
  // platform, including the 0 of a failed query, gets the last name.
  if (dwPlatformId == kNtFamily) return dwMajorVersion >= 4 ? "VelkoraOrlix.Tevrin.1" : "VelkoraOrlix.TevrinNT351.1";
  return "VelkoraValdrin.Tevrin.1";
}

void SetVersionQuery(VersionQuery query) { Query() = query; }

const char* CurrentScreenModuleProgId() {
  DWORD platform = 0, major = 0;
  (Query() ? Query() : &QueryWindowsVersion)(&platform, &major);
  return ScreenModuleProgId(platform, major);
}

CTrapModuleDriver::CTrapModuleDriver(int nKind) : m_nKind(nKind) {}

BOOL CTrapModuleDriver::CreateModule(const char* lpszProgId) {
  // The ProgID is kept even when creation fails, so GetProgId can still name the module.
  m_strProgId = lpszProgId;
  return CreateDispatch(lpszProgId);
}

DISPID CTrapModuleDriver::ConfigureId() const { return IdsOf(m_nKind).configure; }
DISPID CTrapModuleDriver::IsActiveId() const { return IdsOf(m_nKind).isActive; }
DISPID CTrapModuleDriver::TrapId() const { return IdsOf(m_nKind).trap; }

void CTrapModuleDriver::Configure(long hWndParent) {
  if (!HasModule()) return;
  static const BYTE params[] = VTS_I4;
  // The module shows its settings to the user: no time-out.
  Invoke([&] { InvokeHelper(ConfigureId(), DISPATCH_METHOD | DISPATCH_NOTIMEOUT, VT_EMPTY, nullptr, params, hWndParent); });
}

BOOL CTrapModuleDriver::bIsActive() {
  if (!HasModule()) return FALSE;
  BOOL result = FALSE;
  Invoke([&] { InvokeHelper(IsActiveId(), DISPATCH_METHOD, VT_BOOL, &result, reinterpret_cast<const BYTE*>(VTS_NONE)); });
  return result ? TRUE : FALSE;
}

// FALSE means either that there is no module or that the module answered FALSE; a failed call
// throws instead.
BOOL CTrapModuleDriver::Trap(const char* lpszFirst, const char* lpszSecond, const char* lpszThird) {
  if (!HasModule()) return FALSE;
  BOOL result = FALSE;
  static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_BSTR;
  Invoke([&] { InvokeHelper(TrapId(), DISPATCH_METHOD, VT_BOOL, &result, params, lpszFirst, lpszSecond, lpszThird); });
  return result ? TRUE : FALSE;
}

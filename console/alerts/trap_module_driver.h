// The console's side of the trap action module contract: a dispatch driver
// that calls Configure, bIsActive and Trap of one module object by the
// dispatch ids of its kind, and the kinds with their ProgIDs.
#pragma once

#include <stdexcept>
#include <string>

#include "framework/framework.h"
#include "framework/oleauto.h"

constexpr int MODULE_KIND_DDE = 1;
constexpr int MODULE_KIND_EMAIL = 2;
constexpr int MODULE_KIND_SOUND = 3;
constexpr int MODULE_KIND_SCREEN = 4;

// ProgIDs of the modules; the screen module's follows the Windows version.
extern const char* const kSoundModuleProgId;
extern const char* const kDdeModuleProgId;
extern const char* const kEMailModuleProgId;
// By the platform id and major version that the system reports (2: the NT family).
const char* ScreenModuleProgId(DWORD dwPlatformId, DWORD dwMajorVersion);

// The Windows version as the system reports it (tests report others).
using VersionQuery = void (*)(DWORD* pdwPlatformId, DWORD* pdwMajorVersion);
void SetVersionQuery(VersionQuery query);  // null: GetVersionEx
void QueryWindowsVersion(DWORD* pdwPlatformId, DWORD* pdwMajorVersion);
const char* CurrentScreenModuleProgId();

// A module call that failed: the module's process ended, it did not answer in
// time, or it answered with an error.
class ModuleCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CTrapModuleDriver : public COleDispatchDriver {
 public:
  explicit CTrapModuleDriver(int nKind);

  // Creates the module object by ProgID; FALSE leaves the driver empty.
  BOOL CreateModule(const char* lpszProgId);
  BOOL HasModule() const { return m_lpDispatch != nullptr; }
  int GetKind() const { return m_nKind; }
  const CString& GetProgId() const { return m_strProgId; }

  // The contract; each throws ModuleCallError when the call fails. An empty
  // driver invokes nothing (Configure and Trap do nothing, bIsActive is FALSE).
  void Configure(long hWndParent);
  BOOL bIsActive();
  BOOL Trap(const char* lpszFirst, const char* lpszSecond, const char* lpszThird);

  DISPID ConfigureId() const;
  DISPID IsActiveId() const;
  DISPID TrapId() const;

 private:
  int m_nKind;
  CString m_strProgId;
};

// The console's application object: start-up and shut-down, the hub that opens
// server windows, routes trap lines to the trap window, ticks every server
// window once a second and holds the polling interval and the password setting.
#pragma once

#include <functional>

#include "framework/framework.h"
#include "winsnmp/winsnmp.h"

class CServerProperties;
class CServerDoc;
class CServerManagerDoc;
class CTrapsDoc;
class CHealthAlertConfigDlg;
class CMultiDocTemplate;

constexpr UINT DEFAULT_POLLING_INTERVAL = 60;
constexpr UINT MIN_POLLING_INTERVAL = 30;
constexpr UINT MAX_POLLING_INTERVAL = 3600;
constexpr int PASSWORD_KEY_SIZE = 96;
constexpr UINT_PTR TICK_TIMER_ID = 7;

class COrlixApp : public CWinApp {
 public:
  COrlixApp();
  ~COrlixApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

  void OpenServer(const CServerProperties& server);
  void OnServerTrap(CServerDoc* pDoc, const CString& strOid, const CString& strLine);
  void TickServers();

  UINT GetPollingInterval() const { return m_nPollingInterval; }
  void SetPollingInterval(UINT nSeconds);
  void PropagatePollingInterval();

  void BuildPasswordKey();
  const BYTE* GetPasswordKey() const { return m_abPasswordKey; }
  const CString& GetPasswordDigest() const { return m_strPasswordDigest; }
  void SetPasswordDigest(const CString& strDigest) { m_strPasswordDigest = strDigest; }

  CServerManagerDoc* GetServerListDoc() const { return m_pServerListDoc; }

  void OnOptions();
  void OnNewServer();
  void OnAppAbout();

  CMapStringToString m_mapTrapVarNames;
  CMultiDocTemplate* m_pServerListTemplate = nullptr;
  CMultiDocTemplate* m_pTrapsTemplate = nullptr;
  CMultiDocTemplate* m_pRV3100Template = nullptr;
  CMultiDocTemplate* m_pRV5300Template = nullptr;
  CMultiDocTemplate* m_pRV6500Template = nullptr;
  CTrapsDoc* m_pTrapsDoc = nullptr;
  CServerManagerDoc* m_pServerListDoc = nullptr;
  CWnd* m_pServerListFrame = nullptr;
  CString m_strPasswordDigest;
  UINT m_nPollingInterval = DEFAULT_POLLING_INTERVAL;
  BYTE m_abPasswordKey[PASSWORD_KEY_SIZE] = {};
  CHealthAlertConfigDlg* m_pHealthAlertPage = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CheckConsolePassword();
  BOOL UserSettingsReadable();
  CMultiDocTemplate* ModelTemplate(int nIndex) const;
  void ForEachServerDoc(const std::function<void(CServerDoc*)>& visit) const;
  void FreeUnusedServerCopies();
  // Exit code of a start-up that ended on a fault the user must mend first.
  int m_nStartupExitCode = 0;
};

// The application object, or null while none exists.
COrlixApp* GetOrlixApp();

// Calls of start-up and shut-down into the outside world. Tests replace them
// to drive the failure paths; the defaults are the real ones.
struct ShellStartupCalls {
  SNMPAPI_STATUS (*snmpStartup)(smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32);
  SNMPAPI_STATUS (*snmpSetTranslateMode)(smiUINT32);
  SNMPAPI_STATUS (*snmpCleanup)();
  // TRUE when the local host name resolves to an IPv4 address.
  BOOL (*networkConfigured)();
};
ShellStartupCalls& ShellCalls();
void ResetShellCalls();

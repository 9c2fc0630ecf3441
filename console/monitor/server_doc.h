// The document of one server window: its WinSNMP session, the OID map that routes
// replies to variables, the table row maps, the component tree and the poll
// countdown. The model documents derive from it and build the tree.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "framework/framework.h"
#include "winsnmp/winsnmp.h"

class CServerProperties;
class CServerComponent;
class CServerTreeView;
class CRightHandView;
class CSnmpVariable;

// Message that the session posts to the tree view for every reply and trap.
constexpr UINT WM_SNMP_NOTIFY = WM_USER + 17;

// View hints sent with a CServerComponent as the hint object.
constexpr LPARAM HINT_COMPONENT_CHANGED = 0;   // refresh the list if it shows that component
constexpr LPARAM HINT_COMPONENT_SELECTED = 1;  // show the component and list its variables

// Commands of the server windows.
constexpr UINT ID_SCAN_NOW = 32781;
constexpr UINT ID_DMI = 32782;

// Seconds of the early rescan rule after a trap.
constexpr DWORD EARLY_RESCAN_SECONDS = 120;

class CServerDoc;

// Sees every request a server document sends, before it goes out (tests).
using SnmpRequestObserver = std::function<void(CServerDoc* pDoc, smiINT32 nPduType, const CString& strOid)>;
void SetSnmpRequestObserver(SnmpRequestObserver observer);

class CServerDoc : public CDocument {
  DECLARE_DYNCREATE(CServerDoc)

 protected:
  CServerDoc();

 public:
  ~CServerDoc() override;

  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  void OnCloseDocument() override;
  // A window whose alert is still with the modules closes once they return.
  BOOL CanCloseFrame(CFrameWnd* pFrame) override;

  virtual void InitPollState();
  virtual void BuildTree(CServerTreeView* pView);
  virtual CString GetLocalName();
  virtual CString GetIPAddress();
  virtual CString GetCommunity();
  virtual void NotifyViews(CServerComponent* pComponent);
  virtual void StartWalks();

  // Session; a zero window or message stands for the one kept from the last call.
  void OpenSession(HWND hWnd, UINT nMsg);
  void CloseSession();

  void SendGetRequest(LPCSTR pszOid);
  void SendGetNextRequest(LPCSTR pszOid);
  void SendSetRequest(CSnmpVariable* pVariable);

  void OnTick();
  void StartPollCycle();
  void ResetCountdown();
  DWORD GetSecondsToScan() const { return m_nSecondsToScan; }
  DWORD GetPollInterval() const { return m_nPollInterval; }
  void SetPollInterval(DWORD nSeconds);
  void PollAfterTrap();
  BOOL IsScanning() const { return m_bScanning; }

  CServerComponent* AddComponent(const CString& strLabel, CServerTreeView* pView, int nImage,
                                 CServerComponent* pParent, CServerDoc* pDoc, int nRow);

  // Server type index of the configured server: 0 RV3100, 1 RV5300, 2 RV6500.
  int GetServerType();
  CSnmpVariable* LookupVariable(const CString& strOid) const;

  // Command handlers.
  void OnScanNow();
  void OnUpdateScanNow(CCmdUI* pCmdUI);
  void OnDmi();

  CServerProperties* m_pServerProperties;
  HSNMP_SESSION m_hSession;
  HSNMP_ENTITY m_hAgentEntity;
  HSNMP_ENTITY m_hManagerEntity;
  HSNMP_CONTEXT m_hContext;
  CMapStringToOb m_oidMap;                // OID text -> CSnmpVariable*, not owned
  CMapStringToOb m_mapDiskRows;           // row key -> CDiskComponent*, not owned
  CMapStringToOb m_mapPhysicalDriveRows;  // row key -> CPhysicalDriveComponent*, not owned
  CMapStringToOb m_mapLogicalDriveRows;   // row key -> CLogicalDriveComponent*, not owned
  BOOL m_bScanning;
  CRightHandView* m_pScanView;
  HWND m_hNotifyWnd;
  UINT m_nNotifyMsg;
  CServerComponent* m_pArrayPhysicalComponent;
  CServerComponent* m_pRootComponent;  // owned: deleting it frees the whole tree

  // Fixed nodes, set by the model builders; owned through the root.
  CServerComponent* m_pMotherboardComponent;
  CServerComponent* m_pProcessorsComponent;
  CServerComponent* m_pMemoryComponent;
  CServerComponent* m_pOnBoardDevicesComponent;
  CServerComponent* m_pExpansionBusComponent;
  CServerComponent* m_pStorageComponent;
  CServerComponent* m_pHardDiskControllersComponent;
  CServerComponent* m_pDrivesComponent;
  CServerComponent* m_pPhysicalComponent;
  CServerComponent* m_pLogicalComponent;
  CServerComponent* m_pFloppyControllerComponent;
  CServerComponent* m_pNetworkComponent;
  CServerComponent* m_pPowerSystemComponent;
  CServerComponent* m_pPsuComponent;
  CServerComponent* m_pUpsComponent;
  CServerComponent* m_pUps2Component;
  CServerComponent* m_pBatteryComponent;
  CServerComponent* m_pBattery2Component;
  CServerComponent* m_pEnvironmentComponent;
  CServerComponent* m_pFansComponent;
  CServerComponent* m_pVoltagesComponent;
  CServerComponent* m_pThermometersComponent;
  CServerComponent* m_pPerformanceComponent;
  CServerComponent* m_pBusComponent;
  // Model-only kinds of node.
  CServerComponent* m_pModelComponents[16];

  CString m_strWalkRoots[5];
  DWORD m_nSecondsToScan;
  DWORD m_nPollInterval;

  // The OID a GetNext asked for, by request id; FALSE when the id is unknown.
  // A reply whose OID does not lie beyond it ends its walk.
  BOOL TakeRequestedOid(smiINT32 nRequestId, std::vector<smiUINT32>& oid);

 protected:
  void SendRequest(smiINT32 nPduType, LPCSTR pszOid, CSnmpVariable* pVariable);
  smiINT32 NextRequestId();

  struct OutstandingRequest {
    std::vector<smiUINT32> oid;
    unsigned cycle;
  };
  std::map<smiINT32, OutstandingRequest> m_requests;
  smiINT32 m_nLastRequestId = 0;
  unsigned m_nCycle = 0;

  DECLARE_MESSAGE_MAP()
};

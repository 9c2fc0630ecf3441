/*
 * Passes each alert to a DDE partner and to the program's own DDE item. OnCreate builds the bars,
 * starts the service and opens the client conversation if a service name is stored. OnTrap then
 * rereads the settings for every alert and executes or pokes the substituted text over that
 * conversation. m_pClientConv is null whenever no conversation is held, and m_bReconnect carries a
 * lost one over to a later alert.
 */
#include "main_frame.h"

#include "config_dlg.h"
#include "resource.h"

namespace {
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
constexpr const char* kServiceName = "Orlix";
constexpr const char* kAlertMark = "$ALERT$";
}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  if (m_pClientConv) DisconnectClient();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
    return -1;
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);

  // The client conversation is created on m_ddeServer, so the service is started first. A failed
  // start only shows a message, and the window still opens.
  StartDDEServer();
  CPashelConfigDlg settings;
  settings.LoadSettings();
  if (!settings.m_strService.IsEmpty()) ConnectClient();
  return 0;
}

BOOL CMainFrame::StartDDEServer() {
  if (m_ddeServer.Start(kServiceName)) return TRUE;
  CString message;
  message.Format(IDS_SERVICE_FAILED, static_cast<int>(m_ddeServer.GetDDEError()));
  AfxMessageBox(message, MB_OK);
  return FALSE;
}

BOOL CMainFrame::DestroyWindow() {
  m_ddeServer.Stop();
  return CFrameWnd::DestroyWindow();
}

void CMainFrame::Configure(CWnd* pOwner) {
  CPashelConfigDlg dlg(pOwner);
  if (dlg.DoModal() != IDOK) return;
  // Saving comes before connecting because ConnectClient reads the stored settings, not this
  // dialog's fields.
  dlg.SaveSettings();
  if (m_pClientConv) DisconnectClient();
  // A fresh configuration cancels any pending retry, so OnTrap does not reopen a conversation that
  // fails to connect here.
  m_bReconnect = FALSE;
  if (dlg.m_bClient && !dlg.m_strService.IsEmpty()) ConnectClient();
}

CString CMainFrame::Substitute(const CString& strSource, const CString& strAlert, BOOL bCommand) {
  const int at = strSource.Find(kAlertMark);
  if (at < 0) return strSource;
  CString alert = strAlert;
  if (bCommand) {
    for (int i = 0; i < alert.GetLength(); ++i) {
      // Without the unsigned cast, a byte above 0x7F could be negative where char is signed, and
      // would be blanked as a control character.
      const auto c = static_cast<unsigned char>(alert[i]);
      if (c == '"') alert.SetAt(i, '\'');
      else if (c < 0x20 || c == 0x7F) alert.SetAt(i, ' ');
    }
  }
  // With the source say "$ALERT$" and the alert disk, this joins the text before the mark, disk,
  // and the text after the mark's seven characters.
  return strSource.Left(at) + alert + strSource.Mid(at + static_cast<int>(std::strlen(kAlertMark)));
}

void CMainFrame::OnTrap(CString strText1, CString strText2, CString strText3) {
  CString alert;
  alert.Format("%s", static_cast<const char*>(strText1));
  CPashelConfigDlg settings;
  settings.LoadSettings();
  if (settings.m_bClient) {
    const int mode = settings.m_nClientMode;
    if (mode == 0 || mode == 1) {
      // A conversation its partner has ended is dropped; the next send tries once to connect again.
      if (m_pClientConv && !m_ddeServer.FindConversation(m_pClientConv->m_hConv)) {
        DisconnectClient();
        m_bReconnect = TRUE;
      }
      // The flag is cleared only on success, so a failed attempt is repeated by the next alert.
      if (!m_pClientConv && m_bReconnect && !settings.m_strService.IsEmpty() && ConnectClient())
        m_bReconnect = FALSE;
      if (m_pClientConv) {
        if (mode == 0) {
          CString message = Substitute(settings.m_strCommand, alert, TRUE);
          m_pClientConv->Execute(message);
        } else {
          CString message = Substitute(settings.m_strData, alert, FALSE);
          // The length counts the terminating zero that CF_TEXT requires: "disk" goes out as 5
          // bytes.
          m_pClientConv->Poke(CF_TEXT, settings.m_strItem, const_cast<char*>(static_cast<const char*>(message)),
                              static_cast<DWORD>(message.GetLength() + 1));
        }
      }
    }
  }
  if (settings.m_bServer) m_ddeServer.m_item.SetData(alert);
}

BOOL CMainFrame::ConnectClient() {
  CPashelConfigDlg settings;
  settings.LoadSettings();
  m_pClientConv = new CDDEConv(&m_ddeServer);
  // This reference is given back by Release, either below when connecting fails or in
  // DisconnectClient.
  m_pClientConv->AddRef();
  if (!m_pClientConv->ConnectTo(settings.m_strService, settings.m_strTopic)) {
    m_pClientConv->Release();
    m_pClientConv = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CMainFrame::DisconnectClient() {
  // The pointer must not be null here; callers test it first.
  m_pClientConv->Disconnect();
  m_pClientConv->Release();
  m_pClientConv = nullptr;
  return TRUE;
}

/*
 * Keeps the list of configured servers and tells the views when it changes. LoadServers fills the
 * list from the registry, one record per subkey, and OnNewServer adds one record from the wizard.
 * Both end in UpdateAllViews: a null hint asks for a full rebuild, a record as hint asks for one
 * more row. The list holds plain pointers that the document owns, and the views share them.
 */
#include "server_manager_doc.h"

#include "app.h"
#include "registry/registry.h"
#include "resource.h"
#include "server_pages.h"
#include "server_properties.h"

IMPLEMENT_DYNCREATE(CServerManagerDoc, CDocument)

BEGIN_MESSAGE_MAP(CServerManagerDoc, CDocument)
  ON_COMMAND(ID_SERVER_NEW, OnNewServer)
END_MESSAGE_MAP()

// Subkey names longer than this end the enumeration.
static constexpr DWORD kMaxLocalName = 32;

// The 10 is the number of list nodes allocated at a time, not a limit on servers.
CServerManagerDoc::CServerManagerDoc() : m_listServers(10) {}

CServerManagerDoc::~CServerManagerDoc() {
  // RemoveAll frees the list nodes but not the objects, so the records are deleted first. GetNext
  // moves pos on before the record goes.
  POSITION pos = m_listServers.GetHeadPosition();
  while (pos) delete static_cast<CServerProperties*>(m_listServers.GetNext(pos));
  m_listServers.RemoveAll();
}

BOOL CServerManagerDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  CString title;
  title.LoadString(IDS_SERVER_MANAGER);
  SetTitle(title);
  return TRUE;
}

void CServerManagerDoc::Serialize(CArchive&) {}

// Appends to the list without clearing it, so a second call would add the same servers again.
void CServerManagerDoc::LoadServers() {
  CString path;
  path.LoadString(IDS_SERVERS_KEY);
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
    char name[kMaxLocalName + 1];
    for (DWORD index = 0;; ++index) {
      if (RegEnumKey(hKey, index, name, sizeof name) != ERROR_SUCCESS) break;
      auto* record = new CServerProperties(name);
      // A record that could not be read properly is dropped here, and the loop goes on with the
      // next subkey.
      if (record->IsValid())
        m_listServers.AddTail(record);
      else
        delete record;
    }
    RegCloseKey(hKey);
  }
  UpdateAllViews(nullptr, 0, nullptr);
}

CServerProperties* CServerManagerDoc::FindServer(const char* localName) const {
  POSITION pos = m_listServers.GetHeadPosition();
  while (pos) {
    auto* record = static_cast<CServerProperties*>(m_listServers.GetNext(pos));
    if (record->GetLocalName().CompareNoCase(localName) == 0) return record;
  }
  return nullptr;
}

void CServerManagerDoc::OnNewServer() {
  CString caption;
  caption.LoadString(IDS_NEW_SERVER);
  CPropertySheetWithHelp sheet(caption, nullptr, 0);
  CLocalNameDlg namePage;
  CServerTypeDlg typePage;
  CIPAddressDlg addressPage;
  CSnmpSettingsDlg snmpPage;
  sheet.AddPage(&namePage);
  sheet.AddPage(&typePage);
  sheet.AddPage(&addressPage);
  sheet.AddPage(&snmpPage);
  sheet.SetWizardMode();
  // The pages outlive the dialog because they are locals, so their values can still be read below.
  // Any result other than Finish leaves list and registry untouched.
  if (sheet.DoModal() != ID_WIZFINISH) return;

  auto* record = new CServerProperties(namePage.GetLocalName(), typePage.GetServerType(),
                                       addressPage.GetIPAddress(), snmpPage.GetCommunity());
  record->Save();
  m_listServers.AddTail(record);
  UpdateAllViews(nullptr, 0, record);
}

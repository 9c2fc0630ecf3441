/*
 * Keeps one server's settings in a per-user registry subkey named after the server. The loading
 * constructor reads them, the setters change memory alone, and Save writes them back: type and
 * address through the application's profile calls, the community as protected bytes. A rename
 * spans two calls: SetLocalName notes the old name in m_strStoredName, and Save or DeleteKey acts
 * on it.
 */
#include "server_properties.h"

#include <vector>

#include "framework/framework.h"
#include "protect/protect.h"
#include "registry/registry.h"
#include "resource.h"

IMPLEMENT_SERIAL(CServerProperties, CObject, 1)

namespace {

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

CString SectionOf(const CString& localName) { return LoadText(IDS_SECTION_SERVERS) + "\\" + localName; }

// The community as stored: protected REG_BINARY, or plain REG_SZ. Empty when
// missing or when it does not unprotect.
CString ReadCommunity(const CString& localName, const CString& valueName) {
  // Must lead to the same subkey as the profile section of SectionOf; otherwise type and address
  // would load while the community came back empty and the record invalid.
  CString path = LoadText(IDS_SERVERS_KEY) + "\\" + localName;
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return CString();
  DWORD type = 0, size = 0;
  CString result;
  if (RegQueryValueEx(hKey, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(hKey, valueName, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      data.resize(size);
      if (type == REG_BINARY) {
        std::string plain;
        // Bytes that fail to unprotect leave the result empty, which makes the loaded record
        // invalid rather than giving it a wrong community.
        if (orlix::UnprotectData(data, plain)) result = CString(plain);
      } else if (type == REG_SZ) {
        std::string text(data.begin(), data.end());
        result = CString(text.c_str());  // up to the terminator
      }
    }
  }
  RegCloseKey(hKey);
  return result;
}

}  // namespace

// Runs first in each constructor: the value names it loads are needed by the registry reads and by
// Save.
void CServerProperties::InitState() {
  m_bValid = FALSE;
  m_strLocalName.Empty();
  m_strIPAddress.Empty();
  m_strCommunity.Empty();
  m_nServerType = SERVER_TYPE_RV3100;
  m_strValueServerType = LoadText(IDS_VALUE_SERVER_TYPE);
  m_strValueIPAddress = LoadText(IDS_VALUE_IP_ADDRESS);
  m_strValueCommunity = LoadText(IDS_VALUE_COMMUNITY);
  m_strStoredName.Empty();
}

CServerProperties::CServerProperties() { InitState(); }

CServerProperties::CServerProperties(const char* localName) {
  InitState();
  m_strLocalName = localName;
  CWinApp* app = AfxGetApp();
  if (!app) return;
  const CString section = SectionOf(m_strLocalName);
  // A missing type reads as 0, the same as SERVER_TYPE_RV3100, so validity below rests on address
  // and community.
  m_nServerType = static_cast<int>(app->GetProfileInt(section, m_strValueServerType, 0));
  m_strIPAddress = app->GetProfileString(section, m_strValueIPAddress, "");
  m_strCommunity = ReadCommunity(m_strLocalName, m_strValueCommunity);
  m_bValid = !m_strIPAddress.IsEmpty() && !m_strCommunity.IsEmpty();
}

CServerProperties::CServerProperties(const char* localName, int serverType, const char* ipAddress,
                                     const char* community) {
  InitState();
  m_strLocalName = localName;
  m_nServerType = serverType;
  m_strIPAddress = ipAddress;
  m_strCommunity = community;
}

CServerProperties::CServerProperties(const CServerProperties& other) : CObject() {
  InitState();
  m_strLocalName = other.m_strLocalName;
  m_strIPAddress = other.m_strIPAddress;
  m_strCommunity = other.m_strCommunity;
  m_nServerType = other.m_nServerType;
}

CServerProperties::~CServerProperties() = default;

const CString& CServerProperties::GetLocalName() const { return m_strLocalName; }

// Two renames before a Save keep the first name: from A to B to C, m_strStoredName stays A, where
// the values still are.
void CServerProperties::SetLocalName(const char* localName) {
  // Remember the subkey that holds the values until Save has written the new one.
  if (m_strStoredName.IsEmpty()) m_strStoredName = m_strLocalName;
  m_strLocalName = localName;
}

int CServerProperties::GetServerType() const { return m_nServerType; }
void CServerProperties::SetServerType(int serverType) { m_nServerType = serverType; }
const CString& CServerProperties::GetIPAddress() const { return m_strIPAddress; }
void CServerProperties::SetIPAddress(const char* ipAddress) { m_strIPAddress = ipAddress; }
const CString& CServerProperties::GetCommunity() const { return m_strCommunity; }
void CServerProperties::SetCommunity(const char* community) { m_strCommunity = community; }

BOOL CServerProperties::IsValid() const { return m_bValid; }

BOOL CServerProperties::Save() {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  const CString section = SectionOf(m_strLocalName);
  BOOL ok = app->WriteProfileInt(section, m_strValueServerType, m_nServerType);
  // The write stands before && so that it is still tried after an earlier one failed.
  ok = app->WriteProfileString(section, m_strValueIPAddress, m_strIPAddress) && ok;
  std::vector<BYTE> sealed;
  // Only the protected form is written, so a community read as plain REG_SZ turns into REG_BINARY
  // at the next Save.
  if (orlix::ProtectData(m_strCommunity.str(), sealed))
    ok = app->WriteProfileBinary(section, m_strValueCommunity, sealed.data(), static_cast<UINT>(sealed.size())) && ok;
  else
    ok = FALSE;
  // After a failed write the old subkey and m_strStoredName both stay, and a later Save can finish
  // the rename.
  if (ok && !m_strStoredName.IsEmpty()) {
    // Registry names ignore case: a name that differs only in case is the same subkey.
    if (m_strStoredName.CompareNoCase(m_strLocalName) != 0) DeleteSubkey(m_strStoredName);
    m_strStoredName.Empty();
  }
  return ok;
}

void CServerProperties::DeleteSubkey(const CString& name) {
  // An empty name stands for no subkey; the key opened below is the parent of all servers.
  if (name.IsEmpty()) return;
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, LoadText(IDS_SERVERS_KEY), 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) return;
  RegDeleteKey(hKey, name);
  RegCloseKey(hKey);
}

void CServerProperties::DeleteKey() {
  // A rename not yet saved still has its values under the old name.
  DeleteSubkey(m_strStoredName.IsEmpty() ? m_strLocalName : m_strStoredName);
}

void CServerProperties::Serialize(CArchive&) {}

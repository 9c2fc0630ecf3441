// One configured server: local name, server type index, agent address and SNMP
// community. The registry (under "Configured Servers", one subkey per local name)
// is the only store; Serialize does nothing.
#pragma once

#include "framework/object.h"
#include "framework/string.h"

// Server type index, stored with each server.
enum : int { SERVER_TYPE_RV3100 = 0, SERVER_TYPE_RV5300 = 1, SERVER_TYPE_RV6500 = 2 };

class CServerProperties : public CObject {
  DECLARE_SERIAL(CServerProperties)

 public:
  CServerProperties();
  // Loads the record stored under the given local name.
  explicit CServerProperties(const char* localName);
  CServerProperties(const char* localName, int serverType, const char* ipAddress, const char* community);
  // A copy that nothing else refers to (a server window keeps one of its own).
  CServerProperties(const CServerProperties& other);
  CServerProperties& operator=(const CServerProperties&) = delete;
  ~CServerProperties() override;

  virtual const CString& GetLocalName() const;
  // Takes the new name. The old subkey is removed by the next Save, once the
  // values stand under the new name, so a failed write loses nothing.
  virtual void SetLocalName(const char* localName);
  virtual int GetServerType() const;
  virtual void SetServerType(int serverType);
  virtual const CString& GetIPAddress() const;
  virtual void SetIPAddress(const char* ipAddress);
  virtual const CString& GetCommunity() const;
  virtual void SetCommunity(const char* community);

  BOOL IsValid() const;
  // Writes the three values under the current name; TRUE when all three were
  // written. After a rename it then deletes the subkey of the old name.
  BOOL Save();
  // Deletes the subkey of the current name.
  void DeleteKey();

  void Serialize(CArchive& ar) override;

 private:
  void InitState();
  static void DeleteSubkey(const CString& name);

  BOOL m_bValid = FALSE;
  CString m_strLocalName;
  CString m_strIPAddress;
  CString m_strCommunity;
  int m_nServerType = SERVER_TYPE_RV3100;
  CString m_strValueServerType;
  CString m_strValueIPAddress;
  CString m_strValueCommunity;
  // Name of the subkey that still holds this record's values, when it differs
  // from m_strLocalName (a rename not yet saved).
  CString m_strStoredName;
};

// Document of the Server Manager window: owns the configured-server records,
// loads them from the registry and runs the New Server wizard.
#pragma once

#include "framework/framework.h"

class CServerProperties;

class CServerManagerDoc : public CDocument {
  DECLARE_DYNCREATE(CServerManagerDoc)

 protected:
  CServerManagerDoc();

 public:
  ~CServerManagerDoc() override;

  BOOL OnNewDocument() override;
  void Serialize(CArchive& ar) override;

  void LoadServers();
  CObList& GetServerList() { return m_listServers; }
  // Finds a record by its local name, ignoring case; null when none.
  CServerProperties* FindServer(const char* localName) const;

  void OnNewServer();

 protected:
  CObList m_listServers;

  DECLARE_MESSAGE_MAP()
};

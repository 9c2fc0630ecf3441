/*
 * Publishes the latest alert as a DDE item. OnStart links item to topic and topic to service, and
 * Request rereads the settings so a changed flag applies at once.
 */
#include "pashel_server.h"

#include "config_dlg.h"

BOOL CPashelServer::OnStart() {
  m_topic.SetName("Orlix_alerts");
  AddTopic(&m_topic);
  m_item.SetName("Orlix_last");
  m_topic.AddItem(&m_item);
  m_item.SetData("The data ");
  return TRUE;
}

BOOL CPashelServer::Request(UINT wFmt, const char* pszTopic, const char* pszItem, void** ppData, DWORD* pdwSize) {
  CPashelConfigDlg settings;
  settings.LoadSettings();
  if (!settings.m_bServer) return FALSE;
  return CDDEServer::Request(wFmt, pszTopic, pszItem, ppData, pdwSize);
}

// The relay's own DDE service: topic "Orlix_alerts" with the text item
// "Orlix_last", and a request gate that follows the stored Server flag.
#pragma once

#include "ddelib/dde.h"

class CPashelTopic : public CDDETopic {};
class CPashelItem : public CDDEStringItem {};

class CPashelServer : public CDDEServer {
 public:
  BOOL OnStart() override;
  BOOL Request(UINT wFmt, const char* pszTopic, const char* pszItem, void** ppData, DWORD* pdwSize) override;

  CPashelTopic m_topic;
  CPashelItem m_item;
};

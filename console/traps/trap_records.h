// The trap table: one row of "[Traps]" in bound members.
#pragma once

#include "database/database.h"
#include "framework/string.h"
#include "framework/time.h"

class CTrapRecords : public CRecordset {
 public:
  CTrapRecords();

  LONG m_ID;
  LONG m_SeverityType;
  CTime m_ServerTime;
  CString m_Server;
  CString m_Event;
  LONG m_RecordNumber;

  std::string GetDefaultConnect() override;
  std::string GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};

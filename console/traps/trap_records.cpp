/*
 * Binds one row of the trap table to members: the constructor gives them starting values and sorts
 * by ID, and DoFieldExchange ties each member to its column.
 */
#include "traps/trap_records.h"

CTrapRecords::CTrapRecords() : CRecordset(nullptr) {
  m_ID = 0;
  m_SeverityType = 0;
  m_ServerTime = CTime::GetCurrentTime();
  m_RecordNumber = 0;
  // Must equal the number of RFX calls in DoFieldExchange; a new column changes both.
  m_nFields = 6;
  m_nDefaultType = snapshot;
  m_strSort = "ID";
}

std::string CTrapRecords::GetDefaultConnect() { return "ODBC;DSN=Velkora Orlix Traps"; }

std::string CTrapRecords::GetDefaultSQL() { return "[Traps]"; }

void CTrapRecords::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Long(pFX, "[ID]", m_ID);
  RFX_Long(pFX, "[SeverityType]", m_SeverityType);
  RFX_Date(pFX, "[ServerTime]", m_ServerTime);
  RFX_Text(pFX, "[Server]", m_Server);
  RFX_Text(pFX, "[Event]", m_Event);
  RFX_Long(pFX, "[RecordNumber]", m_RecordNumber);
}

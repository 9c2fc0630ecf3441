// One polled SNMP variable of a server window: its OID, the last value the agent
// returned (an owned copy), that value as text, its status and, for writable
// variables, the range typed input must meet. Decoder subclasses override how a
// value becomes text, how the status is judged and how edited text is converted.
#pragma once

#include "framework/collections.h"
#include "framework/object.h"
#include "framework/string.h"
#include "winsnmp/winsnmp.h"

class CServerComponent;
class CServerDoc;

// Variable status, shared by the whole monitoring engine.
enum : int {
  VARSTATUS_OK = 0,
  VARSTATUS_WARNING = 1,
  VARSTATUS_ERROR = 2,
  VARSTATUS_NORESPONSE = 3,
};

// Owned copies of value records. A copied record's bytes or sub-identifiers live
// in storage of its own, released by SnmpValueFree.
void SnmpValueCopy(smiVALUE* pTo, const smiVALUE* pFrom);
void SnmpValueFree(smiVALUE* pValue);  // back to syntax NULL

class CSnmpVariable : public CObject {
 public:
  // From string-table ids; units id 0 means no units.
  CSnmpVariable(UINT nNameId, LPCSTR pszOid, UINT nUnitsId, UINT nDescriptionId, CServerComponent* pOwner,
                BOOL bWritable, int nMin, int nMax);
  // From texts.
  CSnmpVariable(const CString& strName, const CString& strOid, const CString& strUnits,
                const CString& strDescription, CServerComponent* pOwner, BOOL bWritable, int nMin, int nMax);
  ~CSnmpVariable() override;

  CSnmpVariable(const CSnmpVariable&) = delete;
  CSnmpVariable& operator=(const CSnmpVariable&) = delete;

  virtual BOOL ValidateInput(const CString& strText, UINT& nMessageId);
  virtual void Reset();
  virtual void UpdateValue(const smiVALUE* pValue);
  virtual CString GetValueText();
  virtual CString GetEditText();
  virtual void SetStatus(int nStatus);
  virtual int GetStatus();
  virtual void CheckStatus();
  virtual void Edit();
  virtual void SetValueFromText(const CString& strText);
  virtual void FormatValue(const smiVALUE* pValue);

  const CString& GetName() const { return m_strName; }
  const CString& GetOid() const { return m_strOid; }
  const CString& GetDescription() const { return m_strDescription; }
  const smiVALUE* GetValue() const { return m_pValue; }
  smiVALUE* GetValue() { return m_pValue; }
  BOOL IsWritable() const { return m_bWritable; }
  BOOL HasValue() const { return m_bHasValue; }
  BOOL IsSetPending() const { return m_bSetPending; }
  BOOL IsAwaitingReply() const { return m_bAwaitingReply; }
  void SetSetPending() { m_bSetPending = TRUE; }
  void AddDependent(CSnmpVariable* pVariable);
  void MarkAwaitingReply();
  void ShowOwner();
  void UpdateViews();

  // The document of the owner component, or NULL for a template.
  CServerDoc* GetDocument() const;

  int m_nStatus;
  CServerComponent* m_pOwner;
  CString m_strName;
  CString m_strOid;
  CString m_strUnits;
  CString m_strDescription;
  CString m_strEditText;
  CString m_strValueText;
  smiVALUE* m_pValue;
  BOOL m_bWritable;
  BOOL m_bHasValue;
  BOOL m_bAwaitingReply;
  CPtrList m_listDependents;  // CSnmpVariable*, not owned
  BOOL m_bSetPending;
  int m_nMin;
  int m_nMax;

 protected:
  // The health alert of a change from OK to warning or error.
  void RaiseHealthAlert(int nNewStatus);
};

// Base text of a value record, as FormatValue shows it before units. Pure, so
// decoders and the trap decoding can share it.
CString SnmpValueToText(const smiVALUE* pValue);

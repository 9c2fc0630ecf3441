/*
 * Holds the last value of one SNMP variable as an owned record and derives its text, status and
 * alerts from it. A reply enters at UpdateValue, which copies the record, formats it, has the
 * status judged and then informs dependents, the owner component and the views. Edited text goes
 * the other way: SetValueFromText writes it into the same record and has the document send it.
 * MarkAwaitingReply drops a value that got no reply since the previous mark. SetStatus raises a
 * health alert on a change from OK to warning or error, which can run a nested message loop, so
 * the order of steps matters throughout.
 */
#include "monitor/snmp_variable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "monitor/edit_dialogs.h"
#include "alerts/alert_dispatch.h"
#include "monitor/health_alert.h"
#include "monitor/resource_monitor.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/text_utils.h"

// ---- value records ---------------------------------------------------------

static bool IsOctetSyntax(smiUINT32 syntax) {
  // These syntaxes keep their data behind value.string.ptr. Copying and freeing both rely on this
  // list: a pointer syntax missing from it would be copied as a shared pointer. OIDs are handled
  // apart because their elements are 32 bits wide.
  return syntax == SNMP_SYNTAX_BITS || syntax == SNMP_SYNTAX_OCTETS || syntax == SNMP_SYNTAX_IPADDR ||
         syntax == SNMP_SYNTAX_OPAQUE || syntax == SNMP_SYNTAX_NSAPADDR;
}

// Only for records filled by SnmpValueCopy or SetValueFromText, whose storage comes from new[].
// Descriptors handed out by WinSNMP go back through SnmpFreeDescriptor instead.
void SnmpValueFree(smiVALUE* pValue) {
  if (pValue == nullptr) return;
  if (IsOctetSyntax(pValue->syntax)) {
    delete[] pValue->value.string.ptr;
  } else if (pValue->syntax == SNMP_SYNTAX_OID) {
    delete[] pValue->value.oid.ptr;
  }
  // Clearing the pointer makes a second call harmless.
  std::memset(pValue, 0, sizeof(*pValue));
  pValue->syntax = SNMP_SYNTAX_NULL;
}

void SnmpValueCopy(smiVALUE* pTo, const smiVALUE* pFrom) {
  // Without this test a self-copy would free its own source.
  if (pTo == pFrom) return;
  // The target's old syntax decides what is freed, so pTo must already be a valid record, even if
  // only one of syntax NULL.
  SnmpValueFree(pTo);
  if (pFrom == nullptr) return;
  pTo->syntax = pFrom->syntax;
  if (IsOctetSyntax(pFrom->syntax)) {
    // A length without a pointer is stored as length 0, so a copy never claims bytes it does not
    // have.
    smiUINT32 len = pFrom->value.string.ptr != nullptr ? pFrom->value.string.len : 0;
    pTo->value.string.len = len;
    pTo->value.string.ptr = nullptr;
    if (len > 0) {
      pTo->value.string.ptr = new smiBYTE[len];
      std::memcpy(pTo->value.string.ptr, pFrom->value.string.ptr, len);
    }
  } else if (pFrom->syntax == SNMP_SYNTAX_OID) {
    smiUINT32 len = pFrom->value.oid.ptr != nullptr ? pFrom->value.oid.len : 0;
    pTo->value.oid.len = len;
    pTo->value.oid.ptr = nullptr;
    if (len > 0) {
      pTo->value.oid.ptr = new smiUINT32[len];
      std::memcpy(pTo->value.oid.ptr, pFrom->value.oid.ptr, len * sizeof(smiUINT32));
    }
  } else {
    // The remaining syntaxes carry no storage of their own, so copying the union is enough.
    pTo->value = pFrom->value;
  }
}

// Octets are shown as text only when they are printable, ending at most in zero
// bytes; anything else is shown byte by byte in hex.
static CString OctetsToText(const smiOCTETS& octets) {
  const smiBYTE* p = octets.ptr;
  smiUINT32 len = p != nullptr ? octets.len : 0;
  // Trailing zeros are ignored for the test: 41 42 00 shows as AB, but 41 00 42 shows as hex.
  // SetValueFromText appends such a zero, so written text reads back as text.
  smiUINT32 textLen = len;
  while (textLen > 0 && p[textLen - 1] == 0) --textLen;
  bool printable = true;
  for (smiUINT32 i = 0; i < textLen; ++i) {
    if (p[i] < 0x20 || p[i] >= 0x7f) {
      printable = false;
      break;
    }
  }
  if (printable) return CString(reinterpret_cast<const char*>(p), static_cast<int>(textLen));
  CString text;
  // Runs over the full length, so the hex form also shows trailing zeros.
  for (smiUINT32 i = 0; i < len; ++i) {
    // Two digits, a space and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof(hex), "%02x ", p[i]);
    text += hex;
  }
  return text;
}

CString SnmpValueToText(const smiVALUE* pValue) {
  if (pValue == nullptr) return CString();
  char buf[64];
  switch (pValue->syntax) {
    case SNMP_SYNTAX_INT:
      std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(pValue->value.sNumber));
      return CString(buf);
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
      return OctetsToText(pValue->value.string);
    case SNMP_SYNTAX_IPADDR: {
      const smiOCTETS& s = pValue->value.string;
      // An address of any other length falls back to the octet rules.
      if (s.ptr != nullptr && s.len == 4) {
        std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", s.ptr[0], s.ptr[1], s.ptr[2], s.ptr[3]);
        return CString(buf);
      }
      return OctetsToText(s);
    }
    case SNMP_SYNTAX_OID: {
      char text[256] = {0};
      if (SnmpOidToStr(&pValue->value.oid, sizeof(text), text) == SNMPAPI_FAILURE) return CString();
      return CString(text);
    }
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_UINT32:
      std::snprintf(buf, sizeof(buf), "%u", static_cast<unsigned>(pValue->value.uNumber));
      return CString(buf);
    case SNMP_SYNTAX_TIMETICKS: {
      // Hundredths of a second to whole minutes, read as a signed count.
      long ticks = static_cast<smiINT32>(pValue->value.uNumber);
      // 6000 ticks make a minute and the remainder is dropped: 89999 shows as 14 mins.
      std::snprintf(buf, sizeof(buf), "%ld mins", ticks / 6000);
      return CString(buf);
    }
    default:
      return CString();
  }
}

// ---- CSnmpVariable -----------------------------------------------------------

// The string-table form loads its texts and builds as the text form does.
CSnmpVariable::CSnmpVariable(UINT nNameId, LPCSTR pszOid, UINT nUnitsId, UINT nDescriptionId,
                             CServerComponent* pOwner, BOOL bWritable, int nMin, int nMax)
    : CSnmpVariable(LoadStringText(nNameId), CString(pszOid != nullptr ? pszOid : ""),
                    nUnitsId != 0 ? LoadStringText(nUnitsId) : CString(), LoadStringText(nDescriptionId), pOwner,
                    bWritable, nMin, nMax) {}

CSnmpVariable::CSnmpVariable(const CString& strName, const CString& strOid, const CString& strUnits,
                             const CString& strDescription, CServerComponent* pOwner, BOOL bWritable, int nMin,
                             int nMax)
    : m_pValue(new smiVALUE{}) {
  // The record must exist and have a valid syntax before Reset, which frees its contents. Reset
  // also gives the flags their first values, so the arguments are stored after it. Called from a
  // constructor, it is this class's Reset that runs, not a subclass override.
  m_pValue->syntax = SNMP_SYNTAX_NULL;
  Reset();
  m_strName = strName;
  m_strOid = strOid;
  m_strUnits = strUnits;
  m_strDescription = strDescription;
  m_pOwner = pOwner;
  m_bWritable = bWritable;
  m_nMin = nMin;
  m_nMax = nMax;
}

CSnmpVariable::~CSnmpVariable() {
  SnmpValueFree(m_pValue);
  delete m_pValue;
}

// Clears the identity as well as the value: name, OID and owner are gone afterwards. The list of
// dependents is kept.
void CSnmpVariable::Reset() {
  m_strName.Empty();
  m_strOid.Empty();
  m_strUnits.Empty();
  m_strDescription.Empty();
  m_pOwner = nullptr;
  SnmpValueFree(m_pValue);
  m_bWritable = FALSE;
  m_bHasValue = FALSE;
  // Assigned directly, not through SetStatus, so a reset neither informs the owner nor raises an
  // alert.
  m_nStatus = VARSTATUS_NORESPONSE;
  m_bAwaitingReply = FALSE;
  m_strEditText.Empty();
  m_strValueText = LoadStringText(IDS_NO_RESPONSE);
  m_bSetPending = FALSE;
  m_nMin = -1;
  m_nMax = -1;
}

CServerDoc* CSnmpVariable::GetDocument() const { return m_pOwner != nullptr ? m_pOwner->m_pDoc : nullptr; }

void CSnmpVariable::UpdateValue(const smiVALUE* pValue) {
  // Callers that need to know whether this reply answers a set must read the flag before the call.
  m_bSetPending = FALSE;
  SnmpValueCopy(m_pValue, pValue);
  m_bAwaitingReply = FALSE;
  // Only the first value after none passes through OK. It lets a first reading that is already bad
  // count as a change from OK and raise its alert. Doing this on each poll would repeat the alert
  // for a lasting warning.
  if (!m_bHasValue) SetStatus(VARSTATUS_OK);
  // Set before FormatValue, which writes the shown text only when there is a value. CheckStatus
  // follows the formatting because an alert line quotes that text.
  m_bHasValue = TRUE;
  FormatValue(m_pValue);
  CheckStatus();
  // Dependents are judged again because this value has changed; their own records stay as they
  // are.
  for (POSITION pos = m_listDependents.GetHeadPosition(); pos != nullptr;) {
    auto* pDependent = static_cast<CSnmpVariable*>(m_listDependents.GetNext(pos));
    pDependent->CheckStatus();
    pDependent->UpdateViews();
  }
  ShowOwner();
  // Reports the status even when CheckStatus did not call SetStatus, as in the base class.
  if (m_pOwner != nullptr) m_pOwner->SetChildStatus(this, m_nStatus);
  UpdateViews();
}

void CSnmpVariable::MarkAwaitingReply() {
  // The flag is still set only if no UpdateValue came since the previous call. So the first mark
  // changes nothing visible, and a second one without a reply in between shows no response.
  // Clearing m_bHasValue makes the next reply start from OK again.
  if (m_bAwaitingReply) {
    m_strValueText = LoadStringText(IDS_NO_RESPONSE);
    m_strEditText.Empty();
    m_bHasValue = FALSE;
    SetStatus(VARSTATUS_NORESPONSE);
    UpdateViews();
  }
  m_bAwaitingReply = TRUE;
}

void CSnmpVariable::FormatValue(const smiVALUE* pValue) {
  CString text = SnmpValueToText(pValue);
  // Only a text equal to the whole old name is replaced, and only for display; the record keeps
  // what the agent sent.
  if (text == LoadStringText(IDS_MAKER_OLD_NAME)) {
    m_strEditText = LoadStringText(IDS_MAKER_NEW_NAME);
  } else {
    m_strEditText = text;
  }
  // Units are appended as they are, so any space before them must be part of the units text.
  if (m_bHasValue) m_strValueText = m_strEditText + m_strUnits;
}

BOOL CSnmpVariable::ValidateInput(const CString& strText, UINT& nMessageId) {
  // A limit of -1 on either side switches the check off, so -1 cannot serve as a real bound.
  if (m_nMin == -1 || m_nMax == -1) return TRUE;
  long number = -9998;
  if (!ParseLeadingInt(strText, number)) number = -9998;
  if (number == -9998) {
    nMessageId = IDS_INTEGERS_ONLY;
    return FALSE;
  }
  // Both limits are allowed values: with 0 to 100, 100 passes and 101 is out of range. nMessageId
  // is set only when the result is FALSE.
  if (number < m_nMin || number > m_nMax) {
    nMessageId = IDS_OUT_OF_RANGE;
    return FALSE;
  }
  return TRUE;
}

void CSnmpVariable::SetValueFromText(const CString& strText) {
  // The syntax of the record already held decides how the text is converted, so the agent gets
  // back the type it reported.
  switch (m_pValue->syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: {
      long number = 0;
      // Text without a number becomes 0 here; ValidateInput is what turns it down, if limits are
      // set.
      if (!ParseLeadingInt(strText, number)) number = 0;
      if (m_pValue->syntax == SNMP_SYNTAX_INT) {
        m_pValue->value.sNumber = static_cast<smiINT>(number);
      } else {
        m_pValue->value.uNumber = static_cast<smiUINT32>(number);
      }
      break;
    }
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: {
      // Saved because SnmpValueFree sets the syntax to NULL.
      smiUINT32 syntax = m_pValue->syntax;
      SnmpValueFree(m_pValue);
      m_pValue->syntax = syntax;
      // The terminating zero is part of the value: abc is stored as 4 bytes, 61 62 63 00.
      smiUINT32 len = static_cast<smiUINT32>(strText.GetLength()) + 1;
      m_pValue->value.string.len = len;
      m_pValue->value.string.ptr = new smiBYTE[len];
      std::memcpy(m_pValue->value.string.ptr, static_cast<LPCSTR>(strText), len - 1);
      m_pValue->value.string.ptr[len - 1] = 0;
      break;
    }
    default:
      break;
  }
  // The shown text is not touched here; it changes when a reply reaches UpdateValue.
  if (CServerDoc* pDoc = GetDocument()) pDoc->SendSetRequest(this);
}

void CSnmpVariable::Edit() {
  if (!m_bWritable) return;
  CEditVariableDlg dlg(this, nullptr);
  dlg.DoModal();
}

// The base class judges nothing, so a plain variable stays OK once it has a value.
void CSnmpVariable::CheckStatus() {}

CString CSnmpVariable::GetValueText() { return m_strValueText; }
CString CSnmpVariable::GetEditText() { return m_strEditText; }
int CSnmpVariable::GetStatus() { return m_nStatus; }

void CSnmpVariable::SetStatus(int nStatus) {
  // The status is stored before anything that can run a nested loop (module
  // calls, view updates), so a re-entered reply sees the new status and cannot
  // raise the same alert again.
  int nOld = m_nStatus;
  m_nStatus = nStatus;
  if (m_pOwner != nullptr) m_pOwner->SetChildStatus(this, nStatus);
  // Warning to error raises no second alert, nor does a change straight from no response.
  if (nOld == VARSTATUS_OK && (nStatus == VARSTATUS_WARNING || nStatus == VARSTATUS_ERROR)) {
    RaiseHealthAlert(nStatus);
  }
}

void CSnmpVariable::RaiseHealthAlert(int nNewStatus) {
  // A template has no component and no server to name.
  if (m_pOwner == nullptr) return;
  // One time is used for both the line and the dispatch, so the two agree.
  std::time_t now = orlix::alerts::Now();
  CString strLine = FormatHealthAlertLine(now, nNewStatus, m_pOwner->m_pDoc != nullptr
                                                                ? m_pOwner->m_pDoc->GetLocalName()
                                                                : CString(),
                                          m_pOwner->m_strLabel, m_strName, m_strValueText);
  // The window that raised the alert stays open until the modules have it:
  // the code still running for this variable needs its document.
  orlix::alerts::AlertSourceGuard guard(m_pOwner->m_pDoc);
  DispatchHealthAlert(strLine, now);
}

// UpdateValue calls through these pointers and nothing here removes them, so a dependent must live
// as long as this variable can receive values.
void CSnmpVariable::AddDependent(CSnmpVariable* pVariable) { m_listDependents.AddTail(pVariable); }

void CSnmpVariable::ShowOwner() {
  if (m_pOwner != nullptr) m_pOwner->Show();
}

void CSnmpVariable::UpdateViews() {
  if (m_pOwner == nullptr || m_pOwner->m_pDoc == nullptr) return;
  m_pOwner->m_pDoc->UpdateAllViews(nullptr, HINT_COMPONENT_CHANGED, m_pOwner);
}

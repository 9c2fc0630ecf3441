/*
 * Moves values between a dialog's controls and its member variables, in either direction, and
 * checks them when they are read. CWnd::UpdateData makes a CDataExchange and hands it to
 * DoDataExchange, where DDX_ functions copy values and DDV_ functions check them. An exchange
 * records its control in the CDataExchange, and a failed check moves the focus to the recorded
 * control, so a DDV_ call belongs right after the exchange of the same field. A failure throws
 * CUserException, which UpdateData turns into FALSE.
 */
#include "framework/ddx.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dialog_internal.h"
#include "framework/dialog.h"
#include "framework/msgbox.h"
#include "framework/resources.h"

namespace {

// The framework's own texts, used when no table overrides them.
const char* BuiltinPrompt(UINT id) {
  switch (id) {
    case AFX_IDP_PARSE_INT: return "Please enter an integer.";
    case AFX_IDP_PARSE_REAL: return "Please enter a number.";
    case AFX_IDP_PARSE_INT_RANGE: return "Please enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_REAL_RANGE: return "Please enter a number between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE: return "Please enter no more than %1 characters.";
    case AFX_IDP_PARSE_RADIO_BUTTON: return "Please select a button.";
    case AFX_IDP_PARSE_BYTE: return "Please enter an integer between 0 and 255.";
    case AFX_IDP_PARSE_UINT: return "Please enter a positive integer.";
    default: return "";
  }
}

CString PromptText(UINT id) {
  const char* t = AfxFindString(id);
  return CString(t ? t : BuiltinPrompt(id));
}

// The box comes first because Fail throws. Callers count on not getting control back, so a bad
// parse stores nothing.
[[noreturn]] void FailWith(CDataExchange* pDX, const CString& text, UINT nIDPrompt) {
  AfxMessageBox(text, MB_ICONEXCLAMATION, nIDPrompt);
  pDX->Fail();
}

[[noreturn]] void FailWith(CDataExchange* pDX, UINT nIDPrompt) { FailWith(pDX, PromptText(nIDPrompt), nIDPrompt); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A whole number with optional blanks around it and an optional sign; nothing else.
bool ParseSigned(const CString& text, long long lo, long long hi, long long& out) {
  // Accepts " -12 " as -12 but refuses "12a", "1 2" and an empty text. The result is written only
  // on success.
  const char* p = text.GetString();
  while (IsBlank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would make a good
  // number fail.
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (IsBlank(*end)) ++end;
  if (*end) return false;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseUnsigned(const CString& text, unsigned long long hi, unsigned long long& out) {
  const char* p = text.GetString();
  while (IsBlank(*p)) ++p;
  // strtoull accepts a minus sign and negates modulo 2^64: "-18446744073709551615" would come back
  // as 1 and pass as a valid value.
  if (!*p || *p == '-') return false;  // no wrap-around of negative input
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (IsBlank(*end)) ++end;
  if (*end) return false;
  if (v > hi) return false;
  out = v;
  return true;
}

// Writes text into a control unless it already holds it (no flicker, no change
// notification for an unchanged text).
void SetControlText(CDataExchange* pDX, int nIDC, const CString& text) {
  CWnd* ctl = pDX->m_pDlgWnd->GetDlgItem(nIDC);
  if (!ctl) return;
  CString current;
  ctl->GetWindowText(current);
  if (current == text) return;
  // Showing the members is not an edit: no change notification for it, so
  // "changed" flags that pages keep mean typed by the user.
  QSignalBlocker quiet(ctl->GetWidget());
  ctl->SetWindowText(text);
}

// A missing control reads as empty text. A numeric exchange then fails with its prompt, while a
// CString member becomes empty.
CString GetControlText(CDataExchange* pDX, int nIDC) {
  CString s;
  if (CWnd* ctl = pDX->m_pDlgWnd->GetDlgItem(nIDC)) ctl->GetWindowText(s);
  return s;
}

// The limits of T are the accepted range, so the cast back loses nothing: a 16-bit short takes
// 32767 and refuses 32768. On failure value keeps what it had.
template <typename T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, UINT nIDPrompt) {
  pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseSigned(GetControlText(pDX, nIDC), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
      FailWith(pDX, nIDPrompt);
    value = static_cast<T>(v);
  } else {
    SetControlText(pDX, nIDC, orlix::FormatC("%lld", static_cast<long long>(value)));
  }
}

template <typename T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, UINT nIDPrompt) {
  pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long v = 0;
    if (!ParseUnsigned(GetControlText(pDX, nIDC), std::numeric_limits<T>::max(), v)) FailWith(pDX, nIDPrompt);
    value = static_cast<T>(v);
  } else {
    SetControlText(pDX, nIDC, orlix::FormatC("%llu", static_cast<unsigned long long>(value)));
  }
}

// Both ends belong to the range: with 1 and 10, the value 10 passes and 11 fails. fmt has to fit
// T, because snprintf cannot convert its arguments. Members being shown are not checked.
template <typename T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, const char* fmt) {
  if (!pDX->m_bSaveAndValidate) return;
  if (value >= minVal && value <= maxVal) return;
  char lo[32], hi[32];
  std::snprintf(lo, sizeof lo, fmt, minVal);
  std::snprintf(hi, sizeof hi, fmt, maxVal);
  FailWith(pDX, AfxFormatPrompt(AFX_IDP_PARSE_INT_RANGE, lo, hi), AFX_IDP_PARSE_INT_RANGE);
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Remembers the control for a later Fail or DDV_MaxChars, even when the dialog has no such
// control; the handle is then null.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  m_idLastControl = static_cast<UINT>(nIDC);
  m_bEditLastControl = FALSE;
  CWnd* ctl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
  return ctl ? ctl->m_hWnd : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return h;
}

// Both ways end in a throw. Only a failed read moves the focus, and an edit then gets its text
// selected, so typing replaces the bad entry.
void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) throw CUserException{};
  if (QWidget* w = orlix::fw::DialogItemWidget(m_pDlgWnd, static_cast<int>(m_idLastControl))) {
    orlix::fw::FocusControl(w);
  }
  throw CUserException{};
}

// A null arg1 empties its place, whereas a null arg2 leaves any %2 standing in the text.
CString AfxFormatPrompt(UINT nIDPrompt, const char* arg1, const char* arg2) {
  CString text = PromptText(nIDPrompt);
  text.Replace("%1", arg1 ? arg1 : "");
  if (arg2) text.Replace("%2", arg2);
  return text;
}

// The dialog layer's side of CWnd: the exchange runs DoDataExchange and reports
// a failed read or check as FALSE.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    // The first failure abandons the rest of the exchange: members read before it keep their new
    // values and later ones stay as they were. Other exceptions pass through to the caller.
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}


int CWnd::MessageBox(const char* lpszText, const char* lpszCaption, UINT nType) {
  return AfxWndMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = GetControlText(pDX, nIDC);
  else SetControlText(pDX, nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value) {
  ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE); }

// value is 0 for unchecked, 1 for checked and 2 for half-checked. It stays untouched if the
// control is no button.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  pDX->PrepareCtrl(nIDC);
  auto* b = qobject_cast<QAbstractButton*>(orlix::fw::DialogItemWidget(pDX->m_pDlgWnd, nIDC));
  if (!b) return;
  auto* check = qobject_cast<QCheckBox*>(b);
  if (pDX->m_bSaveAndValidate) {
    // isChecked is also true for a half-checked box, so this state has to be tested first.
    if (check && check->checkState() == Qt::PartiallyChecked) value = 2;
    else value = b->isChecked() ? 1 : 0;
  } else if (check && value == 2) {
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
  } else {
    b->setChecked(value != 0);
  }
}

// value is the zero-based position of the checked button among the group's radio buttons, or -1 if
// none is checked: with the second of three checked it is 1. The group is read from the dialog
// template, so without one nothing is exchanged.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  pDX->PrepareCtrl(nIDC);
  auto* dlg = dynamic_cast<CDialog*>(pDX->m_pDlgWnd);
  const DialogTemplate* tmpl = dlg ? AfxFindDialog(dlg->GetTemplateID()) : nullptr;
  if (!tmpl) return;
  // The group: from control nIDC up to the next control that starts a group.
  std::vector<QAbstractButton*> buttons;
  bool inGroup = false;
  for (const DialogControl& c : tmpl->controls) {
    if (!inGroup) {
      // The first control may carry WS_GROUP itself, so that style is tested only on the controls
      // after it; otherwise the group would end before it began.
      if (static_cast<int>(c.id) != nIDC) continue;
      inGroup = true;
    } else if (c.style & WS_GROUP) {
      break;
    }
    const DWORD type = c.style & BS_TYPEMASK;
    if (!c.className || std::string_view(c.className) != WC_BUTTON) continue;
    if (type != BS_AUTORADIOBUTTON && type != BS_RADIOBUTTON) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(orlix::fw::DialogItemWidget(pDX->m_pDlgWnd, static_cast<int>(c.id))))
      buttons.push_back(b);
  }
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) {
        value = static_cast<int>(i);
        break;
      }
    }
  } else {
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(static_cast<int>(i) == value);
  }
}

// Ties rControl to the control the first time only. Later runs find it attached and return, so
// UpdateData can be called repeatedly.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.GetSafeHwnd()) return;
  pDX->PrepareCtrl(nIDC);
  rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

// When showing, the limit goes to the edit recorded by the last exchange, so the call must
// directly follow DDX_Text for that field.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      const CString n = orlix::FormatC("%d", nChars);
      FailWith(pDX, AfxFormatPrompt(AFX_IDP_PARSE_STRING_SIZE, n), AFX_IDP_PARSE_STRING_SIZE);
    }
  } else if (auto* e = qobject_cast<QLineEdit*>(
                 orlix::fw::DialogItemWidget(pDX->m_pDlgWnd, static_cast<int>(pDX->m_idLastControl)))) {
    e->setMaxLength(nChars > 0 ? nChars : 32767);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { CheckRange(pDX, value, minVal, maxVal, "%d"); }
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  CheckRange(pDX, value, minVal, maxVal, "%u");
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  CheckRange(pDX, value, minVal, maxVal, "%ld");
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  CheckRange(pDX, value, minVal, maxVal, "%u");
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  CheckRange(pDX, static_cast<unsigned>(value), static_cast<unsigned>(minVal), static_cast<unsigned>(maxVal), "%u");
}

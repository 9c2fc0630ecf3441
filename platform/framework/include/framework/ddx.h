// Dialog data exchange and validation.
//
// DoDataExchange lists one DDX_ call per control (and DDV_ checks right after the
// DDX_ of their field). UpdateData(TRUE) reads the controls into the members and
// validates; UpdateData(FALSE) writes the members into the controls. A failed
// read or check shows the framework's message, puts the focus on the field
// (selecting an edit's text) and makes UpdateData return FALSE; the members read
// before the failure keep their new values, the rest are untouched.
#pragma once

#include "framework/string.h"
#include "framework/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // Notes the control the next checks refer to; returns its handle (null when the
  // dialog has no such control).
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Focuses the last prepared control and abandons the exchange.
  [[noreturn]] void Fail();

  UINT m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
};

// Thrown by CDataExchange::Fail, caught by UpdateData.
struct CUserException {};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);  // also DWORD
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
// Check box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Radio group starting at nIDC (the button with WS_GROUP) up to the next
// WS_GROUP control: the index of the checked button, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Binds rControl to the control (once; both directions).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// On load, also limits the edit to nChars characters.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);

// The framework's prompt with %1 (and %2) replaced, as the failure messages show it.
CString AfxFormatPrompt(UINT nIDPrompt, const char* arg1, const char* arg2 = nullptr);

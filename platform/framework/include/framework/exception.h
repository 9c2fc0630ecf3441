// Framework exceptions. They are thrown as pointers to heap objects, as on the
// original platform; the catcher ends the object's life with Delete():
//
//   try { driver.InvokeHelper(...); }
//   catch (COleException* e) { ... e->m_sc ...; e->Delete(); }
//   catch (CException* e) { e->Delete(); }   // any framework exception
#pragma once

#include "framework/object.h"
#include "framework/string.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  ~CException() override = default;
  // Ends the exception object (heap objects are deleted).
  void Delete();
  // A text for the user; FALSE when there is none.
  virtual BOOL GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
  CString GetErrorText() const;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();

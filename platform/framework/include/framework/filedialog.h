// CFileDialog: the open and save file dialogs. Filters are given as
// "Text (*.txt)|*.txt|All (*.*)|*.*||". Modal runs pass the test hook, which
// picks the queued path (or cancels).
#pragma once

#include "framework/dialog.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
  DWORD Flags = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
};

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  ~CFileDialog() override;

  // IDOK with a chosen file, IDCANCEL otherwise.
  int DoModal() override;
  CString GetPathName() const { return m_strPathName; }
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;

  OPENFILENAME m_ofn;

  // The filter text converted for Qt ("Text (*.txt);;All (*.*)"); exposed for tests.
  static CString QtFilterFor(const char* lpszFilter);

 private:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFileName;
  CString m_strFilter;
  CString m_strPathName;
  CWnd* m_pParent = nullptr;
};

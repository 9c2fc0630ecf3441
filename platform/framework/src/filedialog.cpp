/*
 * Runs a modal open or save file dialog on top of QFileDialog and keeps the chosen path for the
 * caller. The constructor stores the options and callers may fill further fields of m_ofn; DoModal
 * reads them all at the moment it runs, so they must be set before it. On success the path lands
 * in m_strPathName, and the name, extension and title getters are cut from that one string at each
 * call. They are therefore only meaningful after DoModal has returned IDOK.
 */
#include "framework/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "framework/test_hook.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                         const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt),
      m_strFileName(lpszFileName),
      m_strFilter(lpszFilter),
      m_pParent(pParentWnd) {
  m_ofn.Flags = dwFlags;
}

CFileDialog::~CFileDialog() = default;

// Splits on '|' and joins each name and pattern pair into one Qt filter. For example "Text
// (*.txt)|*.txt|Images|*.bmp;*.png||" becomes "Text (*.txt);;Images (*.bmp *.png)": the first name
// already carries its patterns, the second gets them added with ';' turned into a space. An empty
// name ends the list, and a name without a pattern after it is dropped.
CString CFileDialog::QtFilterFor(const char* lpszFilter) {
  // "Name|pattern|Name|pattern||": pairs of a shown name and its patterns.
  const CString filter(lpszFilter);
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter.str()) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    std::string patterns = parts[i + 1];
    for (char& c : patterns) {
      if (c == ';') c = ' ';
    }
    if (!out.empty()) out += ";;";
    // Qt reads the patterns from the last parentheses: add them unless the shown
    // name already ends with exactly those.
    const std::string suffix = "(" + patterns + ")";
    const std::string& name = parts[i];
    const bool hasThem = name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    out += hasThem ? name : name + " " + suffix;
  }
  return CString(out);
}

int CFileDialog::DoModal() {
  std::string picked;
  int result = IDCANCEL;
  // When the test hook answers, no dialog is built; an empty answer counts as Cancel and leaves
  // m_strPathName as it was.
  if (orlix::testhook::AnswerFileDialog(picked)) {
    if (!picked.empty()) {
      m_strPathName = picked;
      result = IDOK;
    }
  } else {
    QWidget* parent = m_pParent && m_pParent->GetWidget() ? m_pParent->GetWidget()->window() : nullptr;
    if (!parent) {
      if (CWnd* modal = AfxGetModalWindow(); modal && modal->GetWidget()) parent = modal->GetWidget()->window();
    }
    QFileDialog dlg(parent);
    dlg.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (m_ofn.Flags & OFN_READONLY) dlg.setOption(QFileDialog::ReadOnly);
    if (!m_strFilter.IsEmpty()) dlg.setNameFilters(QtFilterFor(m_strFilter).ToQString().split(QStringLiteral(";;")));
    if (!m_strDefExt.IsEmpty()) dlg.setDefaultSuffix(m_strDefExt.ToQString());
    if (m_ofn.lpstrInitialDir) dlg.setDirectory(CString(m_ofn.lpstrInitialDir).ToQString());
    if (!m_strFileName.IsEmpty()) dlg.selectFile(m_strFileName.ToQString());
    if (m_ofn.lpstrTitle) dlg.setWindowTitle(CString(m_ofn.lpstrTitle).ToQString());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
      m_strPathName = CString::FromQString(dlg.selectedFiles().front());
      result = IDOK;
    }
  }
  orlix::testhook::RecordModalEnd(orlix::testhook::ModalKind::FileDialog, 0, m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "",
                                  result, false);
  return result;
}

CString CFileDialog::GetFileName() const {
  const int slash = m_strPathName.ReverseFind('/');
  return slash < 0 ? m_strPathName : m_strPathName.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Cuts at the last dot only, so "/tmp/a.tar.gz" has the title "a.tar" and the extension "gz". A
// name without a dot is its own title.
CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

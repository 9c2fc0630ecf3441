// The Masked Edit control of dialog templates (an OLE control in the templates,
// recognised by its class id). The system's code reaches it only through its Text
// property by dispatch id, read and written as a string.
//
// Mask characters: '#' a digit, '?' a letter, 'A' a letter or digit, '&' any
// character, '\\' takes the next character literally; all others are literals.
// Empty places show the prompt character '_', and the Text property includes
// both the literals and the prompts, so an untouched "##:##" reads "__:__".
#pragma once

#include <QLineEdit>

#include "framework/string.h"
#include "framework/wnd.h"

using DISPID = LONG;

namespace orlix::fw {

constexpr char kMaskedEditClassId[] = "{C932BA85-4374-101B-A56C-00AA003668DC}";
constexpr DISPID kMaskedEditDispIdText = 22;
constexpr char kMaskedEditPromptChar = '_';

class MaskedEditWidget : public QLineEdit {
 public:
  explicit MaskedEditWidget(QWidget* parent = nullptr);

  void SetMask(const CString& mask);
  const CString& Mask() const { return m_mask; }

  // The Text property: literals and prompts included.
  CString Text() const;
  // Fills the places from text, in order; prompts in text leave a place empty.
  void SetTextProperty(const CString& text);

  // Dispatch by id. Only the Text property exists; other ids fail.
  bool GetProperty(DISPID id, CString& value) const;
  bool PutProperty(DISPID id, const CString& value);

 private:
  CString m_mask;
};

// The Qt input mask for a Masked Edit mask.
QString QtInputMaskFor(const CString& mask);

}  // namespace orlix::fw

// Client-side wrapper of one Masked Edit control on a dialog, bound to it by
// DDX_Control. Text goes through the control's dispatch interface by id.
class CMSMask : public CWnd {
  DECLARE_DYNCREATE(CMSMask)
 public:
  CString GetText();
  void SetText(const char* lpszNewValue);

  // Property get / put by dispatch id, string type only. FALSE when the
  // control does not exist or has no such property.
  BOOL GetStringProperty(DISPID dwDispID, CString& value) const;
  BOOL SetStringProperty(DISPID dwDispID, const char* value);
};

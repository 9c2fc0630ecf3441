/*
 * Gives a Qt line edit a mask written in another syntax and exposes its text as a property
 * selected by dispatch id. Setting a mask translates it once. From then on, text is read with
 * prompts and literals in place, and written with prompts turned into blanks. The window class
 * passes its calls to the widget and reports failure if its widget is of another kind.
 */
#include "framework/maskededit.h"

namespace orlix::fw {

// Each placeholder maps to the Qt form that permits a character without requiring it. The mask
// "(##) A" becomes "(00) n", followed by a semicolon and the prompt character.
QString QtInputMaskFor(const CString& mask) {
  QString out;
  const std::string& m = mask.str();
  for (size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    switch (c) {
      case '#': out += QLatin1Char('0'); break;
      case '?': out += QLatin1Char('a'); break;
      case 'A': out += QLatin1Char('n'); break;
      case '&': out += QLatin1Char('x'); break;
      case '\\':
        // The character after a backslash is kept as a literal and skipped by the loop; a
        // backslash at the very end is dropped.
        if (i + 1 < m.size()) {
          out += QLatin1Char('\\');
          out += QLatin1Char(m[++i]);
        }
        break;
      default:
        // Characters that mean something to Qt's masks are escaped to stay literals.
        if (QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};").contains(QLatin1Char(c))) out += QLatin1Char('\\');
        // The cast stops bytes above 127 from turning negative, so they map to their Latin-1
        // characters.
        out += QChar(static_cast<uchar>(c));
    }
  }
  // An empty mask must stay empty, since the widget takes that to mean plain, unmasked text.
  if (!out.isEmpty()) out += QStringLiteral(";") + QLatin1Char(kMaskedEditPromptChar);
  return out;
}

MaskedEditWidget::MaskedEditWidget(QWidget* parent) : QLineEdit(parent) {}

void MaskedEditWidget::SetMask(const CString& mask) {
  m_mask = mask;
  setInputMask(QtInputMaskFor(mask));
}

CString MaskedEditWidget::Text() const {
  // With a mask, displayText() keeps the prompts for unfilled places, which text() would leave
  // out.
  return CString::FromQString(inputMask().isEmpty() ? text() : displayText());
}

void MaskedEditWidget::SetTextProperty(const CString& value) {
  if (inputMask().isEmpty()) {
    setText(value.ToQString());
    return;
  }
  // A prompt stands for an empty place; Qt's masks take a blank for that.
  QString t = value.ToQString();
  t.replace(QLatin1Char(kMaskedEditPromptChar), QLatin1Char(' '));
  setText(t);
}

bool MaskedEditWidget::GetProperty(DISPID id, CString& value) const {
  if (id != kMaskedEditDispIdText) return false;
  value = Text();
  return true;
}

bool MaskedEditWidget::PutProperty(DISPID id, const CString& value) {
  if (id != kMaskedEditDispIdText) return false;
  SetTextProperty(value);
  return true;
}

}  // namespace orlix::fw

IMPLEMENT_DYNCREATE(CMSMask, CWnd)

BOOL CMSMask::GetStringProperty(DISPID dwDispID, CString& value) const {
  // The cast gives null for a missing widget or one of another type, and the call then returns
  // FALSE.
  auto* w = dynamic_cast<orlix::fw::MaskedEditWidget*>(GetWidget());
  return w && w->GetProperty(dwDispID, value);
}

BOOL CMSMask::SetStringProperty(DISPID dwDispID, const char* value) {
  auto* w = dynamic_cast<orlix::fw::MaskedEditWidget*>(GetWidget());
  return w && w->PutProperty(dwDispID, CString(value));
}

CString CMSMask::GetText() {
  CString result;
  GetStringProperty(orlix::fw::kMaskedEditDispIdText, result);
  return result;
}

void CMSMask::SetText(const char* lpszNewValue) { SetStringProperty(orlix::fw::kMaskedEditDispIdText, lpszNewValue); }

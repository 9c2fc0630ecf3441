/*
 * Shows message boxes through Qt and returns the id of the chosen button. The public calls settle
 * the owner, caption and icon, then pass everything to one routine. That routine asks the test
 * hook first, takes the default button if there is no application, and otherwise runs a modal box.
 * The button list for a type is shared by the display, the default choice and the translation of
 * the click.
 */
#include "framework/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "framework/resources.h"
#include "framework/string.h"
#include "framework/test_hook.h"
#include "dialog_internal.h"
#include "msgbox_owner.h"

namespace {

struct ButtonSet {
  std::vector<std::pair<int, QMessageBox::StandardButton>> buttons;
};

// The order matters, because the default-button flag counts into this list. Unknown types get a
// single OK, so the list is never empty and size() - 1 is valid.
std::vector<std::pair<int, QMessageBox::StandardButton>> ButtonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL: return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO: return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL: return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    default: return {{IDOK, QMessageBox::Ok}};
  }
}

QMessageBox::Icon IconFor(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int ShowBox(HWND owner, const char* text, const char* caption, UINT type) {
  orlix::testhook::MessageBoxCall call;
  call.text = text ? text : "";
  call.caption = caption ? caption : "";
  call.type = type;
  call.owner = owner;
  // An answer from the hook returns before any Qt object is touched, so no application is needed
  // for it.
  if (orlix::testhook::AnswerMessageBox(call)) return call.answer;

  if (!QApplication::instance()) {
    // No user interface to ask: accept with the default button.
    call.answer = DefaultMessageBoxAnswer(type);
    orlix::testhook::RecordMessageBox(call);
    return call.answer;
  }
  orlix::fw::ModalFocusReturn focusReturn(orlix::fw::MessageBoxParentWidget(owner));
  QMessageBox box(orlix::fw::MessageBoxParentWidget(owner));
  box.setWindowTitle(CString(call.caption).ToQString());
  box.setText(CString(call.text).ToQString());
  box.setIcon(IconFor(type));
  const auto buttons = ButtonsFor(type);
  QMessageBox::StandardButtons set;
  for (const auto& b : buttons) set |= b.second;
  box.setStandardButtons(set);
  // The flag becomes a zero-based index, limited to the last button. MB_YESNO with MB_DEFBUTTON3
  // gives 2, cut to 1, so No is the default.
  const size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  box.setDefaultButton(buttons[def].second);
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowModality(Qt::ApplicationModal);
  // exec() runs a nested loop: timers and posted messages keep being delivered.
  box.exec();
  box.hide();
  focusReturn.Restore();
  // This stands when no clicked button is reported and the box has more than one.
  call.answer = IDCANCEL;
  if (QAbstractButton* clicked = box.clickedButton()) {
    for (const auto& b : buttons) {
      if (box.standardButton(clicked) == b.second) call.answer = b.first;
    }
  } else if (buttons.size() == 1) {
    call.answer = buttons[0].first;  // closing a one-button box answers that button
  }
  orlix::testhook::RecordMessageBox(call);
  return call.answer;
}

// An icon chosen by the caller is kept; otherwise yes/no questions get the question mark and other
// types the exclamation mark.
UINT WithFrameworkIcon(UINT type) {
  if (type & MB_ICONMASK) return type;
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return type | MB_ICONQUESTION;
    default: return type | MB_ICONEXCLAMATION;
  }
}

}  // namespace

// Uses the same list and limit as the real box, so the unattended answer is the button that box
// would preselect.
int DefaultMessageBoxAnswer(UINT type) {
  const auto buttons = ButtonsFor(type);
  const size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  return buttons[def].first;
}

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  // A null or empty caption becomes "Error".
  return ShowBox(hWnd, lpText, (lpCaption && *lpCaption) ? lpCaption : "Error", uType);
}

int AfxWndMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  const CString title = orlix::fw::ApplicationTitle();
  // Only a null caption is replaced by the application title; an empty one stays empty. The title
  // is held in a local so its text lives through the call.
  return ShowBox(hOwner, lpszText, lpszCaption ? lpszCaption : title.GetString(), nType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
  const CString title = orlix::fw::ApplicationTitle();
  return ShowBox(orlix::fw::ActiveOwnerWindow(), lpszText, title.GetString(), WithFrameworkIcon(nType));
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  const char* text = AfxFindString(nIDPrompt);
  // A string that is not found still shows a box, with empty text. A help id of -1 stands for the
  // prompt's own id.
  return AfxMessageBox(text ? text : "", nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

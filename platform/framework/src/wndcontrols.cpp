// Child controls, menus and the small window helpers.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "framework/app.h"
#include "framework/controls.h"
#include "framework/frame.h"
#include "wnd_internal.h"

using namespace orlix_fw;

// Builds Qt widgets that play the part of the classic child controls, and implements the control,
// menu and window helper calls on top of them. AfxCreateControlWidget picks a maker by class name;
// the makers turn Qt signals into parent notifications. Style, group and buddy links are kept as
// "orlix_" dynamic properties on the widget, which the radio, button and up-down code reads back
// later, so they must be set before those calls. CMenu is a plain tree of items that is copied
// into a QMenu when needed, and the QMenu then refreshes its items through CCmdUI as it opens.
QWidget* AfxCreateListCtrlWidget(DWORD style, QWidget* parent);
QWidget* AfxCreateTreeCtrlWidget(DWORD style, QWidget* parent);

namespace {

bool StartsGroup(const QObject* o) { return o->property("orlix_group").toBool(); }

// The controls of w's group in template order: from the nearest control at or
// before w that has WS_GROUP up to, not including, the next one.
std::vector<QWidget*> DialogGroup(QWidget* w) {
  // The result contains w whatever path is taken, so callers can look it up without a not-found
  // case. A widget without a parent, or one not marked "orlix_control", forms a group of its own.
  std::vector<QWidget*> controls;
  if (!w->parentWidget()) return {w};
  // Template order here is simply the order of children(), which Qt keeps in order of creation;
  // raising or lowering a control would move it in that list and so change its group.
  for (QObject* o : w->parentWidget()->children()) {
    if (o->isWidgetType() && o->property("orlix_control").toBool()) controls.push_back(static_cast<QWidget*>(o));
  }
  const auto me = std::find(controls.begin(), controls.end(), w);
  if (me == controls.end()) return {w};
  // With A (WS_GROUP), B, C, D (WS_GROUP) and w = C, first walks back to A and last stops at D,
  // giving A, B, C. If w itself starts a group, first does not move; without a group start before
  // w, the walk ends at the first control.
  auto first = me;
  while (first != controls.begin() && !StartsGroup(*first)) --first;
  auto last = me + 1;
  while (last != controls.end() && !StartsGroup(*last)) ++last;
  return {first, last};
}

// The arrow keys move the focus round the group, skipping what cannot take it,
// and a radio button they reach is clicked, so the check follows the focus.
class DialogRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  // Plain arrows are handled here; with Ctrl, Alt or Meta held, or for other keys, the base class
  // decides. Shift does not count as a modifier for this test.
  void keyPressEvent(QKeyEvent* e) override {
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    int step = 0;
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right) step = 1;
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Left) step = -1;
    if (!plain || !step) return QRadioButton::keyPressEvent(e);
    const std::vector<QWidget*> group = DialogGroup(this);
    const auto n = static_cast<std::ptrdiff_t>(group.size());
    const std::ptrdiff_t me = std::find(group.begin(), group.end(), this) - group.begin();
    for (std::ptrdiff_t k = 1; k < n; ++k) {
      // The double modulo keeps the index in range when stepping backwards, because % keeps the
      // sign in C++: with n = 3, me = 0 and step = -1 it is (-1 + 3) % 3 = 2, the last control. k
      // stops before n, so the search never returns to this button.
      QWidget* next = group[static_cast<size_t>(((me + step * k) % n + n) % n)];
      if (!next->isEnabled() || next->isHidden() || next->focusPolicy() == Qt::NoFocus) continue;
      next->setFocus(Qt::OtherFocusReason);
      // click() rather than setChecked(), so that the clicked handler from MakeButton runs, clears
      // the rest of the group and sends BN_CLICKED. A button that is already checked only gets the
      // focus, without a second notification.
      if (auto* radio = qobject_cast<QRadioButton*>(next); radio && !radio->isChecked()) radio->click();
      break;
    }
    // The key is consumed even when no other control could take the focus, so it does not travel
    // on to the parent.
    e->accept();
  }
  // A click checks an automatic radio button; it never unchecks it.
  void nextCheckState() override {
    // The type is read from the "orlix_style" property, which AfxCreateControlWidget sets after
    // the button is built. Types other than BS_AUTORADIOBUTTON toggle as Qt does it, since
    // auto-exclusivity is off.
    if ((property("orlix_style").toUInt() & BS_TYPEMASK) == BS_AUTORADIOBUTTON) setChecked(true);
    else QRadioButton::nextCheckState();
  }
};

// The buttons notify on clicked, which Qt emits for user clicks and click() but not for
// setChecked(). Setting a check from code through SetButtonCheck therefore sends no BN_CLICKED.
QWidget* MakeButton(DWORD style, QWidget* parent) {
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE: {
      auto* b = new QCheckBox(parent);
      b->setTristate((style & BS_TYPEMASK) == BS_3STATE);
      QObject::connect(b, &QCheckBox::clicked, b, [b]() { NotifyParentCommand(b, BN_CLICKED); });
      return b;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* b = new DialogRadioButton(parent);
      // Radio groups are the template's: a group starts at a WS_GROUP control.
      b->setAutoExclusive(false);
      QObject::connect(b, &QRadioButton::clicked, b, [b]() {
        // The other radio buttons of the group are cleared before the notification goes out, so a
        // BN_CLICKED handler that reads the checks already sees the final state. This happens on a
        // click only: a check set from code leaves the siblings as they are.
        if (b->isChecked()) {
          for (QWidget* other : DialogGroup(b)) {
            if (other != b && qobject_cast<QRadioButton*>(other)) static_cast<QRadioButton*>(other)->setChecked(false);
          }
        }
        NotifyParentCommand(b, BN_CLICKED);
      });
      return b;
    }
    case BS_GROUPBOX: return new QGroupBox(parent);
    default: {
      auto* b = new QPushButton(parent);
      // Qt makes push buttons inside a QDialog auto-default, which would let the focused button
      // take over the Enter key. Only the BS_DEFPUSHBUTTON button is to be the default.
      b->setAutoDefault(false);
      if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) b->setDefault(true);
      QObject::connect(b, &QPushButton::clicked, b, [b]() { NotifyParentCommand(b, BN_CLICKED); });
      return b;
    }
  }
}

// ES_MULTILINE decides the widget class, and the later CEdit methods branch on that class. The
// password, number and alignment styles are applied to the single-line kind only.
QWidget* MakeEdit(DWORD style, QWidget* parent) {
  if (style & ES_MULTILINE) {
    auto* e = new QPlainTextEdit(parent);
    e->setReadOnly(style & ES_READONLY);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e]() {
      // While "orlix_silent" is set on the widget, changes to a multi-line text send no EN_CHANGE.
      // The single-line edit below has no such switch.
      if (!e->property("orlix_silent").toBool()) NotifyParentCommand(e, EN_CHANGE);
    });
    return e;
  }
  auto* e = new QLineEdit(parent);
  if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
  if (style & ES_READONLY) e->setReadOnly(true);
  // Only digits can be typed; an empty field stays possible.
  if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  if (style & ES_RIGHT) e->setAlignment(Qt::AlignRight);
  else if (style & ES_CENTER) e->setAlignment(Qt::AlignHCenter);
  // Programmatic and typed changes both notify, as the original edit control does.
  QObject::connect(e, &QLineEdit::textChanged, e, [e]() { NotifyParentCommand(e, EN_CHANGE); });
  return e;
}

// Declared ahead because UpDownBox::stepBy needs it; the definition stands with the
// CSpinButtonCtrl methods.
void WriteBuddy(QSpinBox* sb);

// The up-down control. Like the original it takes its position from the buddy's
// text before stepping, so a number typed (or put there by data exchange) is
// what the arrows step from.
class UpDownBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  // Takes over the buddy's number as the current value. Text that is not a number, or a number
  // outside the range, is ignored and the old value stays.
  void SyncFromBuddy() {
    auto* e = qobject_cast<QLineEdit*>(property("orlix_buddy").value<QObject*>());
    if (!e) return;
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (ok && v >= minimum() && v <= maximum()) {
      // Without the blocker setValue would emit valueChanged, and the handler connected in
      // SetBuddy would rewrite the text the number was just read from, turning "007" into "7" for
      // example.
      const QSignalBlocker quiet(this);
      setValue(v);
    }
  }
  // With range 0 to 100, value 100 and "150" typed in the buddy, the 150 is not taken over. A step
  // up without wrapping leaves the value at 100, so no valueChanged comes, and it is the explicit
  // write that corrects the buddy to "100".
  void stepBy(int steps) override {
    SyncFromBuddy();
    QSpinBox::stepBy(steps);
    // A value that did not change (a buddy outside the range) still shows.
    WriteBuddy(this);
  }
};

// Arrow keys in the buddy step the up-down (UDS_ARROWKEYS).
class BuddyArrowKeys : public QObject {
 public:
  // The filter is a child of the buddy and is deleted with it. The up-down may go first, which is
  // why it is held in a QPointer and tested before use.
  BuddyArrowKeys(UpDownBox* box, QObject* buddy) : QObject(buddy), m_box(box) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !m_box) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    m_box->stepBy(key == Qt::Key_Up ? 1 : -1);
    // Returning true stops the key here, so the edit does not also act on it. Other events return
    // false and reach the edit as usual.
    return true;
  }

 private:
  QPointer<UpDownBox> m_box;
};

// For SS_BITMAP and SS_ICON the text names a resource: "#12" gives id 12. Text without the '#' or
// without a number gives id 0, and the label stays without a picture.
QWidget* MakeStatic(DWORD style, const char* text, QWidget* parent) {
  auto* l = new QLabel(parent);
  DWORD type = style & SS_TYPEMASK;
  if (type == SS_BITMAP || type == SS_ICON) {
    UINT id = 0;
    if (text && text[0] == '#') id = static_cast<UINT>(std::atoi(text + 1));
    if (id) {
      QImage img = type == SS_BITMAP ? AfxLoadBitmapImage(id) : AfxLoadIconImage(id).pixmap(32).toImage();
      if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img));
    }
    // Set even when no picture was found. It tells AfxCreateControlWidget not to show the resource
    // name as the label's text.
    l->setProperty("orlix_image", true);
  } else if (type == SS_BLACKFRAME || type == SS_ETCHEDFRAME) {
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
  } else {
    l->setWordWrap(type != SS_LEFTNOWORDWRAP);
    l->setAlignment((type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                    Qt::AlignTop);
  }
  // Comes after the type's own frame style, so SS_SUNKEN replaces the box of SS_BLACKFRAME or
  // SS_ETCHEDFRAME.
  if (style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return l;
}

}  // namespace

// Creates the widget for a window class name, compared without regard to case. Returns null for a
// null or unknown class name, or when the list or tree factory returns null. The properties set at
// the end are what DialogGroup, DialogRadioButton and the control classes depend on, so a new
// control kind should reach them too rather than return early.
QWidget* AfxCreateControlWidget(const char* cls, DWORD style, const char* text, UINT nID, QWidget* parent) {
  if (!cls) return nullptr;
  QString c = QString::fromLatin1(cls).toLower();
  QWidget* w = nullptr;
  if (c == "button") w = MakeButton(style, parent);
  else if (c == "edit") w = MakeEdit(style, parent);
  else if (c == "static") w = MakeStatic(style, text, parent);
  else if (c == "listbox") {
    auto* lb = new QListWidget(parent);
    QObject::connect(lb, &QListWidget::currentRowChanged, lb, [lb]() { NotifyParentCommand(lb, LBN_SELCHANGE); });
    QObject::connect(lb, &QListWidget::itemDoubleClicked, lb, [lb]() { NotifyParentCommand(lb, LBN_DBLCLK); });
    w = lb;
  } else if (c == "combobox") {
    auto* cb = new QComboBox(parent);
    QObject::connect(cb, &QComboBox::currentIndexChanged, cb, [cb]() { NotifyParentCommand(cb, CBN_SELCHANGE); });
    w = cb;
  } else if (c == "scrollbar") {
    w = new QScrollBar(Qt::Horizontal, parent);
  } else if (c == "msctls_updown32") {
    auto* sb = new UpDownBox(parent);
    sb->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The starting range until SetRange or SetRange32 is called.
    sb->setRange(0, 100);
    sb->setWrapping(style & UDS_WRAP);
    // The arrows alone: the number shows in the buddy edit.
    sb->findChild<QLineEdit*>()->setVisible(false);
    sb->setProperty("orlix_updown", true);
    w = sb;
  } else if (c == "syslistview32" || c == "systreeview32") {
    w = c == "syslistview32" ? AfxCreateListCtrlWidget(style, parent) : AfxCreateTreeCtrlWidget(style, parent);
  } else {
    return nullptr;
  }
  if (!w) return nullptr;
  if (text && !w->property("orlix_image").toBool()) SetWidgetText(w, CString(text));
  SetWidgetId(w, nID);
  // Marks the widget as a member for DialogGroup, which passes over siblings without it, such as
  // helper widgets that did not come from here.
  w->setProperty("orlix_control", true);
  w->setProperty("orlix_style", QVariant::fromValue<uint>(style));
  if (style & WS_GROUP) w->setProperty("orlix_group", true);
  if (style & WS_DISABLED) w->setEnabled(false);
  // Without WS_TABSTOP the control is left out of the Tab order but can still be clicked. The
  // policy is not NoFocus, so arrow keys in a radio group still reach it; this matters because
  // often just the first radio button of a group has WS_TABSTOP.
  if (!(style & WS_TABSTOP) && !qobject_cast<QLabel*>(w)) w->setFocusPolicy(Qt::ClickFocus);
  // Must follow the line above, which gives a group box without WS_TABSTOP click focus. Labels and
  // group boxes never take the focus, and the arrow keys skip them for that reason.
  if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w)) w->setFocusPolicy(Qt::NoFocus);
  return w;
}

namespace orlix_fw {

int ButtonCheck(const QWidget* w) {
  auto* b = qobject_cast<const QAbstractButton*>(w);
  if (!b) return BST_UNCHECKED;
  if (auto* cb = qobject_cast<const QCheckBox*>(b); cb && cb->checkState() == Qt::PartiallyChecked) return BST_INDETERMINATE;
  return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// n is a BST_ value: 0 unchecked, 1 checked, 2 indeterminate. Only a check box can show 2, and Qt
// makes it tristate in the process; for other buttons any value but 0 means checked.
void SetButtonCheck(QWidget* w, int n) {
  auto* b = qobject_cast<QAbstractButton*>(w);
  if (!b) return;
  if (auto* cb = qobject_cast<QCheckBox*>(b)) cb->setCheckState(n == 2 ? Qt::PartiallyChecked : n ? Qt::Checked : Qt::Unchecked);
  else {
    // A push button is not checkable by default, and setChecked() would have no effect on it.
    b->setCheckable(true);
    b->setChecked(n != 0);
  }
}

}  // namespace orlix_fw

// CButton
BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
  return CWnd::Create(WC_BUTTON, caption, style, rect, parent, nID);
}
int CButton::GetCheck() const { return orlix_fw::ButtonCheck(GetWidget()); }
void CButton::SetCheck(int n) { orlix_fw::SetButtonCheck(GetWidget(), n); }
UINT CButton::GetButtonStyle() const {
  return GetWidget() ? GetWidget()->property("orlix_style").toUInt() & BS_TYPEMASK : 0;
}

// CStatic
BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
  return CWnd::Create(WC_STATIC, text, style, rect, parent, nID);
}
// The label gets its own pixmap made from the bitmap's image. A null bitmap leaves the present
// picture in place, and the result is null in all cases, so callers cannot get an earlier bitmap
// back.
CBitmap* CStatic::SetBitmap(CBitmap* pBitmap) {
  if (auto* l = qobject_cast<QLabel*>(GetWidget()); l && pBitmap) l->setPixmap(QPixmap::fromImage(pBitmap->GetImage()));
  return nullptr;
}

// CEdit
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
  return CWnd::Create(WC_EDIT, nullptr, style, rect, parent, nID);
}
// Positions are character offsets, with end exclusive. In a single-line edit holding "hello", (1,
// 3) selects two characters from offset 1 and (0, -1) selects all five, since a negative end means
// the end of the text; start -1 drops the selection.
void CEdit::SetSel(int start, int end, BOOL) {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) {
    if (start == -1) e->deselect();
    else e->setSelection(start, (end < 0 ? static_cast<int>(e->text().size()) : end) - start);
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) {
    QTextCursor c = t->textCursor();
    int len = static_cast<int>(t->toPlainText().size());
    // QTextCursor refuses a position outside the document and would stay where it was, so negative
    // and too large values are turned into the end of the text.
    auto clampPos = [len](int p) { return p < 0 || p > len ? len : p; };
    c.setPosition(clampPos(start));
    c.setPosition(clampPos(end), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
    t->ensureCursorVisible();
  }
}
// Without a selection both values are the caret position. They are 0 when the object has no edit
// widget.
void CEdit::GetSel(int& start, int& end) const {
  start = end = 0;
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) {
    start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    end = e->hasSelectedText() ? e->selectionEnd() : start;
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) {
    start = t->textCursor().selectionStart();
    end = t->textCursor().selectionEnd();
  }
}
void CEdit::ReplaceSel(const char* text, BOOL) {
  QString q = Q(text);
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->insert(q);
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) {
    // The control shows line breaks; "\r\n" is one of them.
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t->textCursor().insertText(q);
  }
}
// A limit of 0 or less restores 32767, which is QLineEdit's own default. A multi-line edit is not
// limited.
void CEdit::LimitText(int n) {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->setMaxLength(n > 0 ? n : 32767);
}
// Gives the offset of a line's first character: a negative nLine means the line with the caret,
// and a line past the end gives -1. Lines are text blocks, so a long line wrapped on screen counts
// once, here as in GetLineCount. A single-line edit answers 0.
int CEdit::LineIndex(int nLine) const {
  auto* t = qobject_cast<QPlainTextEdit*>(GetWidget());
  if (!t) return 0;
  if (nLine < 0) return t->textCursor().block().position();
  QTextBlock b = t->document()->findBlockByNumber(nLine);
  return b.isValid() ? b.position() : -1;
}
int CEdit::GetLineCount() const {
  auto* t = qobject_cast<QPlainTextEdit*>(GetWidget());
  return t ? t->document()->blockCount() : 1;
}
void CEdit::SetReadOnly(BOOL b) {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->setReadOnly(b);
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) t->setReadOnly(b);
}
void CEdit::SetPasswordChar(char ch) {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}
void CEdit::Clear() {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->del();
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) t->textCursor().removeSelectedText();
}
void CEdit::Copy() {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->copy();
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) t->copy();
}
void CEdit::Cut() {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->cut();
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) t->cut();
}
void CEdit::Paste() {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->paste();
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) t->paste();
}
// The result is TRUE whether or not there was anything to undo.
BOOL CEdit::Undo() {
  if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->undo();
  else if (auto* t = qobject_cast<QPlainTextEdit*>(GetWidget())) t->undo();
  return TRUE;
}

// CSpinButtonCtrl: a spin box whose number shows in the buddy edit.
namespace {
QSpinBox* Spin(const CWnd* w) { return qobject_cast<QSpinBox*>(w->GetWidget()); }
// Does nothing when no buddy is set or the buddy is not a single-line edit.
void WriteBuddy(QSpinBox* sb) {
  auto* buddy = sb->property("orlix_buddy").value<QObject*>();
  if (auto* e = qobject_cast<QLineEdit*>(buddy)) e->setText(QString::number(sb->value()));
}
}  // namespace
BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
  return CWnd::Create(WC_UPDOWN, nullptr, style, rect, parent, nID);
}
void CSpinButtonCtrl::SetRange(short lo, short hi) { SetRange32(lo, hi); }
void CSpinButtonCtrl::SetRange32(int lo, int hi) {
  // Setting the range leaves the buddy's text alone, as the original does.
  if (QSpinBox* sb = Spin(this)) {
    // Narrowing the range can move the value and emit valueChanged, which would write to the
    // buddy. With value 50 and a new range of 0 to 10 the value silently becomes 10, while the
    // buddy shows "50" until the next step or SetPos.
    const QSignalBlocker quiet(sb);
    // The limits may come in either order: (100, 0) gives the range 0 to 100.
    sb->setRange(std::min(lo, hi), std::max(lo, hi));
  }
}
void CSpinButtonCtrl::GetRange(int& lo, int& hi) const {
  QSpinBox* sb = Spin(this);
  lo = sb ? sb->minimum() : 0;
  hi = sb ? sb->maximum() : 0;
}
// Returns the spin box's previous value, which may differ from a number typed in the buddy since.
// A position outside the range is brought to the nearest limit.
int CSpinButtonCtrl::SetPos(int pos) {
  QSpinBox* sb = Spin(this);
  if (!sb) return 0;
  int old = sb->value();
  sb->setValue(pos);
  // setValue emits nothing when the value stays the same, so the buddy is written here as well.
  // With value 5 and "abc" typed, SetPos(5) still puts "5" back.
  WriteBuddy(sb);
  return old;
}
// The buddy's text comes first, as the user may have typed since the last step. Such a number is
// returned even when it lies outside the range; text that is not a number falls back to the spin
// box's value.
int CSpinButtonCtrl::GetPos() const {
  QSpinBox* sb = Spin(this);
  if (!sb) return 0;
  auto* buddy = qobject_cast<QLineEdit*>(sb->property("orlix_buddy").value<QObject*>());
  if (buddy) {
    bool ok = false;
    int v = buddy->text().toInt(&ok);
    if (ok) return v;
  }
  return sb->value();
}
// Returns the previous buddy, or null. A null pBuddy detaches: the property then holds null and
// WriteBuddy has nothing to write to. The buddy's text is not changed here.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pBuddy) {
  QSpinBox* sb = Spin(this);
  if (!sb) return nullptr;
  CWnd* old = GetBuddy();
  QWidget* bw = pBuddy ? pBuddy->GetWidget() : nullptr;
  sb->setProperty("orlix_buddy", QVariant::fromValue<QObject*>(bw));
  // Drops the connection from an earlier SetBuddy, so repeated calls do not add up. It removes all
  // valueChanged connections of the box, including ones made elsewhere.
  QObject::disconnect(sb, &QSpinBox::valueChanged, nullptr, nullptr);
  QObject::connect(sb, &QSpinBox::valueChanged, sb, [sb]() { WriteBuddy(sb); });
  const DWORD style = sb->property("orlix_style").toUInt();
  if (bw && (style & UDS_ARROWKEYS)) {
    if (auto* box = dynamic_cast<UpDownBox*>(sb)) bw->installEventFilter(new BuddyArrowKeys(box, bw));
  }
  if (bw && (style & UDS_ALIGNRIGHT) && bw->parentWidget() == sb->parentWidget()) {
    // The up-down takes the buddy's right edge; the buddy gives up that width.
    const QRect g = bw->geometry();
    // The up-down takes at most half of the buddy. A buddy at x = 10, 100 wide, with an up-down 17
    // wide, shrinks to 83 and the up-down goes to x = 93. Both must share a parent, since geometry
    // is relative to it.
    const int w = std::min(sb->width(), g.width() / 2);
    bw->setGeometry(g.x(), g.y(), g.width() - w, g.height());
    sb->setGeometry(g.x() + g.width() - w, g.y(), w, g.height());
  }
  return old;
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  QSpinBox* sb = Spin(this);
  auto* bw = sb ? qobject_cast<QWidget*>(sb->property("orlix_buddy").value<QObject*>()) : nullptr;
  return bw ? WrapperFor(bw) : nullptr;
}

// CMenu
CMenu::CMenu() = default;
CMenu::~CMenu() { Clear(); }
// A menu owns its sub-menus. Deleting one runs its destructor, which clears it in turn, so the
// whole tree goes and pointers obtained from GetSubMenu become invalid.
void CMenu::Clear() {
  for (Item& i : m_items) delete i.pSub;
  m_items.clear();
}
namespace {
void FillFromResource(CMenu* m, const std::vector<MenuItem>& items) {
  for (const MenuItem& it : items) {
    CMenu::Item i;
    i.text = it.text ? it.text : "";
    i.id = it.id;
    i.flags = it.flags;
    if (it.flags & MF_POPUP) {
      i.pSub = new CMenu;
      FillFromResource(i.pSub, it.items);
    }
    // The list takes a copy of the item, and with it the ownership of pSub; the local item does
    // not free it.
    m->m_items.push_back(i);
  }
}
}  // namespace
BOOL CMenu::LoadMenu(UINT nID) {
  const MenuResource* r = AfxFindMenu(nID);
  if (!r) return FALSE;
  // Reached only once the resource is found, so a failed load leaves the present items untouched.
  Clear();
  FillFromResource(this, r->items);
  return TRUE;
}
// There is no native menu behind the object. Creating and destroying both just empty the item
// list, and the bar and pop-up forms do not differ.
BOOL CMenu::CreateMenu() {
  Clear();
  return TRUE;
}
BOOL CMenu::CreatePopupMenu() {
  Clear();
  return TRUE;
}
BOOL CMenu::DestroyMenu() {
  Clear();
  return TRUE;
}
// The returned menu still belongs to this one; changes made through it take effect in place. Null
// means the position is out of range or the item has no sub-menu.
CMenu* CMenu::GetSubMenu(int nPos) const {
  if (nPos < 0 || nPos >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(nPos)].pSub;
}
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(m_items.size()); }
// Separators give 0; a sub-menu or a position out of range gives -1.
UINT CMenu::GetMenuItemID(int nPos) const {
  if (nPos < 0 || nPos >= static_cast<int>(m_items.size())) return static_cast<UINT>(-1);
  const Item& i = m_items[static_cast<size_t>(nPos)];
  if (i.pSub) return static_cast<UINT>(-1);
  return (i.flags & MF_SEPARATOR) ? 0 : i.id;
}
// By position only this menu is searched. By command the search goes depth first through the
// sub-menus, and the first match wins; separators and the sub-menu items themselves do not match.
// On success owner is the menu that directly holds the item, which can be a nested one, and index
// is its place there. On failure both are left unset.
CMenu::Item* CMenu::FindItem(UINT nID, UINT nFlags, CMenu** owner, int* index) {
  if (nFlags & MF_BYPOSITION) {
    if (nID >= m_items.size()) return nullptr;
    *owner = this;
    *index = static_cast<int>(nID);
    return &m_items[nID];
  }
  for (size_t k = 0; k < m_items.size(); ++k) {
    Item& i = m_items[k];
    if (!i.pSub && !(i.flags & MF_SEPARATOR) && i.id == nID) {
      *owner = this;
      *index = static_cast<int>(k);
      return &i;
    }
    if (i.pSub)
      if (Item* f = i.pSub->FindItem(nID, nFlags, owner, index)) return f;
  }
  return nullptr;
}
int CMenu::GetMenuString(UINT nIDItem, CString& r, UINT nFlags) const {
  CMenu* o;
  int idx;
  Item* i = const_cast<CMenu*>(this)->FindItem(nIDItem, nFlags, &o, &idx);
  r = i ? i->text : CString();
  return r.GetLength();
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  CMenu* o;
  int idx;
  Item* i = const_cast<CMenu*>(this)->FindItem(nID, nFlags, &o, &idx);
  return i ? i->flags : static_cast<UINT>(-1);
}
// The position -1 is the largest UINT, which InsertMenu takes as past the end.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const char* text) {
  return InsertMenu(static_cast<UINT>(-1), nFlags | MF_BYPOSITION, nIDNewItem, text);
}
// With MF_POPUP, nIDNewItem is a CMenu pointer, otherwise a command id. By position, a place past
// the end appends. By command, the new item goes before the matching item, and only this menu's
// own level is searched, unlike FindItem.
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const char* text) {
  Item i;
  i.text = text ? text : "";
  i.flags = nFlags & ~MF_BYPOSITION;
  if (nFlags & MF_POPUP) {
    // The sub-menu's items are copied: the caller keeps its menu object.
    auto* src = reinterpret_cast<CMenu*>(nIDNewItem);
    i.pSub = new CMenu;
    if (src)
      for (const Item& s : src->m_items) {
        Item c = s;
        // The plain copy shares the source's sub-menu pointer. It is cleared so that two menus
        // never own the same sub-menu, then replaced by a deep copy if there is one.
        c.pSub = nullptr;
        if (s.pSub) {
          c.pSub = new CMenu;
          // The deep copy is made by recursion: a temporary menu receives the nested sub-menu as
          // its only item, and this same MF_POPUP branch copies everything below it.
          c.pSub->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(s.pSub), nullptr);
          CMenu* inner = c.pSub->m_items[0].pSub;
          // Takes the finished copy out of the temporary menu before that is deleted; otherwise
          // its destructor would delete the copy too.
          c.pSub->m_items[0].pSub = nullptr;
          delete c.pSub;
          c.pSub = inner;
        }
        i.pSub->m_items.push_back(c);
      }
  } else {
    i.id = static_cast<UINT>(nIDNewItem);
  }
  if (nFlags & MF_BYPOSITION) {
    size_t pos = nPosition >= m_items.size() ? m_items.size() : nPosition;
    m_items.insert(m_items.begin() + static_cast<long>(pos), i);
    return TRUE;
  }
  for (size_t k = 0; k < m_items.size(); ++k)
    if (!m_items[k].pSub && m_items[k].id == nPosition) {
      m_items.insert(m_items.begin() + static_cast<long>(k), i);
      return TRUE;
    }
  // No item had that command id, so nothing took ownership of the copied sub-menu.
  delete i.pSub;
  return FALSE;
}
// Also deletes the item's sub-menu, so RemoveMenu and DeleteMenu do the same here. A command id
// may be found in a nested menu, and the item must then be erased from that owner, not from this
// menu.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
  CMenu* owner = nullptr;
  int idx = -1;
  if (!FindItem(nPosition, nFlags, &owner, &idx)) return FALSE;
  delete owner->m_items[static_cast<size_t>(idx)].pSub;
  owner->m_items.erase(owner->m_items.begin() + idx);
  return TRUE;
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return RemoveMenu(nPosition, nFlags); }
// Returns the previous grey and disabled bits, or -1 if there is no such item. The new flags go
// into the CMenu item only; a QMenu already filled from it keeps the state it copied.
UINT CMenu::EnableMenuItem(UINT nID, UINT nEnable) {
  CMenu* o;
  int idx;
  Item* i = FindItem(nID, nEnable & MF_BYPOSITION, &o, &idx);
  if (!i) return static_cast<UINT>(-1);
  UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}
UINT CMenu::CheckMenuItem(UINT nID, UINT nCheck) {
  CMenu* o;
  int idx;
  Item* i = FindItem(nID, nCheck & MF_BYPOSITION, &o, &idx);
  if (!i) return static_cast<UINT>(-1);
  UINT old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
  return old;
}

namespace {
// Menu text: '&' mnemonics as Qt has them; "\t" separates the key name.
QString MenuText(const CString& t, QString* key) {
  QString q = t.ToQString();
  qsizetype tab = q.indexOf(QLatin1Char('\t'));
  if (tab >= 0) {
    *key = q.mid(tab + 1).trimmed();
    q = q.left(tab).trimmed();
  }
  return q;
}

CCmdTarget* RouteTarget(CWnd* pTarget) {
  if (!pTarget) return nullptr;
  if (auto* f = dynamic_cast<CFrameWnd*>(pTarget)) return f;
  return pTarget;
}

void UpdateQMenu(QMenu* menu, CWnd* pTarget);

// bRoute: a chosen item posts its command to pTarget (menu bars); pop-ups
// tracked with exec() hand the choice back themselves.
void FillQMenuImpl(const CMenu* m, QMenu* menu, CWnd* pTarget, bool bRoute) {
  for (const CMenu::Item& i : m->m_items) {
    if (i.flags & MF_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    QString key;
    QString text = MenuText(i.text, &key);
    if (i.pSub) {
      QMenu* sub = menu->addMenu(text);
      FillQMenuImpl(i.pSub, sub, pTarget, bRoute);
      continue;
    }
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WidgetShortcut);  // accelerators are the frame's tables, not the menu's
    a->setData(QVariant::fromValue<uint>(i.id));
    a->setCheckable(i.flags & MF_CHECKED);
    a->setChecked(i.flags & MF_CHECKED);
    a->setEnabled(!(i.flags & (MF_GRAYED | MF_DISABLED)));
    // Remembers the state the menu itself asked for. UpdateQMenu starts from it on each opening,
    // instead of from the action's enabled state, which the last update may have changed.
    a->setProperty("orlix_static_disabled", bool(i.flags & (MF_GRAYED | MF_DISABLED)));
    if (const char* prompt = AfxFindString(i.id)) {
      CString p(prompt);
      // A command's string can hold the status bar prompt and the tool tip, separated by a line
      // break; only the part before it is shown as the status tip.
      int nl = p.Find('\n');
      a->setStatusTip((nl >= 0 ? p.Left(nl) : p).ToQString());
    }
    if (bRoute && pTarget) {
      a->setProperty("orlix_routed", true);
      // Queued like the original's WM_COMMAND: the handler may close the window
      // (and with it this menu), which must not happen inside the menu's signal.
      QObject::connect(a, &QAction::triggered, menu, [h = pTarget->m_hWnd, id = i.id]() {
        if (CWnd::FromHandle(h)) ::PostMessage(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      });
    }
  }
  HWND h = pTarget ? pTarget->m_hWnd : nullptr;
  // Holds the handle rather than the window pointer: if the window is gone when the menu opens,
  // the lookup yields null and UpdateQMenu returns at once. Sub-menus get their own connection
  // through the recursion, so they are refreshed when they open.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, h]() { UpdateQMenu(menu, CWnd::FromHandle(h)); });
}

namespace {

// A recent file as its menu item shows it: long paths keep their file name.
QString RecentFileText(int index, const CString& path) {
  QString shown = path.ToQString();
  if (shown.size() > 30) shown = QStringLiteral(".../") + shown.section(QLatin1Char('/'), -1);
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

// The application's recent files take the place of the menu's ID_FILE_MRU_FILE1
// item each time the menu opens; with none, that item stays as the menu
// resource has it, greyed.
void UpdateRecentFileItems(QMenu* menu, CWnd* pTarget) {
  CWinApp* app = AfxGetApp();
  std::vector<QAction*> items;
  for (QAction* a : menu->actions()) {
    const uint id = a->data().toUInt();
    if (!a->menu() && !a->isSeparator() && id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) items.push_back(a);
  }
  // A menu is changed only if it has the ID_FILE_MRU_FILE1 item, which serves as the anchor for
  // the others.
  if (!app || items.empty() || items.front()->data().toUInt() != ID_FILE_MRU_FILE1) return;
  QAction* first = items.front();
  // Saved once, before the first file name overwrites it, so the resource's text can come back
  // when the list is empty again.
  if (!first->property("orlix_mru_text").isValid()) first->setProperty("orlix_mru_text", first->text());
  // Removes the items added at the previous opening; without this the list would grow each time.
  // Deleting a QAction also takes it out of the menu.
  for (size_t i = 1; i < items.size(); ++i) delete items[i];
  std::vector<CString> names;
  for (UINT i = 0; i <= ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1; ++i) {
    CString name = app->GetRecentFile(static_cast<int>(i));
    if (name.IsEmpty()) break;
    names.push_back(name);
  }
  if (names.empty()) {
    first->setText(first->property("orlix_mru_text").toString());
    return;
  }
  first->setText(RecentFileText(0, names[0]));
  const QList<QAction*> all = menu->actions();
  const qsizetype at = all.indexOf(first);
  // The item after the anchor stays the insertion point for all new items, so they appear in list
  // order. If the anchor is last, before is null and insertAction appends.
  QAction* before = at + 1 < all.size() ? all[at + 1] : nullptr;
  for (size_t i = 1; i < names.size(); ++i) {
    auto* a = new QAction(RecentFileText(static_cast<int>(i), names[i]), menu);
    const UINT id = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
    a->setData(QVariant::fromValue<uint>(id));
    menu->insertAction(before, a);
    // Follows the anchor's mode: in a menu filled with routing the new items post their commands,
    // while in a tracked pop-up TrackPopupMenu sends the choice, and connecting here would send it
    // twice.
    if (first->property("orlix_routed").toBool() && pTarget) {
      QObject::connect(a, &QAction::triggered, menu, [h = pTarget->m_hWnd, id]() {
        if (CWnd::FromHandle(h)) ::PostMessage(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      });
    }
  }
}

}  // namespace

void UpdateQMenu(QMenu* menu, CWnd* pTarget) {
  CCmdTarget* target = RouteTarget(pTarget);
  if (!target) return;
  // Must come before the loop, so that the recent file items just created are also updated by
  // their command handlers.
  UpdateRecentFileItems(menu, pTarget);
  BOOL autoEnable = TRUE;
  if (auto* f = dynamic_cast<CFrameWnd*>(pTarget)) autoEnable = f->m_bAutoMenuEnable;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || a->menu()) continue;
    CCmdUI ui;
    ui.m_nID = a->data().toUInt();
    // Items without a command id have no handler to ask and keep their state.
    if (!ui.m_nID) continue;
    ui.m_bEnabled = !a->property("orlix_static_disabled").toBool();
    ui.DoUpdate(target, autoEnable);
    a->setEnabled(ui.m_bEnabled);
    if (ui.m_nCheck) a->setCheckable(true);
    if (a->isCheckable()) a->setChecked(ui.m_nCheck != 0);
    if (ui.m_bTextSet) a->setText(ui.m_strText.ToQString());
  }
}
}  // namespace

void CMenu::FillQMenu(QMenu* menu, CWnd* pTarget) const { FillQMenuImpl(this, menu, pTarget, true); }

// x and y are screen coordinates. With TPM_RETURNCMD the result is the chosen id, or 0 if the menu
// was dismissed, and nothing is posted; otherwise the result is TRUE even when nothing was chosen.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT) {
  QMenu menu;
  // Filled without routing, because the choice is handled below from the result of exec().
  FillQMenuImpl(this, &menu, pWnd, false);
  UpdateQMenu(&menu, pWnd);
  QAction* chosen = menu.exec(QPoint(x, y));
  UINT id = chosen ? chosen->data().toUInt() : 0;
  if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id && pWnd) {
    // The command goes the normal route, queued like the original's WM_COMMAND.
    HWND h = pWnd->m_hWnd;
    ::PostMessage(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  }
  return TRUE;
}

// Helpers.
const char* AfxRegisterWndClass(UINT, void*, HBRUSH, void*) { return "OrlixWnd"; }
void* LoadCursor(HINSTANCE, const char*) { return nullptr; }
// The brushes are shared by all callers and must not be deleted. The table is indexed directly by
// the stock constant, from white at 0 to the empty brush at NULL_BRUSH, so its order and length
// must match those constants.
HBRUSH GetStockObject(int nIndex) {
  static CBrush brushes[] = {CBrush(RGB(255, 255, 255)), CBrush(RGB(192, 192, 192)), CBrush(RGB(128, 128, 128)),
                             CBrush(RGB(64, 64, 64)),    CBrush(RGB(0, 0, 0)),       CBrush()};
  if (nIndex >= 0 && nIndex <= NULL_BRUSH) return &brushes[nIndex];
  return nullptr;
}
HBRUSH AfxGetStockBrush(COLORREF color) {
  static std::map<COLORREF, CBrush*> brushes;
  // A reference into the map, so the brush made below is stored by the assignment. The same colour
  // always gives the same pointer; the brushes are kept for the life of the program and callers
  // must not delete them.
  CBrush*& b = brushes[color];
  if (!b) b = new CBrush(color);
  return b;
}

// SHORT(-128) is 0xFF80: the high bit is set, so both "< 0" and "& 0x8000" report the key as down,
// and the low toggle bit is clear. Keys other than Shift, Control and Alt read as up.
SHORT GetKeyState(int vk) {
  auto mods = QGuiApplication::queryKeyboardModifiers();
  switch (vk) {
    case VK_SHIFT: return (mods & Qt::ShiftModifier) ? SHORT(-128) : SHORT(0);
    case VK_CONTROL: return (mods & Qt::ControlModifier) ? SHORT(-128) : SHORT(0);
    case VK_MENU: return (mods & Qt::AltModifier) ? SHORT(-128) : SHORT(0);
    default: return 0;  // lock keys: Qt does not report their toggle state
  }
}
BOOL GetCursorPos(LPPOINT p) {
  QPoint q = QCursor::pos();
  p->x = q.x(), p->y = q.y();
  return TRUE;
}
void MessageBeep(UINT) { QApplication::beep(); }

// Any index other than GWL_EXSTYLE is answered with the window style. An unknown handle gives 0,
// which cannot be told from a style of 0.
LONG GetWindowLong(HWND hWnd, int nIndex) {
  CWnd* w = CWnd::FromHandle(hWnd);
  if (!w) return 0;
  return static_cast<LONG>(nIndex == GWL_EXSTYLE ? w->GetExStyle() : w->GetStyle());
}
LONG SetWindowLong(HWND hWnd, int nIndex, LONG value) {
  CWnd* w = CWnd::FromHandle(hWnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hWnd, nIndex);
  // Removing all bits and then adding the value amounts to replacing the style. For the normal
  // style WS_VISIBLE and WS_DISABLED are left out of both masks, so this call neither shows,
  // hides, enables nor disables the window, whatever the value holds.
  if (nIndex == GWL_EXSTYLE) w->ModifyStyleEx(0xFFFFFFFF, static_cast<DWORD>(value));
  else w->ModifyStyle(0xFFFFFFFF & ~(WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED));
  return old;
}
BOOL SetFocus(HWND hWnd) {
  CWnd* w = CWnd::FromHandle(hWnd);
  if (!w) return FALSE;
  w->SetFocus();
  return TRUE;
}
HWND GetFocus() {
  CWnd* w = CWnd::GetFocus();
  return w ? w->m_hWnd : nullptr;
}

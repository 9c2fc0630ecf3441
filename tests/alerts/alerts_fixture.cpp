/*
 * Gives each alert test a temporary home, a reset registry and its own module record file, then
 * supplies the helpers that steer the test modules and play user input through Qt. SetUp points
 * the environment at that home before it wires the console, and a test then registers modules and
 * stores timetables around StartConsole. Test and modules talk through files beside m_log: modules
 * append their calls to the log, which Calls parses, while the ".inactive" and ".slow" lists set
 * how they answer. TearDown stops the console before it removes the registry and the directory.
 */
#include "alerts_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "alerts/alert_dispatch.h"
#include "alerts/trap_module_driver.h"
#include "console_kit.h"
#include "console_wiring.h"
#include "registry/registry.h"
#include "resource.h"
#include "shell_wiring.h"
#include "testkit/snmp.h"
#include "help/help.h"

namespace fs = std::filesystem;

namespace {

// The last line serves "screen" and also any unknown text, so a mistyped kind is registered under
// that class id and not rejected.
const char* ClassIdOf(const std::string& kind) {
  if (kind == "dde") return "{6F1E0A01-51C2-4C3E-9A10-2B4461700101}";
  if (kind == "email") return "{6F1E0A02-51C2-4C3E-9A10-2B4461700102}";
  if (kind == "sound") return "{6F1E0A03-51C2-4C3E-9A10-2B4461700103}";
  return "{6F1E0A04-51C2-4C3E-9A10-2B4461700104}";
}

// Writes the unnamed default value of a key, creating the key if needed. A failed ASSERT leaves
// only this helper; the caller carries on with its next key.
void SetDefault(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  // A REG_SZ size counts the closing NUL, so a text of 3 characters is stored as 4 bytes.
  RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

// Keeps at most one line per kind: the kind's old line is dropped, and the new one is added only
// when `present` is true. Matching "dde " or exactly "dde" finds both list formats without
// touching a longer name that starts the same way.
void WriteListFile(const std::string& path, const std::string& kind, const std::string& line, bool present) {
  std::vector<std::string> lines;
  {
    // The inner block closes this stream before the same path is truncated below. A file that does
    // not exist yet gives no lines.
    std::ifstream in(path);
    std::string l;
    while (std::getline(in, l))
      if (l.rfind(kind + " ", 0) != 0 && l != kind) lines.push_back(l);
  }
  if (present) lines.push_back(line);
  std::ofstream out(path, std::ios::trunc);
  for (const auto& l : lines) out << l << '\n';
}

// Reverses Hex: two digits make one byte, so "6869" gives "hi". The "-" stands for an empty text,
// which would otherwise vanish when Calls splits a line at spaces. A pair that does not start with
// a hex digit makes stoi throw.
std::string Unhex(const std::string& hex) {
  if (hex == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

void AlertsTest::SetUp() {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/orlix-alerts-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_home = pattern;
  m_log = m_home + "/modules.log";
  setenv("ORLIX_HOME", m_home.c_str(), 1);
  setenv("ORLIX_TEST_MODULE_LOG", m_log.c_str(), 1);
  // The automation layer starts a bus of its own for this test.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("ORLIX_HELP_VIEWER");
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
  setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(orlix::testkit::PickFreeUdpPort({"127.0.0.1"})).c_str(), 1);
  orlix::RegistryReset();
  // The trap window's data source, set up as scripts/run sets it up (the
  // console's last run in this process pointed ODBCINI at its own home).
  unsetenv("ODBCINI");
  ASSERT_EQ(std::system((std::string(ORLIX_TRAPDSN) + " --sqlite >/dev/null 2>&1").c_str()), 0);
  orlix::testhook::Enable(true);
  orlix::testhook::Reset();
  orlix::ClearRecordedHelpCalls();
  orlix::alerts::SetAlertClock(nullptr);
  SetVersionQuery(nullptr);
  ResetShellCalls();
  // The order matters: emptying the wiring after WireConsole would lose the console's hooks, and
  // the password hooks below have to come last to replace what was wired.
  GetShellWiring() = ShellWiring{};
  WireConsole();
  // The password gate has tests of its own; here the console just starts.
  GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
  // The hook gets a bare pointer and writes PASSWORD_KEY_SIZE bytes, so the caller's buffer must
  // hold at least that many.
  GetShellWiring().loadPasswordKey = [](BYTE* key) { std::fill(key, key + PASSWORD_KEY_SIZE, BYTE(7)); };
}

// Also runs after a test that stopped the console itself; StopConsole then finds no app and
// returns. The error_code overload keeps a failed removal from throwing.
void AlertsTest::TearDown() {
  StopConsole();
  orlix::alerts::SetAlertClock(nullptr);
  SetVersionQuery(nullptr);
  orlix::testhook::Reset();
  orlix::RegistryReset();
  std::error_code ec;
  fs::remove_all(m_home, ec);
}

// Links the ProgID and the class id in both directions, then names the library or program that
// serves the class. Keys are only added: registering a kind again with the other server type
// leaves both server subkeys until the class keys are deleted.
void AlertsTest::RegisterModule(const std::string& progId, const std::string& kind, ModuleServer server) {
  const std::string classes = "Software\\Classes\\";
  const std::string clsid = ClassIdOf(kind);
  SetDefault(classes + progId, progId);
  SetDefault(classes + progId + "\\CLSID", clsid);
  SetDefault(classes + "CLSID\\" + clsid, progId);
  SetDefault(classes + "CLSID\\" + clsid + "\\ProgID", progId);
  if (server == ModuleServer::InProcess)
    SetDefault(classes + "CLSID\\" + clsid + "\\InprocServer32", ORLIX_TEST_MODULE_INPROC);
  else
    SetDefault(classes + "CLSID\\" + clsid + "\\LocalServer32", ORLIX_TEST_MODULE_SERVER);
}

void AlertsTest::SetInactive(const std::string& kind, bool inactive) {
  WriteListFile(m_log + ".inactive", kind, kind, inactive);
}

// SetSlow("dde", 800) leaves the line "dde 800"; zero or less removes the kind's line, so its
// delay is no longer listed.
void AlertsTest::SetSlow(const std::string& kind, int ms) {
  WriteListFile(m_log + ".slow", kind, kind + " " + std::to_string(ms), ms > 0);
}

COrlixApp& AlertsTest::StartConsole() { return consolekit::StartConsole(m_app, m_started); }

void AlertsTest::StopConsole() { consolekit::StopConsole(m_app, m_started); }

// A line holds kind, process id, member and arguments, parted by spaces: "sound 412 Trap 6869 - -"
// becomes the arguments "hi", "" and "". Only Trap arguments are hexadecimal; others are taken as
// written. A log that does not exist yet gives an empty list.
std::vector<ModuleCall> AlertsTest::Calls() const {
  std::vector<ModuleCall> calls;
  std::ifstream in(m_log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    ModuleCall call;
    words >> call.kind >> call.pid >> call.member;
    std::string arg;
    while (words >> arg) call.args.push_back(call.member == "Trap" ? Unhex(arg) : arg);
    calls.push_back(call);
  }
  return calls;
}

std::vector<ModuleCall> AlertsTest::Calls(const std::string& kind, const std::string& member) const {
  std::vector<ModuleCall> out;
  for (const ModuleCall& c : Calls())
    if (c.kind == kind && c.member == member) out.push_back(c);
  return out;
}

// Empties the call log only; the ".inactive" and ".slow" settings stay in force.
void AlertsTest::ClearCalls() { std::ofstream(m_log, std::ios::trunc); }

// Uses a dialog object purely as a holder for the grid and saves through its own SaveTimetable, so
// tests store the format the console reads. Day 0 is Monday and hours count from 0; neither is
// range-checked. Cells not listed keep the state the constructor gave them.
void AlertsTest::StoreTimetable(int nKind, const std::vector<std::pair<int, int>>& hours) {
  CAlertTimetableDlg holder(nKind);
  for (int d = 0; d < TIMETABLE_DAYS; ++d)
    for (int h = 0; h < TIMETABLE_HOURS; ++h) holder.m_cells[d][h].m_rect = CAlertTimetableDlg::CellRect(d, h);
  for (auto [day, hour] : hours) holder.m_cells[day][hour].m_bSet = TRUE;
  ASSERT_TRUE(holder.SaveTimetable(holder.m_cells));
}

std::string AlertsTest::ReadStoredTimetable(int nKind, DWORD* type) {
  CAlertTimetableDlg holder(nKind);
  const std::string path = "Software\\Velkora\\Orlix\\TrapModules\\" + std::string(holder.GetModuleKeyName());
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  DWORD size = 0;
  // The first query passes no buffer and only learns the size; the second fetches the bytes. A
  // missing value leaves the size at 0, so it reads as an empty string, just like a missing key.
  RegQueryValueEx(key, "AlertTimeTable", nullptr, type, nullptr, &size);
  std::string data(size, '\0');
  RegQueryValueEx(key, "AlertTimeTable", nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  data.resize(size);
  return data;
}

// MondayAt(9, 45) falls in timetable cell {0, 9}. The default minute of 30 keeps a test away from
// the edges of the hour.
std::time_t MondayAt(int hour, int minute) {
  // 21 December 2026 is a Monday.
  return CTime(2026, 12, 21, hour, minute, 0).GetTime();
}

void ClickWidget(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QAbstractItemView* ListView(CListCtrl& list) {
  QWidget* w = list.GetWidget();
  if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view;
  return w ? w->findChild<QAbstractItemView*>() : nullptr;
}

void DoubleClickListRow(CListCtrl& list, int row) {
  auto* view = ListView(list);
  ASSERT_NE(view, nullptr);
  // visualRect answers in viewport coordinates, which is why the clicks go to the viewport and not
  // to the view. Nothing scrolls here, so the row must exist and be in view.
  const QRect r = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

namespace {

// Takes a point in window coordinates and delivers it to the child found there, in that child's
// coordinates. The child is looked up anew for each event, so a drag can cross from one widget to
// another.
void SendMouse(QWidget* window, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* target = window->childAt(at);
  if (!target) target = window;
  const QPoint local = target->mapFrom(window, at);
  QMouseEvent e(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

}  // namespace

void DragMouse(QWidget* window, QPoint from, QPoint to, bool escapeBeforeRelease) {
  // The press starts a band that runs its own loop until the release, so the
  // moves and the release come from the event loop.
  QTimer::singleShot(20, window, [=] {
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing makes the last step land exactly on `to`: from (0,0) to
      // (60,30) the moves go (10,5), (20,10) and so on to (60,30).
      const QPoint p = from + (to - from) * i / steps;
      SendMouse(window, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    if (escapeBeforeRelease) QTest::keyClick(window, Qt::Key_Escape);
    // The release is sent even after Escape, so the band's loop can end either way.
    SendMouse(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  });
  SendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
}

void RunOptionsFromMenu(COrlixApp& app, const std::function<void(CPropertySheet&)>& body) {
  ASSERT_NE(app.m_pMainWnd, nullptr);
  QAction* options = consolekit::MenuCommand(app, ID_TOOLS_OPTIONS);
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(options->isEnabled());
  // The handler is queued before the trigger because the sheet is modal and trigger may not return
  // until it closes. `body` is held by reference, and the cast throws if the modal is not a
  // property sheet.
  orlix::testhook::QueueModal([&](CWnd& modal) { body(dynamic_cast<CPropertySheet&>(modal)); });
  options->trigger();
  AfxPumpMessages();
}

// Returns the path even when the widget is null or saving fails, so a returned path does not prove
// that a picture exists.
std::string SaveScreenshot(QWidget* widget, const std::string& name) {
  QDir().mkpath(ORLIX_SCREENSHOT_DIR);
  const std::string path = std::string(ORLIX_SCREENSHOT_DIR) + "/" + name;
  if (widget) widget->grab().save(QString::fromStdString(path), "PNG");
  return path;
}

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Reading bytes as unsigned keeps the index in range: 0xE9 gives 14 and 9, so "e9", where a
  // signed char could shift to a negative index.
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set by the caller, so the tests can also be run on a
  // visible display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureQtApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

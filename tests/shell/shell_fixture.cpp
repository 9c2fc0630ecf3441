/*
 * Builds and takes down the surroundings of one shell test: a private home folder, an empty
 * registry, fresh wiring and at most one application object. SetUp prepares these before a test
 * writes registry values, and the test then either calls StartConsole or creates an object with
 * MakeApp and starts it by hand. Later calls find the main window and views through m_app.
 * TearDown undoes it all, window before application and application before registry. The free
 * functions below help tests read strings, take pictures, drive menus and pick ports.
 */
#include "shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "console_wiring.h"
#include "main_frame.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "registry/registry.h"

namespace fs = std::filesystem;

namespace {
// The registry helpers add a backslash and the subkey themselves, so this has no trailing one.
const char kRoot[] = "Software\\Velkora\\Orlix";
}

// An unknown id gives an empty string, because a std::string must not be built from a null
// pointer.
std::string LoadTestString(UINT id) {
  const char* text = AfxFindString(id);
  return text ? text : "";
}

void ShellTest::SetUp() {
  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/orlix-shell-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_home = pattern;
  setenv("ORLIX_HOME", m_home.c_str(), 1);
  unsetenv("ORLIX_HELP_VIEWER");
  orlix::RegistryReset();
  orlix::testhook::Enable(true);
  orlix::testhook::Reset();
  ResetShellCalls();
  // Starts from default wiring so that replacements made by an earlier test do not carry over. The
  // two overrides below come after WireConsole, so they hold whatever it installs.
  GetShellWiring() = ShellWiring{};
  WireConsole();
  // No password gate in these tests: start-up goes straight on.
  GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
  GetShellWiring().loadPasswordKey = [](BYTE* key) { std::fill(key, key + PASSWORD_KEY_SIZE, BYTE(7)); };
}

// Only StartConsole sets m_started, so a test that calls InitInstance itself must also call
// ExitInstance itself. The second DestroyMainWindow catches a window left by such a test, and does
// nothing after the first because the pointer is already null.
void ShellTest::TearDown() {
  if (m_started) {
    m_started = false;
    DestroyMainWindow();
    m_app->ExitInstance();
  }
  DestroyMainWindow();
  m_app.reset();
  AfxPumpMessages();
  orlix::testhook::Reset();
  orlix::RegistryReset();
  // With an error code remove_all does not throw, so a folder that cannot be removed does not fail
  // the test.
  std::error_code ec;
  fs::remove_all(m_home, ec);
}

ShellTestApp& ShellTest::MakeApp(bool setRegistryKey) {
  // Destroys the old object before the new one is constructed. The assignment alone would have
  // both alive at once and run the old destructor last. References from earlier MakeApp calls
  // dangle from here on.
  m_app.reset();
  m_app = std::make_unique<ShellTestApp>();
  if (setRegistryKey) m_app->SetRegistryKey("Velkora");
  return *m_app;
}

bool ShellTest::StartConsole() {
  // InitInstance sets the registry key on its own, so MakeApp is told not to.
  m_started = MakeApp(false).InitInstance();
  return m_started;
}

CMainFrame* ShellTest::MainFrame() const {
  return m_app ? dynamic_cast<CMainFrame*>(m_app->m_pMainWnd) : nullptr;
}

CServerManagerView* ShellTest::ServerManagerView() const {
  CServerManagerDoc* doc = m_app ? m_app->GetServerListDoc() : nullptr;
  if (!doc) return nullptr;
  POSITION pos = doc->GetFirstViewPosition();
  return pos ? dynamic_cast<CServerManagerView*>(doc->GetNextView(pos)) : nullptr;
}

void ShellTest::DestroyMainWindow() {
  if (m_app && m_app->m_pMainWnd) {
    m_app->m_pMainWnd->DestroyWindow();
    m_app->m_pMainWnd = nullptr;
  }
}

// A null type, address or community leaves that value out, which lets a test store an incomplete
// server. Strings are stored with their terminating zero, so "public" takes 7 bytes.
void ShellTest::WriteServer(const std::string& name, const DWORD* type, const char* address, const char* community) {
  HKEY key = nullptr;
  const std::string path = std::string(kRoot) + "\\Configured Servers\\" + name;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (type) RegSetValueEx(key, "Server Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(type), sizeof(DWORD));
  if (address)
    RegSetValueEx(key, "IP Address", 0, REG_SZ, reinterpret_cast<const BYTE*>(address), DWORD(strlen(address) + 1));
  if (community)
    RegSetValueEx(key, "Snmp Community", 0, REG_SZ, reinterpret_cast<const BYTE*>(community),
                  DWORD(strlen(community) + 1));
  RegCloseKey(key);
}

// Asks for the size first, then reads into a buffer of that size. The bytes come back raw: a DWORD
// is 4 bytes to copy out, and a string keeps its stored terminating zero. On failure data is left
// as it was.
bool ShellTest::ReadValue(const std::string& subkey, const std::string& value, DWORD* type, std::string* data) {
  HKEY key = nullptr;
  const std::string path = std::string(kRoot) + "\\" + subkey;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  bool ok = RegQueryValueEx(key, value.c_str(), nullptr, type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    std::string buffer(size, '\0');
    ok = RegQueryValueEx(key, value.c_str(), nullptr, type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
         ERROR_SUCCESS;
    buffer.resize(size);
    if (data) *data = buffer;
  }
  RegCloseKey(key);
  return ok;
}

// Opens the key and never creates it, so asking does not change the answer.
bool ShellTest::KeyExists(const std::string& subkey) {
  HKEY key = nullptr;
  const std::string path = std::string(kRoot) + "\\" + subkey;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void ShellTest::WriteSetting(const std::string& value, DWORD number) {
  HKEY key = nullptr;
  const std::string path = std::string(kRoot) + "\\Settings";
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
}

std::vector<std::string> ShellTest::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& box : orlix::testhook::MessageBoxes()) texts.push_back(box.text);
  return texts;
}

std::string SaveScreenshot(QWidget* widget, const std::string& name) {
  QDir().mkpath(ORLIX_SCREENSHOT_DIR);
  const std::string path = std::string(ORLIX_SCREENSHOT_DIR) + "/" + name;
  // Without a widget the caller still gets the path, but no picture is written.
  if (!widget) return path;
  const QPixmap picture = widget->grab();
  picture.save(QString::fromStdString(path), "PNG");
  return path;
}

bool ChooseFromMenuBar(CFrameWnd* frame, const QString& menuTitle, UINT id) {
  for (QAction* a : frame->GetMainWindow()->menuBar()->actions()) {
    // The title is compared exactly, including any ampersand that marks a shortcut letter.
    if (a->text() != menuTitle || !a->menu()) continue;
    a->menu()->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    for (QAction* item : a->menu()->actions()) {
      // Entries that open a submenu are skipped and not searched, so only items directly in this
      // menu can be chosen.
      if (item->menu() || item->isSeparator() || item->data().toUInt() != id) continue;
      // Read before the trigger, because the command itself may change the item's state.
      const bool enabled = item->isEnabled();
      item->trigger();
      a->menu()->hide();
      AfxPumpMessages();
      return enabled;
    }
    a->menu()->hide();
  }
  return false;
}

int FreeUdpPort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the zeroed address is 0, so the system picks a free one and getsockname tells
  // which. After close another process may take it, so use it soon.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// The console as it starts, for trap tests: a data source for the trap table
// (SQLite, or a PostgreSQL server of the test's own), a trap listener on a free
// loopback port, and one server window on a loopback agent address.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "console_wiring.h"
#include "framework/framework.h"
#include "registry/registry.h"
#include "resource.h"
#include "server_properties.h"
#include "shell_wiring.h"
#include "testkit/snmp.h"
#include "traps/traps_doc.h"
#include "traps/traps_view.h"
#include "../database/test_home.h"

namespace orlix::testing {

inline COrlixApp& TrapConsoleApp() {
  static COrlixApp* app = [] {
    WireConsole();
    // The password gate has tests of its own; here the console just starts.
    GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
    return new COrlixApp;
  }();
  return *app;
}

inline void SetMaxTrapRecords(DWORD limit) {
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(hKey, "MaxTrapRecords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&limit), sizeof limit);
  RegCloseKey(hKey);
}

// Base is the gtest fixture class (::testing::Test or a TestWithParam).
template <class Base>
class TrapConsoleFixture : public Base {
 protected:
  void StartConsole(bool postgres, DWORD limit) {
    using namespace orlix::testkit;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string out;
    if (postgres) {
      pg_ = std::make_unique<PgServer>();
      if (!pg_->running()) GTEST_SKIP() << "PostgreSQL cannot start here: " << pg_->why();
      ASSERT_EQ(SetUpPostgres(*pg_, &out), 0) << out;
    } else {
      ASSERT_EQ(SetUpSqlite(&out), 0) << out;
    }
    SetMaxTrapRecords(limit);
    trapPort_ = PickFreeUdpPort({"127.0.0.1"});
    ASSERT_NE(trapPort_, 0);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(trapPort_).c_str(), 1);
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    // No agent answers the window's polls; only its traps matter here.
    setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(PickFreeUdpPort({"127.0.0.7"})).c_str(), 1);
    setenv("ORLIX_SNMP_TIMEOUT", "300", 1);
    setenv("ORLIX_SNMP_RETRIES", "0", 1);

    AfxEnsureQtApplication();
    COrlixApp& app = TrapConsoleApp();
    AfxSetCommandLine(&app, "");
    ASSERT_TRUE(app.InitInstance());
    started_ = true;
    ASSERT_NE(app.m_pTrapsDoc, nullptr);
    POSITION pos = app.m_pTrapsDoc->GetFirstViewPosition();
    view_ = dynamic_cast<CTrapsView*>(app.m_pTrapsDoc->GetNextView(pos));
    ASSERT_NE(view_, nullptr);
    server_ = std::make_unique<CServerProperties>("Alpha", SERVER_TYPE_RV3100, "127.0.0.7", "public");
    app.OpenServer(*server_);
    orlix::testkit::PumpFor(200);
  }
  void StopConsole() {
    if (!started_) return;
    started_ = false;
    COrlixApp& app = TrapConsoleApp();
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    app.ExitInstance();
  }
  // The trap list's event column, top to bottom.
  std::vector<std::string> ListEvents() {
    std::vector<std::string> out;
    for (int i = 0; i < view_->GetListCtrl().GetItemCount(); ++i)
      out.push_back(std::string(view_->GetListCtrl().GetItemText(i, 2)));
    return out;
  }

  TempHome home_;
  std::unique_ptr<PgServer> pg_;
  std::uint16_t trapPort_ = 0;
  bool started_ = false;
  CTrapsView* view_ = nullptr;
  std::unique_ptr<CServerProperties> server_;
};

}  // namespace orlix::testing

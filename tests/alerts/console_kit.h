// Helpers for tests that run the whole console: start and stop it as the
// program does, feed an agent the RV3100 data set, and open its window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "framework/framework.h"
#include "monitor/server_doc.h"
#include "resource.h"
#include "server_properties.h"
#include "testkit/snmp.h"

namespace consolekit {

// Starts the console as the program does; `started` tells StopConsole whether
// InitInstance got far enough to need ExitInstance.
inline COrlixApp& StartConsole(std::unique_ptr<COrlixApp>& app, bool& started) {
  app = std::make_unique<COrlixApp>();
  AfxSetCommandLine(app.get(), "");
  started = app->InitInstance() != FALSE;
  EXPECT_TRUE(started);
  return *app;
}

inline void StopConsole(std::unique_ptr<COrlixApp>& app, bool& started) {
  if (!app) return;
  if (started) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
    app->ExitInstance();
  }
  app.reset();
  started = false;
  AfxPumpMessages();
}

// The menu bar's action for a command, found as a user finds it: every menu
// is opened in turn, so its update-UI runs. Null when no menu holds it.
inline QAction* MenuCommand(COrlixApp& app, UINT id) {
  auto* frame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
  if (!frame) return nullptr;
  QAction* found = nullptr;
  for (QAction* top : frame->GetMainWindow()->menuBar()->actions()) {
    if (!top->menu()) continue;
    emit top->menu()->aboutToShow();
    for (QAction* a : top->menu()->actions())
      if (a->data().toUInt() == id) found = a;
  }
  return found;
}

// The RV3100 data set of the model tests, with one variable's value replaced.
inline std::vector<orlix::testkit::SnmpRecord> Rv3100Data(const char* oid, const std::string& value) {
  std::vector<orlix::testkit::SnmpRecord> records;
  std::ifstream in(std::string(ORLIX_MODELS_DATA_DIR) + "/rv3100.snmprec");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    orlix::testkit::SnmpRecord r;
    if (!std::getline(fields, r.oid, '|') || !std::getline(fields, r.type, '|') || !std::getline(fields, r.value))
      continue;
    if (r.oid == oid) r.value = value;
    records.push_back(r);
  }
  return records;
}

// Starts an agent on a free loopback port with these records and points the
// console's polls at it.
inline void StartAgent(orlix::testkit::SnmpSimAgent& agent, std::uint16_t& port,
                       const std::vector<orlix::testkit::SnmpRecord>& records) {
  port = orlix::testkit::PickFreeUdpPort({"127.0.0.1"});
  ASSERT_NE(port, 0);
  ASSERT_TRUE(agent.Start("127.0.0.1", port, {{"public", records}})) << agent.error();
  setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(port).c_str(), 1);
  setenv("ORLIX_SNMP_TIMEOUT", "1000", 1);
}

// Opens an RV3100 window on the loopback agent, as the server list does.
inline CServerDoc* OpenRv3100Window(COrlixApp& app) {
  CServerProperties server("Alpha", SERVER_TYPE_RV3100, "127.0.0.1", "public");
  app.OpenServer(server);
  POSITION pos = app.m_pRV3100Template ? app.m_pRV3100Template->GetFirstDocPosition() : nullptr;
  return pos ? dynamic_cast<CServerDoc*>(app.m_pRV3100Template->GetNextDoc(pos)) : nullptr;
}

}  // namespace consolekit

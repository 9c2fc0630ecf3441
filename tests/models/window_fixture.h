// A server window of one model against a real snmpsimd agent serving a data
// set of these tests; shared by the RV3100 and RV6500 window tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "main_frame.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/server_tree_view.h"
#include "monitor/snmp_variable.h"
#include "resource.h"
#include "server_properties.h"
#include "test_support.h"

namespace modeltest {

// Blank lines are dropped, so an expectation table can be a raw string that begins and ends with a
// newline. A line of spaces counts as text and is kept.
inline std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty())
      out.push_back(line);
  return out;
}

// Takes its argument by value and sorts that copy, so the caller's own list keeps its order.
inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// One agent per test suite; one window per test.
class ModelWindow : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this function, not the suite setup that called it.
  static void StartAgent(const std::string& dataSet) {
    App();
    s_port = orlix::testkit::PickFreeUdpPort({"127.0.0.1"});
    ASSERT_NE(s_port, 0);
    // Stored in the static before anything can fail below, so StopAgent frees it even when Start
    // did not succeed.
    s_agent = new orlix::testkit::SnmpSimAgent;
    s_records = LoadSnmprec(dataSet);
    ASSERT_FALSE(s_records.empty());
    ASSERT_TRUE(s_agent->Start("127.0.0.1", s_port, {{"public", s_records}})) << s_agent->error();
    // The ports and the timeout are in the environment before SnmpStartup runs below; the last
    // argument 1 replaces values left by an earlier suite.
    setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(s_port).c_str(), 1);
    setenv("ORLIX_SNMP_TIMEOUT", "1000", 1);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(orlix::testkit::PickFreeUdpPort({"127.0.0.1"})).c_str(), 1);
    smiUINT32 major, minor, level, translate, retransmit;
    ASSERT_EQ(SnmpStartup(&major, &minor, &level, &translate, &retransmit), SNMPAPI_SUCCESS);
    SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1);
  }
  // The layer is shut down while its agent still exists. Clearing the pointer makes a second
  // delete harmless.
  static void StopAgent() {
    SnmpCleanup();
    delete s_agent;
    s_agent = nullptr;
  }

  void OpenWindow(UINT nTemplateId, const CRuntimeClass* pDocClass, int nServerType, const char* pszName) {
    m_props = std::make_unique<CServerProperties>(pszName, nServerType, "127.0.0.1", "public");
    COrlixApp& app = App();
    m_pMainFrame = new CMainFrame;
    ASSERT_TRUE(m_pMainFrame->LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = m_pMainFrame;
    m_pMainFrame->ShowWindow(SW_SHOW);
    m_pTemplate = new CMultiDocTemplate(nTemplateId, const_cast<CRuntimeClass*>(pDocClass), RUNTIME_CLASS(CServerViewFrame),
                                        RUNTIME_CLASS(CServerTreeView));
    // The path argument carries the address of the properties object, not a file name. The
    // document works on that object, so m_props has to outlive the window.
    m_pDoc = static_cast<CServerDoc*>(m_pTemplate->OpenDocumentFile(reinterpret_cast<LPCSTR>(m_props.get())));
    ASSERT_NE(m_pDoc, nullptr);
    for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos != nullptr;) {
      CView* pView = m_pDoc->GetNextView(pos);
      if (auto* pTree = dynamic_cast<CServerTreeView*>(pView))
        m_pTree = pTree;
    }
    ASSERT_NE(m_pTree, nullptr);
  }

  // The document goes first, while its template and the main frame still exist. Each step copes
  // with an OpenWindow that stopped early, because the pointers start as null and deleting a null
  // template does nothing.
  void TearDown() override {
    if (m_pDoc != nullptr)
      m_pDoc->OnCloseDocument();
    delete m_pTemplate;
    if (m_pMainFrame != nullptr)
      m_pMainFrame->DestroyWindow();
    App().m_pMainWnd = nullptr;
  }

  // Gives null for an OID the model did not register. The window must be open, since m_pDoc is
  // used unchecked.
  CSnmpVariable* Var(const std::string& oid) {
    CObject* p = nullptr;
    return m_pDoc->m_oidMap.Lookup(oid.c_str(), p) ? static_cast<CSnmpVariable*>(p) : nullptr;
  }

  // "oid|text|status" lines: every listed variable has its value.
  bool AllAnswered(const char* expected) {
    // Only the part before the first bar is used here; text and status are left to ExpectShown. An
    // empty list counts as answered.
    for (const std::string& line : Lines(expected)) {
      CSnmpVariable* p = Var(line.substr(0, line.find('|')));
      if (p == nullptr || !p->HasValue())
        return false;
    }
    return true;
  }
  std::string Missing(const char* expected) {
    std::string out;
    for (const std::string& line : Lines(expected)) {
      const std::string oid = line.substr(0, line.find('|'));
      CSnmpVariable* p = Var(oid);
      if (p == nullptr || !p->HasValue())
        out += oid + " ";
    }
    return out;
  }
  void WaitFor(const char* expected) {
    // Missing is called only when the wait fails, so the message names the OIDs still without a
    // value at that moment.
    ASSERT_TRUE(orlix::testkit::PumpUntil([&] { return AllAnswered(expected); }, 30000)) << Missing(expected);
    orlix::testkit::PumpFor(300);
  }
  void ExpectShown(const char* expected) {
    for (const std::string& line : Lines(expected)) {
      // The first and the last bar are the separators, so the text may hold bars itself:
      // "1.3|a|b|2" gives the OID 1.3, the text "a|b" and status 2.
      const size_t a = line.find('|'), b = line.rfind('|');
      const std::string oid = line.substr(0, a), text = line.substr(a + 1, b - a - 1);
      CSnmpVariable* p = Var(oid);
      // An unknown OID ends the check here, while a wrong text or status is reported and the next
      // line is still compared.
      ASSERT_NE(p, nullptr) << oid;
      EXPECT_STREQ(p->GetValueText(), text.c_str()) << oid;
      EXPECT_EQ(p->GetStatus(), std::stoi(line.substr(b + 1))) << oid;
    }
  }

  // "path|image" of every item of the tree.
  std::vector<std::string> TreeItems() {
    std::vector<std::string> out;
    CTreeCtrl& tree = m_pTree->GetTreeCtrl();
    // A lambda cannot call itself by name, hence std::function. Siblings are taken by the loop and
    // children by recursion, so a parent comes before its children, as in "Server|0" and then
    // "Server/Fans|26".
    std::function<void(HTREEITEM, const std::string&)> walk = [&](HTREEITEM h, const std::string& prefix) {
      for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
        int image = -1, selected = -1;
        tree.GetItemImage(h, image, selected);
        const std::string path = prefix + tree.GetItemText(h).GetString();
        out.push_back(path + "|" + std::to_string(image));
        walk(tree.GetChildItem(h), path + "/");
      }
    };
    walk(tree.GetRootItem(), "");
    return out;
  }

  // These statics belong to the base class and are shared by the suites derived from it in one
  // program, so one suite must stop its agent before the next starts.
  static inline orlix::testkit::SnmpSimAgent* s_agent = nullptr;
  static inline std::vector<orlix::testkit::SnmpRecord> s_records;
  static inline std::uint16_t s_port = 0;

  std::unique_ptr<CServerProperties> m_props;
  // Only the template is deleted by hand in TearDown; the document, its views and the frame go
  // away through their own closing calls.
  CMainFrame* m_pMainFrame = nullptr;
  CMultiDocTemplate* m_pTemplate = nullptr;
  CServerDoc* m_pDoc = nullptr;
  CServerTreeView* m_pTree = nullptr;
};

}  // namespace modeltest

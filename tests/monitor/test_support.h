// Shared pieces of the engine's tests: the application object, a small server
// model, value records and a collector of health alert lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app.h"
#include "monitor/health_alert.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "server_properties.h"

class CRightHandView;

namespace enginetest {

// Registers the resource tables once and gives the test application.
COrlixApp& App();

// A small model: a root, an Environment node (row -1) with a Fans node below it
// (row 0), one fan row (row 0) and variables that tests look up by OID.
class CTestModelDoc : public CServerDoc {
  DECLARE_DYNCREATE(CTestModelDoc)

 public:
  CTestModelDoc();
  // The path argument is the configured server, as the console passes it.
  BOOL OnOpenDocument(const char* lpszPathName) override;
  void BuildTree(CServerTreeView* pView) override;
  // The builders of the tests: add nodes and variables before the first cycle.
  static void (*s_pfnBuild)(CTestModelDoc* pDoc, CServerTreeView* pView);
  // When FALSE, BuildTree does not start the first poll cycle.
  static BOOL s_bStartCycle;
};

// The default tree of CTestModelDoc.
void BuildDefaultTree(CTestModelDoc* pDoc, CServerTreeView* pView);

// A variable whose status follows its INTEGER value: 0 OK, 1 warning, 2 error.
class CJudgedVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
};

// One open server window of the test model.
struct ServerWindow {
  CTestModelDoc* doc = nullptr;
  CServerTreeView* tree = nullptr;
  CRightHandView* pane = nullptr;
  CFrameWnd* frame = nullptr;
};
// Opens a window as the console does (main frame, template, splitter frame).
ServerWindow OpenServerWindow(CServerProperties* pServer);
void CloseServerWindow(ServerWindow& window);

// Starts the SNMP layer once per process, with the agent and trap ports given.
void StartSnmp(std::uint16_t agentPort, std::uint16_t trapPort);
// The trap port of the first StartSnmp.
std::uint16_t TrapPort();

smiVALUE IntValue(smiINT n);
smiVALUE UnsignedValue(smiUINT32 syntax, smiUINT32 n);
// Keeps its own copy of the bytes.
smiVALUE OctetValue(const std::string& bytes, smiUINT32 syntax = SNMP_SYNTAX_OCTETS);

// Collects the alert lines while it lives.
class AlertCollector {
 public:
  AlertCollector();
  ~AlertCollector();
  std::vector<std::string> lines;
};

}  // namespace enginetest

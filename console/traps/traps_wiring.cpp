/*
 * Registers the trap window's resources and fills the shell's wiring record with its runtime
 * classes and a callback for trap lines.
 */
#include "traps/traps_wiring.h"

#include "shell_wiring.h"
#include "traps/resource_traps.h"
#include "traps/traps_doc.h"
#include "traps/traps_frame.h"
#include "traps/traps_view.h"

namespace {
void AddTrapLine(CView* pView, const CString& strServer, const CString& strOid, const CString& strLine) {
  // A null view, or one of another class, fails the cast and the line is dropped.
  if (auto* pTraps = dynamic_cast<CTrapsView*>(pView)) pTraps->AddTrap(strServer, strOid, strLine);
}
}  // namespace

void WireTrapWindow(ShellWiring& wiring) {
  AfxRegisterResources(TrapsResources());
  wiring.trapsDoc = RUNTIME_CLASS(CTrapsDoc);
  wiring.trapsFrame = RUNTIME_CLASS(CTrapsViewFrame);
  wiring.trapsView = RUNTIME_CLASS(CTrapsView);
  wiring.addTrap = &AddTrapLine;
}

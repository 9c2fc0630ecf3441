// The classes and calls that other console areas give the shell: the document,
// frame and view classes of the trap window and of the three server models, and
// the trap window's entry for one trap line. The program fills this in before
// start-up (main.cpp); a class left null means that window type is not built,
// and start-up leaves its template out. A password call left null is the
// console's own; tests put theirs in.
#pragma once

#include "framework/framework.h"

class CPropertyPage;

struct ShellWiring {
  const CRuntimeClass* trapsDoc = nullptr;
  const CRuntimeClass* trapsFrame = nullptr;
  const CRuntimeClass* trapsView = nullptr;
  const CRuntimeClass* rv3100Doc = nullptr;
  const CRuntimeClass* rv5300Doc = nullptr;
  const CRuntimeClass* rv6500Doc = nullptr;
  // Appends one row to the trap window: the first view of the traps document,
  // the server's local name, the trap's OID text and the line.
  void (*addTrap)(CView* trapsView, const CString& server, const CString& oid, const CString& line) = nullptr;
  // The Options sheet's first page, made afresh for each showing.
  CPropertyPage* (*newSecurityPage)() = nullptr;
  // The password check of start-up: TRUE to go on, FALSE to end the program.
  BOOL (*checkPassword)(const CString& commandLine, const CString& storedDigest, const BYTE* key) = nullptr;
  // Fills the 96-byte password cipher key from its setting.
  void (*loadPasswordKey)(BYTE* key) = nullptr;
};

ShellWiring& GetShellWiring();

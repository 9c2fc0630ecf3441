// The trap window's document: it owns the trap table's recorder (which holds
// the table's recordset on its own thread) and keeps no trap data of its own.
#pragma once

#include "framework/framework.h"
#include "traps/trap_recorder.h"

class CTrapsDoc : public CDocument {
  DECLARE_DYNCREATE(CTrapsDoc)
 public:
  CTrapsDoc();
  ~CTrapsDoc() override;

  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;

  // Stores what is waiting (for a bounded time) when the document goes.
  orlix::traps::CTrapRecorder m_recorder;
};

// The trap window's document: it owns the trap table's recordset and keeps no
// trap data of its own.
#pragma once

#include "framework/framework.h"
#include "traps/trap_records.h"

class CTrapsDoc : public CDocument {
  DECLARE_DYNCREATE(CTrapsDoc)
 public:
  CTrapsDoc();
  ~CTrapsDoc() override;

  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;

  CTrapRecords m_trapSet;
};

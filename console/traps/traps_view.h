// The trap list: one row per stored trap line, oldest first.
#pragma once

#include <string>
#include <vector>

#include "framework/framework.h"
#include "traps/trap_recorder.h"

class CTrapsDoc;

constexpr int DEFAULT_MAX_TRAP_RECORDS = 200;
constexpr DWORD MAX_MAX_TRAP_RECORDS = 10000;

class CTrapsView : public CListView {
  DECLARE_DYNCREATE(CTrapsView)
 public:
  CTrapsView();
  ~CTrapsView() override;

  CTrapsDoc* GetDocument() const;

  // Hands the line to the trap table's worker; it never waits for the table.
  void AddTrap(const CString& strServer, const CString& strOid, const CString& strEvent);
  // Rebuilds the list from the whole table, once the worker has read it.
  void LoadTraps();
  void InsertTrapRow(int& nIndex, const orlix::traps::TrapRow& row);
  void LoadSettings();

  void OnInitialUpdate() override;
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnDelete();
  void OnDeleteAll();
  void OnUpdateDelete(CCmdUI* pCmdUI);
  void OnUpdateDeleteAll(CCmdUI* pCmdUI);
  // What the worker stored or removed, shown in the list.
  LRESULT OnTrapResults(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR nIDEvent);

  // Nothing waits for the table and the list shows all the worker did.
  BOOL IsRecordingIdle() const;

  int GetMaxRecords() const { return m_nMaxRecords; }
  int GetCount() const { return m_nCount; }

 protected:
  int m_nMaxRecords = 0;
  int m_nCount = 0;
  CImageList* m_pImageList = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  orlix::traps::CTrapRecorder& Recorder() const;
  void StartRecorder();
  int FindRow(LONG nID) const;
  bool m_bRedrawHeld = false;
  static constexpr UINT_PTR kRedrawTimer = 1;
  static constexpr UINT kRedrawDelay = 100;  // ms
};

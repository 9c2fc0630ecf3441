// The trap list: one row per stored trap line, oldest first.
#pragma once

#include <string>
#include <vector>

#include "framework/framework.h"

class CTrapsDoc;
class CTrapRecords;

constexpr int DEFAULT_MAX_TRAP_RECORDS = 200;
constexpr DWORD MAX_MAX_TRAP_RECORDS = 10000;

class CTrapsView : public CListView {
  DECLARE_DYNCREATE(CTrapsView)
 public:
  CTrapsView();
  ~CTrapsView() override;

  CTrapsDoc* GetDocument() const;

  void AddTrap(const CString& strServer, const CString& strOid, const CString& strEvent);
  void LoadTraps();
  void InsertTrapRow(int& nIndex);
  void LoadSettings();

  void OnInitialUpdate() override;
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnDelete();
  void OnDeleteAll();
  void OnUpdateDelete(CCmdUI* pCmdUI);
  void OnUpdateDeleteAll(CCmdUI* pCmdUI);
  void OnTimer(UINT_PTR nIDEvent);

  // Shows at once the rows that a burst holds back until the next redraw.
  void FlushPendingRows();

  int GetMaxRecords() const { return m_nMaxRecords; }
  int GetCount() const { return m_nCount; }

 protected:
  int m_nMaxRecords = 0;
  int m_nCount = 0;
  CTrapRecords* m_pSet = nullptr;
  CImageList* m_pImageList = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  BOOL EnsureSetOpen();
  void TrimOldest(LONG nKeepID);
  int FindRow(LONG nID) const;
  void ReportFailure(const char* what);
  void ReportRecovery();
  void HoldRedraw();
  struct PendingRow {
    LONG id;
    LONG severity;
    CTime time;
    CString server;
    CString event;
  };
  std::vector<PendingRow> m_pending;
  std::vector<LONG> m_pendingRemovals;
  bool m_bFailing = false;
  bool m_bRedrawHeld = false;
  bool m_bRetryPending = false;
  DWORD m_dwRetryAt = 0;
  static constexpr DWORD kSlowOpenMs = 1000;
  static constexpr DWORD kReopenPauseMs = 10000;
  static constexpr UINT_PTR kRedrawTimer = 1;
  static constexpr UINT kRedrawDelay = 100;  // ms
};

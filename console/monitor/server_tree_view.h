// Left pane of a server window: the component tree, and the window the session
// posts its notifications to. Every reply and trap of the server enters here; a
// reply's first binding is routed to its variable or to the drive table rows and
// the walk goes on from the OID it returned, unless a stop rule ends it.
#pragma once

#include <map>

#include "framework/framework.h"
#include "winsnmp/winsnmp.h"

class CServerDoc;

// Longest OID text the routing works with; a longer one ends its walk.
constexpr int MAX_OID_TEXT = 100;

class CServerTreeView;

// Grows the rows of the drive agents' tables (disk, physical and logical drive).
// The model code supplies it; without one, cells make nothing and walks go on.
class IDriveTableHandler {
 public:
  virtual ~IDriveTableHandler() = default;
  virtual BOOL HandleDiskColumn(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) = 0;
  // A physical drive table cell that is not a stop column.
  virtual BOOL HandlePhysicalDriveCell(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) = 0;
  virtual BOOL HandleLogicalDriveColumn(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) = 0;
};
void SetDriveTableHandler(IDriveTableHandler* pHandler);  // not owned; NULL for none
IDriveTableHandler* GetDriveTableHandler();

class CServerTreeView : public CTreeView {
  DECLARE_DYNCREATE(CServerTreeView)

 protected:
  CServerTreeView();

 public:
  ~CServerTreeView() override;

  CServerDoc* GetDocument() const;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnDraw(CDC* pDC) override;

  LRESULT OnSnmpNotify(WPARAM wParam, LPARAM lParam);
  BOOL HandleResponse(const smiOID* pOid, const smiVALUE* pValue);
  BOOL RouteTableResponse(const CString& strOid, const smiVALUE* pValue);
  BOOL HandleBoardTableColumn(const CString& strOid, const smiVALUE* pValue);
  BOOL HandleDiskColumn(const CString& strOid, const smiVALUE* pValue);
  BOOL HandlePhysicalDriveColumn(const CString& strOid, const smiVALUE* pValue);
  BOOL HandleLogicalDriveColumn(const CString& strOid, const smiVALUE* pValue);
  LRESULT HandleTrap(HSNMP_VBL hVbl);
  static BOOL IsRecentStamp(const CString& strText);

  // Dotted text of an OID; FALSE when it does not fit in MAX_OID_TEXT characters.
  static BOOL OidToText(const smiOID* pOid, CString& strText);

  // Routing of one reply by its OID text, without the walk bookkeeping.
  BOOL HandleResponseText(const CString& strOid, const smiVALUE* pValue);

  void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnClose();
  void OnSetFocus(CWnd* pOldWnd);

  CImageList m_imageList;

 protected:
  DECLARE_MESSAGE_MAP()
};

// One node of a server window's component tree: its tree item, the variables the
// right pane lists when it is selected, hidden column templates and its children.
// It keeps the variables at or below it that are in warning or error and shows
// the worst of them as its image.
#pragma once

#include <unordered_set>

#include "framework/collections.h"
#include "framework/object.h"
#include "framework/string.h"
#include "framework/controls.h"

class CServerDoc;
class CServerTreeView;
class CSnmpVariable;

// Images of the tree that the component itself uses.
constexpr int COMPONENT_IMAGE_ERROR = 28;
constexpr int COMPONENT_IMAGE_WARNING = 30;

class CServerComponent : public CObject {
 public:
  // nRow -1 inserts the item at once; any other row waits for the first answer.
  CServerComponent(const CString& strLabel, CServerTreeView* pTreeView, int nImage, CServerComponent* pParent,
                   CServerDoc* pDoc, int nRow);
  ~CServerComponent() override;

  CServerComponent(const CServerComponent&) = delete;
  CServerComponent& operator=(const CServerComponent&) = delete;

  virtual void Reset();
  virtual void Show();
  virtual void SetChildStatus(CSnmpVariable* pObject, int nStatus);
  virtual void FillList(CListCtrl* pList);
  // Brings a list that shows this component up to date row by row: only rows
  // whose variable, icon, name or value changed are touched, and rows are
  // inserted or removed one at a time. The selection rule is FillList's.
  void RefreshList(CListCtrl* pList);

  // A plain variable with texts from the string table; bTemplate makes it an
  // unowned, never listed column template.
  CSnmpVariable* AddVariable(UINT nNameId, LPCSTR pszOid, UINT nUnitsId, UINT nDescriptionId, BOOL bWritable,
                             BOOL bTemplate, int nMin, int nMax);
  CSnmpVariable* AttachVariable(CSnmpVariable* pVariable, BOOL bTemplate);

  void Rename(const CString& strLabel);
  void SetImage(int nImage);
  void RemoveFromTree();
  void MoveToGreatGrandparent();
  void MoveToLogical();

  const CString& GetLabel() const { return m_strLabel; }
  CServerComponent* GetParent() const { return m_pParent; }
  CServerDoc* GetDocument() const { return m_pDoc; }
  BOOL IsHidden() const { return m_bHidden; }
  BOOL IsRemoved() const { return m_bRemoved; }
  HTREEITEM GetItem() const { return m_hItem; }
  // The image the item shows now: error, warning or the component's own.
  int GetStatusImage() const;

  CString m_strLabel;
  CServerTreeView* m_pTreeView;
  int m_nImage;
  CServerComponent* m_pParent;
  CServerDoc* m_pDoc;
  int m_nRow;
  BOOL m_bHidden;
  HTREEITEM m_hItem;
  CPtrList m_listChildren;   // CServerComponent*, owned
  CPtrList m_listVariables;  // CSnmpVariable*, owned, listed
  CPtrList m_listTemplates;  // CSnmpVariable*, owned, never listed
  // The variables at or below this node in error and in warning, not owned;
  // sets, since every answer looks its variable up at each level.
  std::unordered_set<CSnmpVariable*> m_listErrors;
  std::unordered_set<CSnmpVariable*> m_listWarnings;
  BOOL m_bRemoved;
  // The image the tree item shows now, so an answer that changes nothing
  // leaves the item alone; -1 without an item.
  int m_nShownImage;

 private:
  BOOL TreeWindowExists() const;
  void InsertItem();
  void DeleteItem();
  void ApplyStatusImage();
  void ShowImage(int nImage);
  // A moving row takes its warning and error entries from its old ancestors
  // to its new ones, so no node keeps a stale image.
  void LeaveAncestors();
  void JoinAncestors();
};

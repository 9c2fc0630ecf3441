#include "monitor/server_component.h"

#include "monitor/server_doc.h"
#include "monitor/server_tree_view.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"

namespace {

void RemoveFromList(CPtrList& list, void* p) {
  POSITION pos = list.Find(p);
  if (pos != nullptr) list.RemoveAt(pos);
}

void AddOnce(CPtrList& list, void* p) {
  if (list.Find(p) == nullptr) list.AddTail(p);
}

}  // namespace

CServerComponent::CServerComponent(const CString& strLabel, CServerTreeView* pTreeView, int nImage,
                                   CServerComponent* pParent, CServerDoc* pDoc, int nRow) {
  Reset();
  m_strLabel = strLabel;
  m_pTreeView = pTreeView;
  m_nImage = nImage;
  m_pParent = pParent;
  m_pDoc = pDoc;
  m_nRow = nRow;
  m_bHidden = nRow != -1;
  if (!m_bHidden) InsertItem();
  if (m_pParent != nullptr) m_pParent->m_listChildren.AddTail(this);
}

CServerComponent::~CServerComponent() {
  for (POSITION pos = m_listVariables.GetHeadPosition(); pos != nullptr;) {
    delete static_cast<CSnmpVariable*>(m_listVariables.GetNext(pos));
  }
  m_listVariables.RemoveAll();
  for (POSITION pos = m_listTemplates.GetHeadPosition(); pos != nullptr;) {
    delete static_cast<CSnmpVariable*>(m_listTemplates.GetNext(pos));
  }
  m_listTemplates.RemoveAll();
  for (POSITION pos = m_listChildren.GetHeadPosition(); pos != nullptr;) {
    delete static_cast<CServerComponent*>(m_listChildren.GetNext(pos));
  }
  m_listChildren.RemoveAll();
}

void CServerComponent::Reset() {
  m_strLabel.Empty();
  m_pTreeView = nullptr;
  m_nImage = 0;
  m_pParent = nullptr;
  m_pDoc = nullptr;
  m_bHidden = TRUE;
  m_hItem = nullptr;
  m_bRemoved = FALSE;
  m_nRow = -1;
  m_listChildren.RemoveAll();
  m_listVariables.RemoveAll();
  m_listTemplates.RemoveAll();
  m_listErrors.RemoveAll();
  m_listWarnings.RemoveAll();
}

BOOL CServerComponent::TreeWindowExists() const {
  return m_pTreeView != nullptr && m_pTreeView->GetSafeHwnd() != nullptr;
}

void CServerComponent::InsertItem() {
  if (!TreeWindowExists()) return;
  CTreeCtrl& tree = m_pTreeView->GetTreeCtrl();
  HTREEITEM hParent = TVI_ROOT;
  if (m_pParent != nullptr && m_pParent->m_hItem != nullptr) hParent = m_pParent->m_hItem;
  int nImage = GetStatusImage();
  m_hItem = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, m_strLabel, nImage, nImage, 0,
                            0, reinterpret_cast<LPARAM>(this), hParent, TVI_LAST);
  m_bHidden = FALSE;
}

int CServerComponent::GetStatusImage() const {
  if (!m_listErrors.IsEmpty()) return COMPONENT_IMAGE_ERROR;
  if (!m_listWarnings.IsEmpty()) return COMPONENT_IMAGE_WARNING;
  return m_nImage;
}

void CServerComponent::Show() {
  if (!m_bHidden) return;
  if (m_pParent != nullptr) m_pParent->Show();
  InsertItem();
}

void CServerComponent::ApplyStatusImage() {
  if (m_hItem == nullptr || !TreeWindowExists()) return;
  int nImage = GetStatusImage();
  m_pTreeView->GetTreeCtrl().SetItemImage(m_hItem, nImage, nImage);
}

void CServerComponent::SetChildStatus(CSnmpVariable* pObject, int nStatus) {
  switch (nStatus) {
    case VARSTATUS_ERROR:
      AddOnce(m_listErrors, pObject);
      break;
    case VARSTATUS_WARNING:
      AddOnce(m_listWarnings, pObject);
      RemoveFromList(m_listErrors, pObject);
      break;
    default:
      RemoveFromList(m_listErrors, pObject);
      RemoveFromList(m_listWarnings, pObject);
      break;
  }
  ApplyStatusImage();
  if (m_pParent != nullptr) m_pParent->SetChildStatus(pObject, nStatus);
}

void CServerComponent::FillList(CListCtrl* pList) {
  if (pList == nullptr) return;
  int nSelected = pList->GetNextItem(-1, LVNI_SELECTED);
  pList->DeleteAllItems();
  int nRow = 0;
  for (POSITION pos = m_listVariables.GetHeadPosition(); pos != nullptr; ++nRow) {
    auto* pVariable = static_cast<CSnmpVariable*>(m_listVariables.GetNext(pos));
    int nItem = pList->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, nRow, pVariable->GetName(), 0, 0,
                                  pVariable->GetStatus(), reinterpret_cast<LPARAM>(pVariable));
    pList->SetItemText(nItem, 1, pVariable->GetValueText());
  }
  int nSelect = nSelected >= 0 ? nSelected : 0;
  pList->SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

CSnmpVariable* CServerComponent::AddVariable(UINT nNameId, LPCSTR pszOid, UINT nUnitsId, UINT nDescriptionId,
                                             BOOL bWritable, BOOL bTemplate, int nMin, int nMax) {
  CString strUnits;
  if (nUnitsId != 0) strUnits = LoadStringText(nUnitsId);
  auto* pVariable = new CSnmpVariable(LoadStringText(nNameId), CString(pszOid), strUnits,
                                      LoadStringText(nDescriptionId), bTemplate ? nullptr : this, bWritable, nMin,
                                      nMax);
  return AttachVariable(pVariable, bTemplate);
}

CSnmpVariable* CServerComponent::AttachVariable(CSnmpVariable* pVariable, BOOL bTemplate) {
  if (pVariable == nullptr) return nullptr;
  (bTemplate ? m_listTemplates : m_listVariables).AddTail(pVariable);
  if (m_pDoc != nullptr) m_pDoc->m_oidMap.SetAt(pVariable->GetOid(), pVariable);
  return pVariable;
}

void CServerComponent::Rename(const CString& strLabel) {
  if (m_bRemoved || !TreeWindowExists()) return;
  m_strLabel = strLabel;
  if (m_hItem != nullptr) m_pTreeView->GetTreeCtrl().SetItemText(m_hItem, m_strLabel);
}

void CServerComponent::SetImage(int nImage) {
  m_nImage = nImage;
  if (m_hItem != nullptr && TreeWindowExists()) m_pTreeView->GetTreeCtrl().SetItemImage(m_hItem, nImage, nImage);
}

void CServerComponent::RemoveFromTree() {
  if (m_bRemoved || !TreeWindowExists()) return;
  if (m_hItem != nullptr) {
    DeleteItem();
  }
  m_bRemoved = TRUE;
}

// The tree deletes the items below with the item; their components forget them
// so no stale handle is used again.
static void ForgetItems(CServerComponent* pComponent) {
  for (POSITION pos = pComponent->m_listChildren.GetHeadPosition(); pos != nullptr;) {
    auto* pChild = static_cast<CServerComponent*>(pComponent->m_listChildren.GetNext(pos));
    if (pChild->m_hItem != nullptr) {
      pChild->m_hItem = nullptr;
      pChild->m_bHidden = TRUE;
    }
    ForgetItems(pChild);
  }
}

void CServerComponent::DeleteItem() {
  m_pTreeView->GetTreeCtrl().DeleteItem(m_hItem);
  m_hItem = nullptr;
  ForgetItems(this);
}

void CServerComponent::LeaveAncestors() {
  for (CServerComponent* p = m_pParent; p != nullptr; p = p->m_pParent) {
    for (POSITION pos = m_listErrors.GetHeadPosition(); pos != nullptr;) {
      RemoveFromList(p->m_listErrors, m_listErrors.GetNext(pos));
    }
    for (POSITION pos = m_listWarnings.GetHeadPosition(); pos != nullptr;) {
      RemoveFromList(p->m_listWarnings, m_listWarnings.GetNext(pos));
    }
    p->ApplyStatusImage();
  }
}

void CServerComponent::JoinAncestors() {
  if (m_pParent == nullptr) return;
  for (POSITION pos = m_listWarnings.GetHeadPosition(); pos != nullptr;) {
    m_pParent->SetChildStatus(static_cast<CSnmpVariable*>(m_listWarnings.GetNext(pos)), VARSTATUS_WARNING);
  }
  for (POSITION pos = m_listErrors.GetHeadPosition(); pos != nullptr;) {
    m_pParent->SetChildStatus(static_cast<CSnmpVariable*>(m_listErrors.GetNext(pos)), VARSTATUS_ERROR);
  }
}

void CServerComponent::MoveToGreatGrandparent() {
  if (m_bRemoved) return;
  CServerComponent* pGreat = nullptr;
  if (m_pParent != nullptr && m_pParent->m_pParent != nullptr) pGreat = m_pParent->m_pParent->m_pParent;
  if (pGreat == nullptr) {
    m_bRemoved = TRUE;
    return;
  }
  LeaveAncestors();
  RemoveFromTree();
  m_bHidden = TRUE;
  m_pParent = pGreat;
  JoinAncestors();
  Show();
}

void CServerComponent::MoveToLogical() {
  if (m_pDoc == nullptr || m_pDoc->m_pLogicalComponent == nullptr) return;
  if (m_pParent == m_pDoc->m_pLogicalComponent) return;
  LeaveAncestors();
  if (m_hItem != nullptr && TreeWindowExists()) DeleteItem();
  m_pParent = m_pDoc->m_pLogicalComponent;
  m_bHidden = TRUE;
  JoinAncestors();
  Show();
}

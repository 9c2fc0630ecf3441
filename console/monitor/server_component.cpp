/*
 * Builds and maintains one node of the component tree, together with the variables and child nodes
 * it owns. A variable's status enters at its own node through SetChildStatus and climbs the parent
 * chain, so each ancestor keeps the same pointer in its error or warning set and picks its image
 * from those sets. Tree items are made late: a hidden node gets its item in Show, which shows its
 * ancestors first. A node that moves must take its set entries out of the old ancestors before its
 * parent pointer changes, and add them to the new ones afterwards.
 */
#include "monitor/server_component.h"

#include <vector>

#include "monitor/server_doc.h"
#include "monitor/server_tree_view.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"

namespace {

void RemoveFromSet(std::unordered_set<CSnmpVariable*>& set, CSnmpVariable* p) { set.erase(p); }

void AddToSet(std::unordered_set<CSnmpVariable*>& set, CSnmpVariable* p) { set.insert(p); }

}  // namespace

// Reset runs first so that every handle and list has a defined value before InsertItem reads them.
// An nRow of -1 inserts the item at once, while 3, for example, leaves the node hidden until Show.
// Joining the parent's child list hands ownership to the parent, whose destructor deletes this
// node.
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

// Deletes the subtree recursively through the children's own destructors. The document's OID map
// still holds the deleted variables' pointers afterwards, so it must not be read before it is
// cleared.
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
  m_nShownImage = -1;
  m_bRemoved = FALSE;
  m_nRow = -1;
  m_listChildren.RemoveAll();
  m_listVariables.RemoveAll();
  m_listTemplates.RemoveAll();
  m_listErrors.clear();
  m_listWarnings.clear();
}

// The view object can outlive its window or exist before it, so both the pointer and the handle
// are tested.
BOOL CServerComponent::TreeWindowExists() const {
  return m_pTreeView != nullptr && m_pTreeView->GetSafeHwnd() != nullptr;
}

// Falls back to the root level when the parent has no item, so the parent has to be inserted first
// for the item to land below it. Without a tree window nothing changes, and a node that was hidden
// stays hidden for a later Show.
void CServerComponent::InsertItem() {
  if (!TreeWindowExists()) return;
  CTreeCtrl& tree = m_pTreeView->GetTreeCtrl();
  HTREEITEM hParent = TVI_ROOT;
  if (m_pParent != nullptr && m_pParent->m_hItem != nullptr) hParent = m_pParent->m_hItem;
  int nImage = GetStatusImage();
  // The item carries this pointer as its data, so the component has to live as long as the item
  // does.
  m_hItem = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, m_strLabel, nImage, nImage, 0,
                            0, reinterpret_cast<LPARAM>(this), hParent, TVI_LAST);
  m_nShownImage = m_hItem != nullptr ? nImage : -1;
  m_bHidden = FALSE;
}

// Error outranks warning, so a variable that sits in both sets shows as an error.
int CServerComponent::GetStatusImage() const {
  if (!m_listErrors.empty()) return COMPONENT_IMAGE_ERROR;
  if (!m_listWarnings.empty()) return COMPONENT_IMAGE_WARNING;
  return m_nImage;
}

// Recurses upwards before inserting, which gives InsertItem a valid parent item to hang this one
// on.
void CServerComponent::Show() {
  if (!m_bHidden) return;
  if (m_pParent != nullptr) m_pParent->Show();
  InsertItem();
}

// Setting an item's image makes the tree control measure the row again, so it
// is set only when it changes.
void CServerComponent::ShowImage(int nImage) {
  if (m_hItem == nullptr || !TreeWindowExists() || nImage == m_nShownImage) return;
  m_pTreeView->GetTreeCtrl().SetItemImage(m_hItem, nImage, nImage);
  m_nShownImage = nImage;
}

void CServerComponent::ApplyStatusImage() { ShowImage(GetStatusImage()); }

// A change to error leaves an earlier warning entry in place, and a change to warning takes out
// the error entry. Warning, error, warning therefore gives images 30, 28 and 30. Any other status
// clears both. The same call then goes to the parent, so the sets stay in step up to the root.
void CServerComponent::SetChildStatus(CSnmpVariable* pObject, int nStatus) {
  switch (nStatus) {
    case VARSTATUS_ERROR:
      AddToSet(m_listErrors, pObject);
      break;
    case VARSTATUS_WARNING:
      AddToSet(m_listWarnings, pObject);
      RemoveFromSet(m_listErrors, pObject);
      break;
    default:
      RemoveFromSet(m_listErrors, pObject);
      RemoveFromSet(m_listWarnings, pObject);
      break;
  }
  ApplyStatusImage();
  if (m_pParent != nullptr) m_pParent->SetChildStatus(pObject, nStatus);
}

void CServerComponent::FillList(CListCtrl* pList) {
  if (pList == nullptr) return;
  // DeleteAllItems drops the selection, so its row number is read first and set again at the end.
  // The row is remembered, not the variable.
  int nSelected = pList->GetNextItem(-1, LVNI_SELECTED);
  pList->DeleteAllItems();
  int nRow = 0;
  for (POSITION pos = m_listVariables.GetHeadPosition(); pos != nullptr; ++nRow) {
    auto* pVariable = static_cast<CSnmpVariable*>(m_listVariables.GetNext(pos));
    // The variable's status doubles as the index of its icon in the list's image list.
    int nItem = pList->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, nRow, pVariable->GetName(), 0, 0,
                                  pVariable->GetStatus(), reinterpret_cast<LPARAM>(pVariable));
    pList->SetItemText(nItem, 1, pVariable->GetValueText());
  }
  int nSelect = nSelected >= 0 ? nSelected : 0;
  pList->SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CServerComponent::RefreshList(CListCtrl* pList) {
  if (pList == nullptr) return;
  int nSelected = pList->GetNextItem(-1, LVNI_SELECTED);
  int nRow = 0;
  for (POSITION pos = m_listVariables.GetHeadPosition(); pos != nullptr; ++nRow) {
    auto* pVariable = static_cast<CSnmpVariable*>(m_listVariables.GetNext(pos));
    const int nStatus = pVariable->GetStatus();
    const CString strValue = pVariable->GetValueText();
    // With rows A and B in the list and C newly attached, row 2 is past the count of 2, so C is
    // inserted there and the first two rows are only compared.
    if (nRow >= pList->GetItemCount() ||
        reinterpret_cast<CSnmpVariable*>(pList->GetItemData(nRow)) != pVariable) {
      // Variables are only ever added, so a row that shows another one is a
      // new variable's place.
      pList->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, nRow, pVariable->GetName(), 0, 0, nStatus,
                        reinterpret_cast<LPARAM>(pVariable));
      pList->SetItemText(nRow, 1, strValue);
      continue;
    }
    if (pList->GetItemImage(nRow) != nStatus) {
      pList->SetItem(nRow, 0, LVIF_IMAGE, nullptr, nStatus, 0, 0, 0);
    }
    if (pList->GetItemText(nRow, 0) != pVariable->GetName()) pList->SetItemText(nRow, 0, pVariable->GetName());
    if (pList->GetItemText(nRow, 1) != strValue) pList->SetItemText(nRow, 1, strValue);
  }
  while (pList->GetItemCount() > nRow) pList->DeleteItem(pList->GetItemCount() - 1);
  // As a refill would: the selected row stays, and without one row 0 is taken.
  if (nSelected < 0 && pList->GetItemCount() > 0) {
    pList->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

// A units id of 0 means the variable has no units. A template is created without an owning
// component.
CSnmpVariable* CServerComponent::AddVariable(UINT nNameId, LPCSTR pszOid, UINT nUnitsId, UINT nDescriptionId,
                                             BOOL bWritable, BOOL bTemplate, int nMin, int nMax) {
  CString strUnits;
  if (nUnitsId != 0) strUnits = LoadStringText(nUnitsId);
  auto* pVariable = new CSnmpVariable(LoadStringText(nNameId), CString(pszOid), strUnits,
                                      LoadStringText(nDescriptionId), bTemplate ? nullptr : this, bWritable, nMin,
                                      nMax);
  return AttachVariable(pVariable, bTemplate);
}

// Takes ownership of the variable. Templates enter the OID map as well, so lookups find them
// although the list never shows them. A second variable with the same OID replaces the first in
// the map, but both stay owned here.
CSnmpVariable* CServerComponent::AttachVariable(CSnmpVariable* pVariable, BOOL bTemplate) {
  if (pVariable == nullptr) return nullptr;
  (bTemplate ? m_listTemplates : m_listVariables).AddTail(pVariable);
  if (m_pDoc != nullptr) m_pDoc->m_oidMap.SetAt(pVariable->GetOid(), pVariable);
  return pVariable;
}

// A node without an item only stores the label, which InsertItem uses later.
void CServerComponent::Rename(const CString& strLabel) {
  if (m_bRemoved || !TreeWindowExists()) return;
  if (strLabel == m_strLabel) return;
  m_strLabel = strLabel;
  if (m_hItem != nullptr) m_pTreeView->GetTreeCtrl().SetItemText(m_hItem, m_strLabel);
}

void CServerComponent::SetImage(int nImage) {
  m_nImage = nImage;
  ShowImage(nImage);
}

// Only the tree item goes: the object stays in its parent's child list and keeps its variables.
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
      pChild->m_nShownImage = -1;
      pChild->m_bHidden = TRUE;
    }
    ForgetItems(pChild);
  }
}

// Needs a valid item and tree window, which the callers check. It leaves this node's own m_bHidden
// alone, so a caller that wants Show to insert it again must set that flag.
void CServerComponent::DeleteItem() {
  m_pTreeView->GetTreeCtrl().DeleteItem(m_hItem);
  m_hItem = nullptr;
  m_nShownImage = -1;
  ForgetItems(this);
}

// Erases only entries this node holds, so those from sibling branches stay and may keep an
// ancestor's image at warning or error.
void CServerComponent::LeaveAncestors() {
  for (CServerComponent* p = m_pParent; p != nullptr; p = p->m_pParent) {
    for (CSnmpVariable* pVariable : m_listErrors) RemoveFromSet(p->m_listErrors, pVariable);
    for (CSnmpVariable* pVariable : m_listWarnings) RemoveFromSet(p->m_listWarnings, pVariable);
    p->ApplyStatusImage();
  }
}

void CServerComponent::JoinAncestors() {
  if (m_pParent == nullptr) return;
  // Copies: the calls below never touch this node's sets, but stay safe if they did.
  const std::vector<CSnmpVariable*> warnings(m_listWarnings.begin(), m_listWarnings.end());
  const std::vector<CSnmpVariable*> errors(m_listErrors.begin(), m_listErrors.end());
  // Warnings go first because a warning status erases the error entry. A variable in both sets
  // would otherwise arrive at the new ancestors as a mere warning.
  for (CSnmpVariable* pVariable : warnings) m_pParent->SetChildStatus(pVariable, VARSTATUS_WARNING);
  for (CSnmpVariable* pVariable : errors) m_pParent->SetChildStatus(pVariable, VARSTATUS_ERROR);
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
  // Only the parent pointer changes. The node stays in the old parent's child list, which still
  // owns and deletes it; adding it to a second list would delete it twice.
  m_pParent = pGreat;
  JoinAncestors();
  Show();
}

// Does nothing when the node is already there, so repeated calls are harmless. Items below this
// node are deleted with its own, and Show brings back this node's item but not theirs.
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

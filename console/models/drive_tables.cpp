/*
 * Turns the cells that an SNMP walk delivers for disks, physical drives and logical drives into
 * rows and variables of a server window's tree. Constant tables describe the columns, and one
 * template, HandleCell, serves all three handlers. It matches the object id to a column prefix,
 * takes the rest as the row key, and creates the row and the cell's variable when they are first
 * needed. The row maps belong to the document, so later walks find and update the same objects,
 * and each window has its own.
 */
#include "models/drive_tables.h"

#include <cstring>
#include <span>

#include "models/resource_models.h"
#include "models/value_decoders.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"

CDiskComponent::~CDiskComponent() = default;
CPhysicalDriveComponent::~CPhysicalDriveComponent() = default;
CLogicalDriveComponent::~CLogicalDriveComponent() = default;

namespace {

// One displayed column: the prefix selects it, and pMember names the row's slot that holds its
// variable. The units id is used for Plain columns only; the decoder path passes 0 in its place.
template <class Row>
struct ColumnSpec {
  const char* pszPrefix;
  UINT nNameId;
  UINT nUnitsId;
  UINT nDescriptionId;
  DecoderKind kind;
  CSnmpVariable* Row::*pMember;
};

// Rows and parent are given as pointers to members of CServerDoc, so one constant table works for
// any open document.
template <class Row>
struct TableRows {
  std::span<const ColumnSpec<Row>> columns;
  CMapStringToOb CServerDoc::*pRows;
  CServerComponent* CServerDoc::*pParent;
  UINT nLabelId;
  int nImage;
  int nRowIndex;  // -1: the row's item is inserted at once
};

#define DISK "1.3.6.1.4.1.1597.1.4.1.1."
// The closing dot belongs to the prefix: it keeps column 2 from also matching the ids of column
// 29, and leaves a row key without a leading dot.
const ColumnSpec<CDiskComponent> kDiskColumns[] = {
    {DISK "2.", 770, 0, 798, DecoderKind::Plain, &CDiskComponent::m_pScsiId},
    {DISK "4.", 645, 0, 799, DecoderKind::RaidVendor, &CDiskComponent::m_pVendor},
    {DISK "10.", 485, 929, 800, DecoderKind::Plain, &CDiskComponent::m_pCapacity},
    {DISK "8.", 564, 0, 801, DecoderKind::RaidStatus, &CDiskComponent::m_pStatus},
    {DISK "12.", 786, 928, 802, DecoderKind::Plain, &CDiskComponent::m_pTransferRate},
    {DISK "29.", 932, 0, 933, DecoderKind::HotSpare, &CDiskComponent::m_pHotSpare},
};

// Physical drive prefixes end without the dot, so the row key keeps it (".3").
#define PHYS "1.3.6.1.4.1.16.1.1.3.1."
// No prefix listed here is the beginning of another (3 and 13 differ in their first digit), so the
// order of the entries does not matter for the match. Keep this true when adding a column, because
// the first match wins.
const ColumnSpec<CPhysicalDriveComponent> kPhysicalColumns[] = {
    {PHYS "2", 1020, 0, 1021, DecoderKind::Plain, &CPhysicalDriveComponent::m_pBusNumber},
    {PHYS "3", 770, 0, 1022, DecoderKind::Plain, &CPhysicalDriveComponent::m_pScsiId},
    {PHYS "8", 645, 0, 1023, DecoderKind::PhysicalDriveVendor, &CPhysicalDriveComponent::m_pVendor},
    {PHYS "6", 485, 929, 1024, DecoderKind::Plain, &CPhysicalDriveComponent::m_pCapacity},
    {PHYS "4", 564, 0, 1025, DecoderKind::PhysicalDriveStatus, &CPhysicalDriveComponent::m_pStatus},
    {PHYS "7", 492, 0, 1124, DecoderKind::PhysicalDriveType, &CPhysicalDriveComponent::m_pType},
    {PHYS "13", 1028, 0, 1027, DecoderKind::Plain, &CPhysicalDriveComponent::m_pDeviceErrors},
};

#define LOGI "1.3.6.1.4.1.16.1.1.2.1."
const ColumnSpec<CLogicalDriveComponent> kLogicalColumns[] = {
    {LOGI "4.", 766, 0, 1104, DecoderKind::Plain, &CLogicalDriveComponent::m_pSize},
    {LOGI "12.", 1103, 0, 1106, DecoderKind::Plain, &CLogicalDriveComponent::m_pStripes},
    {LOGI "5.", 1102, 0, 1105, DecoderKind::Plain, &CLogicalDriveComponent::m_pRaidLevel},
    {LOGI "3.", 564, 0, 1107, DecoderKind::LogicalDriveStatus, &CLogicalDriveComponent::m_pStatus},
};

const TableRows<CDiskComponent> kDiskTable{kDiskColumns, &CServerDoc::m_mapDiskRows,
                                           &CServerDoc::m_pPhysicalComponent, IDS_MODEL_DISK, IMAGE_DISK, -1};
const TableRows<CPhysicalDriveComponent> kPhysicalTable{kPhysicalColumns, &CServerDoc::m_mapPhysicalDriveRows,
                                                        &CServerDoc::m_pArrayPhysicalComponent, IDS_MODEL_DISK,
                                                        IMAGE_DISK, -1};
const TableRows<CLogicalDriveComponent> kLogicalTable{kLogicalColumns, &CServerDoc::m_mapLogicalDriveRows,
                                                      &CServerDoc::m_pLogicalComponent, IDS_MODEL_RAID, IMAGE_RAID,
                                                      1};

CString Text(UINT nId) {
  CString s;
  s.LoadString(nId);
  return s;
}

// One cell of a table; TRUE when the walk goes on.
template <class Row>
BOOL HandleCell(const TableRows<Row>& table, CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) {
  // Without a view or a document the value is dropped, but the walk is told to go on.
  CServerDoc* pDoc = pView != nullptr ? pView->GetDocument() : nullptr;
  if (pDoc == nullptr)
    return TRUE;

  const ColumnSpec<Row>* pColumn = nullptr;
  for (const ColumnSpec<Row>& column : table.columns) {
    if (std::strncmp(strOid, column.pszPrefix, std::strlen(column.pszPrefix)) == 0) {
      pColumn = &column;
      break;
    }
  }
  // Ids of columns that are not displayed are passed over without ending the walk.
  if (pColumn == nullptr)
    return TRUE;

  // The key is what follows the prefix, so the cells of one drive share it across columns. In the
  // disk table, columns 4 and 10 of row 3 both give "3"; in the physical drive table, column 6
  // with index 0.2 gives ".0.2".
  const CString strKey = strOid.Mid(static_cast<int>(std::strlen(pColumn->pszPrefix)));
  CMapStringToOb& rows = pDoc->*table.pRows;
  CObject* pFound = nullptr;
  Row* pRow = nullptr;
  if (rows.Lookup(strKey, pFound)) {
    // The cast is unchecked and relies on each map holding only the row type of its own table.
    pRow = static_cast<Row*>(pFound);
  } else {
    // A window without the table's parent node (a model that does not walk
    // this agent) makes no row: it would land at the top of the tree.
    CServerComponent* pParent = pDoc->*table.pParent;
    if (pParent == nullptr)
      return TRUE;
    CString strLabel;
    // The number is the count of rows before this one is added, so labels run 0, 1, 2 in order of
    // arrival and do not show the agent's index. It must be read before SetAt.
    strLabel.Format("%s %d", Text(table.nLabelId).GetString(), rows.GetCount());
    pRow = new Row(strLabel, pView, table.nImage, pParent, pDoc, table.nRowIndex);
    rows.SetAt(strKey, pRow);
  }

  // A reference to the row's slot, so the assignments below store the new variable in the row
  // itself.
  CSnmpVariable*& pCell = pRow->*(pColumn->pMember);
  // The variable is made once, on the first value for this cell; later walks only update it.
  if (pCell == nullptr) {
    if (pColumn->kind == DecoderKind::Plain) {
      pCell = pRow->AddVariable(pColumn->nNameId, strOid, pColumn->nUnitsId, pColumn->nDescriptionId, FALSE, FALSE,
                                -1, -1);
    } else {
      CSnmpVariable* pVariable =
          CreateDecoderVariable(pColumn->kind, pColumn->nNameId, strOid, 0, pColumn->nDescriptionId, pRow, FALSE,
                                -1, -1);
      // The slot keeps what AttachVariable returns, not the pointer that was passed in.
      pCell = pRow->AttachVariable(pVariable, FALSE);
    }
  }
  // Read before UpdateValue, so the answer reflects the cell as it was when the value arrived. A
  // pending set makes the result FALSE and stops the walk, yet the value is still stored.
  const BOOL bGoesOn = !pCell->IsSetPending();
  pCell->UpdateValue(pValue);
  return bGoesOn;
}

}  // namespace

BOOL CDriveTables::HandleDiskColumn(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) {
  return HandleCell(kDiskTable, pView, strOid, pValue);
}

BOOL CDriveTables::HandlePhysicalDriveCell(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) {
  return HandleCell(kPhysicalTable, pView, strOid, pValue);
}

BOOL CDriveTables::HandleLogicalDriveColumn(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) {
  return HandleCell(kLogicalTable, pView, strOid, pValue);
}

void InstallDriveTables() {
  // The handler is registered by address, so the object is static and outlives this function.
  static CDriveTables tables;
  SetDriveTableHandler(&tables);
}

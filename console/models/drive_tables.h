// Rows of the drive agents' tables that the console cannot know in advance: the
// DPT adapter's device table and the drive-array agent's physical and logical
// drive tables. A row is made when a walk first meets one of its cells; from
// then on each cell is an ordinary variable of the document's OID map.
#pragma once

#include "monitor/server_component.h"
#include "monitor/server_tree_view.h"

class CSnmpVariable;

class CDiskComponent : public CServerComponent {
 public:
  using CServerComponent::CServerComponent;
  ~CDiskComponent() override;
  CSnmpVariable* m_pScsiId = nullptr;
  CSnmpVariable* m_pVendor = nullptr;
  CSnmpVariable* m_pCapacity = nullptr;
  CSnmpVariable* m_pStatus = nullptr;
  CSnmpVariable* m_pTransferRate = nullptr;
  CSnmpVariable* m_pHotSpare = nullptr;
};

class CPhysicalDriveComponent : public CServerComponent {
 public:
  using CServerComponent::CServerComponent;
  ~CPhysicalDriveComponent() override;
  CSnmpVariable* m_pScsiId = nullptr;
  CSnmpVariable* m_pVendor = nullptr;
  CSnmpVariable* m_pCapacity = nullptr;
  CSnmpVariable* m_pStatus = nullptr;
  CSnmpVariable* m_pBusNumber = nullptr;
  CSnmpVariable* m_pDeviceErrors = nullptr;
  CSnmpVariable* m_pType = nullptr;
};

class CLogicalDriveComponent : public CServerComponent {
 public:
  using CServerComponent::CServerComponent;
  ~CLogicalDriveComponent() override;
  CSnmpVariable* m_pSize = nullptr;
  CSnmpVariable* m_pStripes = nullptr;
  CSnmpVariable* m_pRaidLevel = nullptr;
  CSnmpVariable* m_pStatus = nullptr;
};

// The three table handlers; each returns TRUE when the walk goes on.
class CDriveTables : public IDriveTableHandler {
 public:
  BOOL HandleDiskColumn(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) override;
  BOOL HandlePhysicalDriveCell(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) override;
  BOOL HandleLogicalDriveColumn(CServerTreeView* pView, const CString& strOid, const smiVALUE* pValue) override;
};

// Makes the model code's handlers the tree views' table handlers (idempotent).
void InstallDriveTables();

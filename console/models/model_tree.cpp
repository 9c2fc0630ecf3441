/*
 * Turns a model's list of build steps into tree nodes, table rows and SNMP variables on a
 * document. BuildModelTree runs the steps in order through one CTreeBuilder, which stores nodes in
 * document members by way of NodeMember, so the step that makes a parent must come before the
 * steps that name it. Variables that a status rule reads are kept in m_slots until Link joins them
 * to the variable they judge. The rest is data: the variable blocks and node specs of the DPT
 * adapter and the power system.
 */
#include "models/model_tree.h"

#include <array>
#include <vector>

#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/server_tree_view.h"
#include "models/rv3100_decoders.h"
#include "models/rv6500_decoders.h"

// Returns a reference so that one function serves both uses: reading a parent and storing a node
// just made.
CServerComponent*& NodeMember(CServerDoc* pDoc, NodeSlot slot) {
  switch (slot) {
    case NodeSlot::Root: return pDoc->m_pRootComponent;
    case NodeSlot::Motherboard: return pDoc->m_pMotherboardComponent;
    case NodeSlot::Processors: return pDoc->m_pProcessorsComponent;
    case NodeSlot::Memory: return pDoc->m_pMemoryComponent;
    case NodeSlot::OnBoardDevices: return pDoc->m_pOnBoardDevicesComponent;
    case NodeSlot::ExpansionBus: return pDoc->m_pExpansionBusComponent;
    case NodeSlot::Storage: return pDoc->m_pStorageComponent;
    case NodeSlot::HardDiskControllers: return pDoc->m_pHardDiskControllersComponent;
    case NodeSlot::Drives: return pDoc->m_pDrivesComponent;
    case NodeSlot::Physical: return pDoc->m_pPhysicalComponent;
    case NodeSlot::Logical: return pDoc->m_pLogicalComponent;
    case NodeSlot::FloppyController: return pDoc->m_pFloppyControllerComponent;
    case NodeSlot::Network: return pDoc->m_pNetworkComponent;
    case NodeSlot::PowerSystem: return pDoc->m_pPowerSystemComponent;
    case NodeSlot::Psu: return pDoc->m_pPsuComponent;
    case NodeSlot::Ups: return pDoc->m_pUpsComponent;
    case NodeSlot::Ups2: return pDoc->m_pUps2Component;
    case NodeSlot::Battery: return pDoc->m_pBatteryComponent;
    case NodeSlot::Battery2: return pDoc->m_pBattery2Component;
    case NodeSlot::Environment: return pDoc->m_pEnvironmentComponent;
    case NodeSlot::Fans: return pDoc->m_pFansComponent;
    case NodeSlot::Voltages: return pDoc->m_pVoltagesComponent;
    case NodeSlot::Thermometers: return pDoc->m_pThermometersComponent;
    case NodeSlot::Performance: return pDoc->m_pPerformanceComponent;
    case NodeSlot::Bus: return pDoc->m_pBusComponent;
    case NodeSlot::ArrayPhysical: return pDoc->m_pArrayPhysicalComponent;
    case NodeSlot::None: break;
    default: {
      // Model slots map by their distance from Model0, so Model3 gives index 3. The bound check
      // sends a slot past the end of the document's array to the fallback below.
      const int i = static_cast<int>(slot) - static_cast<int>(NodeSlot::Model0);
      if (i >= 0 && i < static_cast<int>(std::size(pDoc->m_pModelComponents)))
        return pDoc->m_pModelComponents[i];
      break;
    }
  }
  // Slots without a member share this static. It is cleared on every call, so a node stored
  // through it is never read back later as somebody's parent.
  static CServerComponent* pNowhere = nullptr;
  pNowhere = nullptr;
  return pNowhere;
}

namespace {

CString Text(UINT nId) {
  CString s;
  s.LoadString(nId);
  return s;
}

// Lives for one BuildModelTree call. Because m_slots outlasts a single block, a threshold made by
// an early step can still be linked by variables of a later one.
class CTreeBuilder {
 public:
  CTreeBuilder(CServerDoc* pDoc, CServerTreeView* pView) : m_pDoc(pDoc), m_pView(pView) { m_slots.fill(nullptr); }

  // The parent is looked up before the new node is stored. If its slot has not been filled yet,
  // AddComponent gets a null parent, just as it does for the root.
  void Node(const NodeSpec& spec) {
    CServerComponent* pParent = spec.parent == NodeSlot::None ? nullptr : NodeMember(m_pDoc, spec.parent);
    CServerComponent* pNode =
        m_pDoc->AddComponent(Text(spec.nLabelId), m_pView, spec.nImage, pParent, m_pDoc, spec.nRow);
    NodeMember(m_pDoc, spec.slot) = pNode;
    Variables(pNode, spec.variables, -1);
  }

  // The row index i stays 0-based for the component and the OIDs; only the label is shifted. With
  // nFirstNumber 1, the row labelled 1 polls the OIDs formatted with 0.
  void Table(const TableSpec& spec) {
    CServerComponent* pParent = NodeMember(m_pDoc, spec.parent);
    const CString strLabel = Text(spec.nLabelId);
    for (int i = 0; i < spec.nRows; ++i) {
      CString strRow = strLabel;
      if (spec.nFirstNumber >= 0)
        strRow.Format("%s %d", strLabel.GetString(), i + spec.nFirstNumber);
      CServerComponent* pRow = m_pDoc->AddComponent(strRow, m_pView, spec.nImage, pParent, m_pDoc, i);
      Variables(pRow, spec.columns, i);
      // The nested table hangs under its own spec's parent, not under the row just made. This
      // row's links are already set, so the nested columns may overwrite the row slots.
      if (spec.pAfterEachRow != nullptr)
        Table(*spec.pAfterEachRow);
    }
  }

  // A block of variables on one node (a row's columns when nRow >= 0); the
  // links of the block are set once every variable of it exists.
  void Variables(CServerComponent* pNode, std::span<const VariableSpec> specs, int nRow) {
    // A node that was not made, or a Variables step whose target slot is still empty, drops the
    // whole block and leaves m_slots as it was.
    if (pNode == nullptr)
      return;
    std::vector<CSnmpVariable*> made;
    made.reserve(specs.size());
    for (const VariableSpec& spec : specs) {
      CString strOid;
      if (nRow >= 0)
        strOid.Format(spec.pszOid, nRow);
      else
        strOid = spec.pszOid;
      CSnmpVariable* pVariable = Variable(pNode, spec, strOid);
      // Pushed for every spec, even when null, so that made[i] and specs[i] stay a pair in the
      // second loop.
      made.push_back(pVariable);
      if (spec.slot != VarSlot::None)
        m_slots[static_cast<size_t>(spec.slot)] = pVariable;
    }
    // A second pass is needed because a reading and its limit can name each other, whichever comes
    // first. It must also run before the next row, which puts its own variables in the same slots.
    // A slot this block did not fill still holds the variable of an earlier block.
    for (size_t i = 0; i < specs.size(); ++i)
      Link(made[i], specs[i]);
  }

 private:
  // Plain variables are made by the node itself, while the other kinds come from the decoder
  // factory and are then attached. For a Plain variable, Template and OwnedTemplate give the same
  // call, since only bTemplate is passed on.
  CSnmpVariable* Variable(CServerComponent* pNode, const VariableSpec& spec, const CString& strOid) {
    const BOOL bTemplate = spec.placement != Placement::Listed;
    if (spec.kind == DecoderKind::Plain)
      return pNode->AddVariable(spec.nNameId, strOid, spec.nUnitsId, spec.nDescriptionId, spec.bWritable, bTemplate,
                                spec.nMin, spec.nMax);
    // Only Template gives up the owner. OwnedTemplate keeps the node here and is still marked as a
    // template when attached.
    CServerComponent* pOwner = spec.placement == Placement::Template ? nullptr : pNode;
    CSnmpVariable* pVariable = CreateDecoderVariable(spec.kind, spec.nNameId, strOid, spec.nUnitsId,
                                                     spec.nDescriptionId, pOwner, spec.bWritable, spec.nMin, spec.nMax);
    return pNode->AttachVariable(pVariable, bTemplate);
  }

  CSnmpVariable* SlotVariable(VarSlot slot) const {
    return slot == VarSlot::None ? nullptr : m_slots[static_cast<size_t>(slot)];
  }

  // Sets the typed fields and links of a variable. Each linked threshold or
  // limit re-judges the variable when it gets a new value.
  void Link(CSnmpVariable* pVariable, const VariableSpec& spec) {
    CSnmpVariable* p1 = SlotVariable(spec.link1);
    CSnmpVariable* p2 = SlotVariable(spec.link2);
    CSnmpVariable* p3 = SlotVariable(spec.link3);
    CSnmpVariable* p4 = SlotVariable(spec.link4);
    // This test has to come first: a limit is also a CVoltageSensorVariable, so the next branch
    // would accept it and treat its reading as its lower limit. The early return also keeps the
    // limit from being registered as a dependent of its reading.
    if (auto* p = dynamic_cast<CVoltageLimitVariable*>(pVariable)) {
      // A limit points back at its reading; the reading is the one re-judged.
      p->m_nSensor = spec.nSensor;
      p->m_nLimitKind = spec.nLimitKind;
      p->m_pSupply = dynamic_cast<CVoltageSensorVariable*>(p1);
      return;
    }
    if (auto* p = dynamic_cast<CVoltageSensorVariable*>(pVariable)) {
      p->m_nSensor = spec.nSensor;
      p->m_pLowerLimit = dynamic_cast<CVoltageLimitVariable*>(p1);
      p->m_pUpperLimit = dynamic_cast<CVoltageLimitVariable*>(p2);
    } else if (auto* p = dynamic_cast<CTempSensorVariable*>(pVariable)) {
      // A temperature has an upper limit only, taken from link2 to match the maximum of the other
      // kinds.
      p->m_pUpperLimit = dynamic_cast<CTempSensorVariable*>(p2);
    } else if (auto* p = dynamic_cast<CThresholdTemperatureVariable*>(pVariable)) {
      p->m_pMinFatal = p1;
      p->m_pMaxFatal = p2;
      p->m_pMinWarning = p3;
      p->m_pMaxWarning = p4;
    } else if (auto* p = dynamic_cast<CThresholdVoltageVariable*>(pVariable)) {
      p->m_pMinFatal = p1;
      p->m_pMaxFatal = p2;
      p->m_pMinWarning = p3;
      p->m_pMaxWarning = p4;
    } else if (auto* p = dynamic_cast<CUtilisationVariable*>(pVariable)) {
      p->m_pThreshold = p1;
    } else if (auto* p = dynamic_cast<CBusUtilisationVariable*>(pVariable)) {
      p->m_pThreshold = p1;
    } else if (auto* p = dynamic_cast<CVoltageVariable*>(pVariable)) {
      p->m_pMinimum = p1;
      p->m_pMaximum = p2;
    }
    // Values can arrive in any order. The voltage and temperature rules give up while a limit has
    // no value, so the limit's own arrival has to run them again.
    for (CSnmpVariable* pLink : {p1, p2, p3, p4})
      if (pLink != nullptr)
        pLink->AddDependent(pVariable);
  }

  CServerDoc* m_pDoc;
  CServerTreeView* m_pView;
  // Indexed by VarSlot. Entry None is never written and stays null.
  std::array<CSnmpVariable*, static_cast<size_t>(VarSlot::Count)> m_slots;
};

}  // namespace

void BuildModelTree(CServerDoc* pDoc, CServerTreeView* pView, std::span<const BuildStep> steps) {
  CTreeBuilder builder(pDoc, pView);
  for (const BuildStep& step : steps) {
    switch (step.kind) {
      case BuildStep::Node:
        builder.Node(*step.pNode);
        // The right pane first shows the root.
        if (step.pNode->slot == NodeSlot::Root && pDoc->m_pRootComponent != nullptr && pView != nullptr &&
            pDoc->m_pRootComponent->m_hItem != nullptr)
          pView->GetTreeCtrl().SelectItem(pDoc->m_pRootComponent->m_hItem);
        break;
      case BuildStep::Variables: builder.Variables(NodeMember(pDoc, step.target), step.variables, -1); break;
      case BuildStep::Table: builder.Table(*step.pTable); break;
    }
  }
  // Comes after the last step, so that polling begins with every node, variable and link in place.
  pDoc->StartPollCycle();
}

// ---- Shared blocks --------------------------------------------------------------

namespace {

// The prefixes end in a dot because adjacent string literals are joined: DPT_ADAPTER "2.0" becomes
// 1.3.6.1.4.1.1597.1.2.1.1.2.0.
#define DPT_ADAPTER "1.3.6.1.4.1.1597.1.2.1.1."
#define DPT_DISK "1.3.6.1.4.1.1597.1.4.1.1."
#define UPS318 "1.3.6.1.4.1.318.1.1.1."
#define UPS232 "1.3.6.1.4.1.232.12.2.2."

// Fields left out take the defaults of VariableSpec: Plain, not writable, Listed and without
// links.
const VariableSpec kDptAdapterListedVars[] = {
    {645, DPT_ADAPTER "2.0", 0, 793},
    {647, DPT_ADAPTER "4.0", 0, 794},
    {646, DPT_ADAPTER "3.0", 0, 795},
    {515, DPT_ADAPTER "22.0", 0, 796, DecoderKind::SensorStatus},
    {767, DPT_ADAPTER "21.0", 0, 797, DecoderKind::SensorStatus},
};

// Not listed; the sensors keep the Physical node as owner so their state
// still reaches the tree images.
const VariableSpec kDptAdapterHiddenVars[] = {
    {645, DPT_ADAPTER "2.0", 0, 793, DecoderKind::Plain, FALSE, -1, -1, Placement::Template},
    {647, DPT_ADAPTER "4.0", 0, 794, DecoderKind::Plain, FALSE, -1, -1, Placement::Template},
    {646, DPT_ADAPTER "3.0", 0, 795, DecoderKind::Plain, FALSE, -1, -1, Placement::Template},
    {515, DPT_ADAPTER "22.0", 0, 796, DecoderKind::SensorStatus, FALSE, -1, -1, Placement::OwnedTemplate},
    {767, DPT_ADAPTER "21.0", 0, 797, DecoderKind::SensorStatus, FALSE, -1, -1, Placement::OwnedTemplate},
};

// These OIDs stop at the column number, unlike the adapter's, which end in .0. The cells below a
// column get variables of their own when a walk meets them.
const VariableSpec kDptDiskTemplateVars[] = {
    {770, DPT_DISK "2", 0, 798, DecoderKind::Plain, FALSE, -1, -1, Placement::Template},
    {645, DPT_DISK "4", 0, 799, DecoderKind::RaidVendor, FALSE, -1, -1, Placement::Template},
    {485, DPT_DISK "10", 929, 800, DecoderKind::Plain, FALSE, -1, -1, Placement::Template},
    {564, DPT_DISK "8", 0, 801, DecoderKind::RaidStatus, FALSE, -1, -1, Placement::Template},
    {786, DPT_DISK "12", 928, 802, DecoderKind::Plain, FALSE, -1, -1, Placement::Template},
    {932, DPT_DISK "29", 0, 933, DecoderKind::HotSpare, FALSE, -1, -1, Placement::Template},
};

const VariableSpec kPsuVars[] = {
    {502, UPS318 "3.2.1.0", 862, 773},
};

const VariableSpec kUpsVars[] = {
    {492, UPS318 "5.1.2.1.2.0", 0, 774},
    {766, UPS318 "5.1.2.1.3.0", 868, 775},
    {505, UPS318 "4.1.1.0", 0, 776, DecoderKind::UpsState},
    {506, UPS318 "4.2.1.0", 862, 777},
    {507, UPS318 "4.2.4.0", 869, 778},
    {508, UPS318 "4.2.3.0", 861, 779},
    {509, UPS318 "4.2.2.0", 870, 780},
};

const VariableSpec kUpsBatteryVars[] = {
    {767, UPS318 "2.2.2.0", 865, 781},
    {485, UPS318 "2.2.1.0", 861, 782},
    {510, UPS318 "2.2.3.0", 0, 783},
};

// Name 505 also appears in kUpsVars, but with another decoder, so the two entries are not
// interchangeable.
const VariableSpec kUps2Vars[] = {
    {492, UPS232 "2.0", 0, 874},
    {505, UPS232 "1.0", 0, 871, DecoderKind::UpsLineState},
};

const VariableSpec kUps2BatteryVars[] = {
    {510, UPS232 "3.0", 0, 873},
};

}  // namespace

// The spans view static arrays, so they stay valid for the whole run and build steps can hold them
// without copying.
std::span<const VariableSpec> DptAdapterListed() { return kDptAdapterListedVars; }
std::span<const VariableSpec> DptAdapterHidden() { return kDptAdapterHiddenVars; }
std::span<const VariableSpec> DptDiskTemplates() { return kDptDiskTemplateVars; }
// NodeStep keeps the address of a spec, so these must be objects that outlive the steps. The
// extern declarations in the header give the constants external linkage, which a namespace-scope
// const would otherwise lack.
const NodeSpec kPowerSystemNode{499, 15, NodeSlot::Root, -1, NodeSlot::PowerSystem};
const NodeSpec kPsuNode{457, 15, NodeSlot::PowerSystem, 0, NodeSlot::Psu, kPsuVars};
// Both UPS nodes carry label 504 and start hidden with row 0, so each shows only once its own data
// arrives. Their separate slots keep each battery node under the right UPS.
const NodeSpec kUpsNode{504, 15, NodeSlot::PowerSystem, 0, NodeSlot::Ups, kUpsVars};
const NodeSpec kUpsBatteryNode{458, 23, NodeSlot::Ups, 0, NodeSlot::Battery, kUpsBatteryVars};
const NodeSpec kUps2Node{504, 15, NodeSlot::PowerSystem, 0, NodeSlot::Ups2, kUps2Vars};
const NodeSpec kUps2BatteryNode{458, 23, NodeSlot::Ups2, 0, NodeSlot::Battery2, kUps2BatteryVars};

// The RV5300 builder's tree and variable table, built without a window: what
// is made, in which order, with which texts, classes, links and ranges.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "models/model_docs.h"
#include "models/model_tree.h"
#include "models/value_decoders.h"
#include "monitor/server_component.h"
#include "monitor/snmp_variable.h"
#include "server_properties.h"
#include "test_support.h"
#include "tree_fixture.h"

namespace {

// The prefix ends in a dot and is a macro, not a constant, so that a literal written after it
// joins it at compile time: RV "4.46.0" is one string, and in RV "4.30.1.2." + std::to_string(i)
// the two literals are joined before the number is added.
#define RV "1.3.6.1.4.1.1050.25."

using modeltest::Items;
using modeltest::Labels;
using modeltest::Walk;

// The tests reach nodes through the document's members and single variables through Var, which
// takes the full OID including the instance.
class RV5300Tree : public modeltest::BuiltTree {
 protected:
  RV5300Tree() : BuiltTree("rv5300", 1, RUNTIME_CLASS(CRV5300Doc)) {}
};

// Label lists are compared as whole vectors, so a missing, extra or swapped node fails. The totals
// further down catch nodes and variables that no label list names.
TEST_F(RV5300Tree, FixedNodesRowsAndVariablesInCreationOrder) {
  CServerComponent* pRoot = m_pDoc->m_pRootComponent;
  ASSERT_NE(pRoot, nullptr);
  EXPECT_STREQ(pRoot->m_strLabel, "RV5300");
  EXPECT_EQ(Labels(pRoot), (std::vector<std::string>{"Motherboard", "Storage", "Network", "Power System",
                                                      "Environment", "Performance"}));
  // The parent is taken from the document's member, not searched for by label, so a member that
  // points at the wrong node fails here as well.
  EXPECT_EQ(Labels(m_pDoc->m_pMotherboardComponent),
            (std::vector<std::string>{"Processors", "Memory", "On Board Devices", "Expansion Bus"}));
  EXPECT_EQ(Labels(m_pDoc->m_pStorageComponent),
            (std::vector<std::string>{"Hard Disk Controllers", "Drives", "Floppy Controller"}));
  EXPECT_EQ(Labels(m_pDoc->m_pDrivesComponent), (std::vector<std::string>{"Logical", "Physical"}));
  // Both UPS nodes carry the same label. Only the members m_pUpsComponent and m_pUps2Component
  // tell them apart, and each has a Battery of its own.
  EXPECT_EQ(Labels(m_pDoc->m_pPowerSystemComponent), (std::vector<std::string>{"PSU", "UPS", "UPS"}));
  EXPECT_EQ(Labels(m_pDoc->m_pEnvironmentComponent),
            (std::vector<std::string>{"Fans", "Voltages", "Thermometers"}));
  EXPECT_EQ(Labels(m_pDoc->m_pPerformanceComponent), (std::vector<std::string>{"Bus"}));
  EXPECT_EQ(Labels(m_pDoc->m_pUpsComponent), (std::vector<std::string>{"Battery"}));
  EXPECT_EQ(Labels(m_pDoc->m_pUps2Component), (std::vector<std::string>{"Battery"}));
  EXPECT_TRUE(Labels(m_pDoc->m_pPhysicalComponent).empty()) << "disk rows come from the agent";

  // The fixed nodes are the ones the document keeps a member for.
  std::set<CServerComponent*> fixedNodes;
  // A slot this model does not use gives null and is left out, so the set ends up holding just the
  // nodes that the document can reach directly.
  for (int slot = static_cast<int>(NodeSlot::Root); slot <= static_cast<int>(NodeSlot::Model15); ++slot)
    if (CServerComponent* p = NodeMember(m_pDoc, static_cast<NodeSlot>(slot)))
      fixedNodes.insert(p);
  int fixed = 0, rows = 0, listed = 0, templates = 0;
  // The conditional yields the counter itself, so each node adds one to either fixed or rows. The
  // set decides, because the row number cannot: fixed nodes below the first level, such as
  // Processors, do not have -1 there either.
  Walk(pRoot, [&](CServerComponent* p, int depth) {
    (fixedNodes.count(p) ? fixed : rows)++;
    listed += p->m_listVariables.GetCount();
    templates += p->m_listTemplates.GetCount();
    // Only the first level is shown at once.
    EXPECT_EQ(p->m_bHidden, depth > 1 ? TRUE : FALSE) << p->m_strLabel.GetString();
    // The root and its children hold -1 and every deeper node holds some other number, which ties
    // this field to the same depth limit as the hidden flag.
    EXPECT_EQ(p->m_nRow == -1, depth <= 1) << p->m_strLabel.GetString();
  });
  // The root, 6 nodes below it, 4 under Motherboard, 3 under Storage, 2 under Drives, 3 under
  // Power System, 3 under Environment, 1 under Performance and 2 batteries make 25.
  EXPECT_EQ(fixed, 25);
  EXPECT_EQ(rows, 100);  // the twelve tables: 8+16+9+9+4+10+4+8+8+8+8+8
  // With 6 templates this leaves 382 listed variables. The OID map must reach the same total,
  // because two variables under one OID would share an entry and make the map smaller.
  EXPECT_EQ(listed + templates, 388);
  EXPECT_EQ(templates, 6);
  EXPECT_EQ(m_pDoc->m_oidMap.GetCount(), 388) << "every variable under its own OID";
}

TEST_F(RV5300Tree, RowsCarryTheirInstanceInTheOidAndTheirNumberInTheLabel) {
  // Labels count from 1 in most tables but from 0 for Bank and Disk, while the instance at the end
  // of the OID counts from 0 in all of them. Eight processors therefore end with the label CPU 8
  // and the instance 7, sixteen banks with Bank 15 and the instance 15.
  const struct {
    CServerComponent* node;
    int count;
    const char* first;
    const char* last;
    const char* oidOfLast;  // a column of the last row
  } tables[] = {
      {m_pDoc->m_pProcessorsComponent, 8, "CPU 1", "CPU 8", RV "4.30.1.2.7"},
      {m_pDoc->m_pMemoryComponent, 16, "Bank 0", "Bank 15", RV "3.7.1.2.15"},
      {m_pDoc->m_pOnBoardDevicesComponent, 9, "Device 1", "Device 9", RV "4.55.57.1.2.8"},
      {m_pDoc->m_pExpansionBusComponent, 9, "Expansion Slot 1", "Expansion Slot 9", RV "4.55.56.1.1.8"},
      {m_pDoc->m_pHardDiskControllersComponent, 4, "Controller 1", "Controller 4", RV "1.3.1.4.3"},
      {m_pDoc->m_pLogicalComponent, 10, "Disk 0", "Disk 9", RV "1.5.1.16.9"},
      {m_pDoc->m_pFloppyControllerComponent, 4, "Floppy Drive 1", "Floppy Drive 4", RV "1.1.1.2.3"},
      {m_pDoc->m_pNetworkComponent, 8, "Network Card 1", "Network Card 8", RV "2.2.6.7"},
      {m_pDoc->m_pFansComponent, 8, "Fan 1", "Fan 8", RV "5.4.11.1.1.7"},
      {m_pDoc->m_pVoltagesComponent, 8, "Voltage 1", "Voltage 8", RV "5.4.13.1.4.7"},
      {m_pDoc->m_pThermometersComponent, 8, "Thermometer 1", "Thermometer 8", RV "5.4.12.1.1.7"},
      {m_pDoc->m_pBusComponent, 8, "Bus 1", "Bus 8", RV "5.4.14.1.2.7"},
  };
  for (const auto& t : tables) {
    ASSERT_NE(t.node, nullptr) << t.first;
    auto children = Items<CServerComponent>(t.node->m_listChildren);
    // This has to stop the test on a wrong count, since front() and back() must not be called on
    // an empty vector.
    ASSERT_EQ(static_cast<int>(children.size()), t.count) << t.first;
    EXPECT_STREQ(children.front()->m_strLabel, t.first);
    EXPECT_STREQ(children.back()->m_strLabel, t.last);
    EXPECT_EQ(children.back()->m_nRow, t.count - 1);
    CSnmpVariable* pLast = Var(t.oidOfLast);
    ASSERT_NE(pLast, nullptr) << t.oidOfLast;
    // The owner ties the two numberings together: the variable with the highest instance must
    // belong to the row with the last label.
    EXPECT_EQ(pLast->m_pOwner, children.back()) << t.oidOfLast;
  }
  // A disk row lists its nine columns in table order.
  auto disks = Items<CServerComponent>(m_pDoc->m_pLogicalComponent->m_listChildren);
  // Index 3 is within bounds because the loop above has already insisted on ten rows under
  // Logical.
  std::vector<std::string> names;
  for (CSnmpVariable* p : Items<CSnmpVariable>(disks[3]->m_listVariables))
    names.push_back(p->GetName().GetString());
  EXPECT_EQ(names, (std::vector<std::string>{"Vendor", "Model", "Device Type", "Type", "Controller Number",
                                             "Bus Number", "ID", "Capacity", "Transfer Rate"}));
}

TEST_F(RV5300Tree, EveryVariableHasItsTextsAndOnlyTheThreeThresholdsAreWritable) {
  std::set<std::string> writable;
  Walk(m_pDoc->m_pRootComponent, [&](CServerComponent* p, int) {
    // Templates are visited along with the listed variables, so the text and writable checks cover
    // the disk columns too.
    for (const CPtrList* list : {&p->m_listVariables, &p->m_listTemplates}) {
      for (CSnmpVariable* v : Items<CSnmpVariable>(*list)) {
        EXPECT_FALSE(v->GetName().IsEmpty()) << v->GetOid().GetString();
        EXPECT_FALSE(v->GetDescription().IsEmpty()) << v->GetOid().GetString();
        if (v->IsWritable())
          writable.insert(v->GetName().GetString());
      }
    }
  });
  EXPECT_EQ(writable, (std::set<std::string>{"CPU Utilisation Threshold", "Memory Utilised Threshold",
                                             "Bus Utilisation Threshold"}));

  // The bus threshold goes up to 10000 while the CPU and memory thresholds stop at 100, although
  // all three show per cent. The units begin with a space that is part of the stored string. The
  // last entry is a disk column template, so its OID ends at the column and has no instance.
  const struct {
    const char* oid;
    int min, max;
    const char* units;
  } ranges[] = {
      {RV "4.46.0", 0, 100, " %"},
      {RV "4.48.0", 0, 100, " %"},
      {RV "4.47.0", 0, 10000, " %"},
      {RV "4.30.1.2.0", 0, 100, " %"},
      {RV "4.5.0", -1, -1, " Kb"},
      {RV "5.4.13.1.5.3", -1, -1, " volts"},
      {"1.3.6.1.4.1.318.1.1.1.5.1.2.1.3.0", -1, -1, " VA"},
      {"1.3.6.1.4.1.1597.1.4.1.1.12", -1, -1, " Mb per second"},
  };
  for (const auto& r : ranges) {
    CSnmpVariable* p = Var(r.oid);
    ASSERT_NE(p, nullptr) << r.oid;
    EXPECT_EQ(p->m_nMin, r.min) << r.oid;
    EXPECT_EQ(p->m_nMax, r.max) << r.oid;
    EXPECT_STREQ(p->m_strUnits, r.units) << r.oid;
  }
}

TEST_F(RV5300Tree, DecoderClassesSitOnTheirColumns) {
  // A cast needs its type at compile time, so each entry brings its own predicate. The last two
  // compare typeid instead: every variable casts to the base class, and only the exact type shows
  // that no decoder class was put on a column that should have none.
  const struct {
    const char* oid;
    std::function<bool(CSnmpVariable*)> is;
  } cases[] = {
      {RV "4.30.1.2.3", [](CSnmpVariable* p) { return dynamic_cast<CUtilisationVariable*>(p) != nullptr; }},
      {RV "4.7.0", [](CSnmpVariable* p) { return dynamic_cast<CMemorySizeVariable*>(p) != nullptr; }},
      {RV "4.55.22.0", [](CSnmpVariable* p) { return dynamic_cast<CMemoryTypesVariable*>(p) != nullptr; }},
      {RV "4.55.16.0", [](CSnmpVariable* p) { return dynamic_cast<CErrorDetectionVariable*>(p) != nullptr; }},
      {RV "4.55.57.1.1.0", [](CSnmpVariable* p) { return dynamic_cast<COnBoardDeviceTypeVariable*>(p) != nullptr; }},
      {RV "4.55.56.1.2.0", [](CSnmpVariable* p) { return dynamic_cast<CSlotTypeVariable*>(p) != nullptr; }},
      {RV "1.3.1.4.0", [](CSnmpVariable* p) { return dynamic_cast<CControllerTypeVariable*>(p) != nullptr; }},
      {RV "1.5.1.16.0", [](CSnmpVariable* p) { return dynamic_cast<CDiskTypeVariable*>(p) != nullptr; }},
      {RV "1.1.1.1.0", [](CSnmpVariable* p) { return dynamic_cast<CFloppyIndexVariable*>(p) != nullptr; }},
      {RV "1.1.1.2.0", [](CSnmpVariable* p) { return dynamic_cast<CFloppyTypeVariable*>(p) != nullptr; }},
      {RV "2.2.11.0", [](CSnmpVariable* p) { return dynamic_cast<CMacAddressVariable*>(p) != nullptr; }},
      {RV "5.4.11.1.2.0", [](CSnmpVariable* p) { return dynamic_cast<CFanStatusVariable*>(p) != nullptr; }},
      {RV "5.4.12.1.2.0", [](CSnmpVariable* p) { return dynamic_cast<CTemperatureVariable*>(p) != nullptr; }},
      {RV "5.4.14.1.2.0", [](CSnmpVariable* p) { return dynamic_cast<CBusUtilisationVariable*>(p) != nullptr; }},
      {RV "4.47.0", [](CSnmpVariable* p) { return dynamic_cast<CBusThresholdVariable*>(p) != nullptr; }},
      {"1.3.6.1.4.1.318.1.1.1.4.1.1.0",
       [](CSnmpVariable* p) { return dynamic_cast<CUpsStateVariable*>(p) != nullptr; }},
      {"1.3.6.1.4.1.232.12.2.2.1.0",
       [](CSnmpVariable* p) { return dynamic_cast<CUpsLineStateVariable*>(p) != nullptr; }},
      {"1.3.6.1.4.1.1597.1.2.1.1.22.0",
       [](CSnmpVariable* p) { return dynamic_cast<CSensorStatusVariable*>(p) != nullptr; }},
      {"1.3.6.1.4.1.1597.1.4.1.1.4",
       [](CSnmpVariable* p) { return dynamic_cast<CRaidVendorVariable*>(p) != nullptr; }},
      {"1.3.6.1.4.1.1597.1.4.1.1.8",
       [](CSnmpVariable* p) { return dynamic_cast<CRaidStatusVariable*>(p) != nullptr; }},
      {"1.3.6.1.4.1.1597.1.4.1.1.29",
       [](CSnmpVariable* p) { return dynamic_cast<CHotSpareVariable*>(p) != nullptr; }},
      {RV "4.46.0", [](CSnmpVariable* p) { return typeid(*p) == typeid(CSnmpVariable); }},
      {RV "1.5.1.6.0", [](CSnmpVariable* p) { return typeid(*p) == typeid(CSnmpVariable); }},
  };
  for (const auto& c : cases) {
    CSnmpVariable* p = Var(c.oid);
    // The null check must come first, because applying typeid to a dereferenced null pointer of a
    // polymorphic type throws std::bad_typeid.
    ASSERT_NE(p, nullptr) << c.oid;
    EXPECT_TRUE(c.is(p)) << c.oid << " is " << typeid(*p).name();
  }
}

TEST_F(RV5300Tree, DptBlockListsTheAdapterAndHoldsTheDiskColumnsAsTemplates) {
  CServerComponent* pPhysical = m_pDoc->m_pPhysicalComponent;
  std::vector<std::string> names;
  for (CSnmpVariable* p : Items<CSnmpVariable>(pPhysical->m_listVariables)) {
    names.push_back(p->GetName().GetString());
    EXPECT_EQ(p->m_pOwner, pPhysical);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Vendor", "Firmware", "Model", "Voltage", "Temperature"}));
  names.clear();
  // The first test counts six templates in the whole tree, so these six columns under Physical are
  // all of them.
  for (CSnmpVariable* p : Items<CSnmpVariable>(pPhysical->m_listTemplates)) {
    names.push_back(p->GetName().GetString());
    EXPECT_EQ(p->m_pOwner, nullptr) << "a template changes no row";
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"SCSI ID", "Vendor", "Capacity", "Status", "Transfer Rate", "Hot Spare"}));
}

// Links run both ways: a reading points to the threshold or limits it is judged by, and each of
// those lists the reading as a dependent. Both directions are checked, since either could be
// missing without the other.
TEST_F(RV5300Tree, RulesAreLinkedToTheirThresholdsAndLimits) {
  CSnmpVariable* pCpuThreshold = Var(RV "4.46.0");
  CSnmpVariable* pBusThreshold = Var(RV "4.47.0");
  ASSERT_NE(pCpuThreshold, nullptr);
  ASSERT_NE(pBusThreshold, nullptr);
  auto cpuDependents = Items<CSnmpVariable>(pCpuThreshold->m_listDependents);
  auto busDependents = Items<CSnmpVariable>(pBusThreshold->m_listDependents);
  // The sizes are asserted because the loop below indexes both vectors with 0 to 7.
  ASSERT_EQ(cpuDependents.size(), 8u);
  ASSERT_EQ(busDependents.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    // A cast of null gives null, so an unknown OID and a variable of the wrong class both end at
    // the assertions below.
    auto* pCpu = dynamic_cast<CUtilisationVariable*>(Var((RV "4.30.1.2." + std::to_string(i)).c_str()));
    auto* pBus = dynamic_cast<CBusUtilisationVariable*>(Var((RV "5.4.14.1.2." + std::to_string(i)).c_str()));
    ASSERT_NE(pCpu, nullptr);
    ASSERT_NE(pBus, nullptr);
    EXPECT_EQ(pCpu->m_pThreshold, pCpuThreshold);
    EXPECT_EQ(pBus->m_pThreshold, pBusThreshold);
    EXPECT_EQ(cpuDependents[i], pCpu) << "dependents in row order";
    EXPECT_EQ(busDependents[i], pBus);

    // Reading, minimum and maximum are columns 2, 5 and 4 of the same row and share one class, so
    // only their links tell them apart. For i = 3 the reading 5.4.13.1.2.3 belongs to the limits
    // 5.4.13.1.5.3 and 5.4.13.1.4.3.
    auto* pReading = dynamic_cast<CVoltageVariable*>(Var((RV "5.4.13.1.2." + std::to_string(i)).c_str()));
    auto* pMinimum = dynamic_cast<CVoltageVariable*>(Var((RV "5.4.13.1.5." + std::to_string(i)).c_str()));
    auto* pMaximum = dynamic_cast<CVoltageVariable*>(Var((RV "5.4.13.1.4." + std::to_string(i)).c_str()));
    ASSERT_TRUE(pReading && pMinimum && pMaximum);
    EXPECT_EQ(pReading->m_pMinimum, pMinimum);
    EXPECT_EQ(pReading->m_pMaximum, pMaximum);
    EXPECT_EQ(pMinimum->m_pMinimum, nullptr) << "limits have no links";
    // Comparing with a list of one also rules out a reading that was added twice or a limit that
    // serves another row.
    EXPECT_EQ(Items<CSnmpVariable>(pMinimum->m_listDependents), std::vector<CSnmpVariable*>{pReading});
    EXPECT_EQ(Items<CSnmpVariable>(pMaximum->m_listDependents), std::vector<CSnmpVariable*>{pReading});
  }
  // The memory threshold is linked to nothing.
  EXPECT_EQ(Var(RV "4.48.0")->m_listDependents.GetCount(), 0);
}

}  // namespace

// RV5300 windows against a real snmpsimd agent serving the RV5300 data set:
// the tree the window grows, the decoded text and status of every variable the
// agent serves, Sets of the thresholds, and the drive rows of the DPT table.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main_frame.h"
#include "models/drive_tables.h"
#include "models/model_docs.h"
#include "monitor/right_hand_view.h"
#include "monitor/server_component.h"
#include "monitor/server_tree_view.h"
#include "monitor/snmp_variable.h"
#include "resource.h"
#include "server_properties.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

using namespace orlix::testkit;

#define RV "1.3.6.1.4.1.1050.25."

// Every cell the agent serves, with the text and status its window shows.
// Status: 0 OK, 1 warning, 2 error.
const char* const kExpected = R"(
1.3.6.1.4.1.232.12.2.2.1.0|OK|0
1.3.6.1.4.1.232.12.2.2.2.0|UPS 1400|0
1.3.6.1.4.1.232.12.2.2.3.0|45|0
1.3.6.1.4.1.318.1.1.1.2.2.1.0|100 %|0
1.3.6.1.4.1.318.1.1.1.2.2.2.0|31 C|0
1.3.6.1.4.1.318.1.1.1.2.2.3.0|60 mins|0
1.3.6.1.4.1.318.1.1.1.3.2.1.0|230 volts|0
1.3.6.1.4.1.318.1.1.1.4.1.1.0|On Line|0
1.3.6.1.4.1.318.1.1.1.4.2.1.0|230 volts|0
1.3.6.1.4.1.318.1.1.1.4.2.2.0|50 Hz|0
1.3.6.1.4.1.318.1.1.1.4.2.3.0|23 %|0
1.3.6.1.4.1.318.1.1.1.4.2.4.0|2 amps|0
1.3.6.1.4.1.318.1.1.1.5.1.2.1.2.0|Server RV5300|0
1.3.6.1.4.1.318.1.1.1.5.1.2.1.3.0|700 VA|0
1.3.6.1.4.1.1050.25.1.1.1.1.0|"A"|0
1.3.6.1.4.1.1050.25.1.1.1.1.1|"B"|0
1.3.6.1.4.1.1050.25.1.1.1.2.0|1.44M 3.5 inch|0
1.3.6.1.4.1.1050.25.1.1.1.2.1|Not Present|0
1.3.6.1.4.1.1050.25.1.3.1.4.0|SCSI|0
1.3.6.1.4.1.1050.25.1.3.1.4.1|IDE|0
1.3.6.1.4.1.1050.25.1.3.1.5.0|Kestrel Systems|0
1.3.6.1.4.1.1050.25.1.3.1.5.1|Onboard|0
1.3.6.1.4.1.1050.25.1.5.1.2.0|0|0
1.3.6.1.4.1.1050.25.1.5.1.2.1|1|0
1.3.6.1.4.1.1050.25.1.5.1.2.2|0|0
1.3.6.1.4.1.1050.25.1.5.1.4.0|0|0
1.3.6.1.4.1.1050.25.1.5.1.4.1|1|0
1.3.6.1.4.1.1050.25.1.5.1.4.2|0|0
1.3.6.1.4.1.1050.25.1.5.1.5.0|0|0
1.3.6.1.4.1.1050.25.1.5.1.5.1|5|0
1.3.6.1.4.1.1050.25.1.5.1.5.2|1|0
1.3.6.1.4.1.1050.25.1.5.1.6.0|KESTREL|0
1.3.6.1.4.1.1050.25.1.5.1.6.1|TEAC|0
1.3.6.1.4.1.1050.25.1.5.1.6.2|KESTREL|0
1.3.6.1.4.1.1050.25.1.5.1.7.0|4194304 Kb|0
1.3.6.1.4.1.1050.25.1.5.1.7.1|0 Kb|0
1.3.6.1.4.1.1050.25.1.5.1.7.2|2097152 Kb|0
1.3.6.1.4.1.1050.25.1.5.1.8.0|KS-4200W|0
1.3.6.1.4.1.1050.25.1.5.1.8.1|CD-532S|0
1.3.6.1.4.1.1050.25.1.5.1.8.2|KS-2100W|0
1.3.6.1.4.1.1050.25.1.5.1.10.0|Direct Access|0
1.3.6.1.4.1.1050.25.1.5.1.10.1|CD-ROM|0
1.3.6.1.4.1.1050.25.1.5.1.10.2|Direct Access|0
1.3.6.1.4.1.1050.25.1.5.1.14.0|40|0
1.3.6.1.4.1.1050.25.1.5.1.14.1|10|0
1.3.6.1.4.1.1050.25.1.5.1.14.2|40|0
1.3.6.1.4.1.1050.25.1.5.1.16.0|Hard Disk|0
1.3.6.1.4.1.1050.25.1.5.1.16.1|CD-ROM|0
1.3.6.1.4.1.1050.25.1.5.1.16.2|Hard Disk|0
1.3.6.1.4.1.1050.25.2.1.0|2|0
1.3.6.1.4.1.1050.25.2.2.2.0|2|0
1.3.6.1.4.1.1050.25.2.2.2.1|4|0
1.3.6.1.4.1.1050.25.2.2.3.0|0x300|0
1.3.6.1.4.1.1050.25.2.2.3.1|0x320|0
1.3.6.1.4.1.1050.25.2.2.4.0|3|0
1.3.6.1.4.1.1050.25.2.2.4.1|5|0
1.3.6.1.4.1.1050.25.2.2.5.0|10|0
1.3.6.1.4.1.1050.25.2.2.5.1|11|0
1.3.6.1.4.1.1050.25.2.2.6.0|0xD0000|0
1.3.6.1.4.1.1050.25.2.2.6.1|0xD8000|0
1.3.6.1.4.1.1050.25.2.2.7.0|Kestrel Systems|0
1.3.6.1.4.1.1050.25.2.2.7.1|Kestrel Systems|0
1.3.6.1.4.1.1050.25.2.2.8.0|KE-100|0
1.3.6.1.4.1.1050.25.2.2.8.1|KE-100|0
1.3.6.1.4.1.1050.25.2.2.9.0|1.4|0
1.3.6.1.4.1.1050.25.2.2.9.1|1.4|0
1.3.6.1.4.1.1050.25.2.2.10.0|Ethernet|0
1.3.6.1.4.1.1050.25.2.2.10.1|Ethernet|0
1.3.6.1.4.1.1050.25.2.2.11.0|00 a0 c9 14 c8 29 |0
1.3.6.1.4.1.1050.25.2.2.11.1|00 a0 c9 80 00 ff |0
1.3.6.1.4.1.1050.25.3.7.1.2.0|32|0
1.3.6.1.4.1.1050.25.3.7.1.2.1|32|0
1.3.6.1.4.1.1050.25.3.7.1.2.2|64|0
1.3.6.1.4.1.1050.25.4.2.0|NT Server 4.0|0
1.3.6.1.4.1.1050.25.4.3.0|PCI|0
1.3.6.1.4.1.1050.25.4.4.0|P6 200MHz|0
1.3.6.1.4.1.1050.25.4.5.0|256 Kb|0
1.3.6.1.4.1.1050.25.4.7.0|128Mb [134217728 bytes]|0
1.3.6.1.4.1.1050.25.4.8.0|53477376 bytes|0
1.3.6.1.4.1.1050.25.4.9.0|COM1 3F8 IRQ4|0
1.3.6.1.4.1.1050.25.4.10.0|COM2 2F8 IRQ3|0
1.3.6.1.4.1.1050.25.4.11.0|LPT1 378 IRQ7|0
1.3.6.1.4.1.1050.25.4.12.0|101/102-Key|0
1.3.6.1.4.1.1050.25.4.13.0|VGA|0
1.3.6.1.4.1.1050.25.4.14.0|PS/2 Mouse|0
1.3.6.1.4.1.1050.25.4.15.0|1.00.07|0
1.3.6.1.4.1.1050.25.4.29.0|2|0
1.3.6.1.4.1.1050.25.4.30.1.2.0|35 %|0
1.3.6.1.4.1.1050.25.4.30.1.2.1|92 %|1
1.3.6.1.4.1.1050.25.4.46.0|80 %|0
1.3.6.1.4.1.1050.25.4.47.0|50.0 %|0
1.3.6.1.4.1.1050.25.4.48.0|90 %|0
1.3.6.1.4.1.1050.25.4.55.1.0|Kestrel BIOS|0
1.3.6.1.4.1.1050.25.4.55.12.0|TARVENHOLM ELECTRIC|0
1.3.6.1.4.1.1050.25.4.55.13.0|RV5300|0
1.3.6.1.4.1.1050.25.4.55.14.0|1.2|0
1.3.6.1.4.1.1050.25.4.55.15.0|SN5300-0042|0
1.3.6.1.4.1.1050.25.4.55.16.0|32-bit ECC|0
1.3.6.1.4.1.1050.25.4.55.22.0|Standard / EDO / |0
1.3.6.1.4.1.1050.25.4.55.56.1.1.0|PCI1|0
1.3.6.1.4.1.1050.25.4.55.56.1.1.1|PCI2|0
1.3.6.1.4.1.1050.25.4.55.56.1.1.2|ISA1|0
1.3.6.1.4.1.1050.25.4.55.56.1.2.0|PCI|0
1.3.6.1.4.1.1050.25.4.55.56.1.2.1|PCI|0
1.3.6.1.4.1.1050.25.4.55.56.1.2.2|ISA|0
1.3.6.1.4.1.1050.25.4.55.57.1.1.0|Video|0
1.3.6.1.4.1.1050.25.4.55.57.1.1.1|SCSI|0
1.3.6.1.4.1.1050.25.4.55.57.1.1.2|Ethernet|0
1.3.6.1.4.1.1050.25.4.55.57.1.2.0|On-board VGA|0
1.3.6.1.4.1.1050.25.4.55.57.1.2.1|On-board SCSI|0
1.3.6.1.4.1.1050.25.4.55.57.1.2.2|On-board Ethernet|0
1.3.6.1.4.1.1050.25.4.59.0|3|0
1.3.6.1.4.1.1050.25.4.65.1.1.0|12|0
1.3.6.1.4.1.1050.25.4.65.1.2.0|3|0
1.3.6.1.4.1.1050.25.4.65.1.3.0|9|0
1.3.6.1.4.1.1050.25.4.65.1.5.0|250|0
1.3.6.1.4.1.1050.25.4.65.1.14.0|10240|0
1.3.6.1.4.1.1050.25.4.65.1.15.0|2048|0
1.3.6.1.4.1.1050.25.5.3.0|2.0|0
1.3.6.1.4.1.1050.25.5.4.1.0|2|0
1.3.6.1.4.1.1050.25.5.4.2.0|2|0
1.3.6.1.4.1.1050.25.5.4.3.0|2|0
1.3.6.1.4.1.1050.25.5.4.4.0|2|0
1.3.6.1.4.1.1050.25.5.4.11.1.1.0|CPU Fan|0
1.3.6.1.4.1.1050.25.5.4.11.1.1.1|Rear Fan|0
1.3.6.1.4.1.1050.25.5.4.11.1.2.0|Normal|0
1.3.6.1.4.1.1050.25.5.4.11.1.2.1|Abnormal|2
1.3.6.1.4.1.1050.25.5.4.12.1.1.0|System Board|0
1.3.6.1.4.1.1050.25.5.4.12.1.1.1|Processor|0
1.3.6.1.4.1.1050.25.5.4.12.1.2.0|25.3 C|0
1.3.6.1.4.1.1050.25.5.4.12.1.2.1|38.1 C|0
1.3.6.1.4.1.1050.25.5.4.13.1.1.0|+5V|0
1.3.6.1.4.1.1050.25.5.4.13.1.1.1|+12V|0
1.3.6.1.4.1.1050.25.5.4.13.1.2.0|5.0 volts|0
1.3.6.1.4.1.1050.25.5.4.13.1.2.1|12.3 volts|0
1.3.6.1.4.1.1050.25.5.4.13.1.4.0|5.3 volts|0
1.3.6.1.4.1.1050.25.5.4.13.1.4.1|12.6 volts|0
1.3.6.1.4.1.1050.25.5.4.13.1.5.0|4.7 volts|0
1.3.6.1.4.1.1050.25.5.4.13.1.5.1|11.4 volts|0
1.3.6.1.4.1.1050.25.5.4.14.1.1.0|PCI Bus 0|0
1.3.6.1.4.1.1050.25.5.4.14.1.1.1|PCI Bus 1|0
1.3.6.1.4.1.1050.25.5.4.14.1.2.0|45.7 %|0
1.3.6.1.4.1.1050.25.5.4.14.1.2.1|12.3 %|0
1.3.6.1.4.1.1597.1.2.1.1.2.0|DPT|0
1.3.6.1.4.1.1597.1.2.1.1.3.0|PM3334UW|0
1.3.6.1.4.1.1597.1.2.1.1.4.0|07L0|0
1.3.6.1.4.1.1597.1.2.1.1.21.0|Normal|0
1.3.6.1.4.1.1597.1.2.1.1.22.0|Normal|0
1.3.6.1.4.1.1597.1.4.1.1.2.3|3|0
1.3.6.1.4.1.1597.1.4.1.1.2.8|8|0
1.3.6.1.4.1.1597.1.4.1.1.4.3|DPT     RAID-5|0
1.3.6.1.4.1.1597.1.4.1.1.4.5|KESTREL KS-4200W|0
1.3.6.1.4.1.1597.1.4.1.1.4.8|KESTREL KS-4200W|0
1.3.6.1.4.1.1597.1.4.1.1.8.3|Optimal|0
1.3.6.1.4.1.1597.1.4.1.1.8.5|Optimal|0
1.3.6.1.4.1.1597.1.4.1.1.8.8|Optimal|0
1.3.6.1.4.1.1597.1.4.1.1.10.3|8192 Mb|0
1.3.6.1.4.1.1597.1.4.1.1.10.5|4096 Mb|0
1.3.6.1.4.1.1597.1.4.1.1.10.8|4096 Mb|0
1.3.6.1.4.1.1597.1.4.1.1.12.3|20 Mb per second|0
1.3.6.1.4.1.1597.1.4.1.1.12.5|20 Mb per second|0
1.3.6.1.4.1.1597.1.4.1.1.12.8|20 Mb per second|0
1.3.6.1.4.1.1597.1.4.1.1.29.3|No|0
1.3.6.1.4.1.1597.1.4.1.1.29.5|No|0
1.3.6.1.4.1.1597.1.4.1.1.29.8|Yes|0
)";

// The tree after the first cycle, as "path|image" of every item. Siblings
// appear in the order data first reaches them, so the list is compared sorted.
const char* const kTree = R"(
RV5300|28
RV5300/Motherboard|30
RV5300/Motherboard/Processors|30
RV5300/Motherboard/Processors/CPU 1|16
RV5300/Motherboard/Processors/CPU 2|30
RV5300/Motherboard/Memory|17
RV5300/Motherboard/Memory/Bank 0|17
RV5300/Motherboard/Memory/Bank 1|17
RV5300/Motherboard/Memory/Bank 2|17
RV5300/Motherboard/On Board Devices|8
RV5300/Motherboard/On Board Devices/Device 1|8
RV5300/Motherboard/On Board Devices/Device 2|8
RV5300/Motherboard/On Board Devices/Device 3|8
RV5300/Motherboard/Expansion Bus|8
RV5300/Motherboard/Expansion Bus/Expansion Slot 1|8
RV5300/Motherboard/Expansion Bus/Expansion Slot 2|8
RV5300/Motherboard/Expansion Bus/Expansion Slot 3|8
RV5300/Storage|35
RV5300/Storage/Hard Disk Controllers|8
RV5300/Storage/Hard Disk Controllers/Controller 1|8
RV5300/Storage/Hard Disk Controllers/Controller 2|8
RV5300/Storage/Drives|35
RV5300/Storage/Drives/Logical|35
RV5300/Storage/Drives/Logical/Disk 0|22
RV5300/Storage/Drives/Logical/Disk 2|22
RV5300/Storage/Drives/Logical/RAID|4
RV5300/Storage/CD-ROM|1
RV5300/Storage/Drives/Physical|35
RV5300/Storage/Drives/Physical/Disk 1|31
RV5300/Storage/Drives/Physical/Disk 2|22
RV5300/Storage/Floppy Controller|8
RV5300/Storage/Floppy Controller/Floppy Drive A|2
RV5300/Network|21
RV5300/Network/Network Card 1|8
RV5300/Network/Network Card 2|8
RV5300/Power System|15
RV5300/Power System/PSU|15
RV5300/Power System/UPS|15
RV5300/Power System/UPS/Battery|23
RV5300/Power System/UPS|15
RV5300/Power System/UPS/Battery|23
RV5300/Environment|28
RV5300/Environment/Fans|28
RV5300/Environment/Fans/Fan 1|26
RV5300/Environment/Fans/Fan 2|28
RV5300/Environment/Voltages|25
RV5300/Environment/Voltages/Voltage 1|25
RV5300/Environment/Voltages/Voltage 2|25
RV5300/Environment/Thermometers|27
RV5300/Environment/Thermometers/Thermometer 1|27
RV5300/Environment/Thermometers/Thermometer 2|27
RV5300/Performance|14
RV5300/Performance/Bus|29
RV5300/Performance/Bus/Bus 1|29
RV5300/Performance/Bus/Bus 2|29
)";

using modeltest::Lines;
using modeltest::Sorted;

class RV5300Window : public modeltest::ModelWindow {
 protected:
  static void SetUpTestSuite() { StartAgent(modeltest::RV5300DataSet()); }
  static void TearDownTestSuite() { StopAgent(); }
  void SetUp() override { OpenWindow(IDR_SERVERTYPE_RV5300, RUNTIME_CLASS(CRV5300Doc), 1, "rv5300-test"); }

  // Until every cell the agent serves has its value.
  bool AllAnswered() {
    for (const SnmpRecord& r : s_records) {
      CSnmpVariable* p = Var(r.oid);
      if (p == nullptr || !p->HasValue())
        return false;
    }
    return true;
  }

  void WaitForFirstCycle() { ASSERT_TRUE(PumpUntil([&] { return AllAnswered(); }, 30000)) << Missing(); }

  std::string Missing() {
    std::string out;
    for (const SnmpRecord& r : s_records) {
      CSnmpVariable* p = Var(r.oid);
      if (p == nullptr || !p->HasValue())
        out += r.oid + " ";
    }
    return out;
  }

  // Waits until the document has sent and received a whole second cycle.
  void RunAnotherCycle() {
    CSnmpVariable* pLast = Var("1.3.6.1.4.1.1597.1.4.1.1.29.8");
    ASSERT_NE(pLast, nullptr);
    m_pDoc->OnScanNow();
    ASSERT_TRUE(PumpUntil([&] { return !pLast->IsAwaitingReply(); }, 30000));
    PumpFor(300);
  }
};

TEST_F(RV5300Window, OpensWithTheFirstLevelAndTheRootSelected) {
  // Before any reply only the nodes made with row -1 are in the tree.
  std::vector<std::string> items = TreeItems();
  EXPECT_EQ(items, (std::vector<std::string>{"RV5300|0", "RV5300/Motherboard|20", "RV5300/Storage|35",
                                             "RV5300/Network|21", "RV5300/Power System|15",
                                             "RV5300/Environment|12", "RV5300/Performance|14"}));
  CTreeCtrl& tree = m_pTree->GetTreeCtrl();
  EXPECT_EQ(tree.GetSelectedItem(), m_pDoc->m_pRootComponent->m_hItem);
}

TEST_F(RV5300Window, GrowsTheWholeTreeAndDecodesEveryServedVariable) {
  WaitForFirstCycle();
  PumpFor(300);
  EXPECT_EQ(Sorted(TreeItems()), Sorted(Lines(kTree)));

  for (const std::string& line : Lines(kExpected)) {
    const size_t a = line.find('|'), b = line.rfind('|');
    const std::string oid = line.substr(0, a), text = line.substr(a + 1, b - a - 1);
    const int status = std::stoi(line.substr(b + 1));
    CSnmpVariable* p = Var(oid);
    ASSERT_NE(p, nullptr) << oid;
    EXPECT_STREQ(p->GetValueText(), text.c_str()) << oid;
    EXPECT_EQ(p->GetStatus(), status) << oid;
  }
  // Every served cell is in the table above.
  EXPECT_EQ(Lines(kExpected).size(), s_records.size());

  // Rows the agent does not have never show.
  EXPECT_TRUE(Var(RV "4.30.1.2.2")->m_pOwner->m_bHidden);
  EXPECT_EQ(Var(RV "4.30.1.2.2")->GetStatus(), VARSTATUS_NORESPONSE);
}

TEST_F(RV5300Window, DptRowsFollowFirstSightKeepTheHotSpareAndMoveTheCdRomOnce) {
  WaitForFirstCycle();
  // Instance 5 has no SCSI ID: it is first met after 3 and 8.
  CObject* p = nullptr;
  ASSERT_TRUE(m_pDoc->m_mapDiskRows.Lookup("3", p));
  CServerComponent* pRaid = static_cast<CServerComponent*>(p);
  ASSERT_TRUE(m_pDoc->m_mapDiskRows.Lookup("8", p));
  CServerComponent* pSpare = static_cast<CServerComponent*>(p);
  ASSERT_TRUE(m_pDoc->m_mapDiskRows.Lookup("5", p));
  CServerComponent* pLate = static_cast<CServerComponent*>(p);
  EXPECT_STREQ(pRaid->m_strLabel, "RAID");
  EXPECT_EQ(pRaid->m_pParent, m_pDoc->m_pLogicalComponent);
  EXPECT_EQ(pRaid->m_nImage, 4);
  EXPECT_STREQ(pSpare->m_strLabel, "Disk 1");
  EXPECT_STREQ(pLate->m_strLabel, "Disk 2");
  EXPECT_EQ(pSpare->m_nImage, 31);
  EXPECT_EQ(pLate->m_nImage, 22);

  CServerComponent* pCdRom = Var(RV "1.5.1.16.1")->m_pOwner;
  EXPECT_STREQ(pCdRom->m_strLabel, "CD-ROM");
  EXPECT_EQ(pCdRom->m_pParent, m_pDoc->m_pStorageComponent);

  // The next cycle reads every vendor and device type again: the hot spare
  // keeps its image, and the CD-ROM row stays where it moved to, once.
  RunAnotherCycle();
  EXPECT_EQ(pSpare->m_nImage, 31);
  EXPECT_EQ(pCdRom->m_pParent, m_pDoc->m_pStorageComponent);
  EXPECT_EQ(Sorted(TreeItems()), Sorted(Lines(kTree)));
  EXPECT_EQ(m_pDoc->m_mapDiskRows.GetCount(), 3);
}

// A poll cycle whose answers change nothing touches neither the tree's items
// nor the shown list's rows; a changed answer changes only its own row.
TEST_F(RV5300Window, UnchangedAnswersTouchNoTreeItemOrListRow) {
  WaitForFirstCycle();
  PumpFor(300);
  CRightHandView* pPane = nullptr;
  for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos != nullptr;) {
    if (auto* pView = dynamic_cast<CRightHandView*>(m_pDoc->GetNextView(pos)))
      pPane = pView;
  }
  ASSERT_NE(pPane, nullptr);
  // The first network card's ten columns, shown as a click in the tree shows them.
  CSnmpVariable* pMac = Var(RV "2.2.11.0");
  ASSERT_NE(pMac, nullptr);
  CServerComponent* pCard = pMac->m_pOwner;
  ASSERT_TRUE(m_pTree->GetTreeCtrl().SelectItem(pCard->m_hItem));
  PumpFor(50);
  ASSERT_EQ(pPane->m_pCurrentComponent, pCard);
  CListCtrl& list = *pPane->m_pList;
  ASSERT_EQ(list.GetItemCount(), 10);

  auto* pTreeView = qobject_cast<QAbstractItemView*>(m_pTree->GetTreeCtrl().GetWidget());
  ASSERT_NE(pTreeView, nullptr);
  QAbstractItemView* pListView = nullptr;
  for (QAbstractItemView* v : list.GetWidget()->findChildren<QAbstractItemView*>())
    if (v->isVisibleTo(list.GetWidget()))
      pListView = v;
  ASSERT_NE(pListView, nullptr);
  int treeChanges = 0, rowsRemoved = 0, rowsInserted = 0;
  std::vector<int> changedRows;
  QObject::connect(pTreeView->model(), &QAbstractItemModel::dataChanged, [&] { ++treeChanges; });
  QObject::connect(pListView->model(), &QAbstractItemModel::rowsRemoved, [&] { ++rowsRemoved; });
  QObject::connect(pListView->model(), &QAbstractItemModel::rowsInserted, [&] { ++rowsInserted; });
  QObject::connect(pListView->model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex&) { changedRows.push_back(a.row()); });

  // Scan Now (F5) through the window's command route.
  CWnd* pFrame = m_pTree->GetParentFrame();
  ASSERT_NE(pFrame, nullptr);
  CSnmpVariable* pLast = Var("1.3.6.1.4.1.1597.1.4.1.1.29.8");
  pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SCAN_NOW, 0), 0);
  ASSERT_TRUE(pLast->IsAwaitingReply());
  ASSERT_TRUE(PumpUntil([&] { return !pLast->IsAwaitingReply(); }, 30000));
  PumpFor(300);
  EXPECT_EQ(treeChanges, 0);
  EXPECT_EQ(rowsRemoved, 0);
  EXPECT_EQ(rowsInserted, 0);
  EXPECT_TRUE(changedRows.empty()) << changedRows.size();

  // One new value: only its row's value cell changes; selection stays.
  const int selected = list.GetNextItem(-1, LVNI_SELECTED);
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_OCTETS;
  unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
  v.value.string.len = 6;
  v.value.string.ptr = bytes;
  EXPECT_TRUE(m_pTree->HandleResponseText(RV "2.2.11.0", &v));
  EXPECT_EQ(rowsRemoved + rowsInserted, 0);
  EXPECT_EQ(changedRows, std::vector<int>{4});
  EXPECT_EQ(list.GetItemText(4, 1).str(), "01 02 03 04 05 06 ");
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), selected);
}

TEST_F(RV5300Window, EditedThresholdsReachTheAgentAndRejudgeAtOnce) {
  WaitForFirstCycle();
  CSnmpVariable* pCpuThreshold = Var(RV "4.46.0");
  CSnmpVariable* pCpu1 = Var(RV "4.30.1.2.0");
  CSnmpVariable* pBusThreshold = Var(RV "4.47.0");
  CSnmpVariable* pBus1 = Var(RV "5.4.14.1.2.0");
  CSnmpVariable* pMemoryThreshold = Var(RV "4.48.0");
  ASSERT_EQ(pCpu1->GetStatus(), VARSTATUS_OK);
  ASSERT_EQ(pBus1->GetStatus(), VARSTATUS_OK);

  UINT message = 0;
  ASSERT_TRUE(pCpuThreshold->ValidateInput("30", message));
  pCpuThreshold->SetValueFromText("30");
  ASSERT_TRUE(pBusThreshold->ValidateInput("40.5", message));
  pBusThreshold->SetValueFromText("40.5");
  ASSERT_TRUE(pMemoryThreshold->ValidateInput("95", message));
  pMemoryThreshold->SetValueFromText("95");

  // The Set's reply is a value like any other: it re-judges the readings.
  ASSERT_TRUE(PumpUntil([&] { return pCpu1->GetStatus() == VARSTATUS_WARNING; }, 10000));
  ASSERT_TRUE(PumpUntil([&] { return pBus1->GetStatus() == VARSTATUS_WARNING; }, 10000));
  EXPECT_STREQ(pCpuThreshold->GetValueText(), "30 %");
  EXPECT_STREQ(pBusThreshold->GetValueText(), "40.5 %");
  ASSERT_TRUE(PumpUntil([&] { return std::string(pMemoryThreshold->GetValueText()) == "95 %"; }, 10000));

  std::string value;
  ASSERT_TRUE(SnmpGetText("127.0.0.1", s_port, "public", RV "4.46.0", &value));
  EXPECT_EQ(value, "30");
  ASSERT_TRUE(SnmpGetText("127.0.0.1", s_port, "public", RV "4.47.0", &value));
  EXPECT_EQ(value, "4050");
  ASSERT_TRUE(SnmpGetText("127.0.0.1", s_port, "public", RV "4.48.0", &value));
  EXPECT_EQ(value, "95");

  // Out-of-range and non-numeric text is refused before anything is sent.
  EXPECT_FALSE(pCpuThreshold->ValidateInput("101", message));
  EXPECT_FALSE(pMemoryThreshold->ValidateInput("abc", message));
  EXPECT_FALSE(pBusThreshold->ValidateInput("100.5", message));

  // Put the thresholds back for the other tests of this agent.
  pCpuThreshold->SetValueFromText("80");
  pBusThreshold->SetValueFromText("50");
  pMemoryThreshold->SetValueFromText("90");
  ASSERT_TRUE(PumpUntil([&] { return pCpu1->GetStatus() == VARSTATUS_OK && pBus1->GetStatus() == VARSTATUS_OK &&
                                     std::string(pMemoryThreshold->GetValueText()) == "90 %"; },
                        10000));
}

// The drive-array agent's tables: rows by first sight, one row per instance
// key, a logical row hidden until its first value, and the rows' decoders.
// RV5300 walks never reach that agent, so the cells are routed by hand, with
// the Physical node standing in as the array's parent.
TEST_F(RV5300Window, DriveArrayRowsGrowFromTheirCells) {
  WaitForFirstCycle();
  m_pDoc->m_pArrayPhysicalComponent = m_pDoc->m_pPhysicalComponent;
  std::vector<std::string> keep;  // the bytes of octet values outlive the calls
  auto route = [&](const std::string& oid, smiVALUE v) { return m_pTree->HandleResponseText(oid.c_str(), &v); };
  auto integer = [](int n) {
    smiVALUE v{};
    v.syntax = SNMP_SYNTAX_INT;
    v.value.sNumber = n;
    return v;
  };
  auto octets = [&](const std::string& text) {
    keep.push_back(text);
    smiVALUE v{};
    v.syntax = SNMP_SYNTAX_OCTETS;
    v.value.string.len = static_cast<smiUINT32>(keep.back().size());
    v.value.string.ptr = reinterpret_cast<smiLPBYTE>(keep.back().data());
    return v;
  };
  const std::string P = "1.3.6.1.4.1.16.1.1.3.1.", L = "1.3.6.1.4.1.16.1.1.2.1.";

  EXPECT_TRUE(route(P + "2.5", integer(0)));   // bus number of instance 5: Disk 0
  EXPECT_TRUE(route(P + "2.7", integer(1)));   // instance 7: Disk 1
  EXPECT_TRUE(route(P + "13.5", integer(3)));  // device errors land in the row of .5
  EXPECT_TRUE(route(P + "11.5", integer(9)));  // a column without a prefix makes nothing
  EXPECT_FALSE(route(P + "9.5", integer(9)));  // a stop column ends the walk
  EXPECT_EQ(m_pDoc->m_mapPhysicalDriveRows.GetCount(), 2);
  CObject* p = nullptr;
  ASSERT_TRUE(m_pDoc->m_mapPhysicalDriveRows.Lookup(".5", p));
  auto* pRow5 = static_cast<CPhysicalDriveComponent*>(p);
  EXPECT_STREQ(pRow5->m_strLabel, "Disk 0");
  ASSERT_NE(pRow5->m_pDeviceErrors, nullptr);
  EXPECT_STREQ(pRow5->m_pDeviceErrors->GetValueText(), "3");
  EXPECT_NE(pRow5->m_hItem, nullptr) << "physical rows are shown when made";

  // A hot spare keeps its image when the vendor is no DPT device.
  EXPECT_TRUE(route(P + "4.5", integer(6)));
  EXPECT_STREQ(pRow5->m_pStatus->GetValueText(), "Hot Spare");
  EXPECT_EQ(pRow5->m_nImage, 31);
  EXPECT_TRUE(route(P + "8.5", octets("KESTREL")));
  EXPECT_EQ(pRow5->m_nImage, 31);
  // A DPT vendor makes a RAID row in place.
  ASSERT_TRUE(m_pDoc->m_mapPhysicalDriveRows.Lookup(".7", p));
  auto* pRow7 = static_cast<CPhysicalDriveComponent*>(p);
  EXPECT_TRUE(route(P + "8.7", octets("DPT RAID")));
  EXPECT_STREQ(pRow7->m_strLabel, "RAID");
  EXPECT_EQ(pRow7->m_nImage, 4);
  EXPECT_EQ(pRow7->m_pParent, m_pDoc->m_pPhysicalComponent);
  EXPECT_TRUE(route(P + "4.7", integer(4)));
  EXPECT_EQ(pRow7->m_pStatus->GetStatus(), VARSTATUS_ERROR);
  EXPECT_TRUE(route(P + "7.7", integer(0)));
  EXPECT_STREQ(pRow7->m_pType->GetValueText(), "Disk");

  // Logical rows are numbered on their own and stay hidden until a value is stored,
  // which happens in the same reply.
  EXPECT_TRUE(route(L + "3.0.2", integer(1)));
  ASSERT_TRUE(m_pDoc->m_mapLogicalDriveRows.Lookup("0.2", p));
  auto* pLogical = static_cast<CLogicalDriveComponent*>(p);
  EXPECT_STREQ(pLogical->m_strLabel, "RAID 0");
  EXPECT_EQ(pLogical->m_pParent, m_pDoc->m_pLogicalComponent);
  EXPECT_NE(pLogical->m_hItem, nullptr);
  EXPECT_STREQ(pLogical->m_pStatus->GetValueText(), "Degraded");
  EXPECT_EQ(pLogical->m_pStatus->GetStatus(), VARSTATUS_ERROR);
  EXPECT_FALSE(route(L + "13.0.2", integer(1))) << "the logical table's end column";

  // A second reply for a known cell updates it and makes no row.
  EXPECT_TRUE(route(P + "2.5", integer(2)));
  EXPECT_EQ(m_pDoc->m_mapPhysicalDriveRows.GetCount(), 2);
  EXPECT_STREQ(pRow5->m_pBusNumber->GetValueText(), "2");
}

// Pictures of a window whose tree shows a warning (CPU 2) and an error (Fan 2),
// with the list of each of those rows, for the record.
TEST_F(RV5300Window, Screenshots) {
  WaitForFirstCycle();
  CTreeCtrl& tree = m_pTree->GetTreeCtrl();
  for (CServerComponent* p : {m_pDoc->m_pMotherboardComponent, m_pDoc->m_pProcessorsComponent,
                              m_pDoc->m_pEnvironmentComponent, m_pDoc->m_pFansComponent})
    tree.Expand(p->m_hItem, TVE_EXPAND);
  QWidget* pWidget = m_pMainFrame->GetWidget();
  ASSERT_NE(pWidget, nullptr);
  pWidget->resize(900, 600);
  m_pTree->GetParentFrame()->ShowWindow(SW_MAXIMIZE);
  PumpFor(300);
  const struct {
    const char* oid;
    const char* file;
  } shots[] = {{RV "4.30.1.2.1", "rv5300-warning.png"}, {RV "5.4.11.1.2.1", "rv5300-error.png"}};
  for (const auto& shot : shots) {
    CServerComponent* pRow = Var(shot.oid)->m_pOwner;
    tree.SelectItem(pRow->m_hItem);
    m_pDoc->NotifyViews(pRow);
    PumpFor(400);
    const QString path = QString(ORLIX_TEST_OUTPUT_DIR) + "/" + shot.file;
    EXPECT_TRUE(pWidget->grab().save(path)) << path.toStdString();
  }
}

}  // namespace

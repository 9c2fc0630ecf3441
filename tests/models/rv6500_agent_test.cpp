// RV6500 windows against a real snmpsimd agent serving the RV6500 data set:
// the agent's instances reach the tree's placeholder OIDs through the alias
// rules, every reached variable shows its decoded text and status, and the
// tree grows the rows that the instances reach.
#include <gtest/gtest.h>

#include <string>

#include "models/model_docs.h"
#include "models/rv6500_decoders.h"
#include "window_fixture.h"

namespace {

using namespace orlix::testkit;

#define S "1.3.6.1.4.1.343.2.6.2.1.1."

// Placeholder OID, text and status of every variable the agent's cells reach.
const char* const kExpected = R"(
1.3.6.1.4.1.232.12.2.2.1.0|OK|0
1.3.6.1.4.1.232.12.2.2.2.0|UPS 1400|0
1.3.6.1.4.1.232.12.2.2.3.0|45|0
1.3.6.1.4.1.318.1.1.1.2.2.1.0|100 %|0
1.3.6.1.4.1.318.1.1.1.2.2.2.0|31 C|0
1.3.6.1.4.1.318.1.1.1.2.2.3.0|60 mins|0
1.3.6.1.4.1.318.1.1.1.4.1.1.0|On Line|0
1.3.6.1.4.1.318.1.1.1.4.2.1.0|230 volts|0
1.3.6.1.4.1.318.1.1.1.4.2.2.0|50 Hz|0
1.3.6.1.4.1.318.1.1.1.4.2.3.0|23 %|0
1.3.6.1.4.1.318.1.1.1.4.2.4.0|2 amps|0
1.3.6.1.4.1.318.1.1.1.5.1.2.1.2.0|Server RV6500|0
1.3.6.1.4.1.318.1.1.1.5.1.2.1.3.0|700 VA|0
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
1.3.6.1.4.1.343.2.6.2.1.1.1.1.1.0|Tarvenholm Electric|0
1.3.6.1.4.1.343.2.6.2.1.1.1.1.2.0|RV6500 Board|0
1.3.6.1.4.1.343.2.6.2.1.1.1.1.4.0|SN6500-0091|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.6.0|Processor|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.6.1|Cabinet|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.9.0|45.0 C|1
1.3.6.1.4.1.343.2.6.2.1.1.14.1.9.1|30.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.17.0|40.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.17.1|40.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.18.0|10.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.18.1|10.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.21.0|50.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.21.1|50.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.22.0|5.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.14.1.22.1|5.0 C|0
1.3.6.1.4.1.343.2.6.2.1.1.16.1.11.0|3000 Rotations per min|0
1.3.6.1.4.1.343.2.6.2.1.1.16.1.11.1|Not Available|0
1.3.6.1.4.1.343.2.6.2.1.1.16.1.12.0|Normal|0
1.3.6.1.4.1.343.2.6.2.1.1.16.1.12.1|Warning|1
1.3.6.1.4.1.343.2.6.2.1.1.18.1.6.1|+12V|0
1.3.6.1.4.1.343.2.6.2.1.1.18.1.6.2|+3.3V|0
1.3.6.1.4.1.343.2.6.2.1.1.18.1.9.1|12.0 mV|0
1.3.6.1.4.1.343.2.6.2.1.1.18.1.9.2|3.3 mV|2
1.3.6.1.4.1.343.2.6.2.1.1.18.1.21.1|13.0 mV|0
1.3.6.1.4.1.343.2.6.2.1.1.18.1.21.2|3.6 mV|0
1.3.6.1.4.1.343.2.6.2.1.1.18.1.22.1|11.0 mV|0
1.3.6.1.4.1.343.2.6.2.1.1.18.1.22.2|3.4 mV|0
1.3.6.1.4.1.343.2.6.2.1.1.21.1.6.0|Secured|0
1.3.6.1.4.1.343.2.6.2.1.1.28.1.7.0|64|0
1.3.6.1.4.1.343.2.6.2.1.1.28.1.15.0|None|0
1.3.6.1.4.1.343.2.6.2.1.1.28.1.27.0|DIMM0|0
1.3.6.1.4.1.343.2.6.2.1.1.28.1.7.1|128|0
1.3.6.1.4.1.343.2.6.2.1.1.28.1.15.1|Errors|2
1.3.6.1.4.1.343.2.6.2.1.1.28.1.27.1|DIMM1|0
1.3.6.1.4.1.343.2.6.2.1.1.31.1.2.0|Central Processor|0
1.3.6.1.4.1.343.2.6.2.1.1.31.1.2.2|Math Processor|0
1.3.6.1.4.1.343.2.6.2.1.1.31.1.6.0|200|0
1.3.6.1.4.1.343.2.6.2.1.1.31.1.6.2|166|0
1.3.6.1.4.1.343.2.6.2.1.1.32.1.2.0|Degraded Redundancy|1
1.3.6.1.4.1.343.2.6.4.1.1.1.1.1.0|Kestrel Systems|0
1.3.6.1.4.1.343.2.6.4.1.1.1.1.2.0|KE-200|0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.3.0|52 41 49 44 33 31 |0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.4.0|Utp Category 5|0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.5.0|100|0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.6.0|12345|0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.8.0|23456|0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.10.0|0|0
1.3.6.1.4.1.343.2.6.4.1.1.4.1.11.0|1|0
1.3.6.1.4.1.795.2.6.1.3.1.2.0|Adaptec AHA-2940|0
1.3.6.1.4.1.795.2.6.1.4.1.1.2.1.0.0|0|0
1.3.6.1.4.1.795.2.6.1.4.1.2.2.1.0.0|0|0
1.3.6.1.4.1.795.2.6.1.4.1.4.2.1.0.0|Hard Disk|0
1.3.6.1.4.1.795.2.6.1.4.1.5.2.1.0.0|SEAGATE ST34371W|0
1.3.6.1.4.1.795.2.6.1.4.1.1.2.1.3.0|0|0
1.3.6.1.4.1.795.2.6.1.4.1.2.2.1.3.0|3|0
1.3.6.1.4.1.795.2.6.1.4.1.4.2.1.3.0|CD-ROM|0
1.3.6.1.4.1.795.2.6.1.4.1.5.2.1.3.0|TOSHIBA XM-5401|0
1.3.6.1.4.1.1050.25.1.1.1.1.0|"A"|0
1.3.6.1.4.1.1050.25.1.1.1.2.0|1.44M 3.5 inch|0
1.3.6.1.4.1.16.1.1.1.1.3.1|3.10|0
1.3.6.1.4.1.16.1.1.1.1.12.1|120|0
1.3.6.1.4.1.16.1.1.1.1.13.1|80|0
1.3.6.1.4.1.16.1.1.1.1.14.1|2048|0
1.3.6.1.4.1.16.1.1.1.1.15.1|1024|0
)";

// The tree after the first cycle, as "path|image" of every item. CPU and fan
// rows follow the two-part instances (1.d is row d - 1), thermometers the
// four-part ones, voltages their one-digit instance as the row index.
const char* const kTree = R"(
RV6500|28
RV6500/Motherboard|28
RV6500/Motherboard/Memory|28
RV6500/Motherboard/Memory/Bank 0|17
RV6500/Motherboard/Memory/Bank 1|28
RV6500/Motherboard/Processors|16
RV6500/Motherboard/Processors/CPU 1|16
RV6500/Motherboard/Processors/CPU 3|16
RV6500/Storage|35
RV6500/Storage/Drives|35
RV6500/Storage/Drives/Physical|35
RV6500/Storage/Drives/Physical/Disk 0|22
RV6500/Storage/Drives/Logical|35
RV6500/Storage/Drives/Logical/Disk 0|22
RV6500/Storage/Drives/Logical/RAID|4
RV6500/Storage/Drives/Physical|35
RV6500/Storage/Drives/Physical/Disk 1|31
RV6500/Storage/Drives/Physical/Disk 2|22
RV6500/Storage/Hard Disk Controllers|8
RV6500/Storage/Hard Disk Controllers/Controller 1|8
RV6500/Storage/CD-ROM|1
RV6500/Storage/Floppy Controller|8
RV6500/Storage/Floppy Controller/Floppy Drive A|2
RV6500/Network|21
RV6500/Network/Network Card 1|8
RV6500/Power System|30
RV6500/Power System/UPS|15
RV6500/Power System/UPS/Battery|23
RV6500/Power System/UPS|15
RV6500/Power System/UPS/Battery|23
RV6500/Power System/PSU|30
RV6500/Environment|28
RV6500/Environment/Thermometers|30
RV6500/Environment/Thermometers/Thermometer 1|30
RV6500/Environment/Thermometers/Thermometer 2|27
RV6500/Environment/Fans|30
RV6500/Environment/Fans/Fan 1|26
RV6500/Environment/Fans/Fan 2|30
RV6500/Environment/Voltages|28
RV6500/Environment/Voltages/Voltage 2|25
RV6500/Environment/Voltages/Voltage 3|28
RV6500/Environment/Security|32
)";

// The agent is started once for the suite, while every test gets its own window and document from
// SetUp. Changes that one test routes into its tree therefore do not reach the tree of the next
// test.
class RV6500Window : public modeltest::ModelWindow {
 protected:
  static void SetUpTestSuite() { StartAgent(std::string(ORLIX_MODELS_DATA_DIR) + "/rv6500.snmprec"); }
  static void TearDownTestSuite() { StopAgent(); }
  void SetUp() override { OpenWindow(IDR_SERVERTYPE_RV6500, RUNTIME_CLASS(CRV6500Doc), 2, "rv6500-test"); }

  // Hands one integer answer straight to the tree, bypassing the agent, so a test can choose both
  // the instance and the value. The tests read the result as whether the OID reached a variable.
  // The value is narrowed to smiINT, so n has to fit that type.
  BOOL Route(const std::string& oid, long n) {
    smiVALUE v{};
    v.syntax = SNMP_SYNTAX_INT;
    v.value.sNumber = static_cast<smiINT>(n);
    return m_pTree->HandleResponseText(oid.c_str(), &v);
  }
};

TEST_F(RV6500Window, OpensWithTheFirstLevelAndTheRootSelected) {
  // Compared unsorted, so the order of the items counts here as well as their paths and images.
  // The other rows of the model exist already but stay hidden until an instance reaches them.
  EXPECT_EQ(TreeItems(), (std::vector<std::string>{"RV6500|0", "RV6500/Motherboard|20", "RV6500/Storage|35",
                                                   "RV6500/Storage/Drives|35", "RV6500/Network|21",
                                                   "RV6500/Power System|15", "RV6500/Environment|12"}));
  EXPECT_EQ(m_pTree->GetTreeCtrl().GetSelectedItem(), m_pDoc->m_pRootComponent->m_hItem);
}

// Checks the result of the agent's answers from three sides: the text and status of each
// placeholder, the rows that appeared in the tree, and the nodes that own the variables. The wait
// has to come first, because the rows are only there once the answers have arrived.
TEST_F(RV6500Window, InstancesReachThePlaceholdersAndGrowTheirRows) {
  WaitFor(kExpected);
  ExpectShown(kExpected);
  // Both sides are sorted, so the order of lines in kTree does not matter. Repeated lines there
  // are intended: two nodes are labelled Physical and two UPS, and each has its own line.
  EXPECT_EQ(modeltest::Sorted(TreeItems()), modeltest::Sorted(modeltest::Lines(kTree)));
  // The count ties kExpected to the data set: a record added to the .snmprec file needs its line
  // above, or this check fails.
  EXPECT_EQ(modeltest::Lines(kExpected).size() + 2, s_records.size()) << "all but the physical drive's two cells";

  // Disk 3 read as a CD-ROM: relabelled and moved from Logical to Storage.
  CServerComponent* pCdRom = Var("1.3.6.1.4.1.795.2.6.1.4.1.4.2.1.3.0")->m_pOwner;
  EXPECT_STREQ(pCdRom->m_strLabel, "CD-ROM");
  // A disk row starts under Logical, whose parent is Drives, whose parent is Storage. The move to
  // the great-grandparent therefore ends at Storage, which is why the path in kTree is
  // RV6500/Storage/CD-ROM.
  EXPECT_EQ(pCdRom->m_pParent, m_pDoc->m_pStorageComponent);
  // The drive agent's adapter and its physical drive row sit on the second Physical node.
  EXPECT_EQ(Var("1.3.6.1.4.1.16.1.1.1.1.12.1")->m_pOwner, m_pDoc->m_pArrayPhysicalComponent);
  CObject* p = nullptr;
  // The map is keyed by the instance with its leading dot. A miss has to end the test here,
  // because p would still be null and the next line follows it.
  ASSERT_TRUE(m_pDoc->m_mapPhysicalDriveRows.Lookup(".5", p));
  EXPECT_EQ(static_cast<CServerComponent*>(p)->m_pParent, m_pDoc->m_pArrayPhysicalComponent);
  // The DPT adapter's variables are held but not listed.
  EXPECT_EQ(Var("1.3.6.1.4.1.1597.1.2.1.1.2.0")->m_pOwner, nullptr);
  // Such variables are found through their OID and show their text as kExpected lists it, but code
  // that walks the lists of the nodes does not meet them.
  EXPECT_TRUE(m_pDoc->m_pPhysicalComponent->m_listVariables.IsEmpty());
}

TEST_F(RV6500Window, AliasesThresholdsAndTheCdRomRowOnLaterAnswers) {
  WaitFor(kExpected);
  // One digit beyond the last CPU row lands on row 0.
  EXPECT_TRUE(Route(S "31.1.2.8", 6));
  EXPECT_STREQ(Var(S "31.1.2.0")->GetValueText(), "Video Processor");
  // The two-part instance 1.1 is row 0 again, by the d - 1 rule. Type 9 is not in the enumeration,
  // which gives both the text Unknown and the error status.
  EXPECT_TRUE(Route(S "31.1.2.1.1", 9));
  EXPECT_STREQ(Var(S "31.1.2.0")->GetValueText(), "Unknown");
  EXPECT_EQ(Var(S "31.1.2.0")->GetStatus(), VARSTATUS_ERROR);
  EXPECT_FALSE(Route(S "32.1.3.1", 1)) << "the end column after PSU OK stops the walk";

  // A new warning maximum re-judges Thermometer 1 at once; a voltage's fatal pair likewise.
  CSnmpVariable* pThermometer = Var(S "14.1.9.0");
  // The agent's reading is 45.0 C with a warning maximum of 40.0 C and a fatal maximum of 50.0 C,
  // hence a warning and not an error.
  ASSERT_EQ(pThermometer->GetStatus(), VARSTATUS_WARNING);
  EXPECT_TRUE(Route(S "14.1.17.1.1.1.1", 46000));
  EXPECT_EQ(pThermometer->GetStatus(), VARSTATUS_OK);
  EXPECT_TRUE(Route(S "14.1.17.1.1.1.1", 40000));
  EXPECT_EQ(pThermometer->GetStatus(), VARSTATUS_WARNING);
  CSnmpVariable* pVoltage = Var(S "18.1.9.2");
  // Voltage row 2 reads 3.3 against a fatal pair of 3.4 to 3.6, so it starts below its minimum.
  ASSERT_EQ(pVoltage->GetStatus(), VARSTATUS_ERROR);
  // Lowering the minimum to 3000 puts the same reading inside the pair. The instance 2 is used as
  // the row index as it stands, without the d - 1 rule of the CPU rows.
  EXPECT_TRUE(Route(S "18.1.22.2", 3000));
  EXPECT_EQ(pVoltage->GetStatus(), VARSTATUS_OK);
  EXPECT_TRUE(Route(S "18.1.22.2", 3400));

  // A later device type of 1 changes text and image where the row now
  // stands; it stays the CD-ROM under Storage.
  CSnmpVariable* pType = Var("1.3.6.1.4.1.795.2.6.1.4.1.4.2.1.3.0");
  // The instance ends in 7 where the placeholder ends in 0, and still reaches the same variable:
  // the 3 before it picks the row.
  EXPECT_TRUE(Route("1.3.6.1.4.1.795.2.6.1.4.1.4.2.1.3.7", 1));
  EXPECT_STREQ(pType->GetValueText(), "Hard Disk");
  // 22 is the image the disk rows have in kTree. Type 1 changes the image but asks for neither a
  // new label nor a move, so the next two checks find the row as type 6 left it.
  EXPECT_EQ(pType->m_pOwner->m_nImage, 22);
  EXPECT_STREQ(pType->m_pOwner->m_strLabel, "CD-ROM");
  EXPECT_EQ(pType->m_pOwner->m_pParent, m_pDoc->m_pStorageComponent);
  // Type 6 asks for the move to the great-grandparent a second time. The row is already under
  // Storage and must not climb any further.
  EXPECT_TRUE(Route("1.3.6.1.4.1.795.2.6.1.4.1.4.2.1.3.7", 6));
  EXPECT_EQ(pType->m_pOwner->m_pParent, m_pDoc->m_pStorageComponent);
}

}  // namespace

// The RV6500's component tree and variable table. The system agent's tables
// are registered under placeholder OIDs (the column and the 0-based row); the
// response routing's alias rules bring the agent's own instances to them.
#include "models/model_tree.h"

namespace {

// Being a one-letter macro, S replaces every later token S in this file, so headers must be
// included above it.
#define S "1.3.6.1.4.1.343.2.6.2.1.1."
#define NIC "1.3.6.1.4.1.343.2.6.4.1.1."
// The RV3100 table uses the same disk controller prefix under the same name; the columns read
// below it differ.
#define HBA "1.3.6.1.4.1.795.2.6.1."
#define FLOPPY "1.3.6.1.4.1.1050.25.1.1.1."
// This prefix is used with instance 1 at the end, not with a row number, so its variables describe
// a single adapter.
#define ARRAY "1.3.6.1.4.1.16.1.1.1.1."

using K = DecoderKind;
constexpr VarSlot kNoSlot = VarSlot::None;
constexpr Placement kListed = Placement::Listed;

const NodeSpec kRoot{986, 0, NodeSlot::None, -1, NodeSlot::Root};

const VariableSpec kMotherboardVars[] = {
    {460, S "1.1.1.0", 0, 586},
    {461, S "1.1.2.0", 0, 587},
    {462, S "1.1.4.0", 0, 588},
};
const NodeSpec kMotherboard{452, 20, NodeSlot::Root, -1, NodeSlot::Motherboard, kMotherboardVars};

const NodeSpec kMemory{453, 17, NodeSlot::Motherboard, 0, NodeSlot::Memory};
// Row 0 of the first column is registered as 1.3.6.1.4.1.343.2.6.2.1.1.28.1.27.0. The alias rules
// aim at exactly these strings, so a column changed here must be changed there too.
const VariableSpec kBankColumns[] = {
    {995, S "28.1.27.%d", 0, 1001},
    {1081, S "28.1.7.%d", 0, 1082},
    {996, S "28.1.15.%d", 0, 1002, K::DimmError},
};
const TableSpec kBankRows{950, 16, 0, 17, NodeSlot::Memory, kBankColumns};

const NodeSpec kProcessors{454, 16, NodeSlot::Motherboard, 0, NodeSlot::Processors};
// The processor type is an enumeration with a decoder of its own; the second column is shown
// plainly. Neither has a threshold, so these rows do not link to any other variable.
const VariableSpec kCpuColumns[] = {
    {492, S "31.1.2.%d", 0, 591, K::ProcessorType},
    {464, S "31.1.6.%d", 0, 990},
};
const TableSpec kCpuRows{533, 8, 1, 16, NodeSlot::Processors, kCpuColumns};

const NodeSpec kStorage{481, 35, NodeSlot::Root, -1, NodeSlot::Storage};
const NodeSpec kHardDiskControllers{669, 8, NodeSlot::Storage, 0, NodeSlot::HardDiskControllers};
const VariableSpec kControllerColumns[] = {{645, HBA "3.1.2.%d", 0, 787}};
const TableSpec kControllerRows{670, 4, 1, 8, NodeSlot::HardDiskControllers, kControllerColumns};

const NodeSpec kDrives{987, 35, NodeSlot::Storage, -1, NodeSlot::Drives};
const NodeSpec kLogical{989, 35, NodeSlot::Drives, 0, NodeSlot::Logical};
const NodeSpec kPhysical{988, 35, NodeSlot::Drives, 0, NodeSlot::Physical};
// This has the same name id as kPhysical but a slot of its own. The slot keeps the array adapter's
// variables apart from the DPT ones, which go to Physical.
const NodeSpec kArrayPhysical{988, 35, NodeSlot::Drives, 0, NodeSlot::ArrayPhysical};

// A CD-ROM row leaves Logical for Storage on its device type.
const VariableSpec kDiskColumns[] = {
    {645, HBA "4.1.5.2.1.%d.0", 0, 803},
    {569, HBA "4.1.4.2.1.%d.0", 0, 805, K::DeviceType},
    {852, HBA "4.1.1.2.1.%d.0", 0, 807},
    {559, HBA "4.1.2.2.1.%d.0", 0, 809},
};
// Here the row number is not the last part of the OID: a fixed .0 follows it, so row 2 of the
// first column ends in 4.1.5.2.1.2.0.
const TableSpec kDiskRows{673, 10, 0, 22, NodeSlot::Logical, kDiskColumns};

const NodeSpec kFloppyController{491, 8, NodeSlot::Storage, 0, NodeSlot::FloppyController};
// These are the RV5300 agent's floppy columns, written with the full prefix because they lie
// outside the system agent's tree.
const VariableSpec kFloppyColumns[] = {
    {671, FLOPPY "1.%d", 0, 792, K::FloppyIndex},
    {492, FLOPPY "2.%d", 0, 791, K::FloppyType},
};
const TableSpec kFloppyRows{534, 4, 1, 2, NodeSlot::FloppyController, kFloppyColumns};

// No node spec refers to this array. A separate step attaches it to ArrayPhysical, in the same way
// as the shared DPT blocks are attached to Physical.
const VariableSpec kArrayAdapterVars[] = {
    {1033, ARRAY "12.1", 0, 1029}, {1036, ARRAY "13.1", 0, 1030}, {1034, ARRAY "14.1", 0, 1031},
    {1035, ARRAY "15.1", 0, 1032}, {647, ARRAY "3.1", 0, 794},
};

const VariableSpec kNetworkVars[] = {
    {645, NIC "1.1.1.0", 0, 654},
    {646, NIC "1.1.2.0", 0, 655},
};
const NodeSpec kNetwork{546, 21, NodeSlot::Root, -1, NodeSlot::Network, kNetworkVars};
// The MAC address needs its decoder because it arrives as binary bytes. The order of the entries
// is free: column 11 stands before column 10.
const VariableSpec kNetworkCardColumns[] = {
    {492, NIC "4.1.4.%d", 0, 1083, K::ConnectorType},
    {648, NIC "4.1.3.%d", 0, 658, K::MacAddress},
    {1003, NIC "4.1.5.%d", 0, 1011},
    {1004, NIC "4.1.6.%d", 0, 1012},
    {1006, NIC "4.1.8.%d", 0, 1014},
    {1008, NIC "4.1.11.%d", 0, 1016},
    {1009, NIC "4.1.10.%d", 0, 1017},
};
const TableSpec kNetworkCardRows{644, 8, 1, 8, NodeSlot::Network, kNetworkCardColumns};

// The power unit reports its redundancy instead of a line voltage.
const VariableSpec kPsuVars[] = {{1010, S "32.1.2.0", 0, 1094, K::Redundancy}};
// Takes the place of the shared kPsuNode that the other two models use. Its parent slot,
// PowerSystem, is filled by the shared power system node, so that step has to come first.
const NodeSpec kPsu{457, 15, NodeSlot::PowerSystem, 0, NodeSlot::Psu, kPsuVars};

const NodeSpec kEnvironment{511, 12, NodeSlot::Root, -1, NodeSlot::Environment};

const NodeSpec kFans{541, 26, NodeSlot::Environment, 0, NodeSlot::Fans};
// The state is judged by its decoder, while the speed is only formatted; a fan's warning or error
// therefore comes from the first column.
const VariableSpec kFanColumns[] = {
    {564, S "16.1.12.%d", 0, 1125, K::FanState},
    {1071, S "16.1.11.%d", 1072, 1073, K::FanSpeed},
};
const TableSpec kFanRows{512, 8, 1, 26, NodeSlot::Fans, kFanColumns};

const NodeSpec kVoltages{542, 25, NodeSlot::Environment, 0, NodeSlot::Voltages};
const NodeSpec kThermometers{543, 27, NodeSlot::Environment, 0, NodeSlot::Thermometers};

// The thresholds are readings of the same class without links.
constexpr VariableSpec Threshold(UINT nNameId, const char* pszOid, UINT nUnitsId, UINT nDescriptionId, K kind,
                                 VarSlot slot) {
  // The fields after the slot are left to their defaults, so a threshold can be found by a reading
  // but does not look for others itself. It is read only and has no input range.
  return {nNameId, pszOid, nUnitsId, nDescriptionId, kind, FALSE, -1, -1, kListed, slot};
}

// The reading's links run minimum, maximum, minimum warning, maximum warning, and the four
// thresholds fill those slots for the same row. In both pairs the lower limit has the higher
// column number: 22 and 21, then 18 and 17.
const VariableSpec kThermometerColumns[] = {
    {580, S "14.1.9.%d", 865, 628, K::ThresholdTemperature, FALSE, -1, -1, kListed, kNoSlot, VarSlot::RowMinimum,
     VarSlot::RowMaximum, VarSlot::RowMinWarning, VarSlot::RowMaxWarning},
    {574, S "14.1.6.%d", 0, 629},
    Threshold(1108, S "14.1.22.%d", 865, 1116, K::ThresholdTemperature, VarSlot::RowMinimum),
    Threshold(1109, S "14.1.21.%d", 865, 1117, K::ThresholdTemperature, VarSlot::RowMaximum),
    Threshold(1110, S "14.1.18.%d", 865, 1118, K::ThresholdTemperature, VarSlot::RowMinWarning),
    Threshold(1111, S "14.1.17.%d", 865, 1119, K::ThresholdTemperature, VarSlot::RowMaxWarning),
};
const TableSpec kThermometerRows{518, 8, 1, 27, NodeSlot::Thermometers, kThermometerColumns};

// The warning links are left out because the voltage decoder judges by one pair only. Columns 22
// and 21 are again minimum and maximum, as for the thermometers.
const VariableSpec kVoltageColumns[] = {
    {576, S "18.1.9.%d", 863, 1019, K::ThresholdVoltage, FALSE, -1, -1, kListed, kNoSlot, VarSlot::RowMinimum,
     VarSlot::RowMaximum},
    {574, S "18.1.6.%d", 0, 624},
    Threshold(1108, S "18.1.22.%d", 863, 1112, K::ThresholdVoltage, VarSlot::RowMinimum),
    Threshold(1109, S "18.1.21.%d", 863, 1113, K::ThresholdVoltage, VarSlot::RowMaximum),
};
const TableSpec kVoltageRows{515, 10, 1, 25, NodeSlot::Voltages, kVoltageColumns};

const VariableSpec kSecurityVars[] = {{888, S "21.1.6.0", 0, 1120, K::SecurityStatus}};
// Model0 is the slot the RV3100 gives to its power management node. The two do not meet, since
// each model is built from its own list of steps.
const NodeSpec kSecurity{887, 32, NodeSlot::Environment, 0, NodeSlot::Model0, kSecurityVars};

}  // namespace

std::span<const BuildStep> RV6500Steps() {
  // Parents come before children, and ArrayPhysical before the variables put into it. This model
  // takes the hidden form of the DPT adapter block where the other two take the listed one. Both
  // sensor nodes are made before either table, and the thermometer rows come before the voltage
  // rows.
  static const BuildStep kSteps[] = {
      NodeStep(kRoot),
      NodeStep(kMotherboard),
      NodeStep(kMemory),
      TableStep(kBankRows),
      NodeStep(kProcessors),
      TableStep(kCpuRows),
      NodeStep(kStorage),
      NodeStep(kHardDiskControllers),
      TableStep(kControllerRows),
      NodeStep(kDrives),
      NodeStep(kLogical),
      NodeStep(kPhysical),
      NodeStep(kArrayPhysical),
      TableStep(kDiskRows),
      NodeStep(kFloppyController),
      TableStep(kFloppyRows),
      VariablesStep(NodeSlot::Physical, DptAdapterHidden()),
      VariablesStep(NodeSlot::Physical, DptDiskTemplates()),
      VariablesStep(NodeSlot::ArrayPhysical, kArrayAdapterVars),
      NodeStep(kNetwork),
      TableStep(kNetworkCardRows),
      NodeStep(kPowerSystemNode),
      NodeStep(kPsu),
      NodeStep(kUpsNode),
      NodeStep(kUpsBatteryNode),
      NodeStep(kUps2Node),
      NodeStep(kUps2BatteryNode),
      NodeStep(kEnvironment),
      NodeStep(kFans),
      TableStep(kFanRows),
      NodeStep(kVoltages),
      NodeStep(kThermometers),
      TableStep(kThermometerRows),
      TableStep(kVoltageRows),
      NodeStep(kSecurity),
  };
  // The span refers to the static array, so callers may keep it after the call.
  return kSteps;
}

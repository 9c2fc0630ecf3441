// The RV3100's component tree and variable table: the server's own agent
// (supplies, thermometer, lock, watchdog, power schedule), the disk
// controller agent's four controllers, and the shared DPT and power blocks.
#include "models/model_tree.h"
#include "models/rv3100_decoders.h"

namespace {

// The prefix has to be a macro ending in a dot: adjacent string literals are joined when compiled,
// so RV "4.3.0" becomes 1.3.6.1.4.1.1098.104.4.3.0. A const char* could not be joined this way.
#define RV "1.3.6.1.4.1.1098.104."
#define HBA "1.3.6.1.4.1.795.2.6.1."

using K = DecoderKind;
constexpr VarSlot kNoSlot = VarSlot::None;

// Nodes name their parent by slot, not by pointer, so the order of these definitions does not
// matter. The order in RV3100Steps does: it puts each parent before its children.
const NodeSpec kRoot{450, 0, NodeSlot::None, -1, NodeSlot::Root};
const NodeSpec kStorage{481, 35, NodeSlot::Root, -1, NodeSlot::Storage};
const NodeSpec kDrives{987, 35, NodeSlot::Storage, 0, NodeSlot::Drives};
const NodeSpec kLogical{989, 35, NodeSlot::Drives, 0, NodeSlot::Logical};
const NodeSpec kPhysical{988, 35, NodeSlot::Drives, 0, NodeSlot::Physical};

// The disk table's OIDs carry no row: every disk row registers the same five,
// and the last row made is the one the agent's answers reach.
const VariableSpec kAdaptecDiskColumns[] = {
    {852, HBA "4.1.1.0", 0, 847}, {770, HBA "4.1.3.0", 0, 848}, {645, HBA "4.1.5.0", 0, 849},
    {564, HBA "4.1.7.0", 0, 850}, {492, HBA "4.1.4.0", 0, 851},
};
const TableSpec kAdaptecDiskRows{673, 12, 1, 4, NodeSlot::Logical, kAdaptecDiskColumns};
const VariableSpec kAdaptecControllerColumns[] = {
    {460, HBA "1.1.1.%d", 0, 844},
    {667, HBA "1.1.3.%d", 0, 845},
    {461, HBA "1.1.2.%d", 0, 846},
};
// The last field is the only route to the disk rows, since kAdaptecDiskRows has no step of its
// own. Those rows hang under Logical, not under the controller, so Logical stands before this
// table in the step list as well as Storage.
const TableSpec kAdaptecControllerRows{843, 4, -1, 8, NodeSlot::Storage, kAdaptecControllerColumns, &kAdaptecDiskRows};

const NodeSpec kEnvironment{511, 12, NodeSlot::Root, -1, NodeSlot::Environment};

const VariableSpec kPowerManagementVars[] = {
    {891, RV "4.3.0", 0, 921, K::DateTime},
    {876, RV "1.2.0", 0, 892, K::DateTime, TRUE},
    {877, RV "1.3.0", 0, 893, K::DateTime, TRUE},
};
// The Model0 to Model10 slots have no fixed meaning: each model's table assigns them itself.
// Within this table every node needs a different one.
const NodeSpec kPowerManagement{875, 15, NodeSlot::Environment, 0, NodeSlot::Model0, kPowerManagementVars};

const NodeSpec kVoltages{542, 25, NodeSlot::Environment, 0, NodeSlot::Voltages};

// A supply: its reading, then its lower and upper limits. The reading is
// judged against both; each limit knows its reading for the 0.5 V gap.
constexpr VariableSpec Reading(const char* pszOid, UINT nDescriptionId, int nSensor) {
  // The initializer is positional: after Placement come the variable's own slot, its lower link
  // and its upper link. The links go by slot because the limits are made after the reading.
  return {515,       pszOid, 862, nDescriptionId, K::VoltageSensor, FALSE, -1, -1, Placement::Listed, VarSlot::RowReading,
          VarSlot::RowMinimum, VarSlot::RowMaximum, kNoSlot, kNoSlot, nSensor, 0};
}
// The kind decides which slot the limit fills, and so which link of the reading finds it:
// LIMIT_LOWER fills RowMinimum, any other kind RowMaximum. The first link points back to the
// reading.
constexpr VariableSpec Limit(UINT nNameId, const char* pszOid, UINT nDescriptionId, int nSensor, int nKind) {
  return {nNameId, pszOid,  862,     nDescriptionId, K::VoltageLimit, TRUE, -1, -1, Placement::Listed,
          nKind == LIMIT_LOWER ? VarSlot::RowMinimum : VarSlot::RowMaximum,
          VarSlot::RowReading, kNoSlot, kNoSlot, kNoSlot, nSensor, nKind};
}
// The arguments run reading, lower, upper, and the description ids are taken as desc, desc + 1 and
// desc + 2 in that order. A supply therefore uses up three consecutive ids: 894 covers 894 to 896.
#define SUPPLY(name, sensor, reading, lower, upper, desc)                                   \
  const VariableSpec name[] = {Reading(RV "2." reading ".0", desc, sensor),                 \
                               Limit(879, RV "2." lower ".0", desc + 1, sensor, LIMIT_LOWER), \
                               Limit(880, RV "2." upper ".0", desc + 2, sensor, LIMIT_UPPER)}

// The agent numbers each upper limit before the lower one, so the last two OID arguments look
// swapped. Sensor n has its reading at 3n-2, upper limit at 3n-1 and lower limit at 3n: sensor 7
// gives 19, 20 and 21.
SUPPLY(kChipSetVars, 1, "1", "3", "2", 894);
SUPPLY(kProcessorVars, 2, "4", "6", "5", 897);
SUPPLY(kGtlBusVars, 3, "7", "9", "8", 900);
SUPPLY(kMb12Vars, 4, "10", "12", "11", 903);
// Sensor 6 stands before sensor 5 here and in the step list. The sensor number must stay with its
// OIDs, because the decoder converts raw counts to volts by it.
SUPPLY(kMbMinus12Vars, 6, "16", "18", "17", 909);
SUPPLY(kMb5Vars, 5, "13", "15", "14", 906);
SUPPLY(kMbMinus5Vars, 7, "19", "21", "20", 912);
#undef SUPPLY

const NodeSpec kChipSet{878, 25, NodeSlot::Voltages, 0, NodeSlot::Model1, kChipSetVars};
const NodeSpec kProcessorSupply{881, 25, NodeSlot::Voltages, 0, NodeSlot::Model2, kProcessorVars};
const NodeSpec kGtlBus{882, 25, NodeSlot::Voltages, 0, NodeSlot::Model3, kGtlBusVars};
const NodeSpec kMb12{883, 25, NodeSlot::Voltages, 0, NodeSlot::Model4, kMb12Vars};
const NodeSpec kMbMinus12{884, 25, NodeSlot::Voltages, 0, NodeSlot::Model5, kMbMinus12Vars};
const NodeSpec kMb5{885, 25, NodeSlot::Voltages, 0, NodeSlot::Model6, kMb5Vars};
const NodeSpec kMbMinus5{886, 25, NodeSlot::Voltages, 0, NodeSlot::Model7, kMbMinus5Vars};

// Only the upper limit takes part in the reading's status.
const VariableSpec kTemperatureVars[] = {
    {767, RV "3.1.0", 865, 915, K::TempSensor, FALSE, -1, -1, Placement::Listed, kNoSlot, kNoSlot,
     VarSlot::RowMaximum},
    {879, RV "3.3.0", 865, 916, K::TempSensor, TRUE},
    {880, RV "3.2.0", 865, 917, K::TempSensor, TRUE, -1, -1, Placement::Listed, VarSlot::RowMaximum},
};
const NodeSpec kTemperature{767, 27, NodeSlot::Environment, 0, NodeSlot::Model8, kTemperatureVars};

const VariableSpec kSecurityVars[] = {{888, RV "3.4.0", 0, 918, K::LockStatus}};
const NodeSpec kSecurity{887, 32, NodeSlot::Environment, 0, NodeSlot::Model9, kSecurityVars};

// The range of 0 to 1 is given here because a Plain variable brings no check of its own kind. The
// writable voltage and temperature limits are validated by their decoder classes instead.
const VariableSpec kMiscellaneousVars[] = {
    {890, RV "4.1.0", 0, 919, K::Plain, TRUE, 0, 1},
    {559, RV "4.2.0", 0, 920},
};
const NodeSpec kMiscellaneous{889, 33, NodeSlot::Environment, 0, NodeSlot::Model10, kMiscellaneousVars};

}  // namespace

std::span<const BuildStep> RV3100Steps() {
  // The span returned does not own the steps, so the array must be static to outlive the call. It
  // is filled on the first call.
  static const BuildStep kSteps[] = {
      NodeStep(kRoot),
      NodeStep(kStorage),
      NodeStep(kDrives),
      NodeStep(kLogical),
      NodeStep(kPhysical),
      TableStep(kAdaptecControllerRows),
      VariablesStep(NodeSlot::Physical, DptAdapterListed()),
      VariablesStep(NodeSlot::Physical, DptDiskTemplates()),
      NodeStep(kPowerSystemNode),
      NodeStep(kPsuNode),
      NodeStep(kUpsNode),
      NodeStep(kUpsBatteryNode),
      NodeStep(kUps2Node),
      NodeStep(kUps2BatteryNode),
      NodeStep(kEnvironment),
      NodeStep(kPowerManagement),
      NodeStep(kVoltages),
      NodeStep(kChipSet),
      NodeStep(kProcessorSupply),
      NodeStep(kGtlBus),
      NodeStep(kMb12),
      NodeStep(kMbMinus12),
      NodeStep(kMb5),
      NodeStep(kMbMinus5),
      NodeStep(kTemperature),
      NodeStep(kSecurity),
      NodeStep(kMiscellaneous),
  };
  // The span takes its length from the array, so a new step needs no count changed.
  return kSteps;
}

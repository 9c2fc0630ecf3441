// The RV5300's component tree and variable table. Apart from the shared DPT and
// power system blocks, every variable lies in the server's own agent MIB.
#include "models/model_tree.h"

namespace {

// The RV3100 table defines the same macro name with another prefix, and both files reuse names
// such as kRoot. They only work as separate translation units.
#define RV "1.3.6.1.4.1.1050.25."

using K = DecoderKind;
constexpr VarSlot kNoSlot = VarSlot::None;

const NodeSpec kRoot{451, 0, NodeSlot::None, -1, NodeSlot::Root};

// OIDs ending in .0 are single values of the agent, made once with their node. Those ending in %d
// belong to tables, where the row number is filled in.
const VariableSpec kMotherboardVars[] = {
    {460, RV "4.55.12.0", 0, 5301}, {461, RV "4.55.13.0", 0, 5302}, {667, RV "4.55.14.0", 0, 5303},
    {462, RV "4.55.15.0", 0, 5304}, {463, RV "4.2.0", 0, 5305},     {472, RV "4.9.0", 0, 5306},
    {473, RV "4.10.0", 0, 5307},    {474, RV "4.11.0", 0, 5308},    {475, RV "4.12.0", 0, 5309},
    {476, RV "4.14.0", 0, 5310},    {478, RV "4.15.0", 0, 5311},    {479, RV "4.55.1.0", 0, 5312},
    {480, RV "4.13.0", 0, 5313},    {556, RV "5.3.0", 0, 5314},
};
const NodeSpec kMotherboard{452, 20, NodeSlot::Root, -1, NodeSlot::Motherboard, kMotherboardVars};

// The threshold at 4.46.0 can be set from 0 to 100 and fills the CpuThreshold slot, through which
// the CPU rows reach it. This node therefore stands before the CPU table in the step list.
const VariableSpec kProcessorsVars[] = {
    {557, RV "4.29.0", 0, 5315},
    {558, RV "4.46.0", 861, 5316, K::Plain, TRUE, 0, 100, Placement::Listed, VarSlot::CpuThreshold},
    {492, RV "4.4.0", 0, 5317},
    {561, RV "4.5.0", 864, 5318},
};
const NodeSpec kProcessors{454, 16, NodeSlot::Motherboard, 0, NodeSlot::Processors, kProcessorsVars};
// The kNoSlot is the variable's own slot and must be written out, since the initializer is
// positional. CpuThreshold after it is the first link, the place where a voltage reading has
// RowMinimum. One threshold serves all CPU rows.
const VariableSpec kCpuColumns[] = {
    {563, RV "4.30.1.2.%d", 861, 5319, K::Utilisation, FALSE, 0, 100, Placement::Listed, kNoSlot,
     VarSlot::CpuThreshold},
};
const TableSpec kCpuRows{533, 8, 1, 16, NodeSlot::Processors, kCpuColumns};

// The raw values of these three need their own decoders to become readable text. A Plain kind here
// would still poll the same OIDs but lose that translation.
const VariableSpec kMemoryVars[] = {
    {565, RV "4.7.0", 0, 5320, K::MemorySize},
    {566, RV "4.55.22.0", 0, 5321, K::MemoryTypes},
    {567, RV "4.55.16.0", 0, 5322, K::ErrorDetection},
};
const NodeSpec kMemory{453, 17, NodeSlot::Motherboard, 0, NodeSlot::Memory, kMemoryVars};
const VariableSpec kBankColumns[] = {{492, RV "3.7.1.2.%d", 0, 666}};
const TableSpec kBankRows{950, 16, 0, 17, NodeSlot::Memory, kBankColumns};

// This node has no variables of its own and serves as the parent of the device rows.
const NodeSpec kOnBoardDevices{544, 8, NodeSlot::Motherboard, 0, NodeSlot::OnBoardDevices};
const VariableSpec kDeviceColumns[] = {
    {569, RV "4.55.57.1.1.%d", 0, 5323, K::OnBoardDeviceType},
    {568, RV "4.55.57.1.2.%d", 0, 5324},
};
const TableSpec kDeviceRows{545, 9, 1, 8, NodeSlot::OnBoardDevices, kDeviceColumns};

const VariableSpec kExpansionBusVars[] = {{570, RV "4.3.0", 0, 5325}};
const NodeSpec kExpansionBus{477, 8, NodeSlot::Motherboard, 0, NodeSlot::ExpansionBus, kExpansionBusVars};
// The order of the columns is chosen here and need not follow the agent's column numbers: column 2
// stands before column 1.
const VariableSpec kSlotColumns[] = {
    {571, RV "4.55.56.1.2.%d", 0, 5326, K::SlotType},
    {572, RV "4.55.56.1.1.%d", 0, 5327},
};
const TableSpec kSlotRows{540, 9, 1, 8, NodeSlot::ExpansionBus, kSlotColumns};

const NodeSpec kStorage{481, 35, NodeSlot::Root, -1, NodeSlot::Storage};
const NodeSpec kHardDiskControllers{669, 8, NodeSlot::Storage, 0, NodeSlot::HardDiskControllers};
const VariableSpec kControllerColumns[] = {
    {645, RV "1.3.1.5.%d", 0, 5328},
    {492, RV "1.3.1.4.%d", 0, 5329, K::ControllerType},
};
const TableSpec kControllerRows{670, 4, 1, 8, NodeSlot::HardDiskControllers, kControllerColumns};

// The two branches below Drives have different sources: the server's own agent fills the rows
// under Logical, while the shared DPT blocks put their variables under Physical.
const NodeSpec kDrives{987, 35, NodeSlot::Storage, 0, NodeSlot::Drives};
const NodeSpec kLogical{989, 35, NodeSlot::Drives, 0, NodeSlot::Logical};
const NodeSpec kPhysical{988, 35, NodeSlot::Drives, 0, NodeSlot::Physical};
// The same row number goes into all nine OIDs, so one row gathers the values of one disk. The
// third field is the id of the units text, given here for column 7 alone; 0 stands for a value
// without units.
const VariableSpec kDiskColumns[] = {
    {645, RV "1.5.1.6.%d", 0, 5330},
    {646, RV "1.5.1.8.%d", 0, 5331},
    {569, RV "1.5.1.16.%d", 0, 5332, K::DiskType},
    {492, RV "1.5.1.10.%d", 0, 5333},
    {852, RV "1.5.1.2.%d", 0, 5334},
    {853, RV "1.5.1.4.%d", 0, 5335},
    {559, RV "1.5.1.5.%d", 0, 5336},
    {485, RV "1.5.1.7.%d", 864, 5337},
    {786, RV "1.5.1.14.%d", 0, 5338},
};
const TableSpec kDiskRows{673, 10, 0, 22, NodeSlot::Logical, kDiskColumns};

const NodeSpec kFloppyController{491, 8, NodeSlot::Storage, 0, NodeSlot::FloppyController};
// The RV6500 table reads these same two columns, spelled there with its FLOPPY prefix. A change of
// the agent's floppy table concerns both models.
const VariableSpec kFloppyColumns[] = {
    {671, RV "1.1.1.1.%d", 0, 5339, K::FloppyIndex},
    {492, RV "1.1.1.2.%d", 0, 5340, K::FloppyType},
};
const TableSpec kFloppyRows{534, 4, 1, 2, NodeSlot::FloppyController, kFloppyColumns};

const VariableSpec kNetworkVars[] = {{664, RV "2.1.0", 0, 5341}};
// The node holds one value of its own, and the cards follow as rows below it from a different
// branch of the MIB, 2.2 instead of 2.1.
const NodeSpec kNetwork{546, 21, NodeSlot::Root, -1, NodeSlot::Network, kNetworkVars};
// The MAC address holds binary bytes: shown as hex, not as characters.
const VariableSpec kNetworkCardColumns[] = {
    {645, RV "2.2.7.%d", 0, 5342},  {646, RV "2.2.8.%d", 0, 5343},
    {492, RV "2.2.10.%d", 0, 5344}, {647, RV "2.2.9.%d", 0, 5345},
    {648, RV "2.2.11.%d", 0, 5346, K::MacAddress},
    {649, RV "2.2.2.%d", 0, 5347},  {650, RV "2.2.3.%d", 0, 5348},
    {651, RV "2.2.4.%d", 0, 5349},  {652, RV "2.2.5.%d", 0, 5350},
    {653, RV "2.2.6.%d", 0, 5351},
};
const TableSpec kNetworkCardRows{644, 8, 1, 8, NodeSlot::Network, kNetworkCardColumns};

const NodeSpec kEnvironment{511, 12, NodeSlot::Root, -1, NodeSlot::Environment};

const VariableSpec kFansVars[] = {{573, RV "5.4.1.0", 0, 5352}};
const NodeSpec kFans{541, 26, NodeSlot::Environment, 0, NodeSlot::Fans, kFansVars};
// The status is an enumeration and needs the FanStatus decoder; the second column is shown as the
// agent sends it.
const VariableSpec kFanColumns[] = {
    {564, RV "5.4.11.1.2.%d", 0, 620, K::FanStatus},
    {574, RV "5.4.11.1.1.%d", 0, 5353},
};
const TableSpec kFanRows{512, 8, 1, 26, NodeSlot::Fans, kFanColumns};

const VariableSpec kVoltagesVars[] = {{575, RV "5.4.3.0", 0, 5354}};
const NodeSpec kVoltages{542, 25, NodeSlot::Environment, 0, NodeSlot::Voltages, kVoltagesVars};
// The reading links to both limits of its row, which are made after it; the
// limits are themselves voltages without links.
const VariableSpec kVoltageColumns[] = {
    {576, RV "5.4.13.1.2.%d", 862, 623, K::Voltage, FALSE, -1, -1, Placement::Listed, kNoSlot, VarSlot::RowMinimum,
     VarSlot::RowMaximum},
    {574, RV "5.4.13.1.1.%d", 0, 5355},
    {578, RV "5.4.13.1.5.%d", 862, 626, K::Voltage, FALSE, -1, -1, Placement::Listed, VarSlot::RowMinimum},
    {577, RV "5.4.13.1.4.%d", 862, 625, K::Voltage, FALSE, -1, -1, Placement::Listed, VarSlot::RowMaximum},
};
// Unlike the CPU threshold, RowMinimum and RowMaximum belong to one row, so each voltage is judged
// by its own limits. Mind the columns: the minimum is column 5 and the maximum column 4.
const TableSpec kVoltageRows{515, 8, 1, 25, NodeSlot::Voltages, kVoltageColumns};

const VariableSpec kThermometersVars[] = {{579, RV "5.4.2.0", 0, 5356}};
const NodeSpec kThermometers{543, 27, NodeSlot::Environment, 0, NodeSlot::Thermometers, kThermometersVars};
// The temperature has no links, so no limit of its row can take part in its status, as it does for
// a voltage.
const VariableSpec kThermometerColumns[] = {
    {580, RV "5.4.12.1.2.%d", 865, 5357, K::Temperature},
    {574, RV "5.4.12.1.1.%d", 0, 5358},
};
const TableSpec kThermometerRows{518, 8, 1, 27, NodeSlot::Thermometers, kThermometerColumns};

// The memory threshold takes the CPU threshold's range: a percentage.
const VariableSpec kPerformanceVars[] = {
    {525, RV "4.59.0", 0, 5359},      {527, RV "4.65.1.1.0", 0, 5360},  {528, RV "4.65.1.3.0", 0, 5361},
    {581, RV "4.65.1.2.0", 0, 5362},  {530, RV "4.65.1.5.0", 0, 5363},  {486, RV "4.65.1.14.0", 0, 5364},
    {487, RV "4.65.1.15.0", 0, 5365}, {582, RV "4.8.0", 866, 641},
    {583, RV "4.48.0", 861, 642, K::Plain, TRUE, 0, 100},
};
// The memory threshold among these variables fills no slot, and nothing in this table links to it.
// The CPU and bus thresholds do fill one, because their readings are judged against them.
const NodeSpec kPerformance{524, 14, NodeSlot::Root, -1, NodeSlot::Performance, kPerformanceVars};

// The bus threshold is in hundredths of a per cent: 0 to 100 % is 0 to 10000.
const VariableSpec kBusVars[] = {
    {584, RV "5.4.4.0", 0, 5366},
    {585, RV "4.47.0", 861, 640, K::BusThreshold, TRUE, 0, 10000, Placement::Listed, VarSlot::BusThreshold},
};
// A bus threshold of 35 % is therefore 3500 in the agent's unit. The BusThreshold slot makes it
// reachable from the bus rows, whose table comes after this node in the step list.
const NodeSpec kBus{521, 29, NodeSlot::Performance, 0, NodeSlot::Bus, kBusVars};
// The utilisation is linked to the single BusThreshold, not to a limit of its own row. Its range
// is left at -1, -1, where the CPU utilisation states 0 to 100.
const VariableSpec kBusColumns[] = {
    {522, RV "5.4.14.1.1.%d", 0, 5367},
    {523, RV "5.4.14.1.2.%d", 861, 5368, K::BusUtilisation, FALSE, -1, -1, Placement::Listed, kNoSlot,
     VarSlot::BusThreshold},
};
// The rows use the same name id, 521, as their parent node, so a change to that text shows in both
// places.
const TableSpec kBusRows{521, 8, 1, 29, NodeSlot::Bus, kBusColumns};

}  // namespace

std::span<const BuildStep> RV5300Steps() {
  // Each parent stands before its children, and each node before the table that adds rows to it.
  // The DPT variables can wait until after the disk and floppy rows, since they only need
  // Physical. The array is static because the returned span merely points to it.
  static const BuildStep kSteps[] = {
    NodeStep(kRoot),
    NodeStep(kMotherboard),
    NodeStep(kProcessors),
    TableStep(kCpuRows),
    NodeStep(kMemory),
    TableStep(kBankRows),
    NodeStep(kOnBoardDevices),
    TableStep(kDeviceRows),
    NodeStep(kExpansionBus),
    TableStep(kSlotRows),
    NodeStep(kStorage),
    NodeStep(kHardDiskControllers),
    TableStep(kControllerRows),
    NodeStep(kDrives),
    NodeStep(kLogical),
    NodeStep(kPhysical),
    TableStep(kDiskRows),
    NodeStep(kFloppyController),
    TableStep(kFloppyRows),
    VariablesStep(NodeSlot::Physical, DptAdapterListed()),
    VariablesStep(NodeSlot::Physical, DptDiskTemplates()),
    NodeStep(kNetwork),
    TableStep(kNetworkCardRows),
    NodeStep(kPowerSystemNode),
    NodeStep(kPsuNode),
    NodeStep(kUpsNode),
    NodeStep(kUpsBatteryNode),
    NodeStep(kUps2Node),
    NodeStep(kUps2BatteryNode),
    NodeStep(kEnvironment),
    NodeStep(kFans),
    TableStep(kFanRows),
    NodeStep(kVoltages),
    TableStep(kVoltageRows),
    NodeStep(kThermometers),
    TableStep(kThermometerRows),
    NodeStep(kPerformance),
    NodeStep(kBus),
    TableStep(kBusRows),
  };
  return kSteps;
}

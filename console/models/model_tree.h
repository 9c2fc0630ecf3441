// A model's component tree and variable table as data, and the builder that
// makes them in one straight pass. The order of the data is the order of
// creation: it decides sibling order in the tree, the order of each variable
// list and which limit a rule reads first.
#pragma once

#include <span>

#include "models/value_decoders.h"

class CServerDoc;
class CServerTreeView;
class CServerComponent;

// The document member that holds a fixed node.
enum class NodeSlot {
  None,
  Root,
  Motherboard,
  Processors,
  Memory,
  OnBoardDevices,
  ExpansionBus,
  Storage,
  HardDiskControllers,
  Drives,
  Physical,
  Logical,
  FloppyController,
  Network,
  PowerSystem,
  Psu,
  Ups,
  Ups2,
  Battery,
  Battery2,
  Environment,
  Fans,
  Voltages,
  Thermometers,
  Performance,
  Bus,
  ArrayPhysical,  // the RV6500's second Physical node
  Model0,         // model-only kinds of node, in the document's spare members
  Model1,
  Model2,
  Model3,
  Model4,
  Model5,
  Model6,
  Model7,
  Model8,
  Model9,
  Model10,
  Model11,
  Model12,
  Model13,
  Model14,
  Model15,
};

// Variables that another variable's status rule reads, kept while a block is
// built. Row slots are overwritten by every row of a table.
enum class VarSlot {
  None,
  CpuThreshold,
  BusThreshold,
  RowMinimum,
  RowMaximum,
  RowReading,
  RowMinWarning,
  RowMaxWarning,
  Count
};

enum class Placement {
  Listed,         // owned by the node and listed in the right pane
  Template,       // a column template: no owner, never listed
  OwnedTemplate,  // never listed, but owned by the node so its status reaches the tree
};

struct VariableSpec {
  UINT nNameId;
  const char* pszOid;  // a table column ends in "%d", the 0-based row index
  UINT nUnitsId;       // 0: no units
  UINT nDescriptionId;
  DecoderKind kind = DecoderKind::Plain;
  BOOL bWritable = FALSE;
  int nMin = -1;
  int nMax = -1;
  Placement placement = Placement::Listed;
  VarSlot slot = VarSlot::None;   // where the builder keeps the variable for links
  VarSlot link1 = VarSlot::None;  // threshold, minimum (fatal minimum), or a limit's reading
  VarSlot link2 = VarSlot::None;  // maximum (fatal maximum)
  VarSlot link3 = VarSlot::None;  // warning minimum
  VarSlot link4 = VarSlot::None;  // warning maximum
  int nSensor = 0;                // a supply's sensor number
  int nLimitKind = 0;             // LIMIT_UPPER or LIMIT_LOWER
};

struct NodeSpec {
  UINT nLabelId;
  int nImage;
  NodeSlot parent;  // None for the root
  int nRow;         // -1 shown at once; 0 hidden until data arrives at or below it
  NodeSlot slot;
  std::span<const VariableSpec> variables = {};
};

struct TableSpec {
  UINT nLabelId;  // rows are labelled "<label> <n>"
  int nRows;
  int nFirstNumber;  // 1: CPU 1 is row 0; 0: Bank 0 is row 0; -1: the label alone
  int nImage;
  NodeSlot parent;
  std::span<const VariableSpec> columns;
  const struct TableSpec* pAfterEachRow = nullptr;  // a table made again after every row
};

// One step of a builder: a node with its variables, more variables on a node
// made earlier, or a table of rows.
struct BuildStep {
  enum Kind { Node, Variables, Table } kind;
  const NodeSpec* pNode = nullptr;
  NodeSlot target = NodeSlot::None;
  std::span<const VariableSpec> variables = {};
  const TableSpec* pTable = nullptr;
};

constexpr BuildStep NodeStep(const NodeSpec& node) { return {BuildStep::Node, &node}; }
constexpr BuildStep VariablesStep(NodeSlot target, std::span<const VariableSpec> variables) {
  return {BuildStep::Variables, nullptr, target, variables};
}
constexpr BuildStep TableStep(const TableSpec& table) { return {BuildStep::Table, nullptr, NodeSlot::None, {}, &table}; }

// The document member of a slot.
CServerComponent*& NodeMember(CServerDoc* pDoc, NodeSlot slot);

// Builds every step into the document's tree; the root (the first node) is
// selected at once. Ends with the document's first poll cycle.
void BuildModelTree(CServerDoc* pDoc, CServerTreeView* pView, std::span<const BuildStep> steps);

// The shared blocks: the DPT RAID adapter on the Physical node and the power system.
std::span<const VariableSpec> DptAdapterListed();  // RV5300, RV3100
std::span<const VariableSpec> DptAdapterHidden();  // RV6500
std::span<const VariableSpec> DptDiskTemplates();
extern const NodeSpec kPowerSystemNode;
extern const NodeSpec kPsuNode;  // with AC Volts (RV5300, RV3100)
extern const NodeSpec kUpsNode;
extern const NodeSpec kUpsBatteryNode;
extern const NodeSpec kUps2Node;
extern const NodeSpec kUps2BatteryNode;

// The builder steps of each model.
std::span<const BuildStep> RV3100Steps();
std::span<const BuildStep> RV5300Steps();
std::span<const BuildStep> RV6500Steps();

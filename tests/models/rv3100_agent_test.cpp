// RV3100 windows against a real snmpsimd agent serving the RV3100 data set:
// the tree the window grows, the decoded text and status of every variable the
// agent serves, and edited limits and power times that reach the agent.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <string>

#include "models/model_docs.h"
#include "models/rv3100_decoders.h"
#include "framework/test_hook.h"
#include "monitor/right_hand_view.h"
#include "window_fixture.h"

namespace {

using namespace orlix::testkit;

#define RV "1.3.6.1.4.1.1098.104."
#define HBA "1.3.6.1.4.1.795.2.6.1."

// Every variable the agent's cells reach, with the text and status its window
// shows. The disk cells (instance .1) reach the one set of shared disk OIDs.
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
1.3.6.1.4.1.318.1.1.1.5.1.2.1.2.0|Server RV3100|0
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
1.3.6.1.4.1.795.2.6.1.1.1.1.0|Adaptec|0
1.3.6.1.4.1.795.2.6.1.1.1.1.1|Adaptec|0
1.3.6.1.4.1.795.2.6.1.1.1.2.0|AHA-2940UW|0
1.3.6.1.4.1.795.2.6.1.1.1.2.1|AIC-7880|0
1.3.6.1.4.1.795.2.6.1.1.1.3.0|1.21|0
1.3.6.1.4.1.795.2.6.1.1.1.3.1|2.10|0
1.3.6.1.4.1.795.2.6.1.4.1.1.0|1|0
1.3.6.1.4.1.795.2.6.1.4.1.3.0|2|0
1.3.6.1.4.1.795.2.6.1.4.1.4.0|0|0
1.3.6.1.4.1.795.2.6.1.4.1.5.0|SEAGATE ST34371W|0
1.3.6.1.4.1.795.2.6.1.4.1.7.0|1|0
1.3.6.1.4.1.1098.104.1.2.0|01/01/2027 07:00:00|0
1.3.6.1.4.1.1098.104.1.3.0|31/12/2026 22:30:00|0
1.3.6.1.4.1.1098.104.2.1.0|3.296 volts|0
1.3.6.1.4.1.1098.104.2.2.0|3.504 volts|0
1.3.6.1.4.1.1098.104.2.3.0|3.104 volts|0
1.3.6.1.4.1.1098.104.2.4.0|2.800 volts|0
1.3.6.1.4.1.1098.104.2.5.0|3.008 volts|0
1.3.6.1.4.1.1098.104.2.6.0|2.592 volts|0
1.3.6.1.4.1.1098.104.2.7.0|1.600 volts|1
1.3.6.1.4.1.1098.104.2.8.0|1.600 volts|0
1.3.6.1.4.1.1098.104.2.9.0|1.408 volts|0
1.3.6.1.4.1.1098.104.2.10.0|11.994 volts|0
1.3.6.1.4.1.1098.104.2.11.0|12.575 volts|0
1.3.6.1.4.1.1098.104.2.12.0|11.414 volts|0
1.3.6.1.4.1.1098.104.2.13.0|5.000 volts|0
1.3.6.1.4.1.1098.104.2.14.0|5.242 volts|0
1.3.6.1.4.1.1098.104.2.15.0|4.758 volts|0
1.3.6.1.4.1.1098.104.2.16.0|-12.007 volts|0
1.3.6.1.4.1.1098.104.2.17.0|-11.435 volts|0
1.3.6.1.4.1.1098.104.2.18.0|-12.579 volts|0
1.3.6.1.4.1.1098.104.2.19.0|-4.995 volts|0
1.3.6.1.4.1.1098.104.2.20.0|-4.659 volts|0
1.3.6.1.4.1.1098.104.2.21.0|-5.332 volts|0
1.3.6.1.4.1.1098.104.3.1.0|35.0 C|0
1.3.6.1.4.1.1098.104.3.2.0|45.0 C|0
1.3.6.1.4.1.1098.104.3.3.0|5.0 C|0
1.3.6.1.4.1.1098.104.3.4.0|Unlocked|1
1.3.6.1.4.1.1098.104.4.1.0|0|0
1.3.6.1.4.1.1098.104.4.2.0|RV3100-0017|0
1.3.6.1.4.1.1098.104.4.3.0|21/12/2026 03:15:00|0
)";

// The tree after the first cycle, as "path|image" of every item.
const char* const kTree = R"(
RV3100|30
RV3100/Storage|35
RV3100/Storage/Drives|35
RV3100/Storage/Drives/Physical|35
RV3100/Storage/Drives/Physical/Disk 1|31
RV3100/Storage/Drives/Physical/Disk 2|22
RV3100/Storage/Drives/Logical|35
RV3100/Storage/Drives/Logical/RAID|4
RV3100/Storage/Drives/Logical/Disk 12|4
RV3100/Storage/Adaptec Controller|8
RV3100/Storage/Adaptec Controller|8
RV3100/Power System|15
RV3100/Power System/UPS|15
RV3100/Power System/UPS/Battery|23
RV3100/Power System/UPS|15
RV3100/Power System/UPS/Battery|23
RV3100/Power System/PSU|15
RV3100/Environment|30
RV3100/Environment/Power Management|15
RV3100/Environment/Voltages|30
RV3100/Environment/Voltages/Chip Set Supply|25
RV3100/Environment/Voltages/Processor Supply|25
RV3100/Environment/Voltages/GTL Bus Supply|30
RV3100/Environment/Voltages/Motherboard 12 Volt Supply|25
RV3100/Environment/Voltages/Motherboard 5 Volt Supply|25
RV3100/Environment/Voltages/Motherboard -12 Volt supply|25
RV3100/Environment/Voltages/Motherboard -5 Volt Supply|25
RV3100/Environment/Temperature|27
RV3100/Environment/Security|30
RV3100/Environment/Miscellaneous|33
)";

class RV3100Window : public modeltest::ModelWindow {
 protected:
  static void SetUpTestSuite() { StartAgent(std::string(ORLIX_MODELS_DATA_DIR) + "/rv3100.snmprec"); }
  static void TearDownTestSuite() { StopAgent(); }
  void SetUp() override { OpenWindow(IDR_SERVERTYPE_RV3100, RUNTIME_CLASS(CRV3100Doc), 0, "rv3100-test"); }

  std::string AgentValue(const std::string& oid) {
    std::string value;
    EXPECT_TRUE(SnmpGetText("127.0.0.1", s_port, "public", oid, &value)) << oid;
    return value;
  }
};

TEST_F(RV3100Window, OpensWithTheFirstLevelAndTheRootSelected) {
  EXPECT_EQ(TreeItems(), (std::vector<std::string>{"RV3100|0", "RV3100/Storage|35", "RV3100/Power System|15",
                                                   "RV3100/Environment|12"}));
  EXPECT_EQ(m_pTree->GetTreeCtrl().GetSelectedItem(), m_pDoc->m_pRootComponent->m_hItem);
}

TEST_F(RV3100Window, GrowsTheTreeAndDecodesEveryServedVariable) {
  WaitFor(kExpected);
  ExpectShown(kExpected);
  EXPECT_EQ(modeltest::Lines(kExpected).size(), s_records.size()) << "one line per served cell";

  // Controllers 1 and 2 answer, 3 and 4 stay hidden; the disk answers reach
  // the last disk row made. GTL Bus Supply sits on its upper limit, the lock
  // is open: both warn, and so do their ancestors.
  EXPECT_EQ(modeltest::Sorted(TreeItems()), modeltest::Sorted(modeltest::Lines(kTree)));
}

TEST_F(RV3100Window, EditedLimitsAndPowerTimesReachTheAgent) {
  WaitFor(kExpected);
  CSnmpVariable* pUpper = Var(RV "2.2.0");
  CSnmpVariable* pLower = Var(RV "2.3.0");
  CSnmpVariable* pTemperature = Var(RV "3.1.0");
  CSnmpVariable* pTemperatureUpper = Var(RV "3.2.0");
  CSnmpVariable* pPowerOn = Var(RV "1.2.0");

  // The upper limit must stay more than 0.5 V above the lower one (3.104).
  UINT message = 0;
  EXPECT_FALSE(pUpper->ValidateInput("3.6", message));
  EXPECT_EQ(message, 1066u);
  ASSERT_TRUE(pUpper->ValidateInput("3.7", message));
  pUpper->SetValueFromText("3.7");
  ASSERT_TRUE(PumpUntil([&] { return std::string(pUpper->GetValueText()) == "3.696 volts"; }, 10000))
      << pUpper->GetValueText();
  EXPECT_EQ(AgentValue(RV "2.2.0"), "231");
  EXPECT_EQ(pLower->GetStatus(), VARSTATUS_OK);

  // A lower cabinet limit turns the reading into a warning as its reply arrives.
  ASSERT_TRUE(pTemperatureUpper->ValidateInput("30", message));
  pTemperatureUpper->SetValueFromText("30");
  ASSERT_TRUE(PumpUntil([&] { return pTemperature->GetStatus() == VARSTATUS_WARNING; }, 10000));
  EXPECT_EQ(AgentValue(RV "3.2.0"), "60");

  // The date/time dialog hands over its text; the agent stores the octets.
  pPowerOn->SetValueFromText("02/01/2027 06:30:00");
  ASSERT_TRUE(PumpUntil([&] { return std::string(pPowerOn->GetValueText()) == "02/01/2027 06:30:00"; }, 10000))
      << pPowerOn->GetValueText();
  EXPECT_EQ(AgentValue(RV "1.2.0").substr(0, 19), "02/01/2027 06:30:00");

  // Put the values back for the other tests of this agent.
  pUpper->SetValueFromText("3.504");
  pTemperatureUpper->SetValueFromText("45");
  pPowerOn->SetValueFromText("01/01/2027 07:00:00");
  ASSERT_TRUE(PumpUntil([&] {
    return std::string(pUpper->GetValueText()) == "3.504 volts" && pTemperature->GetStatus() == VARSTATUS_OK &&
           std::string(pPowerOn->GetValueText()) == "01/01/2027 07:00:00";
  }, 10000));
}

// Pixels of the tree's viewport in a rectangle that are darker than light grey.
int DarkPixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 170) ++n;
  return n;
}

TEST_F(RV3100Window, TreeDrawsButtonsAndLinesFromItsRoot) {
  auto* tree = qobject_cast<QTreeWidget*>(m_pTree->GetTreeCtrl().GetWidget());
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->rootIsDecorated());
  tree->expandAll();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_GT(root->childCount(), 1);
  QCoreApplication::processEvents();
  const QImage shot = tree->viewport()->grab().toImage();
  // The root item stands right of its expand box; a child stands right of the
  // dotted line that joins it to the root and its siblings.
  const QRect rootRow = tree->visualItemRect(root);
  ASSERT_GE(rootRow.left(), tree->indentation());
  EXPECT_GT(DarkPixels(shot, QRect(0, rootRow.top(), tree->indentation(), rootRow.height())), 6);
  const QRect childRow = tree->visualItemRect(root->child(0));
  EXPECT_GT(DarkPixels(shot, QRect(0, childRow.top(), childRow.left(), childRow.height())), 3);
}

// A click on a variable's row, with the tree still the active view: the
// variable pane becomes the active view, so Edit and Description enable in the
// menu bar and in the row's context menu, and Edit opens its dialog.
TEST_F(RV3100Window, AClickOnAVariableRowActivatesItsPane) {
  WaitFor(kExpected);
  CSnmpVariable* pPowerOn = Var(RV "1.2.0");
  ASSERT_NE(pPowerOn, nullptr);
  ASSERT_TRUE(pPowerOn->IsWritable() && pPowerOn->HasValue());
  CRightHandView* pPane = nullptr;
  for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos != nullptr;)
    if (auto* p = dynamic_cast<CRightHandView*>(m_pDoc->GetNextView(pos))) pPane = p;
  ASSERT_NE(pPane, nullptr);
  m_pTree->GetTreeCtrl().SelectItem(pPowerOn->m_pOwner->GetItem());
  CFrameWnd* pFrame = m_pTree->GetParentFrame();
  CListCtrl& list = *pPane->m_pList;
  int row = -1;
  for (int i = 0; i < list.GetItemCount(); ++i)
    if (reinterpret_cast<CSnmpVariable*>(list.GetItemData(i)) == pPowerOn) row = i;
  ASSERT_GE(row, 0);
  QAbstractItemView* rows = nullptr;  // the list's item view on show (not its header)
  for (QAbstractItemView* v : list.GetWidget()->findChildren<QAbstractItemView*>())
    if (v->isVisible() && !qobject_cast<QHeaderView*>(v)) rows = v;
  ASSERT_NE(rows, nullptr);
  const QPoint at = rows->visualRect(rows->model()->index(row, 0)).center();

  auto menuState = [](QMenu* menu, UINT id) {
    for (QAction* a : menu->actions())
      if (a->data().toUInt() == id) return a->isEnabled() ? 1 : 0;
    return -1;  // not in the menu
  };

  // The right button: the context menu opens with both commands enabled.
  pFrame->SetActiveView(m_pTree);
  int edit = -2, description = -2;
  QTimer::singleShot(300, [&] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      edit = menuState(popup, ID_VARIABLES_EDIT);
      description = menuState(popup, ID_VARIABLES_DESCRIPTION);
      popup->close();
    }
  });
  QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, at);
  PumpFor(100);
  EXPECT_EQ(pFrame->GetActiveView(), pPane);
  EXPECT_EQ(edit, 1);
  EXPECT_EQ(description, 1);

  // The left button: the Variables menu of the menu bar.
  pFrame->SetActiveView(m_pTree);
  ASSERT_EQ(pFrame->GetActiveView(), m_pTree);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(pFrame->GetActiveView(), pPane);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), row);
  QMenu* variables = nullptr;
  for (QAction* a : m_pMainFrame->GetMainWindow()->menuBar()->actions())
    if (a->text() == "V&ariables") variables = a->menu();
  ASSERT_NE(variables, nullptr);
  variables->popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(menuState(variables, ID_VARIABLES_EDIT), 1);
  EXPECT_EQ(menuState(variables, ID_VARIABLES_DESCRIPTION), 1);
  orlix::testhook::ClearModals();
  for (QAction* a : variables->actions())
    if (a->data().toUInt() == ID_VARIABLES_EDIT) a->trigger();
  variables->hide();
  PumpFor(100);
  EXPECT_EQ(orlix::testhook::Modals().size(), 1u) << "Edit... opened no dialog";
}

}  // namespace

// The Health Alerts page in the Options sheet, opened from the main window's
// menu and used with clicks, as a user does.
#include <QAbstractItemView>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <fstream>

#include "alerts/alert_dispatch.h"
#include "alerts/resource_alerts.h"
#include "alerts_fixture.h"
#include "help/help.h"

namespace {

class PageTest : public AlertsTest {
 protected:
  // The kind passed here is the word the module writes in its log lines and looks for in its
  // control files, so it must match what Kind() returns.
  void RegisterAll() {
    RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::InProcess);
    RegisterModule("VelkoraOrlix.Postwick.1", "email", ModuleServer::InProcess);
    RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
    RegisterModule("VelkoraOrlix.Tevrin.1", "screen", ModuleServer::InProcess);
  }
  // Opens the Options sheet from the menu, clicks the Health Alerts tab and
  // hands the page to body; Cancel closes the sheet afterwards.
  void WithPage(const std::function<void(CPropertySheet&, CHealthAlertConfigDlg&)>& body) {
    // The callback runs while the sheet is open, so page and its controls may be used only inside
    // body. Tests copy what they need later into locals.
    RunOptionsFromMenu(*m_app, [&](CPropertySheet& sheet) {
      auto* tabs = sheet.GetWidget()->findChild<QTabBar*>();
      ASSERT_NE(tabs, nullptr);
      ASSERT_EQ(tabs->count(), 3);
      EXPECT_EQ(tabs->tabText(2).toStdString(), "Health Alerts");
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
      auto* page = dynamic_cast<CHealthAlertConfigDlg*>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      // The sheet must show the application's own page object. Tests rely on this when they look
      // at Page() after the sheet has closed.
      EXPECT_EQ(page, Page());
      body(sheet, *page);
      ClickSheetButton(sheet, IDCANCEL);
    });
  }
  // Finds the button by the id stored in its property, so captions don't matter, and skips hidden
  // buttons. When none matches, nothing is clicked and the caller's own expectations have to
  // notice.
  static void ClickSheetButton(CPropertySheet& sheet, UINT id) {
    for (auto* b : sheet.GetWidget()->findChildren<QPushButton*>())
      if (b->property("orlix_sheet_button").toUInt() == id && b->isVisible()) return ClickWidget(b);
  }
  static void ClickRow(CHealthAlertConfigDlg& page, int row) {
    auto* view = ListView(page.m_listModules);
    ASSERT_NE(view, nullptr);
    // An item view takes mouse input on its viewport, and visualRect gives viewport coordinates,
    // so the click has to be sent there and not to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
  }
  // Looks rows up by their text so that tests don't depend on the list order; -1 means the module
  // isn't listed.
  static int RowOf(CHealthAlertConfigDlg& page, const char* name) {
    for (int i = 0; i < page.m_listModules.GetItemCount(); ++i)
      if (page.m_listModules.GetItemText(i, 0).str() == name) return i;
    return -1;
  }
  static std::vector<std::string> Column(CHealthAlertConfigDlg& page, int col) {
    std::vector<std::string> out;
    for (int i = 0; i < page.m_listModules.GetItemCount(); ++i) out.push_back(page.m_listModules.GetItemText(i, col).str());
    return out;
  }
};

using Texts = std::vector<std::string>;

}  // namespace

// A row is Active only when its timetable has an hour and its module answers TRUE. The four rows
// cover the combinations: Sound has both, DDE has only hours, Screen has only a ready module, and
// EMail has neither.
TEST_F(PageTest, ListsTheModulesFromScreenToSoundWithTheirStatus) {
  RegisterAll();
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  StoreTimetable(MODULE_KIND_DDE, {{2, 14}});
  SetInactive("dde");  // hours set, but the module is not ready
  SetInactive("email");
  StartConsole();
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    CListCtrl& list = page.m_listModules;
    EXPECT_EQ(Column(page, 0), (Texts{"Screen", "EMail", "DDE", "Sound"}));
    // No stored timetable: inactive whatever bIsActive says (the screen module says TRUE).
    EXPECT_EQ(Column(page, 1), (Texts{"Inactive", "Inactive", "Inactive", "Active"}));
    std::vector<int> kinds, images;
    for (int i = 0; i < 4; ++i) {
      kinds.push_back(static_cast<int>(list.GetItemData(i)));
      images.push_back(list.GetItemImage(i));
    }
    // The item data holds the module kind: Screen is 4, EMail 2, DDE 1 and Sound 3.
    EXPECT_EQ(kinds, (std::vector<int>{4, 2, 1, 3}));
    // The image follows from kind and status: kind - 1 when active, kind + 3 when inactive. Sound
    // (3) is active and shows 2; Screen (4) is inactive and shows 4 + 3 = 7.
    EXPECT_EQ(images, (std::vector<int>{7, 5, 4, 2}));
    // A report with its two columns, single selection shown also without focus.
    EXPECT_EQ(list.GetViewType(), LVS_REPORT);
    EXPECT_EQ(list.GetStyle() & (LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
              LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &page.m_imageList);
    // The first row is selected and focused from the start, which is why the buttons below are
    // enabled before any click.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 0);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetColumnWidth(0), 140);
    CRect client;
    list.GetClientRect(&client);
    // The second column takes whatever width the first leaves, so the two fill the client area
    // exactly.
    EXPECT_EQ(list.GetColumnWidth(1), client.Width() - 140);
    for (int id : {IDC_MODULE_CONFIGURE, IDC_MODULE_SCHEDULE, IDC_MODULE_TEST})
      EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
    // Single selection: clicking another row moves it.
    ClickRow(page, 2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
  });
  // Each showing asks every listed module once.
  EXPECT_EQ(Calls("screen", "bIsActive").size(), 1u);
  // The screen module is asked although it has no timetable, and the click on another row above
  // adds no further call.
  EXPECT_EQ(Calls("sound", "bIsActive").size(), 1u);
}

// With no row there is nothing to select, so the three buttons that act on the selected module
// stay disabled.
TEST_F(PageTest, NoModuleMeansNoRowsAndNoButtons) {
  StartConsole();
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    EXPECT_EQ(page.m_listModules.GetItemCount(), 0);
    for (int id : {IDC_MODULE_CONFIGURE, IDC_MODULE_SCHEDULE, IDC_MODULE_TEST})
      EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
  });
}

TEST_F(PageTest, OnlySoundModuleGivesOneSelectedRow) {
  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  StartConsole();
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    EXPECT_EQ(Column(page, 0), Texts{"Sound"});
    EXPECT_EQ(Column(page, 1), Texts{"Inactive"});
    EXPECT_EQ(page.m_listModules.GetNextItem(-1, LVNI_SELECTED), 0);
    for (int id : {IDC_MODULE_CONFIGURE, IDC_MODULE_SCHEDULE, IDC_MODULE_TEST})
      EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
  });
}

// The clock stands at Monday 9:20. Sound has Monday 9 and gets the message, DDE has Monday 10 and
// doesn't, and EMail has no hours.
TEST_F(PageTest, TestSendsTheTestMessageOnlyWithinTheScheduledHours) {
  RegisterAll();
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  StoreTimetable(MODULE_KIND_DDE, {{0, 10}});
  SetInactive("sound");  // a test does not ask bIsActive
  orlix::alerts::SetAlertClock([] { return MondayAt(9, 20); });
  StartConsole();
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    // Drops the bIsActive records made when the page opened.
    ClearCalls();
    ClickRow(page, RowOf(page, "Sound"));
    ClickWidget(page.GetDlgItem(IDC_MODULE_TEST)->GetWidget());
    ClickRow(page, RowOf(page, "DDE"));
    ClickWidget(page.GetDlgItem(IDC_MODULE_TEST)->GetWidget());
    ClickRow(page, RowOf(page, "EMail"));  // no timetable at all
    ClickWidget(page.GetDlgItem(IDC_MODULE_TEST)->GetWidget());
  });
  const auto traps = Calls("", "");
  std::vector<std::string> sent;
  // Reads the whole log and keeps only the Trap records, so a message to any other module would
  // show up in the list as well.
  for (const auto& c : Calls())
    if (c.member == "Trap") sent.push_back(c.kind);
  EXPECT_EQ(sent, Texts{"sound"});
  const auto sound = Calls("sound", "Trap");
  ASSERT_EQ(sound.size(), 1u);
  // The same text is passed for all three arguments of Trap.
  EXPECT_EQ(sound[0].args, (Texts{"Orlix test message", "Orlix test message", "Orlix test message"}));
}

TEST_F(PageTest, ConfigureHandsThePageWindowToTheModule) {
  RegisterAll();
  StartConsole();
  long handle = 0;
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    // Configure takes a long and logs it in decimal, so the handle gets the same conversion here
    // before its text is compared.
    handle = static_cast<long>(reinterpret_cast<std::intptr_t>(page.GetSafeHwnd()));
    ClickRow(page, RowOf(page, "Screen"));
    // Cleared after the row click and just before the button, so the first record left must be
    // Configure itself.
    ClearCalls();
    ClickWidget(page.GetDlgItem(IDC_MODULE_CONFIGURE)->GetWidget());
  });
  // Five records are expected: Configure, then one bIsActive for each of the four rows.
  const auto calls = Calls();
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "screen");
  EXPECT_EQ(calls[0].member, "Configure");
  EXPECT_EQ(calls[0].args, Texts{std::to_string(handle)});
  // Then the list is refreshed: bIsActive of every row.
  EXPECT_EQ(calls.size(), 5u);
}

// The control file makes the module's Configure call AfxMessageBox from inside the library. The
// block around the stream closes the file before the console starts, so its content is complete
// when the module reads it.
TEST_F(PageTest, AModulesMessageBoxCarriesTheModulesOwnTitle) {
  RegisterAll();
  { std::ofstream(m_log + ".box") << "screen\n"; }
  StartConsole();
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    ClickRow(page, RowOf(page, "Screen"));
    // Leaves only the box raised by Configure to be counted.
    orlix::testhook::ClearMessageBoxes();
    ClickWidget(page.GetDlgItem(IDC_MODULE_CONFIGURE)->GetWidget());
  });
  const auto& boxes = orlix::testhook::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Configured");
  // The title string of the module's own resources: neither the name its
  // application was constructed with nor the console's "Orlix".
  EXPECT_EQ(boxes[0].caption, "Recording Module");
}

TEST_F(PageTest, DoubleClickSchedulesAndTheRowTurnsActive) {
  RegisterAll();
  StartConsole();
  std::string caption;
  WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
    const int row = RowOf(page, "EMail");
    EXPECT_EQ(page.m_listModules.GetItemText(row, 1).str(), "Inactive");
    // The handler must be queued before the double click, because the click doesn't return until
    // the modal dialog has closed.
    orlix::testhook::QueueModal([&](CWnd& modal) {
      // The cast to a reference throws if some other window comes up, so the test can't go on with
      // the wrong dialog.
      auto& dlg = dynamic_cast<CAlertTimetableDlg&>(modal);
      CString text;
      dlg.GetWindowText(text);
      caption = text.str();
      ClickWidget(dlg.GetDlgItem(IDC_TIMETABLE_SET_ALL)->GetWidget());
      ClickWidget(dlg.GetDlgItem(IDOK)->GetWidget());
    });
    DoubleClickListRow(page.m_listModules, row);
    // The page updates the row as soon as the dialog is accepted, without being reopened. EMail is
    // kind 2, so its active image is 2 - 1 = 1.
    EXPECT_EQ(page.m_listModules.GetItemText(row, 1).str(), "Active");
    EXPECT_EQ(page.m_listModules.GetItemImage(row), 1);
    // The Schedule button does the same for the selected row.
    orlix::testhook::QueueModal([&](CWnd& modal) {
      ClickWidget(dynamic_cast<CDialog&>(modal).GetDlgItem(IDC_TIMETABLE_CLEAR_ALL)->GetWidget());
      ClickWidget(dynamic_cast<CDialog&>(modal).GetDlgItem(IDOK)->GetWidget());
    });
    // The button works on the selection, so the row is selected explicitly first.
    ClickRow(page, row);
    ClickWidget(page.GetDlgItem(IDC_MODULE_SCHEDULE)->GetWidget());
    EXPECT_EQ(page.m_listModules.GetItemText(row, 1).str(), "Inactive");
  });
  EXPECT_EQ(caption, "EMail Module Schedule");
}

// The page object and its image list outlive the sheet. Opening the sheet again must neither add
// the images a second time nor leave the rows without them.
TEST_F(PageTest, SecondOpeningShowsTheSameImages) {
  RegisterAll();
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
  StartConsole();
  struct Seen {
    std::vector<int> images;
    // Holds pictures as well as indices, since an index could stay the same while the image behind
    // it changed.
    std::vector<QImage> icons;
    CImageList* list = nullptr;
  };
  auto look = [&](Seen& seen) {
    WithPage([&](CPropertySheet&, CHealthAlertConfigDlg& page) {
      seen.list = page.m_listModules.GetImageList(LVSIL_SMALL);
      for (int i = 0; i < page.m_listModules.GetItemCount(); ++i) {
        const int image = page.m_listModules.GetItemImage(i);
        seen.images.push_back(image);
        seen.icons.push_back(seen.list ? seen.list->GetQImage(image) : QImage());
      }
    });
  };
  Seen first, second;
  look(first);
  ASSERT_EQ(Page()->m_imageList.GetImageCount(), 8);
  look(second);
  EXPECT_EQ(first.list, &Page()->m_imageList);
  EXPECT_EQ(second.list, &Page()->m_imageList);
  // DDE has hours and a ready module here, so it shows 0 where the first test expects 4.
  EXPECT_EQ(first.images, (std::vector<int>{7, 5, 0, 2}));
  EXPECT_EQ(second.images, first.images);
  ASSERT_EQ(second.icons.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // Two null images compare equal, so without this check the comparison below would pass even if
    // no icon could be drawn.
    EXPECT_FALSE(second.icons[i].isNull()) << i;
    EXPECT_EQ(second.icons[i], first.icons[i]) << i;
  }
  // Still eight after two openings: an active and an inactive image for each of the four kinds.
  EXPECT_EQ(Page()->m_imageList.GetImageCount(), 8);
  EXPECT_EQ(Page()->m_imageList.GetImageSize().cx, 17);
}

TEST_F(PageTest, HelpButtonOpensThePagesContext) {
  RegisterAll();
  StartConsole();
  WithPage([&](CPropertySheet& sheet, CHealthAlertConfigDlg&) {
    // Cleared just before the click, so the single call counted below comes from the button.
    orlix::ClearRecordedHelpCalls();
    ClickSheetButton(sheet, IDHELP);
  });
  const auto calls = orlix::RecordedHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The name has WinHelp's "file>window" form.
  EXPECT_EQ(calls[0].file, "orlix.hlp>how to");
  EXPECT_EQ(calls[0].data, 1004u);
}

TEST_F(PageTest, ScreenshotOfFourModulesTwoActive) {
  RegisterAll();
  // Sound has Monday 9 and Saturday 10, DDE only Tuesday 8. They share no hour, yet both rows are
  // Active, so the status can't depend on the current time. EMail has the same hour as DDE but
  // isn't ready.
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}, {5, 10}});
  StoreTimetable(MODULE_KIND_DDE, {{1, 8}});
  StoreTimetable(MODULE_KIND_EMAIL, {{1, 8}});
  SetInactive("email");
  StartConsole();
  WithPage([&](CPropertySheet& sheet, CHealthAlertConfigDlg& page) {
    EXPECT_EQ(Column(page, 1), (Texts{"Inactive", "Inactive", "Active", "Active"}));
    SaveScreenshot(sheet.GetWidget(), "health_alerts_page_test.png");
  });
}

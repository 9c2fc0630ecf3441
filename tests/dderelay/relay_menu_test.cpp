// The relay program's File menu as its own start-up builds it: the recent-file
// list in place of the menu's placeholder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <filesystem>

#include "framework/framework.h"
#include "framework/test_hook.h"
#include "pashel_app.h"
#include "registry/registry.h"

namespace {

CPashelApp theApp;

QMenu* FileMenu() {
  auto* main = qobject_cast<QMainWindow*>(theApp.m_pMainWnd ? theApp.m_pMainWnd->GetWidget() : nullptr);
  if (!main) return nullptr;
  for (QAction* a : main->menuBar()->actions())
    if (a->text() == "&File") return a->menu();
  return nullptr;
}

// The File menu's recent-file items as the user sees them on opening it.
std::vector<std::pair<std::string, bool>> RecentItems() {
  std::vector<std::pair<std::string, bool>> items;
  QMenu* file = FileMenu();
  if (!file) return items;
  file->popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  for (QAction* a : file->actions()) {
    const uint id = a->data().toUInt();
    if (!a->menu() && !a->isSeparator() && id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE1 + 15)
      items.emplace_back(a->text().toStdString(), a->isEnabled());
  }
  file->hide();
  return items;
}

}  // namespace

TEST(RelayMenu, RecentFileListTakesThePlaceholderAndGreysItWhenEmpty) {
  char home[] = "/tmp/orlix-relay-menu-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  setenv("ORLIX_HOME", home, 1);
  orlix::RegistryReset();
  ASSERT_TRUE(theApp.InitInstance());
  ASSERT_NE(FileMenu(), nullptr);
  using Items = std::vector<std::pair<std::string, bool>>;
  // Nothing opened yet: the one greyed placeholder.
  EXPECT_EQ(RecentItems(), (Items{{"Recent File", false}}));
  // Files the documents were saved as, newest first; one named again moves up.
  theApp.AddToRecentFileList("/tmp/notes.txt");
  theApp.AddToRecentFileList("/var/tmp/a-rather-long-folder-name/trap-log.txt");
  theApp.AddToRecentFileList("/tmp/notes.txt");
  EXPECT_EQ(RecentItems(), (Items{{"&1 /tmp/notes.txt", true}, {"&2 .../trap-log.txt", true}}));
  for (const char* name : {"/tmp/3", "/tmp/4", "/tmp/5"}) theApp.AddToRecentFileList(name);
  EXPECT_EQ(RecentItems(), (Items{{"&1 /tmp/5", true}, {"&2 /tmp/4", true}, {"&3 /tmp/3", true}, {"&4 /tmp/notes.txt", true}}));
  if (theApp.m_pMainWnd) theApp.m_pMainWnd->DestroyWindow();
  theApp.m_pMainWnd = nullptr;
  theApp.ExitInstance();
  std::filesystem::remove_all(home);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureQtApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

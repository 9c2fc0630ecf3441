#include "win32/window.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder : IWindowTarget {
  std::vector<UINT> messages;
  std::vector<WPARAM> params;
  LRESULT HandleWindowMessage(UINT m, WPARAM w, LPARAM) override {
    messages.push_back(m);
    params.push_back(w);
    return static_cast<LRESULT>(w) + 1;
  }
};

int argc = 1;
char arg0[] = "test_win32";
char* argv[] = {arg0, nullptr};

QCoreApplication& app() {
  static QCoreApplication a(argc, argv);
  return a;
}

void spin(int ms) {
  QTimer::singleShot(ms, &app(), [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace

TEST(Window, PostedMessagesArriveInOrderAndSendIsImmediate) {
  app();
  Recorder r;
  HWND h = RegisterWindowTarget(&r);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(PostMessage(h, WM_USER + 17, 1, 0));
  EXPECT_TRUE(PostMessage(h, WM_USER + 17, 2, 0));
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 41, 0), 42);
  ASSERT_EQ(r.messages.size(), 1u);
  spin(20);
  ASSERT_EQ(r.params.size(), 3u);
  EXPECT_EQ(r.params[1], 1u);
  EXPECT_EQ(r.params[2], 2u);
  UnregisterWindowTarget(h);
}

TEST(Window, MessagesForADestroyedWindowAreDropped) {
  app();
  Recorder r;
  HWND h = RegisterWindowTarget(&r);
  EXPECT_TRUE(PostMessage(h, WM_USER + 17, 1, 0));
  UnregisterWindowTarget(h);
  spin(20);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(PostMessage(h, WM_USER + 17, 1, 0));
  // A handle number is never handed out twice.
  Recorder r2;
  HWND h2 = RegisterWindowTarget(&r2);
  EXPECT_NE(h, h2);
  UnregisterWindowTarget(h2);
}

TEST(Window, TimersKeepTheirIdAndStopWithTheWindow) {
  app();
  Recorder r;
  HWND h = RegisterWindowTarget(&r);
  EXPECT_EQ(SetTimer(h, 7, 5, nullptr), 7u);
  spin(60);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0], WM_TIMER);
  EXPECT_EQ(r.params[0], 7u);
  UnregisterWindowTarget(h);
  const auto seen = r.messages.size();
  spin(30);
  EXPECT_EQ(r.messages.size(), seen);
  EXPECT_FALSE(KillTimer(h, 7));
}

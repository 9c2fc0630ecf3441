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

TEST(Window, DeferredMessagesArriveInOrderWhenTheScopeEndsAndOnlyOnce) {
  app();
  Recorder r;
  HWND h = RegisterWindowTarget(&r);
  EXPECT_TRUE(PostMessage(h, WM_USER + 17, 1, 0));  // queued before the scope: still first
  {
    DeferredPostedMessages outer;
    EXPECT_TRUE(PostMessage(h, WM_USER + 17, 2, 0));
    {
      DeferredPostedMessages inner;
      EXPECT_TRUE(PostMessage(h, WM_USER + 17, 3, 0));
    }
    EXPECT_TRUE(r.params.empty());  // only the outermost scope delivers
  }
  EXPECT_EQ(r.params, (std::vector<WPARAM>{1, 2, 3}));
  spin(20);
  EXPECT_EQ(r.params.size(), 3u);
  UnregisterWindowTarget(h);
}

// A window that posts to itself from its handler gets that message on a later
// turn of the loop, so timers and other windows still run; one that runs a
// nested loop (a modal dialog) from its handler still gets what is queued.
struct Reposter : IWindowTarget {
  HWND self = nullptr;
  int reposts = 0;
  int nestedAt = -1;
  std::vector<WPARAM> seen;
  LRESULT HandleWindowMessage(UINT, WPARAM w, LPARAM) override {
    seen.push_back(w);
    if (static_cast<int>(w) == nestedAt) spin(20);
    if (w >= 100 && reposts > 0) {
      --reposts;
      PostMessage(self, WM_USER + 17, w + 1, 0);
    }
    return 0;
  }
};

TEST(Window, RepostedMessagesWaitForTheNextTurnAndNestedLoopsDeliver) {
  app();
  Reposter r;
  r.self = RegisterWindowTarget(&r);
  r.reposts = 1000000;
  bool timerRan = false;
  QTimer::singleShot(5, &app(), [&] {
    timerRan = true;
    r.reposts = 0;
  });
  {
    DeferredPostedMessages scope;
    PostMessage(r.self, WM_USER + 17, 100, 0);
  }
  EXPECT_EQ(r.seen.size(), 1u);  // the repost is not delivered in the same pass
  spin(50);
  EXPECT_TRUE(timerRan);
  EXPECT_GT(r.seen.size(), 1u);

  r.seen.clear();
  r.nestedAt = 1;
  {
    DeferredPostedMessages scope;
    PostMessage(r.self, WM_USER + 17, 1, 0);
    PostMessage(r.self, WM_USER + 17, 2, 0);
    PostMessage(r.self, WM_USER + 17, 3, 0);
  }
  // Messages 2 and 3 came in the nested loop that the handler of 1 ran.
  EXPECT_EQ(r.seen, (std::vector<WPARAM>{1, 2, 3}));
  spin(20);
  EXPECT_EQ(r.seen.size(), 3u);
  UnregisterWindowTarget(r.self);
}

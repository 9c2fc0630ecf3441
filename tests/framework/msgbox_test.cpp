// Message boxes: texts by string id, captions, icons, answers through the hook.
#include <gtest/gtest.h>

#include <QApplication>

#include "framework/app.h"
#include "framework/msgbox.h"
#include "framework/test_hook.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

namespace {

// Registered anew before each test; 704 is the one id with a text here.
const ResourceTable& Resources() {
  static const ResourceTable table{"box test", {{704, "Sorry, that wasn't the correct password"}}};
  return table;
}

// This name is the caption expected wherever a box gives none of its own.
CWinApp theApp("Orlix");

class MessageBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApplication("msgbox_test"); }
  void SetUp() override {
    // Tables are cleared first, then this one is registered, and the hook is reset last, so every
    // test counts its boxes from index 0.
    AfxResetResources();
    AfxRegisterResources(Resources());
    th::Reset();
  }
};

TEST_F(MessageBoxTest, FrameworkBoxByStringId) {
  EXPECT_EQ(AfxMessageBox(704), IDOK);
  ASSERT_EQ(th::MessageBoxes().size(), 1u);
  const auto& box = th::MessageBoxes()[0];
  EXPECT_EQ(box.text, "Sorry, that wasn't the correct password");
  EXPECT_EQ(box.caption, "Orlix");
  // With no type given the box is a plain MB_OK, and AfxMessageBox adds the exclamation icon
  // itself.
  EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(MessageBoxTest, CaptionsAndIcons) {
  ::MessageBox(nullptr, "plain", nullptr, MB_OK);
  ::MessageBox(nullptr, "titled", "Sound Trap Error", MB_OK);
  CWnd wnd;
  wnd.MessageBox("owned");
  AfxMessageBox("question", MB_YESNO);
  const auto& boxes = th::MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  // A null caption on the global call becomes "Error", not the application's name.
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(boxes[1].caption, "Sound Trap Error");
  EXPECT_EQ(boxes[2].caption, "Orlix");    // a window's box: the application title, no icon added
  EXPECT_EQ(boxes[2].type, MB_OK);
  EXPECT_EQ(boxes[3].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(MessageBoxTest, AnswersComeFromTheQueueTheHandlerOrTheDefaultButton) {
  // One queued answer serves one box: "a" takes IDNO. "b" then falls back to its second button,
  // No, and "c" to its first, Yes.
  th::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(AfxMessageBox("a", MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("b", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(AfxMessageBox("c", MB_YESNOCANCEL), IDYES);
  // With the queue empty, the handler decides instead of the default button, which would be OK for
  // "d".
  th::SetMessageBoxHandler([](const th::MessageBoxCall& call) { return call.text == "d" ? IDCANCEL : IDOK; });
  EXPECT_EQ(AfxMessageBox("d", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(th::MessageBoxes().size(), 4u);
  EXPECT_EQ(th::MessageBoxes()[3].answer, IDCANCEL);
}

TEST_F(MessageBoxTest, UnknownStringIdShowsAnEmptyText) {
  // The unknown id still produces one recorded box.
  AfxMessageBox(99999);
  ASSERT_EQ(th::MessageBoxes().size(), 1u);
  EXPECT_EQ(th::MessageBoxes()[0].text, "");
}

}  // namespace

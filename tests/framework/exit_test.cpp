// The end of a program: a whole run of the sample application through
// AfxWinMain, quit from the loop, with a window object of static storage whose
// timer still runs; the process must end cleanly whether the Qt application is
// destroyed before the statics or kept to the end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "support/sample_app.h"

using namespace sample;

namespace {

class CRunApp : public CSampleApp {
 public:
  BOOL InitInstance() override {
    if (!CSampleApp::InitInstance()) return FALSE;
    m_pTemplate->OpenDocumentFile(nullptr);
    m_pTemplate->OpenDocumentFile(nullptr);
    m_pMainWnd->SetTimer(7, 10, nullptr);
    m_pMainWnd->PostMessage(WM_USER + 17, 1, 2);
    QTimer::singleShot(50, [] { AfxPostQuitMessage(0); });
    return TRUE;
  }
};

CRunApp theApp;

// A hidden message window that lives until the statics go.
CWnd g_messageWnd;

const char* g_self = nullptr;

int RunChild(int argc, char** argv, bool destroyQt) {
  char home[] = "/tmp/orlix-exit-XXXXXX";
  if (!mkdtemp(home)) return 2;
  setenv("ORLIX_HOME", home, 1);
  AfxRegisterResources(Resources());
  const int rc = AfxWinMain(argc, argv);
  if (!g_messageWnd.CreateEx(0, "STATIC", "messages", WS_POPUP, 0, 0, 10, 10, nullptr, 0)) return 3;
  g_messageWnd.SetTimer(3, 1000, nullptr);
  if (destroyQt) delete QCoreApplication::instance();
  return rc;
}

class ProcessExit : public ::testing::TestWithParam<const char*> {};

TEST_P(ProcessExit, AFullRunEndsCleanly) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QString::fromLocal8Bit(g_self), {QString::fromLatin1(GetParam())});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray out = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
  EXPECT_EQ(child.exitCode(), 0) << out.constData();
  EXPECT_FALSE(out.contains("AddressSanitizer")) << out.constData();
  EXPECT_FALSE(out.contains("runtime error")) << out.constData();
}

INSTANTIATE_TEST_SUITE_P(QtApplication, ProcessExit, ::testing::Values("--run-keep-qt", "--run-destroy-qt"));

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 1 && std::strcmp(argv[1], "--run-keep-qt") == 0) return RunChild(argc, argv, false);
  if (argc > 1 && std::strcmp(argv[1], "--run-destroy-qt") == 0) return RunChild(argc, argv, true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

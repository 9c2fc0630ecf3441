#include "auto_sondrel.h"

#include "config_dlg.h"
#include "sondrel_clock.h"
#include "sound/sound.h"

namespace {

// The console's test text plays whatever the interval.
constexpr const char* kTestMessage = "Orlix test message";

// Case folding of the 8-bit code page (Latin-1): A-Z and the accented capitals
// 0xC0-0xDE, the multiplication sign 0xD7 excepted.
unsigned char FoldLatin1(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = FoldLatin1(static_cast<unsigned char>(*a));
    const unsigned char y = FoldLatin1(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

IMPLEMENT_DYNCREATE(CAutoSondrel, CCmdTarget)

// {E5772BA6-E476-11CF-884D-00A0247E54E3}
IMPLEMENT_OLECREATE(CAutoSondrel, "VelkoraOrlix.Sondrel.1", 0xE5772BA6, 0xE476, 0x11CF, 0x88, 0x4D, 0x00, 0xA0, 0x24,
                    0x7E, 0x54, 0xE3)

// {E5772BA5-E476-11CF-884D-00A0247E54E3}
const IID IID_ISondrel = {0xE5772BA5, 0xE476, 0x11CF, {0x88, 0x4D, 0x00, 0xA0, 0x24, 0x7E, 0x54, 0xE3}};

BEGIN_DISPATCH_MAP(CAutoSondrel, CCmdTarget)
  DISP_FUNCTION(CAutoSondrel, "Configure", Configure, VT_EMPTY, VTS_I4)
  DISP_FUNCTION(CAutoSondrel, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)
  DISP_FUNCTION(CAutoSondrel, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CAutoSondrel, CCmdTarget)
  INTERFACE_PART(CAutoSondrel, IID_ISondrel, Dispatch)
END_INTERFACE_MAP()

CAutoSondrel::CAutoSondrel() : m_timeLastPlayed(static_cast<time_t>(0)) {
  EnableAutomation();
  AfxOleLockApp();
}

CAutoSondrel::~CAutoSondrel() { AfxOleUnlockApp(); }

void CAutoSondrel::Configure(long hWndParent) {
  CWnd* pParent = CWnd::FromHandle(HandleFromNumber<HWND>(static_cast<std::uintptr_t>(hWndParent)));
  CSondrelConfigDlg dlg(pParent);
  dlg.DoModal();
}

BOOL CAutoSondrel::bIsActive() {
  CSondrelConfigDlg dlg;
  return dlg.IsReady();
}

BOOL CAutoSondrel::Trap(LPCTSTR lpszFirst, LPCTSTR /*lpszSecond*/, LPCTSTR /*lpszThird*/) {
  const CTime now = SondrelCurrentTime();
  // Unsigned on purpose: a clock set back wraps to a huge elapsed time, so the
  // next alert plays instead of waiting for the clock to catch up.
  const DWORD elapsed = static_cast<DWORD>(now.GetTime() - m_timeLastPlayed.GetTime());

  CSondrelConfigDlg dlg;
  dlg.LoadSettings();
  if (static_cast<DWORD>(dlg.m_nInterval) > elapsed && !EqualsNoCase(lpszFirst, kTestMessage)) return FALSE;

  m_timeLastPlayed = now;
  return PlaySound(dlg.m_strFilename, nullptr, SND_SYNC) ? TRUE : FALSE;
}

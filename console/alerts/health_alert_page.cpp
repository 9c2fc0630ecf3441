/*
 * Shows the alert modules that could be created as a list, each with an active or inactive state,
 * and runs Configure, Schedule and Test on the selected one. The list's item data ties a row to
 * its module kind, and the kind leads to the driver and the availability flag. CreateModules has
 * to run before the page is shown, because the flags start as TRUE and only that method clears
 * them. After an action RefreshModuleList works the states out again from the module's own answer
 * and the stored timetable. Calls to a module may let the sheet close meanwhile, so window handles
 * are tested again afterwards.
 */
#include "alerts/health_alert_page.h"

#include "alerts/alert_dispatch.h"
#include "alerts/alert_timetable.h"
#include "alerts/resource_alerts.h"
#include "server_pages.h"

namespace {

constexpr int kModuleColumnWidth = 140;
// The image list holds the active images first, in kind order, then the inactive ones. Sound (kind
// 3) uses image 3 - 1 = 2 when active and 2 + 4 = 6 when inactive.
constexpr int kInactiveImageOffset = 4;

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// A kind outside the four would get the Screen name; the caller passes only the four known kinds.
UINT ModuleNameId(int nKind) {
  switch (nKind) {
    case MODULE_KIND_DDE: return IDS_MODULE_DDE;
    case MODULE_KIND_EMAIL: return IDS_MODULE_EMAIL;
    case MODULE_KIND_SOUND: return IDS_MODULE_SOUND;
    default: return IDS_MODULE_SCREEN;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CHealthAlertConfigDlg, CPropertyPage)
  ON_BN_CLICKED(IDC_MODULE_CONFIGURE, OnConfigure)
  ON_BN_CLICKED(IDC_MODULE_SCHEDULE, OnSchedule)
  ON_BN_CLICKED(IDC_MODULE_TEST, OnTest)
  ON_NOTIFY(NM_DBLCLK, IDC_MODULE_LIST, OnDblClkModuleList)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_MODULE_LIST, OnItemChangedModuleList)
END_MESSAGE_MAP()

CHealthAlertConfigDlg::CHealthAlertConfigDlg()
    : CPropertyPage(IDD_HEALTH_ALERTS),
      m_EMailDriver(MODULE_KIND_EMAIL),
      m_SoundDriver(MODULE_KIND_SOUND),
      m_DdeDriver(MODULE_KIND_DDE),
      m_ScreenDriver(MODULE_KIND_SCREEN) {
  // Each image is 17 pixels wide, and white pixels become transparent.
  m_imageList.Create(IDB_ALERT_MODULES, 17, 0, RGB(255, 255, 255));
  m_bScreenAvailable = m_bEMailAvailable = m_bDdeAvailable = m_bSoundAvailable = TRUE;
  m_psp.dwFlags |= PSP_HASHELP;
}

void CHealthAlertConfigDlg::CreateModules() {
  // The flag is set before the first module is created, so a second call returns at once and a
  // module that failed is not tried again.
  if (m_bModulesCreated) return;
  m_bModulesCreated = TRUE;
  // Creating the DDE relay starts its process, which runs until the console ends.
  if (!m_SoundDriver.CreateModule(kSoundModuleProgId)) m_bSoundAvailable = FALSE;
  if (!m_DdeDriver.CreateModule(kDdeModuleProgId)) m_bDdeAvailable = FALSE;
  if (!m_EMailDriver.CreateModule(kEMailModuleProgId)) m_bEMailAvailable = FALSE;
  if (!m_ScreenDriver.CreateModule(CurrentScreenModuleProgId())) m_bScreenAvailable = FALSE;
}

CHealthAlertConfigDlg::~CHealthAlertConfigDlg() = default;

// The pointer is to a member of the page, so callers must not delete it. Kind 0, which
// SelectedKind gives for no selection, yields null, so a test of the driver also covers an empty
// selection.
CTrapModuleDriver* CHealthAlertConfigDlg::GetDriver(int nKind) {
  switch (nKind) {
    case MODULE_KIND_DDE: return &m_DdeDriver;
    case MODULE_KIND_EMAIL: return &m_EMailDriver;
    case MODULE_KIND_SOUND: return &m_SoundDriver;
    case MODULE_KIND_SCREEN: return &m_ScreenDriver;
    default: return nullptr;
  }
}

BOOL CHealthAlertConfigDlg::IsAvailable(int nKind) const {
  switch (nKind) {
    case MODULE_KIND_DDE: return m_bDdeAvailable;
    case MODULE_KIND_EMAIL: return m_bEMailAvailable;
    case MODULE_KIND_SOUND: return m_bSoundAvailable;
    case MODULE_KIND_SCREEN: return m_bScreenAvailable;
    default: return FALSE;
  }
}

void CHealthAlertConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MODULE_SCHEDULE, m_btnSchedule);
  DDX_Control(pDX, IDC_MODULE_CONFIGURE, m_btnConfigure);
  DDX_Control(pDX, IDC_MODULE_LIST, m_listModules);
  DDX_Control(pDX, IDC_MODULE_TEST, m_btnTest);
}

BOOL CHealthAlertConfigDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list and button members to their
  // windows; the list cannot be used before it.
  CPropertyPage::OnInitDialog();
  m_listModules.ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  // The page keeps the image list: the list only borrows it for this showing.
  m_listModules.SetImageList(&m_imageList, LVSIL_SMALL);
  CRect client;
  m_listModules.GetClientRect(&client);
  m_listModules.InsertColumn(0, LoadText(IDS_COLUMN_MODULE), LVCFMT_LEFT, kModuleColumnWidth);
  // The status column takes what the module column leaves: a client width of 230 gives 230 - 140 =
  // 90 pixels.
  m_listModules.InsertColumn(1, LoadText(IDS_COLUMN_STATUS), LVCFMT_LEFT, client.Width() - kModuleColumnWidth);

  // Rows go in at the top, so the list reads Screen, EMail, DDE, Sound.
  BOOL any = FALSE;
  for (int kind : {MODULE_KIND_SOUND, MODULE_KIND_DDE, MODULE_KIND_EMAIL, MODULE_KIND_SCREEN}) {
    if (!IsAvailable(kind)) continue;
    // The kind is stored as item data because a missing module shifts the rows, so a row number
    // does not tell the kind. Rows start with the inactive image until the refresh below.
    m_listModules.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, LoadText(ModuleNameId(kind)), 0, 0,
                             kind - 1 + kInactiveImageOffset, kind);
    any = TRUE;
  }
  if (any) m_listModules.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnableButtons(any);
  RefreshModuleList();
  return TRUE;
}

void CHealthAlertConfigDlg::EnableButtons(BOOL bEnable) {
  for (CButton* button : {&m_btnConfigure, &m_btnSchedule, &m_btnTest})
    if (button->GetSafeHwnd()) button->EnableWindow(bEnable);
}

// A module counts as active only if it says so itself and its timetable has at least one hour set.
// A failed call is reported and leaves the row inactive, and the loop goes on with the next row.
void CHealthAlertConfigDlg::RefreshModuleList() {
  if (!m_listModules.GetSafeHwnd()) return;  // the sheet closed while a module was called
  orlix::alerts::ModuleCallScope call;
  for (int row = m_listModules.GetItemCount() - 1; row >= 0; --row) {
    const int kind = static_cast<int>(m_listModules.GetItemData(row));
    CTrapModuleDriver* driver = GetDriver(kind);
    if (!driver) continue;
    // The dialog object serves only as a holder for the stored timetable here; no window is
    // opened.
    CAlertTimetableDlg timetable(kind);
    timetable.LoadTimetable(timetable.m_cells);
    BOOL active = FALSE;
    try {
      active = driver->bIsActive() && timetable.IsAnyHourSet();
    } catch (const ModuleCallError& e) {
      orlix::alerts::ReportModuleFailure(*driver, "bIsActive", e.what());
    }
    // The call above may have let the page close, and then there is no list left to write to.
    if (!m_listModules.GetSafeHwnd()) return;
    m_listModules.SetItem(row, 0, LVIF_IMAGE, nullptr, kind - 1 + (active ? 0 : kInactiveImageOffset), 0, 0, 0);
    m_listModules.SetItemText(row, 1, LoadText(active ? IDS_MODULE_ACTIVE : IDS_MODULE_INACTIVE));
  }
}

int CHealthAlertConfigDlg::SelectedKind() const {
  if (!m_listModules.GetSafeHwnd()) return 0;
  const int row = m_listModules.GetNextItem(-1, LVNI_SELECTED);
  return row < 0 ? 0 : static_cast<int>(m_listModules.GetItemData(row));
}

void CHealthAlertConfigDlg::OnConfigure() {
  const int kind = SelectedKind();
  CTrapModuleDriver* driver = GetDriver(kind);
  if (!driver || orlix::alerts::ModuleCallRunning()) return;
  {
    // The inner block ends this scope before RefreshModuleList opens its own.
    orlix::alerts::ModuleCallScope call;
    try {
      driver->Configure(static_cast<long>(reinterpret_cast<std::intptr_t>(GetSafeHwnd())));
    } catch (const ModuleCallError& e) {
      orlix::alerts::ReportModuleFailure(*driver, "Configure", e.what());
    }
  }
  RefreshModuleList();
}

// The dialog opens even while a module call is running; only the refresh is left out then. The
// refresh does not depend on how the dialog was closed.
void CHealthAlertConfigDlg::OnSchedule() {
  const int kind = SelectedKind();
  if (!kind) return;
  CAlertTimetableDlg dlg(kind);
  dlg.DoModal();
  if (!orlix::alerts::ModuleCallRunning()) RefreshModuleList();
}

// Outside the scheduled hours, or with no hour set, the module is not called and the user gets no
// message; only the list is refreshed.
void CHealthAlertConfigDlg::OnTest() {
  const int kind = SelectedKind();
  CTrapModuleDriver* driver = GetDriver(kind);
  if (!driver || orlix::alerts::ModuleCallRunning()) return;
  const CString text = LoadText(IDS_TEST_MESSAGE);
  CAlertTimetableDlg timetable(kind);
  timetable.LoadTimetable(timetable.m_cells);
  // The test goes by the timetable as an alert does, but not by bIsActive.
  if (timetable.IsScheduledAt(CTime(orlix::alerts::Now())) && timetable.IsAnyHourSet()) {
    orlix::alerts::ModuleCallScope call;
    try {
      driver->Trap(text, text, text);
    } catch (const ModuleCallError& e) {
      orlix::alerts::ReportModuleFailure(*driver, "Trap", e.what());
    }
  }
  RefreshModuleList();
}

// The selected row decides, not the place of the click, so a double click with nothing selected
// does nothing.
void CHealthAlertConfigDlg::OnDblClkModuleList(NMHDR*, LRESULT* pResult) {
  OnSchedule();
  if (pResult) *pResult = 0;
}

// Moving the selection notifies separately for the row that loses it and the row that gains it.
// Asking the list for its present selection lets the last notification settle the button state.
void CHealthAlertConfigDlg::OnItemChangedModuleList(NMHDR*, LRESULT* pResult) {
  EnableButtons(m_listModules.GetNextItem(-1, LVNI_SELECTED) >= 0);
  if (pResult) *pResult = 0;
}

void CHealthAlertConfigDlg::WinHelp(DWORD_PTR, UINT) { OpenHowToHelp(HELP_ID_HEALTH_ALERTS); }

/*
 * Shows the document's servers in a list control and carries out the commands on the selected one.
 * Each row keeps a pointer to its record as item data; the document owns the record, so a row must
 * not outlive it. Rows are made by AddServerItem, called from OnUpdate for one new record or for
 * the whole list, and are rewritten in place by RefreshAll after the property sheet closes. The
 * commands reach their record through SelectedServer and do nothing when no row is selected.
 */
#include "server_manager_view.h"

#include "app.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_pages.h"
#include "server_properties.h"

namespace {

// The mask has a fixed length, so the column does not give away how long the community is.
constexpr const char* kCommunityMask = "********";

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Type text and image of a server type; an unknown type has no text and the
// first image.
void TypeTextAndImage(int type, CString& text, int& image) {
  // The image number is an index into both image lists, so the two bitmaps have to hold their
  // pictures in this same order.
  switch (type) {
    case SERVER_TYPE_RV3100: text = LoadText(IDS_RV3100); image = 0; break;
    case SERVER_TYPE_RV5300: text = LoadText(IDS_RV5300); image = 1; break;
    case SERVER_TYPE_RV6500: text = LoadText(IDS_RV6500); image = 2; break;
    default: text.Empty(); image = 0; break;
  }
}

}  // namespace

IMPLEMENT_DYNCREATE(CServerManagerView, CListView)

BEGIN_MESSAGE_MAP(CServerManagerView, CListView)
  ON_WM_CONTEXTMENU()
  ON_NOTIFY_REFLECT(NM_RETURN, OnReturn)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
  ON_COMMAND(ID_SERVER_CONNECT, OnConnect)
  ON_COMMAND(ID_SERVER_PROPERTIES, OnProperties)
  ON_COMMAND(ID_SERVER_DELETE, OnDeleteServer)
  ON_COMMAND(ID_VIEW_LARGEICONS, OnViewLargeIcons)
  ON_COMMAND(ID_VIEW_SMALLICONS, OnViewSmallIcons)
  ON_COMMAND(ID_VIEW_LIST, OnViewList)
  ON_COMMAND(ID_VIEW_DETAILS, OnViewDetails)
  ON_UPDATE_COMMAND_UI(ID_SERVER_CONNECT, OnUpdateNeedSelection)
  ON_UPDATE_COMMAND_UI(ID_SERVER_DELETE, OnUpdateNeedSelection)
  ON_UPDATE_COMMAND_UI(ID_SERVER_PROPERTIES, OnUpdateNeedSelection)
  ON_UPDATE_COMMAND_UI(ID_VIEW_LIST, OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

CServerManagerView::CServerManagerView() = default;
CServerManagerView::~CServerManagerView() = default;

CServerManagerDoc* CServerManagerView::GetDocument() const {
  return static_cast<CServerManagerDoc*>(m_pDocument);
}

void CServerManagerView::OnDraw(CDC*) {}

void CServerManagerView::OnInitialUpdate() {
  CListView::OnInitialUpdate();
  CListCtrl& list = GetListCtrl();
  ModifyStyle(0, LVS_SINGLESEL | LVS_AUTOARRANGE | LVS_NOSORTHEADER);
  CRect client;
  GetClientRect(&client);
  // Four equal columns: a client width of 402 gives 100 each, and the remaining 2 pixels stay free
  // at the right.
  const int width = client.Width() / 4;
  list.InsertColumn(0, LoadText(IDS_LOCAL_NAME_HEADING), LVCFMT_LEFT, width);
  list.InsertColumn(1, LoadText(IDS_SERVER_TYPE_HEADING), LVCFMT_LEFT, width);
  list.InsertColumn(2, LoadText(IDS_IP_ADDRESS_HEADING), LVCFMT_LEFT, width);
  list.InsertColumn(3, LoadText(IDS_COMMUNITY_HEADING), LVCFMT_LEFT, width);
  // The bitmaps are strips cut into images 32 and 16 pixels wide, with white as the transparent
  // colour. The lists are members of the view because the control keeps using them after this
  // method returns.
  m_imageListLarge.Create(IDB_SERVERS_LARGE, 32, 0, RGB(255, 255, 255));
  m_imageListSmall.Create(IDB_SERVERS_SMALL, 16, 0, RGB(255, 255, 255));
  list.SetImageList(&m_imageListLarge, LVSIL_NORMAL);
  list.SetImageList(&m_imageListSmall, LVSIL_SMALL);
}

void CServerManagerView::AddServerItem(CServerProperties* pServer) {
  if (!pServer) return;
  CListCtrl& list = GetListCtrl();
  CString typeText;
  int image = 0;
  TypeTextAndImage(pServer->GetServerType(), typeText, image);
  // The row is appended, and the index that InsertItem returns is used from here on, since the
  // control decides where the row finally stands.
  const int item = list.InsertItem(list.GetItemCount(), pServer->GetLocalName(), image);
  list.SetItemText(item, 1, typeText);
  list.SetItemText(item, 2, pServer->GetIPAddress());
  list.SetItemText(item, 3, kCommunityMask);
  // This pointer is how SelectedServer and RefreshAll get back from a row to its record.
  list.SetItemData(item, reinterpret_cast<DWORD_PTR>(pServer));
}

// Chooses between two kinds of update by the type of the hint. A server record, as sent by
// OnNewServer, adds one row and leaves the others and the selection alone; anything else,
// including null, clears the list and rebuilds it from the document.
void CServerManagerView::OnUpdate(CView*, LPARAM, CObject* pHint) {
  if (auto* server = dynamic_cast<CServerProperties*>(pHint)) {
    AddServerItem(server);
    return;
  }
  CListCtrl& list = GetListCtrl();
  // Removes rows only; the records stay in the document's list.
  list.DeleteAllItems();
  CServerManagerDoc* doc = GetDocument();
  if (!doc) return;
  CObList& servers = doc->GetServerList();
  POSITION pos = servers.GetHeadPosition();
  while (pos) AddServerItem(static_cast<CServerProperties*>(servers.GetNext(pos)));
}

// Rewrites the texts and images of the existing rows without removing any, so order and selection
// survive. It does not pick up added or deleted records; that is the work of OnUpdate.
void CServerManagerView::RefreshAll() {
  CListCtrl& list = GetListCtrl();
  const int count = list.GetItemCount();
  for (int item = 0; item < count; ++item) {
    auto* server = reinterpret_cast<CServerProperties*>(list.GetItemData(item));
    if (!server) continue;
    CString typeText;
    int image = 0;
    TypeTextAndImage(server->GetServerType(), typeText, image);
    list.SetItem(item, 0, LVIF_TEXT | LVIF_IMAGE, server->GetLocalName(), image, 0, 0, 0);
    list.SetItemText(item, 1, typeText);
    list.SetItemText(item, 2, server->GetIPAddress());
    list.SetItemText(item, 3, kCommunityMask);
  }
  // With an empty list the last index would be -1, hence the test.
  if (count > 0) list.RedrawItems(0, count - 1);
  UpdateWindow();
}

// Returns the record of the selected row, or null when there is none. pItem is written only on
// success, so a caller has to test the result before using the index.
CServerProperties* CServerManagerView::SelectedServer(int* pItem) const {
  CListCtrl& list = const_cast<CServerManagerView*>(this)->GetListCtrl();
  POSITION pos = list.GetFirstSelectedItemPosition();
  if (!pos) return nullptr;
  const int item = list.GetNextSelectedItem(pos);
  if (pItem) *pItem = item;
  return reinterpret_cast<CServerProperties*>(list.GetItemData(item));
}

void CServerManagerView::OnConnect() {
  CServerProperties* server = SelectedServer();
  if (!server) return;
  if (COrlixApp* app = GetOrlixApp()) app->OpenServer(*server);
}

void CServerManagerView::OnReturn(NMHDR*, LRESULT* pResult) {
  OnConnect();
  *pResult = 0;
}

void CServerManagerView::OnDblClk(NMHDR*, LRESULT* pResult) {
  OnConnect();
  *pResult = 0;
}

void CServerManagerView::OnProperties() {
  CServerProperties* server = SelectedServer();
  if (!server) return;
  CPropertySheetWithHelp sheet("Server Properties", nullptr, 0);
  CLocalNameDlg namePage;
  CServerTypeDlg typePage;
  CIPAddressDlg addressPage;
  CSnmpSettingsDlg snmpPage;
  // SetProperties copies the record's values into the page, so it has to come before DoModal, when
  // the page first fills its controls.
  namePage.SetProperties(server);
  sheet.AddPage(&namePage);
  typePage.SetProperties(server);
  sheet.AddPage(&typePage);
  addressPage.SetProperties(server);
  sheet.AddPage(&addressPage);
  snmpPage.SetProperties(server);
  sheet.AddPage(&snmpPage);
  sheet.DoModal();
  // Runs whatever button closed the sheet, because Apply may have changed the record before the
  // user pressed Cancel.
  RefreshAll();
}

void CServerManagerView::OnDeleteServer() {
  int item = -1;
  CServerProperties* server = SelectedServer(&item);
  if (!server) return;
  // The registry key goes first, while the record that identifies it still exists. Without this
  // step the server would be back at the next LoadServers.
  server->DeleteKey();
  // Open server windows hold copies of their own, so the record can go now.
  if (CServerManagerDoc* doc = GetDocument()) {
    CObList& servers = doc->GetServerList();
    if (POSITION pos = servers.Find(server)) servers.RemoveAt(pos);
  }
  delete server;
  GetListCtrl().DeleteItem(item);
}

// The old mode bits have to be cleared as well as the new ones set: LVS_ICON is 0, so large icons
// are chosen by the clearing alone.
void CServerManagerView::SetViewType(DWORD dwType) { ModifyStyle(LVS_TYPEMASK, dwType); }

void CServerManagerView::OnViewLargeIcons() { SetViewType(LVS_ICON); }
void CServerManagerView::OnViewSmallIcons() { SetViewType(LVS_SMALLICON); }
void CServerManagerView::OnViewList() { SetViewType(LVS_LIST); }
void CServerManagerView::OnViewDetails() { SetViewType(LVS_REPORT); }

void CServerManagerView::OnUpdateNeedSelection(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetListCtrl().GetSelectedCount() != 0);
}

void CServerManagerView::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// The returned popup belongs to the menu passed in, so the caller has to keep that object alive
// while the popup is shown.
CMenu* CServerManagerView::PrepareContextMenu(CMenu& menu) {
  if (!menu.LoadMenu(IDR_SERVERLISTTYPE)) return nullptr;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return nullptr;
  popup->DeleteMenu(ID_APP_EXIT, MF_BYCOMMAND);
  // The Server menu has entries 0 to 7. With Exit (7) gone, position 6 is the separator that stood
  // before it, and the menu now ends with Properties. A separator has no command id to delete it
  // by, so this number has to follow changes to the Server popup in WindowMenu.
  popup->DeleteMenu(6, MF_BYPOSITION);
  return popup;
}

void CServerManagerView::OnContextMenu(CWnd*, CPoint point) {
  // Commands from the popup go to the main window, which passes them to the active child window;
  // activating this frame first makes them arrive at this view.
  if (CFrameWnd* frame = GetParentFrame()) frame->ActivateFrame();
  GetListCtrl().UpdateWindow();
  CMenu menu;
  if (CMenu* popup = PrepareContextMenu(menu))
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
}

IMPLEMENT_DYNCREATE(CServerManagerViewFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CServerManagerViewFrame, CMDIChildWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CServerManagerViewFrame::CServerManagerViewFrame() = default;
CServerManagerViewFrame::~CServerManagerViewFrame() = default;

// The base handler is not called, so the frame is not destroyed and the view and its document stay
// in place.
void CServerManagerViewFrame::OnClose() { ShowWindow(SW_SHOWMINIMIZED); }

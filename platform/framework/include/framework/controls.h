// Common controls: image lists, list control, tree control.
#pragma once

#include "framework/collections.h"
#include "framework/wnd.h"

// Declares an image list and the list and tree controls, with the flag values, item records and
// notification records they share with their callers. Both controls are CWnd classes that override
// CreateControlWidget to supply a Qt widget and OnStyleChanged to receive style changes, and both
// reach their private state through impl(). Callers describe rows, columns and tree items with
// records whose mask selects fields. Notification records start with an NMHDR, so a handler
// entered through ON_NOTIFY can cast the header pointer to the full record that belongs to its
// code.
class QIcon;
class QImage;

using HICON = QIcon*;

// Image lists.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
// The depth flags equal the bits per pixel: 0x18 is 24 and 0x20 is 32. They leave bit 0 clear, so
// ILC_MASK can be combined with them.
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Copying is disabled because the class holds a raw Impl pointer, which a member-wise copy would
// share between two lists.
class CImageList : public CObject {
 public:
  CImageList();
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  // Cuts bitmap nBitmapID into images cx pixels wide; crMask becomes transparent.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL DeleteImageList();
  int Add(CBitmap* pbmImage, COLORREF crMask);
  // Write a black crMask for the other overload as a typed COLORREF: a bare literal 0 converts
  // equally well to a null pbmMask, and the call becomes ambiguous.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(HICON hIcon);
  int Add(const QImage& image);  // one image of the list's size
  BOOL Remove(int nImage);
  int GetImageCount() const;
  CSize GetImageSize() const;
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  // The image as an icon / image for Qt views; null icon for a bad index.
  QIcon GetQIcon(int nImage) const;
  QImage GetQImage(int nImage) const;
  void* m_hImageList = nullptr;  // non-null while the list exists

 private:
  struct Impl;
  // Impl is only declared here, so its layout can change without touching the users of this
  // header.
  Impl* m_p = nullptr;
};

// List control.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
// The view modes are numbers in two bits, not separate flags: LVS_LIST (3) contains the bits of
// LVS_REPORT (1) and LVS_SMALLICON (2). Mask first, then compare for equality; style 0x0005 gives
// 1, report view, with LVS_SINGLESEL also set.
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_FOCUSED = 0x0001;
constexpr int LVNI_SELECTED = 0x0002;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;

// Notification codes.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
// Negative codes wrap to the top of the unsigned range, here 0xFFFFFFFD, which keeps them apart
// from small WM_COMMAND codes such as BN_CLICKED. The cast matches the UINT type of NMHDR::code
// and of the map entry's nCode.
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-406);
constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);
constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// mask takes LVIF_ bits naming the fields that count; the others need not be filled in.
struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  // Names the bits of state that are meant. With state 0x0002 and stateMask 0x0003, selected is on
  // and focused is off; other bits are not addressed.
  UINT stateMask;
  char* pszText;
  // Capacity of pszText when text is being fetched into the caller's buffer.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
// mask takes LVCF_ bits, which are numbered differently from LVIF_: 0x0004 means text here but
// lParam in an LVITEM, so the two families cannot be swapped.
struct LVCOLUMN {
  UINT mask;
  int fmt;
  int cx;
  char* pszText;
  int cchTextMax;
  int iSubItem;
};
// flags decides whether psz or lParam is the search key.
struct LVFINDINFO {
  UINT flags;
  const char* psz;
  LPARAM lParam;
};
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare with uOldState to find a real change: a row has just been selected when LVIS_SELECTED
  // is set here and clear there.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using NM_LISTVIEW = NMLISTVIEW;
using NMITEMACTIVATE = NMLISTVIEW;
// Its layout departs from NMLISTVIEW right after hdr, so an LVN_KEYDOWN handler must cast to this
// type.
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LV_KEYDOWN = NMLVKEYDOWN;

// A list with four view modes over one set of rows. The view mode follows the
// LVS_TYPEMASK bits of the window style (ModifyStyle / SetWindowLong).
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl();
  ~CListCtrl() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  BOOL DeleteColumn(int nCol);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  int GetColumnCount() const;  // our addition (the header control's count)

  int InsertItem(int nItem, const char* lpszItem);
  int InsertItem(int nItem, const char* lpszItem, int nImage);
  int InsertItem(const LVITEM* pItem);
  int InsertItem(UINT nMask, int nItem, const char* lpszItem, UINT nState, UINT nStateMask, int nImage,
                 LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // The body is empty: a call neither adds rows nor reserves room for them.
  void SetItemCount(int nItems) {}

  BOOL SetItemText(int nItem, int nSubItem, const char* lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, char* lpszText, int nLen) const;
  BOOL SetItem(const LVITEM* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, const char* lpszItem, int nImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  BOOL GetItem(LVITEM* pItem) const;
  // The value is as wide as a pointer, so a row can carry an object's address.
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  int GetItemImage(int nItem) const;  // our addition

  // The search begins after nItem, so -1 starts at the first row, and feeding each result back in
  // walks the matches until -1 comes back.
  int GetNextItem(int nItem, int nFlags) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  // Takes pos by reference to advance it. The token belongs to this control and must not be handed
  // to a list or map from collections.h.
  int GetNextSelectedItem(POSITION& pos) const;
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL RedrawItems(int nFirst, int nLast);
  BOOL Arrange(UINT nCode);
  int GetTopIndex() const;

  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;

  // A view change is a difference between the two styles within LVS_TYPEMASK: 0x0001 to 0x0003
  // goes from report to list.
  void OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) override;
  // The view mode in effect (LVS_ICON...), as the widget shows it.
  DWORD GetViewType() const;

  // Shares another control's window (list views use their control this way).
  void ShareWidgetOf(CWnd* owner);

 protected:
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;

 public:
  struct Impl;
  // Although const, it gives a pointer to a mutable Impl, so const methods can alter the state
  // through it.
  Impl* impl() const;
};

// Tree control.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
// The TVI_ values are markers, not addresses, and must be recognised by comparison before a handle
// is dereferenced. Going through intptr_t sign-extends them to the full pointer width. TVI_ROOT
// stands for a parent; the other three stand for a place among siblings. They are macros because a
// constexpr cannot hold a reinterpret_cast to a pointer.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD)))
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
// TVGN_ codes are plain numbers to compare for equality: TVGN_PARENT (3) has the bits of both
// TVGN_NEXT (1) and TVGN_PREVIOUS (2).
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE and TVE_EXPAND together, so a bit test for either also matches a toggle;
// compare the whole code.
constexpr UINT TVE_TOGGLE = 0x0003;

// Works like LVITEM but with TVIF_ bits in mask, where 0x0008 is state and 0x0010 the handle. The
// item is identified by hItem, not by an index.
struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
struct TVINSERTSTRUCT {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEM item;
};
// Carries the items on both sides of a change, so a TVN_SELCHANGED handler can finish with itemOld
// before it turns to itemNew.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};
using NM_TREEVIEW = NMTREEVIEW;
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using TV_KEYDOWN = NMTVKEYDOWN;

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  CTreeCtrl();
  ~CTreeCtrl() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  HTREEITEM InsertItem(const TVINSERTSTRUCT* lpInsertStruct);
  HTREEITEM InsertItem(UINT nMask, const char* lpszItem, int nImage, int nSelectedImage, UINT nState,
                       UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  // With the defaults, the new item goes last at the top level.
  HTREEITEM InsertItem(const char* lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(const char* lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  UINT GetCount() const;

  BOOL SetItemText(HTREEITEM hItem, const char* lpszItem);
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL GetItem(TVITEM* pItem) const;
  BOOL SetItem(TVITEM* pItem);

  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  // Together with GetRootItem and GetChildItem this walks the tree, null ending each run of
  // siblings. When deleting along the way, fetch the next sibling first, as the handle of a
  // deleted item is no longer usable.
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  HTREEITEM GetSelectedItem() const;
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  BOOL SelectItem(HTREEITEM hItem);
  BOOL Select(HTREEITEM hItem, UINT nCode);
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  BOOL EnsureVisible(HTREEITEM hItem);
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;

  void ShareWidgetOf(CWnd* owner);
  // Lines, buttons and lines at root follow the style as it changes.
  void OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) override;

 protected:
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;

 public:
  struct Impl;
  Impl* impl() const;
};

// Image lists, the list control and the tree control on Qt's item views.
#include "framework/controls.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

#include <map>
#include <tuple>

#include "wnd_internal.h"

using namespace orlix_fw;

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

// CImageList
struct CImageList::Impl {
  // Size of one image. Every stored image is cut or scaled to it, so the images can share one
  // index and one icon size.
  QSize size;
  std::vector<QImage> images;
  // One icon per image, made on first use and shared by every item that shows
  // it: a long list would otherwise hold a pixmap per row.
  mutable std::vector<QIcon> icons;
};

CImageList::CImageList() = default;
CImageList::~CImageList() { DeleteImageList(); }

// Builds the list from a horizontal strip: cx is the width of one image, and the bitmap's height
// is the height of all of them.
BOOL CImageList::Create(UINT nBitmapID, int cx, int, COLORREF crMask) {
  CBitmap bmp;
  // The bitmap is loaded before the old list is dropped, so a failed load leaves the existing list
  // as it was.
  if (cx <= 0 || !bmp.LoadBitmap(nBitmapID)) return FALSE;
  DeleteImageList();
  m_p = new Impl;
  m_p->size = QSize(cx, bmp.GetImage().height());
  m_hImageList = m_p;
  // Every window of a kind makes the same list from the same bitmap: the
  // images and their icons are made once and shared (Qt copies them only when
  // one list changes its own).
  const QImage& source = bmp.GetImage();
  const std::size_t bits = source.isNull() ? 0 : static_cast<std::size_t>(source.sizeInBytes());
  // The picture's dimensions and a hash of its pixels belong to the key, so the resource number
  // alone does not decide that two lists are the same. The width and the mask colour count too,
  // since they change how the strip is cut and which pixels become transparent.
  const std::tuple<UINT, int, COLORREF, int, int, std::size_t> key{
      nBitmapID, cx, crMask, source.width(), source.height(), bits ? qHashBits(source.constBits(), bits) : 0};
  static std::map<decltype(key), Impl> made;
  auto it = made.find(key);
  if (it == made.end()) {
    Add(&bmp, crMask);
    // Fills the icon cache before the copy below is stored; otherwise later lists would copy empty
    // icon slots and each make its own pixmaps.
    for (int i = 0; i < GetImageCount(); ++i) GetQIcon(i);
    made.emplace(key, *m_p);
  } else {
    *m_p = it->second;
  }
  return TRUE;
}

// Starts an empty list of a fixed image size; the images come later through Add.
BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return FALSE;
  DeleteImageList();
  m_p = new Impl;
  m_p->size = QSize(cx, cy);
  m_hImageList = m_p;
  return TRUE;
}

// Also runs from the destructor and before a list is created again. Controls hold plain pointers
// to CImageList objects, so replacing the contents does not by itself refresh icons they already
// show.
BOOL CImageList::DeleteImageList() {
  if (!m_p) return FALSE;
  delete m_p;
  m_p = nullptr;
  m_hImageList = nullptr;
  return TRUE;
}

// Cuts a strip into images and returns the index of the first one added, or -1 if the strip was
// too narrow to give even one.
int CImageList::Add(CBitmap* bmp, COLORREF crMask) {
  if (!m_p || !bmp) return -1;
  QImage strip = bmp->GetImage().convertToFormat(QImage::Format_ARGB32);
  if (crMask != CLR_NONE && crMask != CLR_DEFAULT) {
    // COLORREF keeps red in the low byte and QRgb keeps blue there, so the colour is rebuilt
    // channel by channel: RGB(255, 128, 0) is 0x0080FF as a COLORREF but 0xFF8000 in the pixels.
    // The comparison leaves alpha out, and a match becomes fully transparent.
    QRgb mask = qRgb(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask));
    for (int y = 0; y < strip.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
      for (int x = 0; x < strip.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) line[x] = 0;
    }
  }
  int first = GetImageCount();
  int w = m_p->size.width();
  // Only whole images are taken: a strip 50 pixels wide with images of 16 gives three, at 0, 16
  // and 32, and drops the last two columns.
  for (int x = 0; x + w <= strip.width(); x += w) m_p->images.push_back(strip.copy(x, 0, w, m_p->size.height()));
  // The cached icons are matched to images by index alone, so any change to the images empties the
  // cache. GetQIcon compares just the two sizes and would not notice a removal followed by an
  // addition.
  m_p->icons.clear();
  return GetImageCount() > first ? first : -1;
}

int CImageList::Add(CBitmap* bmp, CBitmap*) { return Add(bmp, CLR_NONE); }

int CImageList::Add(HICON hIcon) {
  if (!m_p || !hIcon) return -1;
  // An icon may supply a pixmap smaller than asked for; the QImage overload then scales it to the
  // list's size.
  return Add(hIcon->pixmap(m_p->size).toImage());
}

// Scales to the exact image size without keeping the proportions, so a 32 by 16 picture in a 16 by
// 16 list is squeezed sideways.
int CImageList::Add(const QImage& image) {
  if (!m_p || image.isNull()) return -1;
  m_p->images.push_back(image.scaled(m_p->size).convertToFormat(QImage::Format_ARGB32));
  m_p->icons.clear();
  return GetImageCount() - 1;
}

// An index of -1 removes all images. Removing a single one moves the later images down by one, so
// indexes that items have stored beyond it then mean a different picture.
BOOL CImageList::Remove(int n) {
  if (!m_p) return FALSE;
  m_p->icons.clear();
  if (n == -1) {
    m_p->images.clear();
    return TRUE;
  }
  if (n < 0 || n >= GetImageCount()) return FALSE;
  m_p->images.erase(m_p->images.begin() + n);
  return TRUE;
}

// Returns 0 when there is no list, which is why the range checks in Draw, GetQIcon and GetQImage
// also protect their use of m_p.
int CImageList::GetImageCount() const { return m_p ? static_cast<int>(m_p->images.size()) : 0; }
CSize CImageList::GetImageSize() const { return m_p ? CSize(m_p->size.width(), m_p->size.height()) : CSize(); }

BOOL CImageList::Draw(CDC* pDC, int n, POINT pt, UINT) {
  if (!pDC || n < 0 || n >= GetImageCount()) return FALSE;
  return pDC->DrawImage(pt.x, pt.y, m_p->images[static_cast<size_t>(n)]);
}

// Makes the icon on first request and keeps it in the mutable cache, so a const call may still
// write to the list. An index out of range gives a null icon, which an item shows as no picture.
QIcon CImageList::GetQIcon(int n) const {
  if (n < 0 || n >= GetImageCount()) return QIcon();
  if (m_p->icons.size() != m_p->images.size()) m_p->icons.assign(m_p->images.size(), QIcon());
  QIcon& icon = m_p->icons[static_cast<size_t>(n)];
  if (icon.isNull()) icon = QIcon(QPixmap::fromImage(m_p->images[static_cast<size_t>(n)]));
  return icon;
}

QImage CImageList::GetQImage(int n) const {
  if (n < 0 || n >= GetImageCount()) return QImage();
  return m_p->images[static_cast<size_t>(n)];
}

// List control widget: one model, a report view and an icon/list view.
namespace {
// Values kept on the cell in column 0 of each row: the caller's item data, and the image index
// from which RefreshIcon makes the visible icon.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
}  // namespace

// The Qt widget behind CListCtrl. Both views sit in one stack and show the same model, so changing
// the view style swaps the visible page and keeps items, texts and selection. The row's own data
// lives on its first cell. Selection changes, keys and clicks go to the parent window as WM_NOTIFY
// style structures through NotifyParent.
struct CListCtrl::Impl : public QWidget {
  QStandardItemModel model;
  QTreeView* report;
  QListView* icons;
  QStackedLayout* stack;
  // The image lists are borrowed: the widget never deletes them, and they must outlive their use
  // here, because RefreshIcon reads them again on later changes.
  CImageList* normal = nullptr;
  CImageList* small = nullptr;
  CImageList* state = nullptr;
  DWORD style = 0;

  Impl(DWORD s, QWidget* parent) : QWidget(parent), style(s) {
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    report = new QTreeView;
    icons = new QListView;
    report->setModel(&model);
    icons->setModel(&model);
    // This must follow both setModel calls: setModel gives a view a fresh selection model, and a
    // shared one has to belong to the same model as the view. Afterwards the report's selection
    // model speaks for both views.
    icons->setSelectionModel(report->selectionModel());
    report->setRootIsDecorated(false);
    report->setUniformRowHeights(true);
    report->setItemsExpandable(false);
    report->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The icon modes share the report's selection: a click there selects the whole row too.
    icons->setSelectionBehavior(QAbstractItemView::SelectRows);
    report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report->header()->setStretchLastSection(false);
    report->setAllColumnsShowFocus(true);
    stack->addWidget(report);
    stack->addWidget(icons);
    // Keys arrive at the view itself but mouse events at its viewport, so the filter is installed
    // on both objects of each view.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(report), static_cast<QAbstractItemView*>(icons)}) {
      v->installEventFilter(this);
      v->viewport()->installEventFilter(this);
      QObject::connect(v, &QAbstractItemView::doubleClicked, this, [this]() { Notify(NM_DBLCLK); });
    }
    // One connection is enough, since the views share the selection model. Deselected rows are
    // reported before selected ones, so a handler sees the old row go before the new one comes.
    QObject::connect(report->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this](const QItemSelection& sel, const QItemSelection& desel) {
                       // Whole rows are selected, so a row of three columns yields three indexes;
                       // testing for column 0 makes that one notification per row.
                       for (const QModelIndex& i : desel.indexes())
                         if (i.column() == 0) ItemChanged(i.row(), 0, LVIS_SELECTED);
                       for (const QModelIndex& i : sel.indexes())
                         if (i.column() == 0) ItemChanged(i.row(), LVIS_SELECTED, 0);
                     });
    // Comes last because it works on the stack and on both views.
    ApplyStyle();
  }

  // Sends a notification that carries the current row, or -1 if there is none. The current row
  // comes from the shared selection model, so it is right in the icon modes too.
  void Notify(UINT code) {
    NMLISTVIEW nm{};
    nm.hdr.code = code;
    nm.iItem = report->currentIndex().isValid() ? report->currentIndex().row() : -1;
    NotifyParent(this, &nm.hdr);
  }
  // Tells the parent that a row's selection flipped. The item data is sent along so that a handler
  // need not look it up, and is 0 when the row is not in the model.
  void ItemChanged(int row, UINT newState, UINT oldState) {
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = row;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = Row0(row) ? Row0(row)->data(kDataRole).value<qlonglong>() : 0;
    NotifyParent(this, &nm.hdr);
  }

  // Watches the views' events without consuming them: the base call returns false, so the view
  // handles the event afterwards. A handler in the parent therefore runs before the view has acted
  // on the key or the button release.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* ke = static_cast<QKeyEvent*>(e);
      if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
        // Enter is reported as NM_RETURN in place of LVN_KEYDOWN, not in addition to it.
        Notify(NM_RETURN);
      } else {
        NMLVKEYDOWN nm{};
        nm.hdr.code = LVN_KEYDOWN;
        nm.wVKey = static_cast<WORD>(VirtualKeyFromQt(ke->key()));
        // A zero code means that the Qt key has no virtual key here, and the parent is not told.
        if (nm.wVKey) NotifyParent(this, &nm.hdr);
      }
    } else if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
      Notify(NM_RCLICK);
    } else if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      // A click goes to the click notification after the view's own selection.
    }
    return QWidget::eventFilter(o, e);
  }

  // The common range check for rows: null for a row outside the model. Callers use it both to
  // validate an index and to reach the cell with the row's data.
  QStandardItem* Row0(int row) const { return row >= 0 && row < model.rowCount() ? model.item(row, 0) : nullptr; }

  // The view type is a small number inside the style word, not a set of separate bits, so it has
  // to be masked out and compared as a whole.
  DWORD ViewType() const { return style & LVS_TYPEMASK; }

  // Brings both views in line with the style word and the image lists. It runs at creation, after
  // a style change and after a new image list, so it must set each property again and not rely on
  // earlier values.
  void ApplyStyle() {
    DWORD type = ViewType();
    auto mode = (style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    // Both views get the same mode, as they act on one shared selection.
    report->setSelectionMode(mode);
    icons->setSelectionMode(mode);
    report->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    report->header()->setVisible(!(style & LVS_NOCOLUMNHEADER));
    if (type == LVS_REPORT) {
      stack->setCurrentWidget(report);
    } else {
      stack->setCurrentWidget(icons);
      icons->setModelColumn(0);
      icons->setResizeMode(QListView::Adjust);
      icons->setWrapping(true);
      if (type == LVS_ICON) {
        icons->setViewMode(QListView::IconMode);
        // Icon mode lets the user drag icons about by default; static movement keeps them in the
        // layout.
        icons->setMovement(QListView::Static);
        icons->setFlow(QListView::LeftToRight);
        icons->setGridSize(QSize(80, 70));
        icons->setIconSize(normal ? QSize(normal->GetImageSize().cx, normal->GetImageSize().cy) : QSize(32, 32));
      } else {
        icons->setViewMode(QListView::ListMode);
        // An invalid size removes the fixed grid that icon mode may have left behind, so that rows
        // take their natural size.
        icons->setGridSize(QSize());
        // Small icons run across and wrap downwards; the list type fills a column from top to
        // bottom before starting the next.
        icons->setFlow(type == LVS_SMALLICON ? QListView::LeftToRight : QListView::TopToBottom);
        icons->setIconSize(small ? QSize(small->GetImageSize().cx, small->GetImageSize().cy) : QSize(16, 16));
      }
    }
    // A change of type can switch between the large and the small image list, so every row's icon
    // is made again.
    RefreshIcons();
  }

  // Turns the stored image index into the icon on display. Large icon view uses the normal list
  // and the other types use the small one; a missing list, a missing index or -1 leaves the row
  // without an icon.
  void RefreshIcon(int row) {
    QStandardItem* it = Row0(row);
    if (!it) return;
    int image = it->data(kImageRole).isValid() ? it->data(kImageRole).toInt() : -1;
    CImageList* list = ViewType() == LVS_ICON ? normal : small;
    it->setData(list && image >= 0 ? list->GetQIcon(image) : QIcon(), Qt::DecorationRole);
  }
  void RefreshIcons() {
    for (int r = 0; r < model.rowCount(); ++r) RefreshIcon(r);
  }
};

QWidget* AfxCreateListCtrlWidget(DWORD style, QWidget* parent) { return new CListCtrl::Impl(style, parent); }

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

// Null until the window has a widget, and also when the widget is of another kind. The methods
// below check for this and answer with a failure value or an empty result.
CListCtrl::Impl* CListCtrl::impl() const { return dynamic_cast<Impl*>(GetWidget()); }

QWidget* CListCtrl::CreateControlWidget(const char*, DWORD dwStyle, QWidget* parent) {
  return new Impl(dwStyle, parent);
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Makes this object a second front for the owner's widget: impl() then finds the same model, so
// changes through either object show in both.
void CListCtrl::ShareWidgetOf(CWnd* owner) { ShareWidget(owner->GetWidget(), owner->m_hWnd); }

// The widget keeps its own copy of the style, which ApplyStyle and SetItemState read; it has to be
// updated before the new style is applied.
void CListCtrl::OnStyleChanged(DWORD, DWORD dwNewStyle) {
  if (Impl* p = impl()) {
    p->style = dwNewStyle;
    p->ApplyStyle();
  }
}

DWORD CListCtrl::GetViewType() const { return impl() ? impl()->ViewType() : 0; }

// Inserts a column and returns the position it really got: asking for 99 in a list of three
// columns gives 3, the end.
int CListCtrl::InsertColumn(int nCol, const char* heading, int nFormat, int nWidth, int) {
  Impl* p = impl();
  if (!p || nCol < 0) return -1;
  nCol = std::min(nCol, p->model.columnCount());
  p->model.insertColumn(nCol);
  auto* h = new QStandardItem(Q(heading));
  h->setTextAlignment(nFormat == LVCFMT_RIGHT ? Qt::AlignRight : nFormat == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
  p->model.setHorizontalHeaderItem(nCol, h);
  // The model leaves the new column's cells empty in rows that already exist, so each of them is
  // given an item.
  for (int r = 0; r < p->model.rowCount(); ++r)
    if (!p->model.item(r, nCol)) p->model.setItem(r, nCol, new QStandardItem);
  // A negative width means that none was given, and the view's default stays.
  if (nWidth >= 0) p->report->setColumnWidth(nCol, nWidth);
  return nCol;
}

// Fields whose mask bit is off are not read from the structure; they become an empty heading, left
// alignment and the default width.
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* c) {
  if (!c) return -1;
  return InsertColumn(nCol, (c->mask & LVCF_TEXT) ? c->pszText : "", (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT,
                      (c->mask & LVCF_WIDTH) ? c->cx : -1);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
  Impl* p = impl();
  return p && p->model.removeColumn(nCol);
}
int CListCtrl::GetColumnWidth(int nCol) const { return impl() ? impl()->report->columnWidth(nCol) : 0; }
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  if (!impl()) return FALSE;
  impl()->report->setColumnWidth(nCol, cx);
  return TRUE;
}
int CListCtrl::GetColumnCount() const { return impl() ? impl()->model.columnCount() : 0; }

int CListCtrl::InsertItem(int nItem, const char* text) { return InsertItem(LVIF_TEXT, nItem, text, 0, 0, -1, 0); }
int CListCtrl::InsertItem(int nItem, const char* text, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, text, 0, 0, nImage, 0);
}
int CListCtrl::InsertItem(const LVITEM* i) {
  if (!i) return -1;
  return InsertItem(i->mask, i->iItem, i->pszText, i->state, i->stateMask, i->iImage, i->lParam);
}
// The other overloads end here. A position past the end is clamped, so 50 in a list of four rows
// appends at 4; the return value is the row actually used, or -1 on failure.
int CListCtrl::InsertItem(UINT mask, int nItem, const char* text, UINT state, UINT stateMask, int nImage,
                          LPARAM lParam) {
  Impl* p = impl();
  if (!p || nItem < 0) return -1;
  // Lists in the icon modes may never get a column, yet text, image and data need a cell in column
  // 0 to live on.
  if (p->model.columnCount() == 0) p->model.setColumnCount(1);
  nItem = std::min(nItem, p->model.rowCount());
  QList<QStandardItem*> row;
  for (int c = 0; c < p->model.columnCount(); ++c) {
    auto* it = new QStandardItem;
    it->setEditable(false);
    row.push_back(it);
  }
  if (mask & LVIF_TEXT) row[0]->setText(Q(text));
  if (mask & LVIF_IMAGE) row[0]->setData(nImage, kImageRole);
  // The value is stored even without LVIF_PARAM, so that an item inserted without data reads back
  // as 0.
  row[0]->setData(QVariant::fromValue<qlonglong>((mask & LVIF_PARAM) ? lParam : 0), kDataRole);
  p->model.insertRow(nItem, row);
  // The icon and the state are set after insertion, because both look up the row in the model.
  p->RefreshIcon(nItem);
  if (mask & LVIF_STATE) SetItemState(nItem, state, stateMask);
  return nItem;
}

BOOL CListCtrl::DeleteItem(int nItem) {
  Impl* p = impl();
  return p && nItem >= 0 && nItem < p->model.rowCount() && p->model.removeRow(nItem);
}
BOOL CListCtrl::DeleteAllItems() {
  Impl* p = impl();
  if (!p) return FALSE;
  p->model.removeRows(0, p->model.rowCount());
  return TRUE;
}
int CListCtrl::GetItemCount() const { return impl() ? impl()->model.rowCount() : 0; }

// Rows and columns must already exist: a column beyond the last one fails and does not widen the
// list.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* text) {
  Impl* p = impl();
  if (!p || nItem < 0 || nItem >= p->model.rowCount() || nSubItem < 0) return FALSE;
  if (nSubItem >= p->model.columnCount()) return FALSE;
  QStandardItem* it = p->model.item(nItem, nSubItem);
  if (!it) {
    it = new QStandardItem;
    p->model.setItem(nItem, nSubItem, it);
  }
  it->setText(Q(text));
  return TRUE;
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  Impl* p = impl();
  if (!p) return CString();
  QStandardItem* it = p->model.item(nItem, nSubItem);
  return it ? C(it->text()) : CString();
}
// Copies at most n - 1 bytes and always ends them with a null: "Report" in a buffer of 5 becomes
// "Repo" and returns 4. The length counts bytes, not characters.
int CListCtrl::GetItemText(int nItem, int nSubItem, char* buf, int n) const {
  if (!buf || n <= 0) return 0;
  CString t = GetItemText(nItem, nSubItem);
  int len = std::min(t.GetLength(), n - 1);
  std::memcpy(buf, t.GetString(), static_cast<size_t>(len));
  buf[len] = 0;
  return len;
}
BOOL CListCtrl::SetItem(const LVITEM* i) {
  if (!i) return FALSE;
  return SetItem(i->iItem, i->iSubItem, i->mask, i->pszText, i->iImage, i->state, i->stateMask, i->lParam);
}
// Changes only what the mask names. Image, data and state belong to the row as a whole, so they
// are applied for sub-item 0 and skipped for any other, while text works for each column.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT mask, const char* text, int nImage, UINT state,
                        UINT stateMask, LPARAM lParam) {
  Impl* p = impl();
  if (!p || !p->Row0(nItem)) return FALSE;
  if ((mask & LVIF_TEXT) && !SetItemText(nItem, nSubItem, text)) return FALSE;
  if (nSubItem == 0) {
    if (mask & LVIF_IMAGE) {
      p->Row0(nItem)->setData(nImage, kImageRole);
      p->RefreshIcon(nItem);
    }
    if (mask & LVIF_PARAM) p->Row0(nItem)->setData(QVariant::fromValue<qlonglong>(lParam), kDataRole);
    if (mask & LVIF_STATE) SetItemState(nItem, state, stateMask);
  }
  return TRUE;
}
// Fills only the fields the mask asks for. The caller provides the text buffer and its size; with
// a null buffer the text is skipped and the call still succeeds.
BOOL CListCtrl::GetItem(LVITEM* i) const {
  Impl* p = impl();
  if (!i || !p || !p->Row0(i->iItem)) return FALSE;
  if ((i->mask & LVIF_TEXT) && i->pszText) GetItemText(i->iItem, i->iSubItem, i->pszText, i->cchTextMax);
  if (i->mask & LVIF_IMAGE) i->iImage = GetItemImage(i->iItem);
  if (i->mask & LVIF_PARAM) i->lParam = static_cast<LPARAM>(GetItemData(i->iItem));
  if (i->mask & LVIF_STATE) i->state = GetItemState(i->iItem, i->stateMask);
  return TRUE;
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  Impl* p = impl();
  if (!p || !p->Row0(nItem)) return FALSE;
  // Stored as a signed 64-bit value and cast back in GetItemData, so a pointer passed as item data
  // comes back unchanged.
  p->Row0(nItem)->setData(QVariant::fromValue<qlonglong>(static_cast<qlonglong>(dwData)), kDataRole);
  return TRUE;
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  Impl* p = impl();
  if (!p || !p->Row0(nItem)) return 0;
  return static_cast<DWORD_PTR>(p->Row0(nItem)->data(kDataRole).value<qlonglong>());
}
// Changes selection and focus through the shared selection model, so the parent gets the same
// LVN_ITEMCHANGED as for a click. The mask says which bits count: a bit set in state but not in
// mask has no effect.
BOOL CListCtrl::SetItemState(int nItem, UINT state, UINT mask) {
  Impl* p = impl();
  if (!p) return FALSE;
  auto* sel = p->report->selectionModel();
  auto apply = [&](int row) {
    QModelIndex idx = p->model.index(row, 0);
    if (mask & LVIS_SELECTED) {
      // Qt's single-selection mode binds the user, not select(); keep the list to one row here.
      QItemSelectionModel::SelectionFlags how = !(state & LVIS_SELECTED)   ? QItemSelectionModel::Deselect
                                                : (p->style & LVS_SINGLESEL) ? QItemSelectionModel::ClearAndSelect
                                                                             : QItemSelectionModel::Select;
      // Whole rows are selected because GetSelectedCount counts only rows whose every column is
      // selected.
      sel->select(idx, how | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the focus without touching the selection, which would otherwise follow the
    // current index.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) sel->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
  };
  // An index of -1 means every row. With LVS_SINGLESEL each selection clears the one before it, so
  // selecting all leaves just the last row selected.
  if (nItem == -1) {
    for (int r = 0; r < p->model.rowCount(); ++r) apply(r);
    return TRUE;
  }
  if (!p->Row0(nItem)) return FALSE;
  apply(nItem);
  return TRUE;
}
UINT CListCtrl::GetItemState(int nItem, UINT mask) const {
  Impl* p = impl();
  if (!p || !p->Row0(nItem)) return 0;
  UINT s = 0;
  QModelIndex idx = p->model.index(nItem, 0);
  if (p->report->selectionModel()->isSelected(idx)) s |= LVIS_SELECTED;
  // Without a current index row() is -1, which no valid item equals, so nothing is reported as
  // focused.
  if (p->report->selectionModel()->currentIndex().row() == nItem) s |= LVIS_FOCUSED;
  return s & mask;
}
// Returns -1 for a row that was never given an image, the same value that RefreshIcon takes as no
// icon.
int CListCtrl::GetItemImage(int nItem) const {
  Impl* p = impl();
  if (!p || !p->Row0(nItem)) return -1;
  QVariant v = p->Row0(nItem)->data(kImageRole);
  return v.isValid() ? v.toInt() : -1;
}

// The search starts after nItem, so -1 begins at row 0. If several flags are given a row must meet
// all of them. With rows 1 and 3 selected, asking for the next selected row after 1 gives 3, and
// after 3 gives -1.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  Impl* p = impl();
  if (!p) return -1;
  for (int r = nItem + 1; r < p->model.rowCount(); ++r) {
    if (nFlags == LVNI_ALL) return r;
    UINT s = GetItemState(r, LVIS_SELECTED | LVIS_FOCUSED);
    if (((nFlags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) || ((nFlags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)))
      continue;
    return r;
  }
  return -1;
}
UINT CListCtrl::GetSelectedCount() const {
  Impl* p = impl();
  return p ? static_cast<UINT>(p->report->selectionModel()->selectedRows().size()) : 0;
}
// POSITION holds 1 + the row index.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // The offset of one keeps row 0 apart from the null position that means the end.
  int r = GetNextItem(-1, LVNI_SELECTED);
  return r < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(r + 1));
}
// Returns the row in pos and moves pos on to the next selected one. With rows 0 and 2 selected,
// pos starts as 1; the first call returns 0 and leaves 3, the second returns 2 and leaves null.
// The next row is looked up during the call, so a change of selection between calls affects what
// follows.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int r = static_cast<int>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
  int next = GetNextItem(r, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(next + 1));
  return r;
}
// Looks at the rows after nStart, so -1 searches from the top. With both flags set, a row matches
// if either its data or its text fits. The text must be equal as a whole, apart from case.
int CListCtrl::FindItem(LVFINDINFO* f, int nStart) const {
  if (!f) return -1;
  for (int r = nStart + 1; r < GetItemCount(); ++r) {
    if ((f->flags & LVFI_PARAM) && static_cast<LPARAM>(GetItemData(r)) == f->lParam) return r;
    if ((f->flags & LVFI_STRING) && f->psz && GetItemText(r, 0).CompareNoCase(f->psz) == 0) return r;
  }
  return -1;
}
// Both views are scrolled, so the row is also in sight after a switch to the other mode.
BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
  Impl* p = impl();
  if (!p || !p->Row0(nItem)) return FALSE;
  p->report->scrollTo(p->model.index(nItem, 0));
  p->icons->scrollTo(p->model.index(nItem, 0));
  return TRUE;
}
BOOL CListCtrl::RedrawItems(int, int) {
  if (Impl* p = impl()) {
    p->report->viewport()->update();
    p->icons->viewport()->update();
  }
  return TRUE;
}
BOOL CListCtrl::Arrange(UINT) {
  if (Impl* p = impl()) p->icons->doItemsLayout();
  return TRUE;
}
int CListCtrl::GetTopIndex() const {
  Impl* p = impl();
  if (!p) return 0;
  // The row at the top left corner of the report's viewport; an empty list has none there, and the
  // result is 0.
  QModelIndex i = p->report->indexAt(QPoint(1, 1));
  return i.isValid() ? i.row() : 0;
}
// Hands back the previous list, which the caller still owns. ApplyStyle then picks up the new icon
// size and redraws each row's icon.
CImageList* CListCtrl::SetImageList(CImageList* list, int type) {
  Impl* p = impl();
  if (!p) return nullptr;
  CImageList** slot = type == LVSIL_NORMAL ? &p->normal : type == LVSIL_SMALL ? &p->small : &p->state;
  CImageList* old = *slot;
  *slot = list;
  p->ApplyStyle();
  return old;
}
CImageList* CListCtrl::GetImageList(int type) const {
  Impl* p = impl();
  if (!p) return nullptr;
  return type == LVSIL_NORMAL ? p->normal : type == LVSIL_SMALL ? p->small : p->state;
}

// Tree control.
namespace {
// Values kept in column 0 of each tree item: the caller's data and the two image indexes.
constexpr int kTreeData = Qt::UserRole + 1;
constexpr int kTreeImage = Qt::UserRole + 2;
constexpr int kTreeSelImage = Qt::UserRole + 3;
}  // namespace

// The Qt widget behind CTreeCtrl. A handle is the address of its QTreeWidgetItem, and the live set
// records which addresses are valid. Insertion adds to the set, deletion takes out the whole
// branch, and Item() checks a handle against it before anything is read through the pointer.
struct CTreeCtrl::Impl : public QTreeWidget {
  CImageList* normal = nullptr;
  QSet<QTreeWidgetItem*> live;  // handles given out and not yet deleted
  DWORD style = 0;

  Impl(DWORD dwStyle, QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    ApplyStyle(dwStyle);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The old item may be on its way out when this runs, because deleting the current item also
    // moves the selection. Its address is only compared with the live set, and its data is read
    // just when it is found there.
    QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) {
      NMTREEVIEW nm{};
      nm.hdr.code = TVN_SELCHANGED;
      nm.itemNew.hItem = reinterpret_cast<HTREEITEM>(cur);
      nm.itemNew.lParam = cur ? static_cast<LPARAM>(cur->data(0, kTreeData).value<qlonglong>()) : 0;
      nm.itemOld.hItem = live.contains(prev) ? reinterpret_cast<HTREEITEM>(prev) : nullptr;
      nm.itemOld.lParam = nm.itemOld.hItem ? static_cast<LPARAM>(prev->data(0, kTreeData).value<qlonglong>()) : 0;
      NotifyParent(this, &nm.hdr);
    });
    QObject::connect(this, &QTreeWidget::itemDoubleClicked, this, [this]() {
      NMHDR h{};
      h.code = NM_DBLCLK;
      NotifyParent(this, &h);
    });
  }
  // The parent hears of the key before the tree acts on it, so its handler sees the selection from
  // before the key.
  void keyPressEvent(QKeyEvent* e) override {
    NMTVKEYDOWN nm{};
    nm.hdr.code = TVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(VirtualKeyFromQt(e->key()));
    // The parent's handler may close the window that holds this tree; the guarded pointer turns
    // null in that case, and no member may be touched after that.
    QPointer<Impl> alive(this);
    if (nm.wVKey) NotifyParent(this, &nm.hdr);
    if (!alive) return;
    // Tab is the system's own focus move (the views hand it on themselves).
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return;
    QTreeWidget::keyPressEvent(e);
  }
  // Qt offers Tab to this method first and passes it to keyPressEvent only when the answer is
  // false. Refusing here is what lets the parent receive TVN_KEYDOWN for Tab.
  bool focusNextPrevChild(bool) override { return false; }

  // The TVS_ bits take effect whenever they change, not only at creation.
  void ApplyStyle(DWORD dwStyle) {
    style = dwStyle;
    setRootIsDecorated(dwStyle & TVS_LINESATROOT);
    setDragEnabled(false);
    // drawBranches reads the style on each paint, so a repaint is all that changed line or button
    // bits need.
    viewport()->update();
  }
  // Branches as the tree control draws them: dotted lines joining an item to
  // its parent and siblings (TVS_HASLINES), and a +/- box on an item with
  // children (TVS_HASBUTTONS). Qt's styles draw neither reliably.
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
    const bool lines = style & TVS_HASLINES;
    const bool buttons = style & TVS_HASBUTTONS;
    const int step = indentation();
    if ((!lines && !buttons) || step <= 0 || rect.width() < step) return;
    painter->save();
    QPen dotted(QColor(128, 128, 128));
    dotted.setStyle(Qt::DotLine);
    const int cy = rect.top() + rect.height() / 2;
    // With an indentation of 20 and a rect from 0 to 39, the item's own column starts at 39 + 1 -
    // 20 = 20 and its centre is at 30; the parent's column starts at 0.
    int left = rect.right() + 1 - step;  // the column of the item itself
    const int cx = left + step / 2;
    if (lines) {
      painter->setPen(dotted);
      const bool topLevel = !index.parent().isValid();
      // The first top-level item has nothing above it, so its line starts at the middle; any other
      // item is joined upwards, to a sibling or to its parent. Without a later sibling the line
      // ends at the middle and forms a corner.
      const bool above = !topLevel || index.row() > 0;
      const bool below = index.sibling(index.row() + 1, 0).isValid();
      painter->drawLine(cx, cy, left + step - 2, cy);
      painter->drawLine(cx, above ? rect.top() : cy, cx, below ? rect.bottom() : cy);
      // Ancestors that have later siblings carry a line through this row.
      QModelIndex up = index.parent();
      // Each step goes one column left and one level up. In the example above, the parent's line
      // is drawn at 0 + 10, and only if the parent has a later sibling to lead to.
      for (int x = left - step; up.isValid() && x >= rect.left(); x -= step, up = up.parent())
        if (up.sibling(up.row() + 1, 0).isValid()) painter->drawLine(x + step / 2, rect.top(), x + step / 2, rect.bottom());
    }
    // Drawn after the lines, so that the filled box covers the point where they cross. The
    // horizontal stroke is always there; the vertical one turns it into a plus while the item is
    // collapsed.
    if (buttons && model()->hasChildren(index)) {
      const QRect box(cx - 4, cy - 4, 8, 8);
      painter->setPen(QColor(128, 128, 128));
      painter->setBrush(Qt::white);
      painter->drawRect(box);
      painter->setPen(Qt::black);
      painter->drawLine(cx - 2, cy, cx + 2, cy);
      if (!isExpanded(index)) painter->drawLine(cx, cy - 2, cx, cy + 2);
    }
    painter->restore();
  }

  // Turns a handle into an item, or null if it is not in the live set. The set compares addresses
  // only, so a deleted handle or a special value such as TVI_ROOT is turned away without being
  // read.
  QTreeWidgetItem* Item(HTREEITEM h) const {
    auto* it = reinterpret_cast<QTreeWidgetItem*>(h);
    return live.contains(it) ? it : nullptr;
  }
  void RefreshIcon(QTreeWidgetItem* it) {
    int image = it->data(0, kTreeImage).isValid() ? it->data(0, kTreeImage).toInt() : -1;
    it->setIcon(0, normal && image >= 0 ? normal->GetQIcon(image) : QIcon());
  }
  // Takes an item and everything below it out of the live set. It must run while the branch still
  // exists, since it walks the children, which are destroyed together with their parent.
  void Forget(QTreeWidgetItem* it) {
    live.remove(it);
    for (int i = 0; i < it->childCount(); ++i) Forget(it->child(i));
  }
};

QWidget* AfxCreateTreeCtrlWidget(DWORD style, QWidget* parent) { return new CTreeCtrl::Impl(style, parent); }

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;
CTreeCtrl::Impl* CTreeCtrl::impl() const { return dynamic_cast<Impl*>(GetWidget()); }
QWidget* CTreeCtrl::CreateControlWidget(const char*, DWORD dwStyle, QWidget* parent) { return new Impl(dwStyle, parent); }
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}
void CTreeCtrl::ShareWidgetOf(CWnd* owner) {
  // Both objects now work on one widget and so on one live set: a handle obtained through one is
  // valid in the other.
  ShareWidget(owner->GetWidget(), owner->m_hWnd);
  m_dwStyle = owner->m_dwStyle;
}
void CTreeCtrl::OnStyleChanged(DWORD, DWORD dwNewStyle) {
  if (Impl* p = impl()) p->ApplyStyle(dwNewStyle);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* s) {
  if (!s) return nullptr;
  const TVITEM& i = s->item;
  return InsertItem(i.mask, i.pszText, i.iImage, i.iSelectedImage, i.state, i.stateMask, i.lParam, s->hParent,
                    s->hInsertAfter);
}
// The other overloads end here. An unknown parent handle fails before anything is created; an
// unknown hAfter, or one under another parent, puts the item at the end.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char* text, int nImage, int nSelImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM hParent, HTREEITEM hAfter) {
  Impl* p = impl();
  if (!p) return nullptr;
  QTreeWidgetItem* parent = nullptr;
  if (hParent && hParent != TVI_ROOT) {
    parent = p->Item(hParent);
    if (!parent) return nullptr;
  }
  auto* it = new QTreeWidgetItem;
  if (mask & TVIF_TEXT) it->setText(0, Q(text));
  it->setData(0, kTreeImage, (mask & TVIF_IMAGE) ? nImage : 0);
  it->setData(0, kTreeSelImage, (mask & TVIF_SELECTEDIMAGE) ? nSelImage : nImage);
  it->setData(0, kTreeData, QVariant::fromValue<qlonglong>((mask & TVIF_PARAM) ? lParam : 0));
  int count = parent ? parent->childCount() : p->topLevelItemCount();
  int index = count;
  if (hAfter == TVI_FIRST) index = 0;
  else if (hAfter == TVI_SORT) {
    index = 0;
    // Goes past every sibling that sorts before or equal to the new text, ignoring case, so equal
    // texts keep their order of insertion. "melon" among "apple" and "Pear" passes the first,
    // stops at the second and gets index 1. This relies on the siblings being sorted already.
    while (index < count &&
           (parent ? parent->child(index) : p->topLevelItem(index))->text(0).compare(it->text(0), Qt::CaseInsensitive) <= 0)
      ++index;
  } else if (hAfter && hAfter != TVI_LAST) {
    if (QTreeWidgetItem* after = p->Item(hAfter)) {
      int a = parent ? parent->indexOfChild(after) : p->indexOfTopLevelItem(after);
      if (a >= 0) index = a + 1;
    }
  }
  if (parent) parent->insertChild(index, it);
  else p->insertTopLevelItem(index, it);
  // From here on the handle is accepted by Item(); an item left out of the set could be seen but
  // not reached by any method.
  p->live.insert(it);
  p->RefreshIcon(it);
  // Expansion is a property of the view, so it can be set only once the item is in the tree.
  if ((mask & TVIF_STATE) && (stateMask & TVIS_EXPANDED)) it->setExpanded(state & TVIS_EXPANDED);
  return reinterpret_cast<HTREEITEM>(it);
}
HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM hParent, HTREEITEM hAfter) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, hParent, hAfter);
}
HTREEITEM CTreeCtrl::InsertItem(const char* text, int nImage, int nSelImage, HTREEITEM hParent, HTREEITEM hAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, nImage, nSelImage, 0, 0, 0, hParent, hAfter);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
  Impl* p = impl();
  if (!p) return FALSE;
  if (h == TVI_ROOT) return DeleteAllItems();
  QTreeWidgetItem* it = p->Item(h);
  if (!it) return FALSE;
  // Forgetting comes first: deleting the current item sends TVN_SELCHANGED, and the handler must
  // not be given a handle to an item that is being destroyed.
  p->Forget(it);
  delete it;
  return TRUE;
}
BOOL CTreeCtrl::DeleteAllItems() {
  Impl* p = impl();
  if (!p) return FALSE;
  // Emptied before the items go, for the same reason as in DeleteItem.
  p->live.clear();
  p->clear();
  return TRUE;
}
// Counts items at all levels, collapsed ones included, because each inserted item is in the live
// set.
UINT CTreeCtrl::GetCount() const { return impl() ? static_cast<UINT>(impl()->live.size()) : 0; }

BOOL CTreeCtrl::SetItemText(HTREEITEM h, const char* text) {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  it->setText(0, Q(text));
  return TRUE;
}
CString CTreeCtrl::GetItemText(HTREEITEM h) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  return it ? C(it->text(0)) : CString();
}
BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR d) {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  it->setData(0, kTreeData, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(d)));
  return TRUE;
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  return it ? static_cast<DWORD_PTR>(it->data(0, kTreeData).value<qlonglong>()) : 0;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int nImage, int nSelImage) {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  it->setData(0, kTreeImage, nImage);
  it->setData(0, kTreeSelImage, nSelImage);
  // The stored index does not show by itself; the icon has to be made from it again.
  impl()->RefreshIcon(it);
  return TRUE;
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM h, int& nImage, int& nSelImage) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  nImage = it->data(0, kTreeImage).toInt();
  nSelImage = it->data(0, kTreeSelImage).toInt();
  return TRUE;
}
// Applies the bits that the mask names. Selecting makes the item current, and if that is a change
// the parent gets TVN_SELCHANGED before this call returns.
BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask) {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  if (mask & TVIS_EXPANDED) it->setExpanded(state & TVIS_EXPANDED);
  if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED)) impl()->setCurrentItem(it);
  if (mask & TVIS_BOLD) {
    QFont f = it->font(0);
    f.setBold(state & TVIS_BOLD);
    it->setFont(0, f);
  }
  return TRUE;
}
// The state is read from the view and the font each time, so it also reflects what the user
// expanded or selected.
UINT CTreeCtrl::GetItemState(HTREEITEM h, UINT mask) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return 0;
  UINT s = 0;
  if (it->isExpanded()) s |= TVIS_EXPANDED;
  if (impl()->currentItem() == it) s |= TVIS_SELECTED;
  if (it->font(0).bold()) s |= TVIS_BOLD;
  return s & mask;
}
BOOL CTreeCtrl::GetItem(TVITEM* i) const {
  if (!i || !impl() || !impl()->Item(i->hItem)) return FALSE;
  if ((i->mask & TVIF_TEXT) && i->pszText && i->cchTextMax > 0) {
    CString t = GetItemText(i->hItem);
    // Leaves room for the ending null: with cchTextMax of 4, "Hello" is returned as "Hel".
    int n = std::min(t.GetLength(), i->cchTextMax - 1);
    std::memcpy(i->pszText, t.GetString(), static_cast<size_t>(n));
    i->pszText[n] = 0;
  }
  // Either image flag fills both image fields, so the caller may find the other one overwritten
  // too.
  if (i->mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) GetItemImage(i->hItem, i->iImage, i->iSelectedImage);
  if (i->mask & TVIF_PARAM) i->lParam = static_cast<LPARAM>(GetItemData(i->hItem));
  if (i->mask & TVIF_STATE) i->state = GetItemState(i->hItem, i->stateMask);
  return TRUE;
}
BOOL CTreeCtrl::SetItem(TVITEM* i) {
  if (!i || !impl() || !impl()->Item(i->hItem)) return FALSE;
  if (i->mask & TVIF_TEXT) SetItemText(i->hItem, i->pszText);
  if (i->mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
    int img, sel;
    // Reads the present pair first, so that a change to one index keeps the other. The handle was
    // checked above, so both variables are set.
    GetItemImage(i->hItem, img, sel);
    SetItemImage(i->hItem, (i->mask & TVIF_IMAGE) ? i->iImage : img, (i->mask & TVIF_SELECTEDIMAGE) ? i->iSelectedImage : sel);
  }
  if (i->mask & TVIF_PARAM) SetItemData(i->hItem, static_cast<DWORD_PTR>(i->lParam));
  if (i->mask & TVIF_STATE) SetItemState(i->hItem, i->state, i->stateMask);
  return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  return impl() && impl()->topLevelItemCount() ? reinterpret_cast<HTREEITEM>(impl()->topLevelItem(0)) : nullptr;
}
// A null handle or TVI_ROOT asks for the first top-level item, which lets a caller walk the whole
// tree from one starting value.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
  Impl* p = impl();
  if (!p) return nullptr;
  if (!h || h == TVI_ROOT) return GetRootItem();
  QTreeWidgetItem* it = p->Item(h);
  return it && it->childCount() ? reinterpret_cast<HTREEITEM>(it->child(0)) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
  Impl* p = impl();
  QTreeWidgetItem* it = p ? p->Item(h) : nullptr;
  if (!it) return nullptr;
  QTreeWidgetItem* parent = it->parent();
  // Top-level items have no parent item, so their position has to be asked of the widget instead.
  int i = parent ? parent->indexOfChild(it) : p->indexOfTopLevelItem(it);
  int n = parent ? parent->childCount() : p->topLevelItemCount();
  if (i + 1 >= n) return nullptr;
  return reinterpret_cast<HTREEITEM>(parent ? parent->child(i + 1) : p->topLevelItem(i + 1));
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM h) const {
  Impl* p = impl();
  QTreeWidgetItem* it = p ? p->Item(h) : nullptr;
  if (!it) return nullptr;
  QTreeWidgetItem* parent = it->parent();
  int i = parent ? parent->indexOfChild(it) : p->indexOfTopLevelItem(it);
  if (i <= 0) return nullptr;
  return reinterpret_cast<HTREEITEM>(parent ? parent->child(i - 1) : p->topLevelItem(i - 1));
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  return it ? reinterpret_cast<HTREEITEM>(it->parent()) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const {
  switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(h);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(h);
    case TVGN_PARENT: return GetParentItem(h);
    case TVGN_CHILD: return GetChildItem(h);
    case TVGN_CARET: return GetSelectedItem();
    default: return nullptr;
  }
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  Impl* p = impl();
  QTreeWidgetItem* it = p ? p->currentItem() : nullptr;
  // Without a current item the pointer is null, which is never in the live set, so the result is
  // null as well.
  return p && p->live.contains(it) ? reinterpret_cast<HTREEITEM>(it) : nullptr;
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM h) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  return it && it->childCount() > 0;
}
// A null handle clears the selection and succeeds; an unknown one fails and leaves the selection
// alone.
BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
  Impl* p = impl();
  if (!p) return FALSE;
  if (!h) {
    p->setCurrentItem(nullptr);
    return TRUE;
  }
  QTreeWidgetItem* it = p->Item(h);
  if (!it) return FALSE;
  p->setCurrentItem(it);
  return TRUE;
}
// Any code other than TVGN_CARET only scrolls the item into view and leaves the selection as it
// is.
BOOL CTreeCtrl::Select(HTREEITEM h, UINT code) {
  if (code == TVGN_CARET) return SelectItem(h);
  return EnsureVisible(h);
}
BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  if (code == TVE_EXPAND) it->setExpanded(true);
  else if (code == TVE_COLLAPSE) it->setExpanded(false);
  else if (code == TVE_TOGGLE) it->setExpanded(!it->isExpanded());
  return TRUE;
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it) return FALSE;
  // Qt also expands collapsed parents here, as the item could not be shown otherwise.
  impl()->scrollToItem(it);
  return TRUE;
}
BOOL CTreeCtrl::GetItemRect(HTREEITEM h, LPRECT r, BOOL) const {
  QTreeWidgetItem* it = impl() ? impl()->Item(h) : nullptr;
  if (!it || !r) return FALSE;
  // An item inside a collapsed branch has an empty rectangle. The result is then FALSE, though the
  // caller's structure has been written.
  QRect q = impl()->visualItemRect(it);
  *r = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
  return !q.isEmpty();
}
// Only the normal list is kept; any other type returns null and changes nothing. The old list goes
// back to the caller, who still owns it.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int type) {
  Impl* p = impl();
  if (!p || type != TVSIL_NORMAL) return nullptr;
  CImageList* old = p->normal;
  p->normal = list;
  if (list) p->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
  // The live set reaches items at every level, so collapsed branches get their new icons without
  // walking the tree.
  for (QTreeWidgetItem* it : p->live) p->RefreshIcon(it);
  return old;
}
CImageList* CTreeCtrl::GetImageList(int type) const { return impl() && type == TVSIL_NORMAL ? impl()->normal : nullptr; }

/*
 * Carries out GDI-style drawing calls with Qt. Fonts, bitmaps and palettes wrap Qt values or plain
 * entries, and a device context keeps the selected objects, colours, text mode and current
 * position in one state block. Drawing goes through a painter that exists only while a device is
 * attached: selecting a bitmap attaches its image, and a paint context attaches the window's
 * client widget. Without a painter, drawing calls leave no marks, but text can still be measured
 * with the selected or default font. Selected objects are borrowed, so they must outlive their
 * selection.
 */
#include "framework/gdi.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstring>
#include <map>

#include "framework/wnd.h"

namespace {
QColor Color(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// A negative length means the text is null-terminated; otherwise exactly n bytes are taken. Null
// text gives an empty string whatever the length.
QString Latin(const char* s, int n) {
  if (!s) return QString();
  return QString::fromLatin1(s, n < 0 ? static_cast<qsizetype>(std::strlen(s)) : n);
}
}  // namespace

// Only the valid flag is cleared; the wrapped font, image or entries stay in place until the
// object is refilled or destroyed. A second call therefore returns FALSE.
BOOL CGdiObject::DeleteObject() {
  BOOL was = m_valid;
  m_valid = FALSE;
  return was;
}

// CFont
CFont::CFont() : m_font(std::make_unique<QFont>()) {}
CFont::~CFont() = default;
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  QFont f(QString::fromLatin1(lf->lfFaceName));
  // Negative heights are character heights, positive ones cell heights; both in pixels.
  int h = lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight;
  // A height of zero sets no size, so Qt's default size stays. Heights of -13 and 13 both give 13
  // pixels.
  if (h > 0) f.setPixelSize(h);
  // Weights are reduced to two steps: 500 becomes normal and 700 becomes bold.
  f.setWeight(lf->lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(lf->lfItalic != 0);
  f.setUnderline(lf->lfUnderline != 0);
  f.setStrikeOut(lf->lfStrikeOut != 0);
  *m_font = f;
  m_valid = TRUE;
  return TRUE;
}
BOOL CFont::CreatePointFont(int nPointSize, const char* face, CDC*) {
  QFont f(QString::fromLatin1(face ? face : ""));
  // The size comes in tenths of a point, so 90 gives a 9-point font.
  f.setPointSizeF(nPointSize / 10.0);
  *m_font = f;
  m_valid = TRUE;
  return TRUE;
}
int CFont::GetLogFont(LOGFONT* lf) const {
  if (!lf) return 0;
  std::memset(lf, 0, sizeof *lf);
  QFontInfo info(*m_font);
  // The negative sign marks a character height, so passing the result to CreateFontIndirect gives
  // the same pixel size again.
  lf->lfHeight = -info.pixelSize();
  lf->lfWeight = m_font->bold() ? FW_BOLD : FW_NORMAL;
  lf->lfItalic = m_font->italic();
  lf->lfUnderline = m_font->underline();
  QByteArray face = m_font->family().toLatin1();
  // The structure was zeroed above and one byte is held back here, so a long face name is cut but
  // still ends in a null.
  std::strncpy(lf->lfFaceName, face.constData(), sizeof lf->lfFaceName - 1);
  return static_cast<int>(sizeof *lf);
}
const QFont& CFont::GetQFont() const { return *m_font; }
void CFont::SetQFont(const QFont& f) {
  *m_font = f;
  m_valid = TRUE;
}
CFont* CFont::FromQFont(const QFont& f) {
  // One lasting object per distinct font, as the original's temporary objects.
  static std::map<QString, CFont*> fonts;
  // The reference is to the map's own slot, so the assignment below also stores the new object.
  // Callers with equal fonts share one pointer and must not delete it.
  CFont*& p = fonts[f.toString()];
  if (!p) {
    p = new CFont;
    p->SetQFont(f);
  }
  return p;
}

// CPalette
BOOL CPalette::CreatePalette(const LOGPALETTE* lp) {
  if (!lp) return FALSE;
  m_entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  m_valid = TRUE;
  return TRUE;
}
// Copies entries until the count or the palette runs out and returns how many were written. With
// 16 entries, a start of 10 and a count of 10 give 6; the rest of the output is left untouched.
UINT CPalette::GetPaletteEntries(UINT nStart, UINT nCount, PALETTEENTRY* out) const {
  UINT n = 0;
  for (; n < nCount && nStart + n < m_entries.size(); ++n) out[n] = m_entries[nStart + n];
  return n;
}

// CBitmap
CBitmap::CBitmap() : m_image(std::make_unique<QImage>()) {}
CBitmap::~CBitmap() = default;
// A failed load leaves the earlier image and valid flag as they were. The conversion to 32 bits
// matters because Qt cannot paint on indexed images, and a selected bitmap becomes a paint target.
BOOL CBitmap::LoadBitmap(UINT nID) {
  QImage img = AfxLoadBitmapImage(nID);
  if (img.isNull()) return FALSE;
  *m_image = img.convertToFormat(QImage::Format_ARGB32);
  m_valid = TRUE;
  return TRUE;
}
// Sizes below 1 are raised to 1, since a zero-sized image would be null and no painter could open
// on it.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int w, int h) {
  *m_image = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
  m_image->fill(Qt::white);
  m_valid = TRUE;
  return TRUE;
}
CSize CBitmap::GetSize() const { return CSize(m_image->width(), m_image->height()); }
const QImage& CBitmap::GetImage() const { return *m_image; }
QImage& CBitmap::GetImage() { return *m_image; }
void CBitmap::SetImage(const QImage& img) {
  *m_image = img;
  m_valid = !img.isNull();
}

// CDC
struct CDC::State {
  std::unique_ptr<QPainter> ownPainter;
  QPainter* painter = nullptr;
  CFont* font = nullptr;
  CBrush* brush = nullptr;
  CPen* pen = nullptr;
  CBitmap* bitmap = nullptr;
  CPalette* palette = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop = R2_COPYPEN;
  QPoint pos;
  QFont defaultFont;
};

CDC::CDC() : m_state(std::make_unique<State>()) {
  // Asking for the application font needs a full QApplication; with none, or with a console
  // application, the default-constructed font stays.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) m_state->defaultFont = QApplication::font();
}
CDC::~CDC() { DetachDevice(); }

// Ends any earlier painting first, so a context has at most one device. On a null device or a
// failed begin the context is left detached and the result is FALSE.
BOOL CDC::AttachDevice(QPaintDevice* device) {
  DetachDevice();
  if (!device) return FALSE;
  m_state->ownPainter = std::make_unique<QPainter>();
  if (!m_state->ownPainter->begin(device)) {
    m_state->ownPainter.reset();
    return FALSE;
  }
  m_state->painter = m_state->ownPainter.get();
  // A new painter starts with the device's font, so a font selected before attaching has to be
  // applied again here.
  m_state->painter->setFont(m_state->font ? m_state->font->GetQFont() : m_state->defaultFont);
  return TRUE;
}
// Painting must end before the device is destroyed. Calling this with nothing attached is
// harmless, which lets destructors and DeleteDC call it without checking.
void CDC::DetachDevice() {
  if (m_state->ownPainter) m_state->ownPainter->end();
  m_state->ownPainter.reset();
  m_state->painter = nullptr;
}
QPainter* CDC::GetPainter() const { return m_state->painter; }

// Nothing is attached yet: the context gets a paint target when a bitmap is selected into it.
BOOL CDC::CreateCompatibleDC(CDC*) { return TRUE; }
BOOL CDC::DeleteDC() {
  DetachDevice();
  return TRUE;
}

// The result is never null: when nothing was selected, it is the shared object for the default
// font, so callers can save it and select it again later. The painter takes a copy, so later
// changes to the CFont show only after it is selected or attached again.
CFont* CDC::SelectObject(CFont* f) {
  CFont* old = m_state->font;
  m_state->font = f;
  if (m_state->painter) m_state->painter->setFont(f ? f->GetQFont() : m_state->defaultFont);
  return old ? old : CFont::FromQFont(m_state->defaultFont);
}
CBrush* CDC::SelectObject(CBrush* b) {
  CBrush* old = m_state->brush;
  m_state->brush = b;
  return old;
}
CPen* CDC::SelectObject(CPen* p) {
  CPen* old = m_state->pen;
  m_state->pen = p;
  return old;
}
// The painter works directly on the bitmap's own image, so the bitmap must stay alive while
// selected. Selecting null leaves the context without a device.
CBitmap* CDC::SelectObject(CBitmap* b) {
  CBitmap* old = m_state->bitmap;
  m_state->bitmap = b;
  DetachDevice();
  if (b) AttachDevice(&b->GetImage());
  return old;
}
// NULL_BRUSH is tested first because it is represented by having no brush, which makes fills do
// nothing. Other indexes above BLACK_BRUSH change nothing and return null.
CGdiObject* CDC::SelectStockObject(int nIndex) {
  if (nIndex == NULL_BRUSH) return SelectObject(static_cast<CBrush*>(nullptr));
  if (nIndex <= BLACK_BRUSH) return SelectObject(static_cast<CBrush*>(GetStockObject(nIndex)));
  return nullptr;
}
CPalette* CDC::SelectPalette(CPalette* p, BOOL) {
  CPalette* old = m_state->palette;
  m_state->palette = p;
  return old;
}
// True-colour screens need no palette: nothing ever changes.
UINT CDC::RealizePalette() { return 0; }
CFont* CDC::GetCurrentFont() { return m_state->font ? m_state->font : CFont::FromQFont(m_state->defaultFont); }

COLORREF CDC::SetTextColor(COLORREF c) {
  COLORREF old = m_state->text;
  m_state->text = c;
  return old;
}
COLORREF CDC::SetBkColor(COLORREF c) {
  COLORREF old = m_state->bk;
  m_state->bk = c;
  return old;
}
int CDC::SetBkMode(int m) {
  int old = m_state->bkMode;
  m_state->bkMode = m;
  return old;
}
int CDC::SetROP2(int m) {
  int old = m_state->rop;
  m_state->rop = m;
  // The three listed modes share one exclusive-or mode, under which drawing the same figure twice
  // in one colour restores the pixels. Other modes paint normally.
  if (QPainter* p = m_state->painter)
    p->setCompositionMode(m == R2_NOT || m == R2_XORPEN || m == R2_NOTXORPEN ? QPainter::RasterOp_SourceXorDestination
                                                                               : QPainter::CompositionMode_SourceOver);
  return old;
}

BOOL CDC::TextOut(int x, int y, const char* s, int n) {
  QPainter* p = m_state->painter;
  if (!p) return FALSE;
  QString t = Latin(s, n);
  QFontMetrics fm(p->font());
  // The background has to be filled before the text, or it would cover it.
  if (m_state->bkMode == OPAQUE) p->fillRect(QRect(x, y, fm.horizontalAdvance(t), fm.height()), Color(m_state->bk));
  p->setPen(Color(m_state->text));
  // The caller's y is the top of the text while Qt expects the baseline. With y 10 and an ascent
  // of 12, the baseline is 22.
  p->drawText(x, y + fm.ascent(), t);
  return TRUE;
}

int CDC::DrawText(const char* s, int n, LPRECT r, UINT fmt) {
  QString t = Latin(s, n);
  // The painter's font comes first because a paint context sets the widget's font straight on the
  // painter, without selecting a CFont. The other two fonts let a context with no device still
  // measure.
  QFont font = m_state->painter ? m_state->painter->font() : (m_state->font ? m_state->font->GetQFont() : m_state->defaultFont);
  QFontMetrics fm(font);
  int flags = (fmt & DT_CENTER) ? Qt::AlignHCenter : (fmt & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical centring and bottom alignment count only for single-line text; without DT_SINGLELINE
  // the text starts at the top.
  if (fmt & DT_SINGLELINE) flags |= (fmt & DT_VCENTER) ? Qt::AlignVCenter : (fmt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  else flags |= Qt::AlignTop;
  if (fmt & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  // Unless DT_NOPREFIX is given, an ampersand marks the next letter for underlining and is not
  // itself shown.
  if (!(fmt & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  QRect rect(r->left, r->top, r->right - r->left, r->bottom - r->top);
  QRect bound = fm.boundingRect(rect, flags, t);
  // Measuring only: the top left corner stays and nothing is drawn. A left edge of 10 and a text
  // width of 40 give a right edge of 50, however the text is aligned.
  if (fmt & DT_CALCRECT) {
    r->right = r->left + bound.width();
    r->bottom = r->top + bound.height();
    return bound.height();
  }
  if (QPainter* p = m_state->painter) {
    if (m_state->bkMode == OPAQUE) p->fillRect(bound, Color(m_state->bk));
    p->setPen(Color(m_state->text));
    p->drawText(rect, flags, t);
  }
  return bound.height();
}

CSize CDC::GetTextExtent(const char* s, int n) const {
  QFont font = m_state->painter ? m_state->painter->font() : (m_state->font ? m_state->font->GetQFont() : m_state->defaultFont);
  QFontMetrics fm(font);
  return CSize(fm.horizontalAdvance(Latin(s, n)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  QFont font = m_state->painter ? m_state->painter->font() : (m_state->font ? m_state->font->GetQFont() : m_state->defaultFont);
  QFontMetrics fm(font);
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmInternalLeading = 0;
  tm->tmExternalLeading = fm.leading();
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
  CPoint old(m_state->pos.x(), m_state->pos.y());
  m_state->pos = QPoint(x, y);
  return old;
}
// The current position moves even when there is no painter or the pen is PS_NULL, so a chain of
// calls stays connected. With no pen selected the line is black and one pixel wide.
BOOL CDC::LineTo(int x, int y) {
  if (QPainter* p = m_state->painter) {
    CPen* pen = m_state->pen;
    if (!pen || pen->m_style != PS_NULL) {
      p->setPen(QPen(Color(pen ? pen->m_color : 0), pen ? std::max(pen->m_width, 1) : 1));
      p->drawLine(m_state->pos, QPoint(x, y));
    }
  }
  m_state->pos = QPoint(x, y);
  return TRUE;
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
  QPainter* p = m_state->painter;
  if (!p) return FALSE;
  QRect r(x1, y1, x2 - x1, y2 - y1);
  // A brush that was deleted while still selected is skipped, as is a missing one.
  if (m_state->brush && m_state->brush->IsValid()) p->fillRect(r, Color(m_state->brush->GetColor()));
  CPen* pen = m_state->pen;
  if (!pen || pen->m_style != PS_NULL) {
    p->setPen(QPen(Color(pen ? pen->m_color : 0), 1));
    p->setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel beyond the given width and height. For a 10 by 5 rectangle at
    // 0,0 the reduced size of 9 by 4 puts the outline on columns 0 and 9, inside the filled area.
    p->drawRect(r.adjusted(0, 0, -1, -1));
  }
  return TRUE;
}
void CDC::FillRect(LPCRECT r, CBrush* b) {
  if (QPainter* p = m_state->painter; p && b)
    p->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), Color(b->GetColor()));
}
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
  if (QPainter* p = m_state->painter) p->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), Color(c));
}
void CDC::FrameRect(LPCRECT r, CBrush* b) {
  if (QPainter* p = m_state->painter; p && b) {
    p->setPen(Color(b->GetColor()));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(r->left, r->top, r->right - r->left - 1, r->bottom - r->top - 1));
  }
}
// Exclusive-or with white flips each channel, for example 32 to 223, so a second call restores the
// picture. Saving and restoring the painter keeps this mode from reaching later drawing.
void CDC::InvertRect(LPCRECT r) {
  if (QPainter* p = m_state->painter) {
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), Qt::white);
    p->restore();
  }
}
// Drawn in exclusive-or mode, so a second call with the same rectangle erases the first.
void CDC::DrawFocusRect(LPCRECT r) {
  if (QPainter* p = m_state->painter) {
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(Qt::white, 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(r->left, r->top, r->right - r->left - 1, r->bottom - r->top - 1));
    p->restore();
  }
}
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
  QPainter* p = m_state->painter;
  if (!p) return;
  p->setPen(Color(tl));
  p->drawLine(r->left, r->top, r->right - 1, r->top);
  p->drawLine(r->left, r->top, r->left, r->bottom - 1);
  // The second colour is drawn last and so takes the top right and bottom left corners that both
  // pairs of lines share.
  p->setPen(Color(br));
  p->drawLine(r->right - 1, r->top, r->right - 1, r->bottom - 1);
  p->drawLine(r->left, r->bottom - 1, r->right - 1, r->bottom - 1);
}
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
  return StretchBlt(x, y, w, h, src, xs, ys, w, h, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
  QPainter* p = m_state->painter;
  if (!p) return FALSE;
  // This case needs no source, so it comes before src is used. With no brush selected nothing is
  // painted, yet the call still succeeds.
  if (rop == PATCOPY || !src) {
    if (m_state->brush) p->fillRect(QRect(x, y, w, h), Color(m_state->brush->GetColor()));
    return TRUE;
  }
  if (!src->m_state->bitmap) return FALSE;
  // The source draws into its bitmap; flush what it painted before copying.
  if (src->m_state->painter) src->m_state->painter->end();
  p->save();
  // The mode changes only between save and restore. Codes other than these three copy the source
  // normally.
  if (rop == SRCINVERT) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  else if (rop == SRCAND) p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  else if (rop == SRCPAINT) p->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  p->drawImage(QRect(x, y, w, h), src->m_state->bitmap->GetImage(), QRect(xs, ys, ws, hs));
  p->restore();
  if (src->m_state->ownPainter) src->m_state->ownPainter->begin(&src->m_state->bitmap->GetImage());
  return TRUE;
}
BOOL CDC::DrawImage(int x, int y, const QImage& image, DWORD) {
  QPainter* p = m_state->painter;
  if (!p || image.isNull()) return FALSE;
  p->drawImage(QPoint(x, y), image);
  return TRUE;
}
void CDC::GetClipBox(LPRECT r) const {
  QPainter* p = m_state->painter;
  QRect c = p && p->device() ? QRect(0, 0, p->device()->width(), p->device()->height()) : QRect();
  if (p && p->hasClipping()) c = p->clipBoundingRect().toRect();
  *r = RECT{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
}

// CPaintDC: only valid inside the window's paint event.
CPaintDC::CPaintDC(CWnd* pWnd) {
  QWidget* w = pWnd ? pWnd->GetClientWidget() : nullptr;
  if (w) {
    AttachDevice(w);
    m_ps_rcPaint = RECT{0, 0, w->width(), w->height()};
    // The font goes straight to the painter, which the text methods ask first, so measuring and
    // drawing agree with the widget.
    if (GetPainter()) GetPainter()->setFont(w->font());
  }
}
CPaintDC::~CPaintDC() { DetachDevice(); }

// Outside paint events Qt draws nowhere on screen; the context measures only.
CClientDC::CClientDC(CWnd* pWnd) : m_pWnd(pWnd) {}
CClientDC::~CClientDC() = default;

COLORREF GetSysColor(int nIndex) {
  QPalette pal = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
  QColor c;
  switch (nIndex) {
    case COLOR_WINDOW: c = pal.color(QPalette::Base); break;
    case COLOR_WINDOWTEXT: c = pal.color(QPalette::Text); break;
    case COLOR_BTNFACE: c = pal.color(QPalette::Button); break;
    case COLOR_BTNSHADOW: c = pal.color(QPalette::Dark); break;
    case COLOR_BTNTEXT: c = pal.color(QPalette::ButtonText); break;
    case COLOR_HIGHLIGHT: c = pal.color(QPalette::Highlight); break;
    case COLOR_HIGHLIGHTTEXT: c = pal.color(QPalette::HighlightedText); break;
    default: c = pal.color(QPalette::Window); break;
  }
  return RGB(c.red(), c.green(), c.blue());
}

// Drawing: device contexts over QPainter, fonts, brushes, pens, bitmaps, palettes.
#pragma once

#include <memory>
#include <vector>

#include "framework/geometry.h"
#include "framework/object.h"
#include "framework/string.h"

class QPainter;
class QPaintDevice;
class QFont;
class QImage;
class QPixmap;
class CWnd;
class CDC;

struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
using LPLOGFONT = LOGFONT*;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

class CGdiObject : public CObject {
 public:
  BOOL DeleteObject();
  BOOL IsValid() const { return m_valid; }

 protected:
  BOOL m_valid = FALSE;
};

class CFont : public CGdiObject {
 public:
  CFont();
  ~CFont() override;
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreatePointFont(int nPointSize, const char* lpszFaceName, CDC* pDC = nullptr);
  int GetLogFont(LOGFONT* pLogFont) const;
  const QFont& GetQFont() const;
  void SetQFont(const QFont& f);
  static CFont* FromQFont(const QFont& f);  // a temporary owned by the framework

 private:
  std::unique_ptr<QFont> m_font;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF cr) { CreateSolidBrush(cr); }
  BOOL CreateSolidBrush(COLORREF cr) { m_color = cr; m_valid = TRUE; return TRUE; }
  COLORREF GetColor() const { return m_color; }
  // For WM_CTLCOLOR results.
  operator void*() const { return const_cast<CBrush*>(this); }

 private:
  COLORREF m_color = 0;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF cr) { CreatePen(nPenStyle, nWidth, cr); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF cr) {
    m_style = nPenStyle, m_width = nWidth, m_color = cr, m_valid = TRUE;
    return TRUE;
  }
  int m_style = 0;
  int m_width = 1;
  COLORREF m_color = 0;
};
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Colour tables; realising one is a no-op on a true-colour screen but the entry
// counts are kept so palette code behaves consistently.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
class CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(const LOGPALETTE* lpLogPalette);
  int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
  UINT GetPaletteEntries(UINT nStart, UINT nCount, PALETTEENTRY* entries) const;

 private:
  std::vector<PALETTEENTRY> m_entries;
};

class CBitmap : public CGdiObject {
 public:
  CBitmap();
  ~CBitmap() override;
  // From the registered resource tables.
  BOOL LoadBitmap(UINT nIDResource);
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  CSize GetSize() const;
  const QImage& GetImage() const;
  QImage& GetImage();
  void SetImage(const QImage& img);

 private:
  std::unique_ptr<QImage> m_image;
};

// Raster operations and text flags the system's drawing uses.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_CALCRECT = 0x400;
constexpr int R2_COPYPEN = 13;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int ANSI_VAR_FONT = 12;
constexpr int DEFAULT_GUI_FONT = 17;

COLORREF GetSysColor(int nIndex);
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
};

// A device context: a QPainter on a widget, an image or nothing (measuring only).
// Selected objects are tracked so SelectObject returns the previous one.
class CDC : public CObject {
 public:
  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Memory contexts draw into the selected bitmap.
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  CFont* SelectObject(CFont* pFont);
  CBrush* SelectObject(CBrush* pBrush);
  CPen* SelectObject(CPen* pPen);
  CBitmap* SelectObject(CBitmap* pBitmap);
  CGdiObject* SelectStockObject(int nIndex);
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  UINT RealizePalette();
  CFont* GetCurrentFont();

  COLORREF SetTextColor(COLORREF crColor);
  COLORREF SetBkColor(COLORREF crColor);
  int SetBkMode(int nBkMode);
  int SetROP2(int nDrawMode);

  BOOL TextOut(int x, int y, const char* lpszString, int nCount = -1);
  int DrawText(const char* lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return DrawText(str, str.GetLength(), lpRect, nFormat); }
  CSize GetTextExtent(const char* lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
  BOOL GetTextMetrics(TEXTMETRIC* lpMetrics) const;

  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  void DrawFocusRect(LPCRECT lpRect);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  // Draws an image at (x, y) in its own size (the device-independent bitmap path).
  BOOL DrawImage(int x, int y, const QImage& image, DWORD dwRop = SRCCOPY);
  void GetClipBox(LPRECT lpRect) const;

  // The painter, null when the context has no device.
  QPainter* GetPainter() const;
  // Attaches to a paint device; the context owns the painter it opens.
  BOOL AttachDevice(QPaintDevice* device);
  void DetachDevice();

 protected:
  struct State;
  std::unique_ptr<State> m_state;
};
using HDC = CDC*;

// The context of a WM_PAINT handler.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  RECT m_ps_rcPaint{};
};

// A context for drawing into a window outside WM_PAINT. Qt paints only inside
// paint events, so drawing goes into an overlay image that is shown on the next
// repaint; measuring works at once.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 private:
  CWnd* m_pWnd;
};
class CWindowDC : public CClientDC {
 public:
  explicit CWindowDC(CWnd* pWnd) : CClientDC(pWnd) {}
};

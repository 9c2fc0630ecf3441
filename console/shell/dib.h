// Device-independent bitmaps: the pictures of the start-up window, the About box
// and the Server Type page, with palettes built from their colour tables.
#pragma once

#include <cstdio>

#include "framework/framework.h"

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
#pragma pack(pop)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPCOREHEADER) == 12 && sizeof(BITMAPINFOHEADER) == 40);

constexpr DWORD BI_RGB = 0;
constexpr int DIB_INFO_BLOCK_SIZE = 40 + 256 * 4;

struct ImageResource;

class CDIB : public CObject {
  DECLARE_SERIAL(CDIB)

 public:
  CDIB();
  ~CDIB() override;
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  virtual BOOL Create(int width, int height);
  virtual BOOL Load(HINSTANCE hInstance, UINT nID);
  virtual BOOL Load(HINSTANCE hInstance, const char* lpszName);
  // Reads a BMP file from its current position. Every size and offset is
  // checked against the file and the image; on failure the image stays.
  virtual BOOL Read(FILE* file);
  virtual BOOL Draw(CDC* pDC, int x, int y, DWORD rop);
  virtual BOOL Draw(CDC* pDC, int xd, int yd, int w, int h, int xs, int ys, DWORD rop);
  virtual int Width() const;
  virtual int Height() const;

  int NumColors() const;
  static int NumColors(const BITMAPINFOHEADER* header);

  const BITMAPINFO* GetInfo() const { return m_pInfo; }
  const BYTE* GetBits() const { return m_pBits; }
  // The image as Qt sees it; a null image when none is held.
  QImage ToImage() const;

  void Serialize(CArchive& ar) override;

 private:
  void Free();

  BITMAPINFO* m_pInfo = nullptr;
  BYTE* m_pBits = nullptr;
  const ImageResource* m_hResource = nullptr;
  // Bytes of m_pBits that belong to the image; drawing never reads past them.
  size_t m_nBitsSize = 0;
};

class CDIBPalette : public CPalette {
 public:
  BOOL CreateFromDIB(CDIB* pDIB);
};

// Picture handling shared by the windows that show a CDIB in a picture control.
void PaintDibInControl(CWnd* pWnd, UINT nControlID, CDIB& dib, CPalette& palette);
int RealizeDibPalette(CWnd* pWnd, CPalette& palette, BOOL bBackground);

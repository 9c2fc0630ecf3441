/*
 * Holds an uncompressed bitmap as an information block and a pixel block, and draws it by
 * converting it to a QImage. Creating, loading from a resource and reading from a file all end by
 * setting the same pointers and size; m_hResource records whether the blocks are borrowed from a
 * compiled-in resource or owned, which decides what is deleted. Drawing converts the pixels afresh
 * each time, after checking header and size again. The functions at the end build a palette from
 * the colour table and realize it for a window or control.
 */
#include "dib.h"

#include <QImage>
#include <cstring>
#include <new>
#include <vector>

#include "framework/resources.h"

IMPLEMENT_SERIAL(CDIB, CObject, 0)

namespace {

// Larger images than this are refused before anything is allocated.
constexpr long long kMaxImageBytes = 64LL * 1024 * 1024;

// Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, which round up to 8
// units or 32 bytes.
long long RowBytes(const BITMAPINFOHEADER& h) { return ((static_cast<long long>(h.biWidth) * h.biBitCount + 31) / 32) * 4; }

long long ImageBytes(const BITMAPINFOHEADER& h) {
  // A negative height marks rows stored from the top down; only its magnitude counts for the size.
  // It is widened before the sign is changed.
  long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  return RowBytes(h) * height;
}

// A header whose pixels this class can lay out and draw.
bool UsableHeader(const BITMAPINFOHEADER& h) {
  // INT32_MIN is refused because ToImage negates the height as a 32-bit value, and that one has no
  // positive counterpart.
  if (h.biSize != 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return false;
  if (h.biCompression != BI_RGB) return false;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // Load and Read may copy the table into a block of DIB_INFO_BLOCK_SIZE bytes, the size in which
  // Create stores 256 entries, so a longer table must not get through.
  if (h.biClrUsed > 256) return false;
  return ImageBytes(h) <= kMaxImageBytes;
}

bool ReadExact(FILE* f, void* buf, size_t n) { return std::fread(buf, 1, n, f) == n; }

}  // namespace

// A new object is a black 16 by 16 picture, so it can be drawn before anything is loaded.
CDIB::CDIB() { Create(16, 16); }

CDIB::~CDIB() { Free(); }

// Borrowed resource data is only forgotten; owned blocks are deleted. The pointers are reset in
// both cases, so a second call does nothing.
void CDIB::Free() {
  if (!m_hResource) {
    delete[] reinterpret_cast<BYTE*>(m_pInfo);
    delete[] m_pBits;
  }
  m_pInfo = nullptr;
  m_pBits = nullptr;
  m_hResource = nullptr;
  m_nBitsSize = 0;
}

int CDIB::NumColors(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  int bits;
  if (header->biSize == 12)
    bits = reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
  else
    bits = header->biBitCount;
  int n = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // A nonzero biClrUsed overrides the count from the depth: an 8-bit picture that sets it to 16
  // has 16 entries, not 256. The 12-byte header has no such field.
  if (header->biSize != 12 && header->biClrUsed != 0) n = static_cast<int>(header->biClrUsed);
  return n;
}

int CDIB::NumColors() const { return m_pInfo ? NumColors(&m_pInfo->bmiHeader) : 0; }

int CDIB::Width() const { return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0; }
int CDIB::Height() const { return m_pInfo ? m_pInfo->bmiHeader.biHeight : 0; }

BOOL CDIB::Create(int width, int height) {
  // The old picture goes before the arguments are checked, so a failed call leaves the object
  // empty.
  Free();
  if (width <= 0 || height <= 0) return FALSE;
  // One byte per pixel, rounded up to a multiple of 4: a width of 10 gives rows of 12 bytes, as
  // RowBytes computes for 8 bits.
  const long long row = (static_cast<long long>(width) + 3) & ~3LL;
  if (row * height > kMaxImageBytes) return FALSE;
  auto* info = new (std::nothrow) BYTE[DIB_INFO_BLOCK_SIZE];
  if (!info) return FALSE;
  const size_t bitsSize = static_cast<size_t>(row * height);
  auto* bits = new (std::nothrow) BYTE[bitsSize];
  if (!bits) {
    delete[] info;
    return FALSE;
  }
  std::memset(info, 0, DIB_INFO_BLOCK_SIZE);
  m_pInfo = reinterpret_cast<BITMAPINFO*>(info);
  BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  RGBQUAD* table = m_pInfo->bmiColors;
  // A grey ramp: each pixel value is its own brightness, and the zeroed pixels are black.
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  std::memset(bits, 0, bitsSize);
  m_pBits = bits;
  m_nBitsSize = bitsSize;
  return TRUE;
}

BOOL CDIB::Load(HINSTANCE hInstance, UINT nID) {
  return Load(hInstance, MAKEINTRESOURCE(nID & 0xffff));
}

BOOL CDIB::Load(HINSTANCE, const char* lpszName) {
  // A borrowed picture is dropped even if this call then fails, while an owned one stays until the
  // new resource has been found.
  if (m_hResource) {
    m_pInfo = nullptr;
    m_pBits = nullptr;
    m_hResource = nullptr;
    m_nBitsSize = 0;
  }
  if (!IS_INTRESOURCE(lpszName)) return FALSE;  // bitmaps are known by number only
  const ImageResource* res = AfxFindBitmap(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpszName)));
  if (!res || !res->data) return FALSE;
  Free();
  // The resource is a BMP file; the information block follows its file header.
  constexpr size_t kFileHeader = sizeof(BITMAPFILEHEADER);
  if (res->size < kFileHeader + sizeof(BITMAPINFOHEADER) || res->data[0] != 'B' || res->data[1] != 'M')
    return FALSE;
  BITMAPINFOHEADER h;
  std::memcpy(&h, res->data + kFileHeader, sizeof h);
  if (!UsableHeader(h)) return FALSE;
  const size_t tableEnd = kFileHeader + 40 + 4 * static_cast<size_t>(NumColors(&h));
  // The table end is tested first, because the unsigned subtraction after it would wrap if the
  // table ran past the data.
  if (tableEnd > res->size || static_cast<unsigned long long>(ImageBytes(h)) > res->size - tableEnd) return FALSE;
  const unsigned char* block = res->data + kFileHeader;
  // The header lies 14 bytes into the file, so data that starts on a multiple of 4 puts it 2 bytes
  // off such a boundary. It is used in place only when its address suits the type.
  if (reinterpret_cast<std::uintptr_t>(block) % alignof(BITMAPINFOHEADER) == 0) {
    m_pInfo = reinterpret_cast<BITMAPINFO*>(const_cast<unsigned char*>(block));
    m_pBits = const_cast<BYTE*>(res->data + tableEnd);
    m_nBitsSize = res->size - tableEnd;
    m_hResource = res;
    return TRUE;
  }
  // Data that cannot be used in place is copied; the copy is then ours.
  const size_t bitsSize = res->size - tableEnd;
  auto* info = new (std::nothrow) BYTE[DIB_INFO_BLOCK_SIZE];
  auto* bits = new (std::nothrow) BYTE[bitsSize ? bitsSize : 1];
  if (!info || !bits) {
    delete[] info;
    delete[] bits;
    return FALSE;
  }
  std::memset(info, 0, DIB_INFO_BLOCK_SIZE);
  std::memcpy(info, block, tableEnd - kFileHeader);
  std::memcpy(bits, res->data + tableEnd, bitsSize);
  m_pInfo = reinterpret_cast<BITMAPINFO*>(info);
  m_pBits = bits;
  m_nBitsSize = bitsSize;
  return TRUE;
}

// Works in local blocks and calls Free only once everything has been read, so a failed read keeps
// the current picture. Seeks are relative to the starting position, which lets a bitmap begin
// anywhere in the file.
BOOL CDIB::Read(FILE* file) {
  if (!file) return FALSE;
  const long start = std::ftell(file);
  if (start < 0) return FALSE;
  BITMAPFILEHEADER fh;
  if (!ReadExact(file, &fh, sizeof fh) || fh.bfType != 0x4D42) return FALSE;
  BITMAPINFOHEADER h;
  if (!ReadExact(file, &h, sizeof h)) return FALSE;
  bool core = false;
  // The 40 bytes just read overran the short header, so it is read again from its start and
  // converted to the 40-byte form that the rest of the class expects.
  if (h.biSize == 12) {
    BITMAPCOREHEADER ch;
    if (std::fseek(file, start + 14, SEEK_SET) != 0 || !ReadExact(file, &ch, sizeof ch)) return FALSE;
    h = BITMAPINFOHEADER{};
    h.biSize = 40;
    h.biWidth = ch.bcWidth;
    h.biHeight = ch.bcHeight;
    h.biPlanes = ch.bcPlanes;
    h.biBitCount = ch.bcBitCount;
    core = true;
  } else if (h.biSize != 40) {
    return FALSE;
  }
  if (!UsableHeader(h)) return FALSE;
  const int n = NumColors(&h);
  // The bits are what lies between their offset and the announced file size.
  if (fh.bfSize <= fh.bfOffBits) return FALSE;
  const DWORD bitsSize = fh.bfSize - fh.bfOffBits;
  const long long tableBytes = static_cast<long long>(n) * (core ? 3 : 4);
  // The pixels may not begin inside the headers or table: with 256 colours the lowest offset is 14
  // + 40 + 1024 = 1078, or 14 + 12 + 768 = 794 for the short header.
  if (fh.bfOffBits < 14 + (core ? 12 : 40) + tableBytes) return FALSE;
  if (bitsSize < ImageBytes(h) || bitsSize > kMaxImageBytes) return FALSE;

  auto* info = new (std::nothrow) BYTE[DIB_INFO_BLOCK_SIZE];
  if (!info) return FALSE;
  std::memset(info, 0, DIB_INFO_BLOCK_SIZE);
  std::memcpy(info, &h, sizeof h);
  auto* table = reinterpret_cast<RGBQUAD*>(info + 40);
  bool ok = true;
  if (std::fseek(file, start + 14 + (core ? 12 : 40), SEEK_SET) != 0) ok = false;
  for (int i = 0; ok && i < n; ++i) {
    BYTE entry[4] = {0, 0, 0, 0};
    if (!ReadExact(file, entry, core ? 3 : 4)) ok = false;
    // Both table forms store blue, green, red in that order; the short one has no fourth byte.
    table[i] = RGBQUAD{entry[0], entry[1], entry[2], core ? BYTE(0) : entry[3]};
  }
  BYTE* bits = nullptr;
  if (ok) {
    bits = new (std::nothrow) BYTE[bitsSize];
    if (!bits || std::fseek(file, start + static_cast<long>(fh.bfOffBits), SEEK_SET) != 0 ||
        !ReadExact(file, bits, bitsSize))
      ok = false;
  }
  if (!ok) {
    delete[] info;
    delete[] bits;
    return FALSE;
  }
  Free();
  m_pInfo = reinterpret_cast<BITMAPINFO*>(info);
  m_pBits = bits;
  m_nBitsSize = bitsSize;
  return TRUE;
}

QImage CDIB::ToImage() const {
  if (!m_pInfo || !m_pBits) return QImage();
  const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
  if (!UsableHeader(h) || static_cast<unsigned long long>(ImageBytes(h)) > m_nBitsSize) return QImage();
  const int width = h.biWidth;
  const bool bottomUp = h.biHeight > 0;
  const int height = bottomUp ? h.biHeight : -h.biHeight;
  const int colours = NumColors();
  const long long row = RowBytes(h);
  QImage image(width, height, QImage::Format_RGB32);
  auto colour = [&](unsigned index) -> QRgb {
    // A pixel may index past a short table, for example 20 with 16 colours; it becomes black
    // instead of reading beyond the entries.
    if (static_cast<int>(index) >= colours) return qRgb(0, 0, 0);
    const RGBQUAD& q = m_pInfo->bmiColors[index];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  };
  for (int y = 0; y < height; ++y) {
    // Bottom-up pictures store the lowest row first: with a height of 10, output row 0 comes from
    // stored row 9.
    const BYTE* src = m_pBits + row * (bottomUp ? height - 1 - y : y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (h.biBitCount) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        case 1: dst[x] = colour((src[x / 8] >> (7 - x % 8)) & 1); break;
        // Even columns take the high half of the byte, odd ones the low half.
        case 4: dst[x] = colour((src[x / 2] >> (x % 2 ? 0 : 4)) & 0xf); break;
        case 8: dst[x] = colour(src[x]); break;
        case 16: {
          // Low byte first, five bits per colour with red on top; 0x7C00 gives red 31, scaled to
          // 255.
          const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
          dst[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        case 32: dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
      }
    }
  }
  return image;
}

BOOL CDIB::Draw(CDC* pDC, int x, int y, DWORD rop) { return Draw(pDC, x, y, Width(), Height(), 0, 0, rop); }

BOOL CDIB::Draw(CDC* pDC, int xd, int yd, int w, int h, int xs, int ys, DWORD rop) {
  // A context that paints nowhere (a client context outside a paint event)
  // would throw the converted image away: skip the conversion.
  if (!pDC || !pDC->GetPainter()) return FALSE;
  QImage image = ToImage();
  if (image.isNull()) return FALSE;
  // Only the part of the source rectangle that lies inside the image is drawn.
  QImage part = image.copy(xs, ys, w, h);
  if (part.isNull()) return FALSE;
  return pDC->DrawImage(xd, yd, part, rop);
}

void CDIB::Serialize(CArchive&) {}

BOOL CDIBPalette::CreateFromDIB(CDIB* pDIB) {
  const int n = pDIB ? pDIB->NumColors() : 0;
  // Pictures without a colour table, such as plain 24-bit ones, yield no palette.
  if (n <= 0 || !pDIB->GetInfo()) return FALSE;
  std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  const RGBQUAD* table = pDIB->GetInfo()->bmiColors;
  for (int i = 0; i < n; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  return CreatePalette(lp);
}

void PaintDibInControl(CWnd* pWnd, UINT nControlID, CDIB& dib, CPalette& palette) {
  CWnd* control = pWnd ? pWnd->GetDlgItem(nControlID) : nullptr;
  if (!control) return;
  // The picture control paints its own bitmap in its own paint event; the image
  // goes over it through the control's context. Forcing the control's paint from
  // here would paint inside this window's paint.
  CClientDC dc(control);
  // The palette has to be selected and realized before Draw, so that the context already has it
  // when the image goes out.
  dc.SelectPalette(&palette, TRUE);
  dc.RealizePalette();
  dib.Draw(&dc, 0, 0, SRCCOPY);
}

int RealizeDibPalette(CWnd* pWnd, CPalette& palette, BOOL bBackground) {
  if (!pWnd) return 0;
  CClientDC dc(pWnd);
  CPalette* old = dc.SelectPalette(&palette, bBackground);
  const int changed = static_cast<int>(dc.RealizePalette());
  // The previous palette is put back before the context is destroyed, so the caller's palette is
  // not left selected in it.
  dc.SelectPalette(old, TRUE);
  dc.RealizePalette();
  // A repaint is asked for when entries changed or the window is in the background; a foreground
  // call with 0 changes leaves it alone.
  if (changed || bBackground) pWnd->Invalidate();
  return changed;
}

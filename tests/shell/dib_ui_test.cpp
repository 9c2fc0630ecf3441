/*
 * Checks how CDIB creates, reads and loads bitmaps, using BMP files built byte by byte in memory.
 * The builders produce well-formed files, which the tests either read as they are or damage in one
 * field at a known offset. ReadBytes passes them through a temporary file, so the real file
 * reading is exercised. The last test also takes a picture from the application's resources and
 * builds a palette from it.
 */
#include <QImage>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dib.h"
#include "resource.h"
#include "shell_fixture.h"

namespace {

// Low byte first, as BMP files store numbers: 0x4D42 becomes 42 4D, the letters "BM".
void Put16(std::vector<BYTE>& b, unsigned v) {
  b.push_back(BYTE(v));
  b.push_back(BYTE(v >> 8));
}
void Put32(std::vector<BYTE>& b, unsigned v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// A BMP with a Windows header; fileSize 0 means the true size.
std::vector<BYTE> WindowsBmp(int width, int height, int bits, unsigned clrUsed, unsigned fileSize = 0,
                             int colours = -1) {
  // A negative count derives the table from the header fields: 8 bits with clrUsed 0 gives 256
  // entries, 24 bits gives none. An explicit count lets the table disagree with clrUsed.
  if (colours < 0) colours = clrUsed ? int(clrUsed) : (bits <= 8 ? 1 << bits : 0);
  // Rows are padded to whole 4-byte units: 5 pixels of 8 bits are 40 bits, which round up to 8
  // bytes.
  const unsigned row = ((unsigned(width) * bits + 31) / 32) * 4;
  const unsigned off = 14 + 40 + 4 * colours;
  const unsigned size = off + row * unsigned(height < 0 ? -height : height);
  std::vector<BYTE> b;
  Put16(b, 0x4D42), Put32(b, fileSize ? fileSize : size), Put32(b, 0), Put32(b, off);
  Put32(b, 40), Put32(b, unsigned(width)), Put32(b, unsigned(height)), Put16(b, 1), Put16(b, bits);
  Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, clrUsed), Put32(b, 0);
  // Entries are stored blue, green, red, reserved. The pixels below are all index 1, so an 8-bit
  // image shows red 254, green 1, blue 1.
  for (int i = 0; i < colours; ++i) b.insert(b.end(), {BYTE(i), BYTE(i), BYTE(255 - i), 0x55});
  b.resize(size, 0x01);
  return b;
}

// The older header has 12 bytes with 16-bit width and height, and its colour entries have three
// bytes, without the reserved one.
std::vector<BYTE> CoreBmp8(int width, int height) {
  const unsigned row = ((unsigned(width) * 8 + 31) / 32) * 4;
  const unsigned off = 14 + 12 + 3 * 256;
  std::vector<BYTE> b;
  Put16(b, 0x4D42), Put32(b, off + row * height), Put32(b, 0), Put32(b, off);
  Put32(b, 12), Put16(b, width), Put16(b, height), Put16(b, 1), Put16(b, 8);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {BYTE(i), BYTE(255 - i), BYTE(7)});
  b.resize(off + row * height, 0x02);
  return b;
}

// Reads the bytes through a real file, from a non-zero starting position.
BOOL ReadBytes(CDIB& dib, const std::vector<BYTE>& bytes) {
  FILE* f = std::tmpfile();
  // Offsets inside the BMP count from its own first byte, so a reader that seeks from the start of
  // the file would land four bytes too early.
  std::fwrite("junk", 1, 4, f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fseek(f, 4, SEEK_SET);
  const BOOL ok = dib.Read(f);
  std::fclose(f);
  return ok;
}

class DibTest : public ShellTest {};

}  // namespace

TEST_F(DibTest, NewImageIsA16By16BlackSquareWithAGreyTable) {
  CDIB dib;
  EXPECT_EQ(dib.Width(), 16);
  EXPECT_EQ(dib.Height(), 16);
  EXPECT_EQ(dib.NumColors(), 256);
  const QImage image = dib.ToImage();
  ASSERT_EQ(image.size(), QSize(16, 16));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(15, 15), qRgb(0, 0, 0));
  EXPECT_EQ(dib.GetInfo()->bmiColors[200].rgbGreen, 200);
  EXPECT_TRUE(dib.Create(3, 2));
  EXPECT_EQ(dib.ToImage().size(), QSize(3, 2));  // rows padded to 4 bytes: an 8-byte block
}

TEST_F(DibTest, ColourCountOfHeaders) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biBitCount = 24;
  EXPECT_EQ(CDIB::NumColors(&h), 0);
  h.biClrUsed = 5;
  EXPECT_EQ(CDIB::NumColors(&h), 5);
  h.biBitCount = 1;
  h.biClrUsed = 0;
  EXPECT_EQ(CDIB::NumColors(&h), 2);
  // The buffer has the full 40 bytes of the larger header it is cast to. The core header keeps its
  // bit count at offset 10 instead of 14, so the size field must be looked at first; 4 bits give
  // 16 colours.
  BYTE core[40] = {};
  BITMAPCOREHEADER c{12, 4, 4, 1, 4};
  std::memcpy(core, &c, sizeof c);
  EXPECT_EQ(CDIB::NumColors(reinterpret_cast<BITMAPINFOHEADER*>(core)), 16);
}

TEST_F(DibTest, ReadsWindowsAndCoreHeadersFromTheCurrentPosition) {
  CDIB dib;
  ASSERT_TRUE(ReadBytes(dib, WindowsBmp(5, 3, 8, 0)));
  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.Height(), 3);
  EXPECT_EQ(dib.NumColors(), 256);
  EXPECT_EQ(dib.ToImage().pixel(0, 0), qRgb(255 - 1, 1, 1));

  ASSERT_TRUE(ReadBytes(dib, CoreBmp8(4, 2)));
  // A core header is converted on reading: the header grows to 40 bytes and each 3-byte colour
  // gains a zero reserved byte.
  EXPECT_EQ(dib.GetInfo()->bmiHeader.biSize, 40u);
  EXPECT_EQ(dib.NumColors(), 256);
  for (int i : {0, 100, 255}) {
    const RGBQUAD& q = dib.GetInfo()->bmiColors[i];
    EXPECT_EQ(q.rgbBlue, i);
    EXPECT_EQ(q.rgbGreen, 255 - i);
    EXPECT_EQ(q.rgbRed, 7);
    EXPECT_EQ(q.rgbReserved, 0);
  }
}

TEST_F(DibTest, BadFilesAreRefusedAndThePreviousImageStays) {
  std::vector<BYTE> notBm = WindowsBmp(4, 4, 8, 0);
  notBm[0] = 'X';
  std::vector<BYTE> cut = WindowsBmp(4, 4, 8, 0);
  cut.erase(cut.end() - 3, cut.end());  // shorter than its header's file size
  // Four rows of 4 bytes need 16 bytes of pixels, but the announced size leaves room for 8.
  std::vector<BYTE> rowsPastBits = WindowsBmp(4, 4, 8, 0, 14 + 40 + 1024 + 8);  // bits announced too small
  // The header claims 300 colours, more than the 256 that 8 bits can index.
  std::vector<BYTE> tooManyColours = WindowsBmp(2, 2, 8, 300, 0, 256);
  std::vector<BYTE> hugeWidth = WindowsBmp(4, 4, 8, 0);
  const unsigned big = 0x7fffffff;
  // Offset 18 holds the width. In 32-bit arithmetic this width times 8, plus 31, wraps to 23, so
  // the row size would come out as 0 and any file would seem long enough.
  std::memcpy(hugeWidth.data() + 18, &big, 4);
  std::vector<BYTE> offsetPastEnd = WindowsBmp(4, 4, 8, 0);
  const unsigned farOff = 0x7ffffff0;
  std::memcpy(offsetPastEnd.data() + 10, &farOff, 4);
  std::vector<BYTE> compressed = WindowsBmp(4, 4, 8, 0);
  compressed[30] = 1;  // RLE is not read
  std::vector<BYTE> badHeaderSize = WindowsBmp(4, 4, 8, 0);
  badHeaderSize[14] = 108;
  std::vector<BYTE> shortFile = {'B', 'M', 1, 2};

  const std::vector<const std::vector<BYTE>*> bad = {&notBm,      &cut,           &rowsPastBits,
                                                     &tooManyColours, &hugeWidth, &offsetPastEnd,
                                                     &compressed, &badHeaderSize, &shortFile};
  for (const std::vector<BYTE>* bytes : bad) {
    CDIB dib;
    // 7 by 5 differs from the default 16 by 16 and from the sizes in the bad files, so a partly
    // applied read or a reset would show.
    ASSERT_TRUE(dib.Create(7, 5));
    EXPECT_FALSE(ReadBytes(dib, *bytes));
    EXPECT_EQ(dib.Width(), 7);
    EXPECT_EQ(dib.Height(), 5);
    EXPECT_EQ(dib.NumColors(), 256);
  }
}

TEST_F(DibTest, PalettesAndResourcePictures) {
  CDIB dib;
  CDIBPalette palette;
  ASSERT_TRUE(ReadBytes(dib, WindowsBmp(2, 2, 24, 0)));
  EXPECT_FALSE(palette.CreateFromDIB(&dib));  // no colour table

  MakeApp(true);  // the application registers the console's resources
  CDIB splash;
  ASSERT_TRUE(splash.Load(AfxGetResourceHandle(), IDB_SPLASH));
  EXPECT_GT(splash.Width(), 100);
  EXPECT_EQ(splash.NumColors(), 256);
  CDIBPalette fromSplash;
  EXPECT_TRUE(fromSplash.CreateFromDIB(&splash));
  EXPECT_EQ(fromSplash.GetEntryCount(), 256);
  EXPECT_FALSE(splash.ToImage().isNull());

  // A missing resource keeps an owned image.
  CDIB kept;
  EXPECT_FALSE(kept.Load(AfxGetResourceHandle(), 9999));
  EXPECT_EQ(kept.Width(), 16);
}

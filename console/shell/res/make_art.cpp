// Draws the console's pictures (start-up, About, wizard pages, tool bar, server
// images, window icons) and writes them as 8-bit BMP files with a colour table,
// the form the console's bitmap class reads and builds its palettes from.
// Build and run with console/shell/res/make_art.sh; the BMP files are committed.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

// BMP fields are little-endian, so both helpers append the low byte first, whatever the byte order
// of the machine that runs this.
static void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(v & 0xff); b.push_back(v >> 8); }
static void put32(std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff); }

// Builds the whole file in memory, in file order: file header, info header, colour table, pixel
// rows. The sizes in the headers are worked out beforehand and must match the bytes appended
// later.
static void writeBmp(const QImage& src, const std::string& path) {
  QImage img = src.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
  const int w = img.width(), h = img.height();
  // BMP rows are padded to a multiple of four bytes: a width of 110 gives (110 + 3) & ~3 = 112,
  // and a width of 32 stays 32.
  const int stride = (w + 3) & ~3;
  const int colours = 256;
  // The pixels start after the 14-byte file header, the 40-byte info header and 256 entries of 4
  // bytes: 14 + 40 + 1024 = 1078.
  const uint32_t offBits = 14 + 40 + colours * 4;
  const uint32_t size = offBits + uint32_t(stride) * h;
  std::vector<uint8_t> b;
  // The value 0x4D42 comes out low byte first as the letters BM, the signature of a BMP file. The
  // two zero words are the reserved fields.
  put16(b, 0x4D42); put32(b, size); put16(b, 0); put16(b, 0); put32(b, offBits);
  // The positive height declares the rows to be stored bottom-up, which the pixel loop below has
  // to follow. After it come one plane, 8 bits per pixel and 0 for uncompressed data.
  put32(b, 40); put32(b, w); put32(b, h); put16(b, 1); put16(b, 8); put32(b, 0);
  // The resolution, 2835 pixels per metre, is about 72 per inch. The zero for colours used means
  // the full 256 entries at this depth, so the table must be written out to that length.
  put32(b, uint32_t(stride) * h); put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);
  QList<QRgb> table = img.colorTable();
  // The converted image may have fewer than 256 colours. Black entries fill the rest, as a shorter
  // table would put the pixels before the offset in the header.
  for (int i = 0; i < colours; ++i) {
    QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    // Table entries are stored as blue, green, red and a zero byte, the field order of RGBQUAD.
    b.push_back(qBlue(c)); b.push_back(qGreen(c)); b.push_back(qRed(c)); b.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    const uchar* line = img.constScanLine(y);
    // Columns from w up to the stride are padding and get 0; they must not be read from the line
    // as pixels.
    for (int x = 0; x < stride; ++x) b.push_back(x < w ? line[x] : 0);
  }
  // Binary mode keeps pixel bytes that equal a newline from being translated on platforms that do
  // so. A path that cannot be opened ends the run with status 1, so later pictures are not
  // written.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) { std::perror(path.c_str()); std::exit(1); }
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

static QImage canvas(int w, int h, QColor fill = Qt::white) {
  QImage img(w, h, QImage::Format_RGB32);
  // A new QImage has undefined contents, so it is filled before anything is drawn on it.
  img.fill(fill);
  return img;
}

// A tower server seen from the front, in the rectangle r.
static void tower(QPainter& p, QRectF r, QColor body) {
  // Towers wider than 20 pixels get a heavier outline; on the small ones it would swallow the
  // detail.
  p.setPen(QPen(QColor(30, 30, 40), r.width() > 20 ? 1.5 : 1));
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, body.lighter(130)); g.setColorAt(1, body.darker(130));
  p.setBrush(g);
  p.drawRoundedRect(r, r.width() * 0.06, r.width() * 0.06);
  // Sizes are fractions of the rectangle, so one routine serves every scale. With a height of 110
  // a bay is 9.9 high, and the bays start 11, 23.87 and 36.74 below the top.
  const double bayH = r.height() * 0.09;
  for (int i = 0; i < 3; ++i) {
    QRectF bay(r.left() + r.width() * 0.15, r.top() + r.height() * 0.1 + i * bayH * 1.3, r.width() * 0.7, bayH);
    p.setBrush(QColor(60, 64, 72));
    p.drawRect(bay);
  }
  p.setBrush(QColor(40, 220, 80));
  // The lower limit keeps the lamps visible on small towers: a width of 52 gives a radius of 3.64,
  // but a width of 8 would give 0.56 and is raised to 1.5.
  const double led = std::max(1.5, r.width() * 0.07);
  p.drawEllipse(QPointF(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.12), led, led);
  p.setBrush(QColor(250, 180, 40));
  p.drawEllipse(QPointF(r.left() + r.width() * 0.5, r.bottom() - r.height() * 0.12), led, led);
}

// A rack server: a wide box with stacked units.
static void rack(QPainter& p, QRectF r, QColor body) {
  p.setPen(QPen(QColor(30, 30, 40), 1));
  p.setBrush(body.darker(120));
  p.drawRect(r);
  const int units = 4;
  const double uh = r.height() / units;
  for (int i = 0; i < units; ++i) {
    // Each unit is inset by one pixel, so the darker box behind shows through as a gap. A 60-pixel
    // rack has units 15 apart and 13 high. Rectangles need more than 8 pixels of height, or the
    // units shrink to nothing.
    QRectF u(r.left() + 1, r.top() + i * uh + 1, r.width() - 2, uh - 2);
    QLinearGradient g(u.topLeft(), u.bottomLeft());
    g.setColorAt(0, body.lighter(140)); g.setColorAt(1, body);
    p.setBrush(g);
    p.drawRect(u);
    p.setBrush(i % 2 ? QColor(40, 220, 80) : QColor(80, 160, 255));
    // The lamp radius follows the unit height but stays at 1 or more: a 16-pixel rack has units 4
    // apart, where 0.6 becomes 1.
    const double led = std::max(1.0, uh * 0.15);
    p.drawEllipse(QPointF(u.right() - uh * 0.4, u.center().y()), led, led);
  }
}

static QFont font(int px, bool bold = true) {
  QFont f("DejaVu Sans");
  // Sized in pixels, not points, so that the text fits its fixed rectangles whatever the screen
  // resolution.
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

static QImage splash() {
  QImage img = canvas(250, 276);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 276);
  g.setColorAt(0, QColor(14, 34, 84)); g.setColorAt(1, QColor(40, 110, 170));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(QColor(120, 170, 230, 120), 1));
  // The lines spread towards the right: on the left edge they run from y 150 to 262 in steps of
  // 14, on the right from 130 to 274 in steps of 18. The servers are drawn afterwards and cover
  // them.
  for (int i = 0; i < 9; ++i) p.drawLine(0, 150 + i * 14, 250, 130 + i * 18);
  tower(p, QRectF(30, 120, 52, 110), QColor(190, 195, 205));
  rack(p, QRectF(100, 150, 80, 60), QColor(150, 160, 175));
  tower(p, QRectF(195, 130, 40, 92), QColor(170, 175, 190));
  p.setPen(QColor(255, 255, 255));
  p.setFont(font(15, false));
  p.drawText(QRect(0, 22, 250, 24), Qt::AlignCenter, "Velkora");
  p.setFont(font(40));
  p.drawText(QRect(0, 44, 250, 50), Qt::AlignCenter, "Orlix");
  p.setFont(font(12, false));
  p.drawText(QRect(0, 94, 250, 20), Qt::AlignCenter, "Server Management Console");
  return img;
}

static QImage aboutLeft() {
  QImage img = canvas(150, 120);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 150, 120);
  g.setColorAt(0, QColor(20, 50, 110)); g.setColorAt(1, QColor(60, 130, 190));
  p.fillRect(img.rect(), g);
  tower(p, QRectF(16, 22, 40, 84), QColor(195, 200, 210));
  p.setPen(Qt::white);
  p.setFont(font(22));
  p.drawText(QRect(58, 30, 92, 30), Qt::AlignCenter, "Orlix");
  p.setFont(font(10, false));
  // The newline forces the break into two lines; the rectangle starts at x 58, just right of the
  // tower, which ends at 56.
  p.drawText(QRect(58, 62, 92, 40), Qt::AlignCenter | Qt::TextWordWrap, "Server\nConsole");
  return img;
}

static QImage aboutRight() {
  QImage img = canvas(150, 120);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(img.rect(), QColor(236, 240, 246));
  const QPointF hub(75, 60);
  const QPointF nodes[] = {{25, 25}, {125, 25}, {25, 95}, {125, 95}, {75, 15}};
  p.setPen(QPen(QColor(60, 110, 180), 2));
  // Lines run from centre to centre and are drawn first, so that the hub and the racks hide their
  // ends.
  for (auto n : nodes) p.drawLine(hub, n);
  p.setBrush(QColor(40, 90, 170));
  p.drawEllipse(hub, 12, 12);
  // Subtracting half of 24 and half of 16 centres each rack on its node.
  for (auto n : nodes) rack(p, QRectF(n.x() - 12, n.y() - 8, 24, 16), QColor(150, 160, 175));
  p.setPen(QColor(30, 60, 110));
  p.setFont(font(9, false));
  p.drawText(QRect(0, 104, 150, 14), Qt::AlignCenter, "SNMP");
  return img;
}

static QImage serverTypePicture() {
  QImage img = canvas(110, 130, QColor(236, 240, 246));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  tower(p, QRectF(8, 30, 34, 80), QColor(190, 195, 205));
  rack(p, QRectF(48, 58, 56, 44), QColor(150, 160, 175));
  p.setPen(QColor(30, 60, 110));
  p.setFont(font(10));
  p.drawText(QRect(0, 6, 110, 18), Qt::AlignCenter, "RV series");
  return img;
}

static QImage wizardSide() {
  QImage img = canvas(80, 195);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 195);
  g.setColorAt(0, QColor(20, 50, 110)); g.setColorAt(1, QColor(70, 150, 200));
  p.fillRect(img.rect(), g);
  tower(p, QRectF(18, 70, 44, 96), QColor(195, 200, 210));
  p.setPen(Qt::white);
  p.setFont(font(14));
  p.drawText(QRect(0, 18, 80, 24), Qt::AlignCenter, "Orlix");
  return img;
}

static QImage banner(const char* text) {
  QImage img = canvas(290, 36);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 290, 0);
  // White text is readable only over the dark left part of the gradient, so the banner texts have
  // to stay short.
  g.setColorAt(0, QColor(20, 50, 110)); g.setColorAt(1, QColor(235, 240, 248));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::white);
  p.setFont(font(16));
  p.drawText(QRect(12, 0, 270, 36), Qt::AlignVCenter | Qt::AlignLeft, text);
  return img;
}

static QImage smallMonitor() {
  QImage img = canvas(32, 32, QColor(192, 192, 192));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(30, 30, 40));
  p.setBrush(QColor(210, 215, 225));
  p.drawRoundedRect(QRectF(3, 4, 26, 19), 2, 2);
  p.setBrush(QColor(30, 80, 160));
  p.drawRect(QRectF(6, 7, 20, 13));
  p.setBrush(QColor(150, 150, 160));
  p.drawRect(QRectF(12, 23, 8, 3));
  p.drawRect(QRectF(8, 26, 16, 2));
  return img;
}

// Server images in the order of the server type index: tower, rack, twin rack.
static void serverImage(QPainter& p, int type, QRectF r) {
  // The rectangle is one square cell and each picture keeps a margin inside it. Any type other
  // than 0 or 1 gets the twin rack: two racks 0.44 of the cell wide, with a gap of 0.08 between
  // them.
  switch (type) {
    case 0: tower(p, QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.05, r.width() * 0.5, r.height() * 0.9), QColor(190, 195, 205)); break;
    case 1: rack(p, QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.2, r.width() * 0.84, r.height() * 0.6), QColor(120, 150, 190)); break;
    default:
      rack(p, QRectF(r.left() + r.width() * 0.04, r.top() + r.height() * 0.1, r.width() * 0.44, r.height() * 0.8), QColor(170, 120, 90));
      rack(p, QRectF(r.left() + r.width() * 0.52, r.top() + r.height() * 0.1, r.width() * 0.44, r.height() * 0.8), QColor(170, 120, 90));
  }
}

static QImage serverStrip(int size) {
  // Cell t starts at x = t * size, so the large strip is 96 x 32 and the small one 48 x 16. The
  // order of the cells must stay that of the server type index.
  QImage img = canvas(3 * size, size);
  QPainter p(&img);
  for (int t = 0; t < 3; ++t) serverImage(p, t, QRectF(t * size, 0, size, size));
  return img;
}

// Tool bar: New Server, Properties, Delete Server, Large Icons, Small Icons,
// List View, Detail View, About; 16 x 15 each on the button face grey.
static QImage toolbar() {
  const QColor face(192, 192, 192);
  // Eight cells of 16 pixels, 128 in all. The literal 16, 32, 48 and so on below are the left
  // edges of the cells, so a new button shifts those after it and widens the canvas.
  QImage img = canvas(8 * 16, 15, face);
  QPainter p(&img);
  const QColor ink(20, 20, 30), blue(30, 80, 180);
  // Leaves its own pen and brush set in the painter, so the code after each call chooses new ones
  // before it draws.
  auto sheet = [&](int x) {
    p.setPen(ink); p.setBrush(Qt::white);
    p.drawRect(x + 3, 1, 9, 12);
  };
  // New Server: a sheet with a yellow star.
  sheet(0);
  // A disc of radius 3 around (11, 4) overlaps the upper right corner of the sheet.
  p.setPen(QColor(200, 150, 0)); p.setBrush(QColor(255, 220, 0));
  p.drawEllipse(QPoint(11, 4), 3, 3);
  // Properties: a sheet with lines and a hand-free tick.
  sheet(16);
  p.setPen(blue);
  for (int y = 4; y <= 10; y += 3) p.drawLine(16 + 5, y, 16 + 10, y);
  // Delete Server: a red cross.
  p.setPen(QPen(QColor(200, 0, 0), 2));
  p.drawLine(32 + 3, 2, 32 + 12, 12); p.drawLine(32 + 12, 2, 32 + 3, 12);
  // Large icons: two big squares.
  p.setPen(ink); p.setBrush(blue);
  p.drawRect(48 + 1, 2, 5, 5); p.drawRect(48 + 9, 2, 5, 5); p.drawRect(48 + 1, 9, 5, 4); p.drawRect(48 + 9, 9, 5, 4);
  // Small icons: a grid of small squares.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.fillRect(64 + 2 + c * 5, 2 + r * 4, 3, 3, blue);
  // List: small squares with lines.
  for (int r = 0; r < 3; ++r) {
    // The square covers three rows of pixels and the line starts one row lower, which puts it
    // level with the middle of the square.
    p.fillRect(80 + 1, 2 + r * 4, 3, 3, blue);
    p.fillRect(80 + 5, 3 + r * 4, 9, 1, ink);
  }
  // Details: columns of lines.
  p.fillRect(96 + 1, 1, 14, 2, QColor(120, 120, 130));
  for (int r = 0; r < 3; ++r) {
    p.fillRect(96 + 1, 5 + r * 3, 5, 1, ink);
    p.fillRect(96 + 8, 5 + r * 3, 6, 1, ink);
  }
  // About: a blue "?" in a circle.
  p.setRenderHint(QPainter::Antialiasing);
  // Smoothing is switched on only for this last cell, so the cells before it keep sharp pixel
  // edges. A button drawn after this point would be smoothed as well.
  p.setPen(blue); p.setBrush(Qt::white);
  p.drawEllipse(QRectF(112 + 1.5, 0.5, 13, 13));
  p.setFont(font(11));
  p.drawText(QRect(112, 0, 16, 15), Qt::AlignCenter, "?");
  return img;
}

// The kind is also the number in the file name that main builds. A kind without a case below
// yields a plain white square, with no error.
static QImage icon(int kind) {
  QImage img = canvas(32, 32, Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case 128: {  // the console: server with a blue screen
      tower(p, QRectF(4, 3, 16, 26), QColor(190, 195, 205));
      // Drawn after the tower, whose right edge is at x 20, so the screen, starting at 17, stands
      // partly in front of it.
      p.setPen(QColor(30, 30, 40)); p.setBrush(QColor(30, 80, 160));
      p.drawRect(QRectF(17, 12, 13, 10));
      break;
    }
    case 130: serverImage(p, 0, QRectF(0, 0, 32, 32)); break;
    case 134: serverImage(p, 1, QRectF(0, 0, 32, 32)); break;
    case 131: {  // trap log: a sheet with a warning mark
      p.setPen(QColor(30, 30, 40)); p.setBrush(Qt::white);
      p.drawRect(QRectF(6, 3, 20, 26));
      // The triangle spans y 9 to 24; the stroke from 14 to 19 and the dot at 22 form the
      // exclamation mark inside it.
      QPainterPath tri; tri.moveTo(16, 9); tri.lineTo(24, 24); tri.lineTo(8, 24); tri.closeSubpath();
      p.setBrush(QColor(250, 200, 0)); p.drawPath(tri);
      p.setPen(QPen(QColor(30, 30, 40), 2)); p.drawLine(16, 14, 16, 19); p.drawPoint(16, 22);
      break;
    }
    case 133: {  // server list: a white sheet, one row per server type with its colour
      // Without smoothing, these small whole-pixel shapes keep crisp edges.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QColor(30, 30, 40)); p.setBrush(Qt::white);
      p.drawRect(QRect(2, 2, 27, 27));
      const QColor kinds[] = {QColor(150, 155, 165), QColor(60, 110, 200), QColor(190, 110, 60)};
      for (int i = 0; i < 3; ++i) {
        // Rows start at y 5, 13 and 21. In each, a bar two pixels thick sits beside the coloured
        // box, and the middle bar is shorter, 9 instead of 12.
        const int y = 5 + i * 8;
        p.setPen(QColor(30, 30, 40)); p.setBrush(kinds[i]);
        p.drawRect(QRect(5, y, 6, 6));
        // An outline would make the bar one pixel wider and higher, so the pen is switched off
        // here and set again for the next box.
        p.setPen(Qt::NoPen); p.setBrush(QColor(30, 30, 40));
        p.drawRect(QRect(14, y + 2, i == 1 ? 9 : 12, 2));
      }
      break;
    }
    case 193: {  // polling: a clock
      p.setPen(QPen(QColor(30, 30, 40), 2)); p.setBrush(Qt::white);
      p.drawEllipse(QRectF(3, 3, 26, 26));
      // Both hands start at the centre of the circle, (16, 16): one points straight up, the other
      // to about four o'clock.
      p.drawLine(16, 16, 16, 8); p.drawLine(16, 16, 22, 19);
      break;
    }
  }
  return img;
}

int main(int argc, char** argv) {
  // Has to exist before any picture is drawn, because Qt needs it for fonts and text.
  QGuiApplication app(argc, argv);
  // Without an argument the files go to the current directory. A directory that is named must
  // already exist, as opening a file does not create it.
  const std::string dir = argc > 1 ? argv[1] : ".";
  writeBmp(splash(), dir + "/splash.bmp");
  writeBmp(aboutLeft(), dir + "/about_left.bmp");
  writeBmp(aboutRight(), dir + "/about_right.bmp");
  writeBmp(serverTypePicture(), dir + "/server_type.bmp");
  writeBmp(wizardSide(), dir + "/wizard_side.bmp");
  writeBmp(banner("SNMP Settings"), dir + "/banner_snmp.bmp");
  writeBmp(banner("Server Type"), dir + "/banner_type.bmp");
  writeBmp(banner("IP Address"), dir + "/banner_address.bmp");
  writeBmp(banner("Local Name"), dir + "/banner_name.bmp");
  writeBmp(smallMonitor(), dir + "/monitor.bmp");
  writeBmp(serverStrip(32), dir + "/servers_large.bmp");
  writeBmp(serverStrip(16), dir + "/servers_small.bmp");
  writeBmp(toolbar(), dir + "/toolbar.bmp");
  // Each id needs its own case in icon() and ends up in the file name, so 128 is written to
  // icon128.bmp.
  for (int id : {128, 130, 131, 133, 134, 193}) writeBmp(icon(id), dir + "/icon" + std::to_string(id) + ".bmp");
  return 0;
}

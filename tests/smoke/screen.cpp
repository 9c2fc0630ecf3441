/*
 * Runs a virtual X server and xdotool as child processes, and finds text in screen images by
 * comparing pixels. A search turns the screenshot into a map of 0 and 1, draws the wanted text in
 * several fonts and at several sub-pixel offsets, trims each drawing to a mask and slides it over
 * the map. The server's process id is the one piece of shared state: StartXServer sets it and
 * StopXServer clears it. The server has to be started before the Qt application, which reads
 * DISPLAY when it connects.
 */
#include "screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace smoke {
namespace {

pid_t g_server = -1;

// A pixel of text: clearly darker than the light backgrounds of lists and dialogs.
bool Dark(QRgb p) { return qGray(p) < 110; }

struct Mask {
  int width = 0, height = 0;
  std::vector<unsigned char> dark;  // row by row
  int firstDark = -1;               // index of the first dark pixel
};

// Draws black on white with a margin of about 4 pixels, then trims to the dark pixels' bounding
// box, so a match doesn't depend on the margins. Text that leaves no dark pixel gives an empty
// mask, which Search rejects.
Mask DrawText(const QString& text, const QFont& font, qreal shift) {
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(4 + shift, 4 + metrics.ascent()), text);
  painter.end();
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Dark(image.pixel(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Mask mask;
  if (right < 0) return mask;
  mask.width = right - left + 1;
  mask.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) mask.dark.push_back(Dark(image.pixel(x, y)) ? 1 : 0);
  for (size_t i = 0; i < mask.dark.size(); ++i)
    if (mask.dark[i]) {
      mask.firstDark = static_cast<int>(i);
      break;
    }
  return mask;
}

bool Search(const std::vector<unsigned char>& screen, int sw, int sh, const Mask& m, QPoint* centre,
            std::vector<QPoint>* all = nullptr, int slack = 25) {
  if (m.firstDark < 0) return false;
  bool found = false;
  const int fx = m.firstDark % m.width, fy = m.firstDark / m.width;
  // A 40 by 10 mask has 400 pixels: slack 25 allows 16 to differ, slack 10 allows 40.
  const int allowed = static_cast<int>(m.dark.size()) / slack;  // anti-aliasing differs a little
  for (int y = 0; y + m.height <= sh; ++y) {
    for (int x = 0; x + m.width <= sw; ++x) {
      // One lookup at the mask's first dark pixel rules out most positions before the full
      // comparison.
      if (!screen[(y + fy) * sw + x + fx]) continue;
      int misses = 0;
      for (int ty = 0; ty < m.height && misses <= allowed; ++ty) {
        const unsigned char* row = &screen[(y + ty) * sw + x];
        const unsigned char* want = &m.dark[ty * m.width];
        for (int tx = 0; tx < m.width; ++tx) misses += row[tx] != want[tx];
      }
      if (misses <= allowed) {
        const QPoint at(x + m.width / 2, y + m.height / 2);
        if (centre) *centre = at;
        if (!all) return true;
        found = true;
        all->push_back(at);
        // Skips past the match so that its neighbours, shifted by a pixel or so, aren't reported
        // as well.
        x += m.width;
      }
    }
  }
  return found;
}

// Either polarity marks the text's pixels with 1, so masks drawn dark on white also fit light
// text. Mid greys, such as 150, count as neither. Rows are read as QRgb, so the image must have
// 32-bit pixels, as GrabScreen provides.
std::vector<unsigned char> Pixels(const QImage& screen, bool light) {
  const int sw = screen.width(), sh = screen.height();
  std::vector<unsigned char> marks(static_cast<size_t>(sw) * sh);
  for (int y = 0; y < sh; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < sw; ++x) marks[static_cast<size_t>(y) * sw + x] = (light ? qGray(row[x]) > 185 : Dark(row[x])) ? 1 : 0;
  }
  return marks;
}

std::vector<QFont> Fonts() {
  std::vector<QFont> fonts{QApplication::font(), QApplication::font("QMdiSubWindowTitleBar")};
  QFont bold = QApplication::font();
  bold.setBold(true);
  fonts.push_back(bold);
  for (int size = 9; size <= 14; ++size) {
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setPixelSize(size);
    fonts.push_back(face);
  }
  return fonts;
}

}  // namespace

bool StartXServer(std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "pipe failed";
    return false;
  }
  g_server = fork();
  if (g_server == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    // With -displayfd the server picks a free display itself and writes its number to the pipe,
    // whose write end stays open across exec.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent drops its copy of the write end; otherwise read would never see the end of the pipe
  // if the child died.
  close(fds[1]);
  if (g_server < 0) {
    close(fds[0]);
    *error = "fork failed";
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on until the newline. The 15 seconds apply to
  // each wait, not to the whole start.
  while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    *error = "Xvfb did not start (is the xvfb package installed?)";
    StopXServer();
    return false;
  }
  // "99" and a newline become DISPLAY ":99".
  number.resize(number.find('\n'));
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

void StopXServer() {
  // Zero or a negative id would make kill signal a whole group of processes. The guard also makes
  // a second call harmless.
  if (g_server <= 0) return;
  kill(g_server, SIGTERM);
  waitpid(g_server, nullptr, 0);
  g_server = -1;
}

QImage GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

bool SaveScreen(const QImage& screen, const std::string& name) {
  QDir().mkpath(ORLIX_SCREENSHOT_DIR);
  return screen.save(QString::fromStdString(std::string(ORLIX_SCREENSHOT_DIR) + "/" + name), "PNG");
}

// Tries up to 36 masks, nine fonts at four offsets, and stops at the first that fits; the
// top-to-bottom order holds within one mask.
bool FindText(const QImage& screen, const QString& text, QPoint* centre) {
  const std::vector<unsigned char> dark = Pixels(screen, false);
  // Centred labels start between pixels: try the quarter-pixel starts too.
  for (const QFont& font : Fonts())
    for (qreal shift : {0.0, 0.25, 0.5, 0.75})
      if (Search(dark, screen.width(), screen.height(), DrawText(text, font, shift), centre)) return true;
  return false;
}

std::vector<QPoint> FindLightText(const QImage& screen, const QString& text) {
  const std::vector<unsigned char> light = Pixels(screen, true);
  std::vector<QPoint> all;
  for (const QFont& font : Fonts())
    for (qreal shift : {0.0, 0.25, 0.5, 0.75}) {
      std::vector<QPoint> found;
      // Light text gets the looser slack of 10, so a tenth of the pixels may differ.
      if (Search(light, screen.width(), screen.height(), DrawText(text, font, shift), nullptr, &found, 10))
        all.insert(all.end(), found.begin(), found.end());
    }
  // One place may match in several fonts: keep each place once, top to bottom.
  std::sort(all.begin(), all.end(), [](const QPoint& a, const QPoint& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
  // With (100, 50) kept, (102, 51) is 3 away and dropped, while (100, 70) is 20 away and kept.
  std::vector<QPoint> places;
  for (const QPoint& p : all)
    if (places.empty() || (places.back() - p).manhattanLength() > 6) places.push_back(p);
  return places;
  return all;
}

bool Xdo(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    // The pointers refer to the strings in args, which stay alive until exec replaces the process.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("xdotool", argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  // Death by a signal counts as failure, and so does 127, the status the child leaves with when
  // xdotool can't be run.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace smoke

// Image lists hand their images to Qt views as icons, made once per image.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "framework/controls.h"
#include "framework/resources.h"

namespace {

QImage Filled(QRgb colour) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QRgb IconColour(const CImageList& list, int n) {
  return list.GetQIcon(n).pixmap(16, 16).toImage().pixel(8, 8);
}

// The offscreen application a test's pixmaps need, for the test's length.
struct OffscreenApp {
  OffscreenApp() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
  int argc = 1;
  char name[16] = "image_list_test";
  char* argv[2] = {name, nullptr};
  QGuiApplication app{argc, argv};
};

}  // namespace

// An icon handed out before the list changed never stands for another image
// afterwards: added, removed and cleared images are seen at once.
TEST(ImageList, IconsFollowTheImagesThroughAddAndRemove) {
  OffscreenApp app;

  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, 0, 0, 0));
  ASSERT_EQ(list.Add(Filled(red)), 0);
  ASSERT_EQ(list.Add(Filled(blue)), 1);
  EXPECT_EQ(IconColour(list, 0), red);
  EXPECT_EQ(IconColour(list, 1), blue);
  EXPECT_EQ(list.GetQIcon(1).cacheKey(), list.GetQIcon(1).cacheKey());  // one icon, shared

  ASSERT_TRUE(list.Remove(0));
  EXPECT_EQ(IconColour(list, 0), blue);
  EXPECT_TRUE(list.GetQIcon(1).isNull());

  ASSERT_EQ(list.Add(Filled(green)), 1);
  EXPECT_EQ(IconColour(list, 1), green);

  // Same count as before, other images: red went, yellow came.
  const QRgb yellow = qRgb(255, 255, 0);
  ASSERT_TRUE(list.Remove(0));
  ASSERT_EQ(list.Add(Filled(yellow)), 1);
  EXPECT_EQ(IconColour(list, 0), green);
  EXPECT_EQ(IconColour(list, 1), yellow);

  ASSERT_TRUE(list.Remove(-1));
  EXPECT_TRUE(list.GetQIcon(0).isNull());
  ASSERT_EQ(list.Add(Filled(red)), 0);
  EXPECT_EQ(IconColour(list, 0), red);
}

// Lists made from one bitmap (every server window makes its tree's list from
// the same one) share their images and icons, and still change apart.
TEST(ImageList, ListsFromOneBitmapShareTheirImagesAndChangeApart) {
  OffscreenApp app;

  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(white);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      strip.setPixel(16 + x, y, red);
      strip.setPixel(32 + x, y, blue);
    }
  static QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(strip.save(&buffer, "BMP"));
  static const ResourceTable table = {
      "image list test", {}, {}, {}, {}, {},
      {{4711, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size())}}};
  AfxRegisterResources(table);

  CImageList first, second;
  ASSERT_TRUE(first.Create(4711, 16, 0, RGB(255, 255, 255)));
  ASSERT_TRUE(second.Create(4711, 16, 0, RGB(255, 255, 255)));
  ASSERT_EQ(first.GetImageCount(), 3);
  ASSERT_EQ(second.GetImageCount(), 3);
  EXPECT_EQ(qAlpha(first.GetQImage(0).pixel(8, 8)), 0) << "white is the mask";
  EXPECT_EQ(IconColour(second, 1), red);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(first.GetQImage(i).cacheKey(), second.GetQImage(i).cacheKey()) << i;
    EXPECT_EQ(first.GetQIcon(i).cacheKey(), second.GetQIcon(i).cacheKey()) << i;
  }
  // A change to one list is its own.
  ASSERT_TRUE(first.Remove(1));
  EXPECT_EQ(first.GetImageCount(), 2);
  EXPECT_EQ(IconColour(first, 1), blue);
  EXPECT_EQ(second.GetImageCount(), 3);
  EXPECT_EQ(IconColour(second, 1), red);
  // A third list after the change still gets the bitmap's images.
  CImageList third;
  ASSERT_TRUE(third.Create(4711, 16, 0, RGB(255, 255, 255)));
  EXPECT_EQ(third.GetImageCount(), 3);
  EXPECT_EQ(IconColour(third, 2), blue);
  AfxResetResources();
}

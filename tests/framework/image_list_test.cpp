// Image lists hand their images to Qt views as icons, made once per image.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "framework/controls.h"

namespace {

QImage Filled(QRgb colour) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QRgb IconColour(const CImageList& list, int n) {
  return list.GetQIcon(n).pixmap(16, 16).toImage().pixel(8, 8);
}

}  // namespace

// An icon handed out before the list changed never stands for another image
// afterwards: added, removed and cleared images are seen at once.
TEST(ImageList, IconsFollowTheImagesThroughAddAndRemove) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "image_list_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);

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

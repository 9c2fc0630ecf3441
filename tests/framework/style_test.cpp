// The framework's style draws the toolkit's own icons, some of them read only
// when first drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>

#include <memory>

#include "framework/app.h"

namespace {

QImage Drawn(const QIcon& icon, int size) { return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace

TEST(Style, ToolBarArrowsLookAsTheToolkitDrawsThem) {
  AfxEnsureQtApplication();
  auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(proxy, nullptr);
  std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
  ASSERT_NE(plain, nullptr);
  for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    const QIcon ours = QApplication::style()->standardIcon(which);
    const QIcon theirs = plain->standardIcon(which);
    ASSERT_FALSE(ours.isNull()) << which;
    EXPECT_EQ(ours.availableSizes(), theirs.availableSizes()) << which;
    for (int size : {8, 16, 32}) EXPECT_EQ(Drawn(ours, size), Drawn(theirs, size)) << which << " at " << size;
    // A copy (as a button keeps one) draws the same.
    const QIcon copy = ours;
    EXPECT_EQ(Drawn(copy, 16), Drawn(theirs, 16)) << which;
  }
  // A tool bar made with the style has its overflow button's arrow.
  QToolBar bar;
  EXPECT_FALSE(bar.style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).isNull());
}

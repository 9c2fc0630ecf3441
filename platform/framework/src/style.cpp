#include "style.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QStyleOption>
#include <QPainter>
#include <QProxyStyle>

#include <memory>

namespace {

// Stands for one of the style's own icons and reads it the first time it is
// drawn or measured. Reading any of the toolkit's icon files makes it load
// every image format plugin on the system; a tool bar asks for its overflow
// arrow when it is made, which would put that load before the main window.
class DeferredStandardIcon : public QIconEngine {
 public:
  DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
      : m_style(style), m_which(which), m_direction(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("orlix.deferred"); }
  QIconEngine* clone() const override {
    auto* copy = new DeferredStandardIcon(m_style, m_which, m_direction);
    copy->m_icon = m_icon;
    return copy;
  }

 private:
  const QIcon& Icon() {
    if (!m_icon) {
      QStyleOption option;
      option.direction = m_direction;
      m_icon = std::make_shared<QIcon>(m_style->standardIcon(m_which, &option));
    }
    return *m_icon;
  }

  const QStyle* m_style;
  QStyle::StandardPixmap m_which;
  Qt::LayoutDirection m_direction;
  std::shared_ptr<QIcon> m_icon;
};

class FrameworkStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new DeferredStandardIcon(baseStyle(), which,
                                            option ? option->direction : QGuiApplication::layoutDirection()));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

namespace orlix::fw {

QStyle* MakeFrameworkStyle() { return new FrameworkStyle; }

}  // namespace orlix::fw

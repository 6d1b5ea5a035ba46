#include "platform/qt/Identity.h"

#include "platform/qt/IconPixels.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Serves an icon from pixels laid out as IconPixels.h says. Nothing is
// decoded, converted or copied when it is made: a pixmap is made when a window
// asks for one (its icon property, when the window is made), and its pixels
// are the property's as they stand.
class WindowPixelsIconEngine final : public QIconEngine {
public:
  // A damaged `data` yields fewer sizes, never a read outside it.
  explicit WindowPixelsIconEngine(const QByteArray& data) : data_(data), sizes_(icon_pixels::ReadSizes(data)) {}

  QIconEngine* clone() const override { return new WindowPixelsIconEngine(*this); }
  QString key() const override { return QStringLiteral("WindowPixelsIconEngine"); }
  bool isNull() override { return sizes_.empty(); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const Size& size : sizes_) sizes << QSize(size.side, size.side);
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const Size* best = bestFor(size);
    return best ? fitted(*best, size) : QSize();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const Size* best = bestFor(size);
    if (!best) return {};
    QImage image(best->side, best->side, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    std::memcpy(image.bits(), data_.constData() + best->offset, static_cast<std::size_t>(image.sizeInBytes()));
    const QSize actual = fitted(*best, size);
    if (actual != image.size()) image = image.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Kept as it is, so the window's icon property takes the pixels without
    // converting them.
    QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
  }

private:
  using Size = icon_pixels::StoredSize;

  // The stored size, scaled down (never up) to fit `size`.
  static QSize fitted(const Size& stored, const QSize& size) {
    QSize actual(stored.side, stored.side);
    if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }

  // The smallest size that covers `size`, or else the largest.
  const Size* bestFor(const QSize& size) const {
    if (sizes_.empty() || size.isEmpty()) return nullptr;
    const int wanted = std::max(size.width(), size.height());
    for (const Size& stored : sizes_)
      if (stored.side >= wanted) return &stored;
    return &sizes_.back();
  }

  QByteArray data_;
  std::vector<Size> sizes_;
};

}  // namespace

QIcon IconFromWindowPixels(const QByteArray& pixels) {
  auto engine = std::make_unique<WindowPixelsIconEngine>(pixels);
  if (engine->isNull()) return {};
  return QIcon(engine.release());
}

ApplicationIdentity CompiledIdentity() {
  ApplicationIdentity identity;
  // Stored uncompressed, so both are read where the executable holds them.
  const QResource id(QStringLiteral(":/application/id"));
  if (id.isValid()) identity.id = QString::fromUtf8(id.uncompressedData()).trimmed();
  const QResource icon(QStringLiteral(":/application/icon.argb"));
  if (icon.isValid()) identity.icon = IconFromWindowPixels(icon.uncompressedData());
  return identity;
}

void ApplyIdentity(const ApplicationIdentity& identity) {
  if (!identity.id.isEmpty()) QGuiApplication::setDesktopFileName(identity.id);
  if (!identity.icon.isNull()) QApplication::setWindowIcon(identity.icon);
}

// The program's identity on the desktop: its id and its window icon. This
// test executable is built with an identity of its own
// (add_application_identity in CMakeLists.txt), as a program is; the other
// toolkit tests are built without one and run all the same.

#include "ToolkitTestMain.h"
#include "platform/Forms.h"
#include "platform/Identity.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QtTest>

namespace {

const QString kTestId = QStringLiteral("io.github.quorrin.IdentityTest");
// The sizes a window carries: the larger ones the icon theme has (installed
// with the desktop entry) would only slow down every start.
const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};

// Pixels laid out as a window's icon property, each size filled with one
// opaque colour.
QByteArray windowPixels(const QList<QSize>& sizes) {
  QByteArray pixels;
  for (const QSize& size : sizes) {
    const quint32 header[2] = {static_cast<quint32>(size.width()), static_cast<quint32>(size.height())};
    pixels.append(reinterpret_cast<const char*>(header), sizeof header);
    const quint32 colour = 0xff3366ccu;
    const bool fill = size.width() > 0 && size.width() <= 1024;
    for (qsizetype i = 0; fill && i < qsizetype{size.width()} * size.height(); ++i)
      pixels.append(reinterpret_cast<const char*>(&colour), sizeof colour);
  }
  return pixels;
}

bool hasVisiblePixels(const QIcon& icon, int size) {
  const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ++opaque;
  return opaque > image.width() * image.height() / 2;
}

}  // namespace

class IdentityTest : public QObject {
  Q_OBJECT

private slots:
  void compiledIdentityHoldsIdAndTheWindowsIconSizes() {
    const ApplicationIdentity identity = CompiledIdentity();
    QCOMPARE(identity.id, kTestId);
    QCOMPARE(identity.icon.availableSizes(), kIconSizes);
    for (int size : {16, 64}) QVERIFY2(hasVisiblePixels(identity.icon, size), "the rendered icon is blank");
  }

  void compiledIconIsTheRenderingAtEachSize() {
    const QIcon icon = CompiledIdentity().icon;
    for (const QSize& size : kIconSizes) {
      const QImage served = icon.pixmap(size).toImage();
      // Straight alpha, as a window's icon property holds it: Qt hands the
      // pixels on without converting them.
      QCOMPARE(served.format(), QImage::Format_ARGB32);
      const QString rendering = QStringLiteral(ICON_RENDERINGS "/%1.png").arg(size.width());
      const QImage expected = QImage(rendering, "png").convertToFormat(QImage::Format_ARGB32);
      QVERIFY2(!expected.isNull(), qPrintable(rendering));
      QVERIFY2(served == expected,
               qPrintable(QStringLiteral("%1 px differs from %2").arg(size.width()).arg(rendering)));
    }
  }

  void iconAtSizesNotStored() {
    const QIcon icon = CompiledIdentity().icon;
    // Scaled down from the next larger size; never scaled up.
    QCOMPARE(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
    QCOMPARE(icon.actualSize(QSize(40, 40)), QSize(40, 40));
    QCOMPARE(icon.pixmap(QSize(256, 256)).size(), QSize(64, 64));
    QCOMPARE(icon.actualSize(QSize(256, 256)), QSize(64, 64));
    QVERIFY(hasVisiblePixels(icon, 40));
    // Drawn as a disabled control would draw it, unlike the normal one.
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), QSize(32, 32));
    QVERIFY(disabled.convertToFormat(QImage::Format_ARGB32) !=
            icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32));
  }

  void damagedIconPixelsYieldTheSizesBeforeTheDamage_data() {
    QTest::addColumn<QByteArray>("pixels");
    QTest::addColumn<QList<int>>("sizes");
    const QByteArray two = windowPixels({{16, 16}, {24, 24}});
    // clang-format off
    QTest::newRow("whole") << two << QList<int>{16, 24};
    QTest::newRow("last size cut short") << two.chopped(1) << QList<int>{16};
    QTest::newRow("a header cut short after them") << two + QByteArray(4, '\x10') << QList<int>{16, 24};
    QTest::newRow("second size not square") << windowPixels({{16, 16}, {24, 20}}) << QList<int>{16};
    QTest::newRow("empty") << QByteArray() << QList<int>{};
    QTest::newRow("no pixels") << windowPixels({{0, 0}}) << QList<int>{};
    QTest::newRow("larger than 1024") << windowPixels({{2048, 2048}}) << QList<int>{};
    QTest::newRow("sizes past any count") << windowPixels({{-1, -1}}) << QList<int>{};
    // clang-format on
  }

  void damagedIconPixelsYieldTheSizesBeforeTheDamage() {
    QFETCH(QByteArray, pixels);
    QFETCH(QList<int>, sizes);
    const QIcon icon = IconFromWindowPixels(pixels);
    QCOMPARE(icon.isNull(), sizes.isEmpty());
    QList<QSize> expected;
    for (int size : sizes) expected << QSize(size, size);
    QCOMPARE(icon.availableSizes(), expected);
    for (const QSize& size : expected) QCOMPARE(icon.pixmap(size).size(), size);
  }

  void applicationCarriesTheIdentity() {
    // TApplication applied it when it was made, in main() below.
    QCOMPARE(QGuiApplication::desktopFileName(), kTestId);
    QCOMPARE(QApplication::windowIcon().availableSizes(), kIconSizes);
    TForm form;
    QCOMPARE(form.windowIcon().availableSizes(), kIconSizes);
  }

  void errorBoxCarriesTheIcon() {
    QList<QSize> seen;
    bool found = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      found = true;
      seen = box->windowIcon().availableSizes();
      QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    Application->ShowErrorBox(QStringLiteral("Desktop"), QStringLiteral("A message."));
    QVERIFY2(found, "no message box was shown");
    QCOMPARE(seen, kIconSizes);
  }
};

TOOLKIT_TEST_MAIN(IdentityTest, QtAndToolkit)

#include "IdentityTest.moc"

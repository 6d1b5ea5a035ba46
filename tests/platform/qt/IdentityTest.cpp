// The program's identity on the desktop: its id and its window icon, the
// icon's pixels as icon_pixels writes them and the icon engine reads them.
// This test executable is built with an identity of its own
// (add_application_identity in CMakeLists.txt), as a program is; the other
// toolkit tests are built without one and run all the same.

#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"
#include "platform/Forms.h"
#include "platform/qt/IconPixels.h"
#include "platform/qt/Identity.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

namespace {

const QString kTestId = QStringLiteral("io.github.quorrin.IdentityTest");
// The sizes a window carries: the larger ones the icon theme has (installed
// with the desktop entry) would only slow down every start.
const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
constexpr int kLargest = icon_pixels::kLargestSide;

// Pixels laid out as a window's icon property, written here by hand, each
// size filled with one opaque colour (no pixels for a size too large to make).
QByteArray windowPixels(const QList<QSize>& sizes) {
  const quint32 colour = 0xff3366ccu;
  QByteArray pixels;
  for (const QSize& size : sizes) {
    const quint32 header[2] = {static_cast<quint32>(size.width()), static_cast<quint32>(size.height())};
    pixels.append(reinterpret_cast<const char*>(header), sizeof header);
    const qint64 count = qint64{size.width()} * size.height();
    if (size.width() > 0 && size.height() > 0 && count <= qint64{4} * kLargest * kLargest)
      pixels.append(QByteArray(reinterpret_cast<const char*>(&colour), sizeof colour).repeated(count));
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

// An image of `size` whose every pixel differs from its neighbours', with
// straight alpha that varies too: a writer or reader that swaps, drops or
// premultiplies anything changes it.
QImage patterned(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgba(x % 256, y % 256, (x * 7 + y * 13) % 256, 64 + (x + y) % 192));
  return image;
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
    QTest::newRow("larger than the largest side") << windowPixels({{2 * kLargest, 2 * kLargest}}) << QList<int>{};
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

  // The writer refuses exactly the sizes the reader would not read, and what
  // it writes the reader serves pixel for pixel.
  void writerRefusesWhatTheReaderRefuses_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("stored");
    // clang-format off
    QTest::newRow("one pixel") << QSize(1, 1) << true;
    QTest::newRow("a window's size") << QSize(48, 48) << true;
    QTest::newRow("the largest side") << QSize(kLargest, kLargest) << true;
    QTest::newRow("one past the largest side") << QSize(kLargest + 1, kLargest + 1) << false;
    QTest::newRow("twice the largest side") << QSize(2 * kLargest, 2 * kLargest) << false;
    QTest::newRow("wider than high") << QSize(20, 16) << false;
    QTest::newRow("higher than wide") << QSize(16, 20) << false;
    QTest::newRow("no pixels") << QSize(0, 0) << false;
    // clang-format on
  }

  void writerRefusesWhatTheReaderRefuses() {
    QFETCH(QSize, size);
    QFETCH(bool, stored);
    QByteArray written;
    const QImage image = patterned(size);
    const QString refusal = icon_pixels::AppendSize(written, image);
    QCOMPARE(refusal.isEmpty(), stored);
    const bool read = !IconFromWindowPixels(windowPixels({size})).isNull();
    QCOMPARE(read, stored);
    if (!stored) {
      QVERIFY2(written.isEmpty(), "a refused size was written all the same");
      QVERIFY2(refusal.contains(QString::number(kLargest)) && refusal.contains(QLatin1String("render it")),
               qPrintable(refusal));
      return;
    }
    const QIcon icon = IconFromWindowPixels(written);
    QCOMPARE(icon.availableSizes(), QList<QSize>{size});
    QCOMPARE(icon.pixmap(size).toImage(), image);
  }

  // The tool the build runs: every size or nothing, and a refusal says which
  // file and what to do.
  void iconPixelsToolWritesWhatTheReaderReads_data() {
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QString>("refused");  // the file it names, or empty when it writes them all
    // clang-format off
    QTest::newRow("a window's sizes") << QList<QSize>{{16, 16}, {24, 24}, {64, 64}} << QString();
    QTest::newRow("up to the largest side") << QList<QSize>{{16, 16}, {kLargest, kLargest}} << QString();
    QTest::newRow("past the largest side") << QList<QSize>{{16, 16}, {kLargest + 1, kLargest + 1}}
                                           << QStringLiteral("1.png");
    QTest::newRow("not square") << QList<QSize>{{16, 20}, {24, 24}} << QStringLiteral("0.png");
    // clang-format on
  }

  void iconPixelsToolWritesWhatTheReaderReads() {
    QFETCH(QList<QSize>, sizes);
    QFETCH(QString, refused);
    const QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QStringList arguments{dir.filePath(QStringLiteral("icon.argb"))};
    QList<QImage> images;
    for (const QSize& size : sizes) {
      images << patterned(size);
      arguments << dir.filePath(QStringLiteral("%1.png").arg(images.size() - 1));
      QVERIFY(images.back().save(arguments.back(), "png"));
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A sanitizer build of the tool need not report the leaks of Qt's caches.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ICON_PIXELS_TOOL), arguments);
    QVERIFY2(tool.waitForFinished(60000), "icon_pixels did not end within a minute");
    const QString error = QString::fromLocal8Bit(tool.readAllStandardError());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    if (!refused.isEmpty()) {
      QVERIFY2(tool.exitCode() == 1, qPrintable(error));
      QVERIFY2(error.startsWith(QStringLiteral("icon_pixels: ") + dir.filePath(refused) + QLatin1Char(' ')),
               qPrintable(error));
      QVERIFY2(error.contains(QLatin1String("render it")), qPrintable(error));
      QVERIFY2(!QFile::exists(arguments[0]), "a refused icon left a file for the build to take as done");
      return;
    }
    QVERIFY2(tool.exitCode() == 0, qPrintable(error));
    QFile file(arguments[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QIcon icon = IconFromWindowPixels(file.readAll());
    QCOMPARE(icon.availableSizes(), sizes);
    for (const QImage& image : images) QCOMPARE(icon.pixmap(image.size()).toImage(), image);
  }

  void applicationCarriesTheIdentity() {
    // The Qt backend applied it as the application object started it, in
    // main() below.
    QCOMPARE(QGuiApplication::desktopFileName(), kTestId);
    QCOMPARE(QApplication::windowIcon().availableSizes(), kIconSizes);
    TForm form;
    QCOMPARE(toolkit_test::WindowOf(&form)->windowIcon().availableSizes(), kIconSizes);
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
    Application->ShowErrorBox(u"Desktop", u"A message.");
    QVERIFY2(found, "no message box was shown");
    QCOMPARE(seen, kIconSizes);
  }
};

TOOLKIT_TEST_MAIN(IdentityTest, QtAndToolkit)

#include "IdentityTest.moc"

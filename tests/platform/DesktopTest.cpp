// The program's identity on the desktop and its choice of Qt platform. This
// test executable is built with an identity of its own (add_application_identity
// in CMakeLists.txt), as a program is; the other toolkit tests are built
// without one and run all the same.

#include "ToolkitTestMain.h"
#include "platform/Desktop.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QtTest>

namespace {

// Must equal the id the build compiles into this executable: the tests compare it both with
// CompiledIdentity() and with the desktop file name Qt holds once the application exists.
const QString kTestId = QStringLiteral("io.github.quorrin.DesktopTest");
// The sizes a window carries: the larger ones the icon theme has (installed
// with the desktop entry) would only slow down every start.
const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};

// Sets or removes an environment variable for one test and puts it back after.
class ScopedEnvironment {
public:
  // A null `value` removes the variable, while a pointer to an empty array goes to qputenv, so a
  // test can ask for either. The old value is read in the initialiser list, before the body
  // overwrites it. `name` is kept as a pointer, so the string must outlive this object, as a
  // literal does.
  ScopedEnvironment(const char* name, const QByteArray* value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnvironment() {
    // qgetenv gives an empty array both for an unset variable and for an empty one, so wasSet_
    // decides between putting the value back and removing the variable again.
    if (wasSet_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

private:
  const char* name_;
  bool wasSet_;
  QByteArray old_;
};

// Pixels laid out as a window's icon property, each size filled with one
// opaque colour.
QByteArray windowPixels(const QList<QSize>& sizes) {
  QByteArray pixels;
  // Each size becomes two 32-bit words, width and height, then one 32-bit word per pixel, all in
  // the machine's byte order. A 16x16 icon takes 8 + 16 * 16 * 4 = 1032 bytes and a 24x24 one 8 +
  // 2304 = 2312, so the two together are 3344 bytes.
  for (const QSize& size : sizes) {
    const quint32 header[2] = {static_cast<quint32>(size.width()), static_cast<quint32>(size.height())};
    pixels.append(reinterpret_cast<const char*>(header), sizeof header);
    const quint32 colour = 0xff3366ccu;
    // Widths of zero, below zero or above 1024 get a header and no pixels. Without this condition
    // {-1, -1} would still get one pixel, as -1 * -1 is 1, and {2048, 2048} would append 16 MB for
    // a size its row expects to be refused.
    const bool fill = size.width() > 0 && size.width() <= 1024;
    for (qsizetype i = 0; fill && i < qsizetype{size.width()} * size.height(); ++i)
      pixels.append(reinterpret_cast<const char*>(&colour), sizeof colour);
  }
  return pixels;
}

// Counts the pixels that are not fully transparent and wants more than half of them: at 16x16, 128
// of 256 fail and 129 pass. An icon that yields no pixmap gives 0 > 0, so it counts as blank too.
bool hasVisiblePixels(const QIcon& icon, int size) {
  const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ++opaque;
  return opaque > image.width() * image.height() / 2;
}

}  // namespace

// QtTest runs the private slots as tests. A slot ending in _data is no test of its own: it fills a
// table, and the slot of the same name without the ending runs once for each row. The class is
// declared in a .cpp file, so Q_OBJECT needs the DesktopTest.moc included at the end.
class DesktopTest : public QObject {
  Q_OBJECT

private slots:
  // An empty `expected` means that the program states no preference and leaves the choice to Qt.
  // The rows give a preference when three things hold together: no platform was chosen, an X
  // display is named, and WAYLAND_DISPLAY or the session type points to Wayland.
  void preferredPlatform_data() {
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<QByteArray>("expected");
    // clang-format off
    const QByteArray xcb = "xcb;wayland";
    // Qt tries the platforms of such a list from left to right, so Wayland remains as the fallback
    // when the X display cannot be opened.
    QTest::newRow("Wayland session with XWayland") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                                   << QByteArray("wayland") << false << xcb;
    QTest::newRow("Wayland display, session type unset")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << false << xcb;
    QTest::newRow("Wayland session type, WAYLAND_DISPLAY unset")
        << QByteArray() << QByteArray(":1") << QByteArray() << QByteArray("wayland") << false << xcb;
    // QByteArray("") is an empty but non-null array, as a variable set to nothing would give,
    // unlike the null QByteArray() of the other rows. Both must count as no choice.
    QTest::newRow("empty QT_QPA_PLATFORM is no choice")
        << QByteArray("") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland") << false << xcb;
    QTest::newRow("Wayland without an X display")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("x11") << false
                                 << QByteArray();
    QTest::newRow("user chose wayland") << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0")
                                        << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("user chose offscreen") << QByteArray("offscreen") << QByteArray(":0") << QByteArray("wayland-0")
                                          << QByteArray("wayland") << false << QByteArray();
    // Differs from the first row in the platformArgument flag alone: the option silences the
    // preference although QT_QPA_PLATFORM is unset.
    QTest::newRow("user passed -platform") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                           << QByteArray("wayland") << true << QByteArray();
    // clang-format on
  }
  void preferredPlatform() {
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, platformArgument);
    QFETCH(QByteArray, expected);
    // The values are matched to the members by position, and the first four have the same type
    // here, so reordering the members of PlatformEnvironment would still compile while mixing up
    // the variables.
    const PlatformEnvironment environment{qpaPlatform, display, waylandDisplay, sessionType, platformArgument};
    QCOMPARE(PreferredPlatform(environment), expected);
  }

  void environmentIsReadFromVariablesAndCommandLine() {
    const QByteArray platform = "wayland", display = ":7", wayland = "wayland-1", session = "wayland";
    // The four guards last until the slot returns. QCOMPARE and QVERIFY return from the slot on
    // failure, so the variables are put back then as well.
    ScopedEnvironment a("QT_QPA_PLATFORM", &platform), b("DISPLAY", &display), c("WAYLAND_DISPLAY", &wayland),
        d("XDG_SESSION_TYPE", &session);
    const char* plain[] = {"Quorrin", nullptr};
    PlatformEnvironment read = CurrentPlatformEnvironment(1, plain);
    QCOMPARE(read.qpaPlatform, platform);
    QCOMPARE(read.display, display);
    QCOMPARE(read.waylandDisplay, wayland);
    QCOMPARE(read.sessionType, session);
    QVERIFY(!read.platformArgument);
    // Qt accepts its options with one dash or two, so both spellings must be noticed.
    for (const char* option : {"-platform", "--platform"}) {
      const char* withOption[] = {"Quorrin", option, "xcb", nullptr};
      QVERIFY2(CurrentPlatformEnvironment(3, withOption).platformArgument, option);
    }
    // The option's value alone is not the option.
    const char* valueOnly[] = {"Quorrin", "xcb", nullptr};
    QVERIFY(!CurrentPlatformEnvironment(2, valueOnly).platformArgument);
  }

  // Each row holds what Qt logged while failing to start and the fragments that the resulting line
  // must contain. The fragments are looked up one by one, so their order in the line is not
  // tested.
  void platformFailureMessage_data() {
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<QStringList>("qtMessages");
    QTest::addColumn<QStringList>("expected");
    // clang-format off
    const QString fatal = QStringLiteral(
        "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
        "application may fix this problem.\n\nAvailable platform plugins are: minimal, offscreen, xcb.\n");
    // Qt words two failures differently: this one is for a plugin that exists but did not start,
    // `missing` below is for a plugin that is not there. The advice expected in the rows depends
    // on which of the two was logged.
    const auto failed = [](const char* name) {
      return QStringLiteral("Could not load the Qt platform plugin \"%1\" in \"\" even though it was found.")
          .arg(QLatin1String(name));
    };
    const auto missing = [](const char* name) {
      return QStringLiteral("Could not find the Qt platform plugin \"%1\" in \"\"").arg(QLatin1String(name));
    };
    QTest::newRow("no display at all")
        << QByteArray() << QByteArray() << false
        << QStringList{QStringLiteral("could not connect to display "), failed("xcb"), fatal}
        << QStringList{QStringLiteral("no display could be opened"), QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY")};
    QTest::newRow("an X display that does not answer")
        << QByteArray(":5") << QByteArray() << false << QStringList{failed("xcb"), fatal}
        << QStringList{QStringLiteral("the X display \":5\" (DISPLAY) could not be opened")};
    QTest::newRow("a Wayland display that does not answer")
        << QByteArray() << QByteArray("wayland-9") << false << QStringList{failed("wayland"), fatal}
        << QStringList{QStringLiteral("the Wayland display \"wayland-9\" (WAYLAND_DISPLAY) could not be opened")};
    // The copy is needed because replace() edits in place and `fatal` is const. The list now ends
    // in 'offscreen, wayland, xcb.', so Qt's Wayland platform counts as installed.
    const QString fatalWithWayland = QString(fatal).replace(QStringLiteral("xcb."), QStringLiteral("wayland, xcb."));
    QTest::newRow("a Wayland display without Qt's Wayland platform")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{failed("xcb"), fatal}
        << QStringList{QStringLiteral("WAYLAND_DISPLAY names the Wayland display \"wayland-0\""),
                       QStringLiteral("but Qt's Wayland platform is not installed"),
                       QStringLiteral("install it (the package qt6-wayland), or set DISPLAY")};
    // Same environment and same failed platform as the row before; the one difference is that
    // Wayland is among the available plugins, so the line must explain the failure of xcb and not
    // ask for an installation.
    QTest::newRow("X11 asked for on a Wayland-only session")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{failed("xcb"), fatalWithWayland}
        << QStringList{QStringLiteral("on the Qt platform \"xcb\", as DISPLAY is not set")};
    QTest::newRow("Wayland asked for, Qt's Wayland platform missing")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{missing("wayland"), fatal}
        << QStringList{QStringLiteral("there is no Qt platform \"wayland\", which QT_QPA_PLATFORM asks for"),
                       QStringLiteral("install it (the package qt6-wayland)")};
    QTest::newRow("an unknown platform in QT_QPA_PLATFORM")
        << QByteArray(":0") << QByteArray() << false << QStringList{missing("nonesuch"), fatal}
        << QStringList{QStringLiteral("there is no Qt platform \"nonesuch\", which QT_QPA_PLATFORM asks for"),
                       QStringLiteral("(installed: minimal, offscreen, xcb)")};
    // The same messages as in the row above, but platformArgument is true, so the option is named
    // as the source of the choice and not the variable.
    QTest::newRow("an unknown platform after -platform")
        << QByteArray(":0") << QByteArray() << true << QStringList{missing("nonesuch"), fatal}
        << QStringList{QStringLiteral("which the -platform option asks for"), QStringLiteral("use another -platform")};
    QTest::newRow("a platform that failed for another reason")
        << QByteArray(":0") << QByteArray() << false << QStringList{failed("eglfs"), fatal}
        << QStringList{QStringLiteral("the Qt platform \"eglfs\" could not be started"),
                       QStringLiteral("set QT_QPA_PLATFORM to another platform (installed: minimal, offscreen, xcb)")};
    QTest::newRow("Qt named no platform") << QByteArray(":0") << QByteArray() << false << QStringList{fatal}
                                          << QStringList{QStringLiteral("no Qt platform could be started")};
    // clang-format on
  }
  void platformFailureMessage() {
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(bool, platformArgument);
    QFETCH(QStringList, qtMessages);
    QFETCH(QStringList, expected);
    // qpaPlatform stays empty in all rows, so a platform name in the line can come from Qt's
    // messages alone. The rows that name QT_QPA_PLATFORM get there with platformArgument false.
    const PlatformEnvironment environment{QByteArray(), display, waylandDisplay, QByteArray(), platformArgument};
    const QString line = PlatformFailureMessage(QStringLiteral("Quorrin"), environment, qtMessages);
    QVERIFY2(line.startsWith(QLatin1String("Quorrin: cannot start: ")), qPrintable(line));
    // Qt's fatal text spans several lines, so passing it through unchanged would fail here.
    QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
    // Leaving out the first letter catches both 'Reinstalling' from Qt's text and 'reinstall',
    // while the expected 'install it' and 'installed:' do not match.
    QVERIFY2(!line.contains(QLatin1String("einstall")), qPrintable(line));
    for (const QString& part : expected) QVERIFY2(line.contains(part), qPrintable(line));
  }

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
      // The file may be stored in another pixel format, so it is converted to the format checked
      // above before the two images are compared.
      const QImage expected = QImage(rendering, "png").convertToFormat(QImage::Format_ARGB32);
      // An unreadable file gives a null image. Checking for that first reports the path and not a
      // difference in pixels.
      QVERIFY2(!expected.isNull(), qPrintable(rendering));
      QVERIFY2(served == expected,
               qPrintable(QStringLiteral("%1 px differs from %2").arg(size.width()).arg(rendering)));
    }
  }

  void iconAtSizesNotStored() {
    const QIcon icon = CompiledIdentity().icon;
    // Scaled down from the next larger size; never scaled up.
    QCOMPARE(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
    // actualSize() must agree with pixmap(), since callers use it to reserve room before they ask
    // for the pixels.
    QCOMPARE(icon.actualSize(QSize(40, 40)), QSize(40, 40));
    QCOMPARE(icon.pixmap(QSize(256, 256)).size(), QSize(64, 64));
    QCOMPARE(icon.actualSize(QSize(256, 256)), QSize(64, 64));
    QVERIFY(hasVisiblePixels(icon, 40));
    // Drawn as a disabled control would draw it, unlike the normal one.
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), QSize(32, 32));
    // Both sides are brought to one format, so that a difference means different pixels and not
    // merely different storage.
    QVERIFY(disabled.convertToFormat(QImage::Format_ARGB32) !=
            icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32));
  }

  // Reading stops at the first block that is wrong and keeps the sizes before it, so damage in the
  // first block leaves a null icon.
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
    // As unsigned words the sizes are 4294967295 each. Their product cut to 32 bits is 1, so a
    // length check done in 32 bits would see a single pixel.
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
    // ShowErrorBox does not return until the box is closed, so the box is inspected from a timer
    // that runs in the box's own event loop. The sizes are copied while the box is alive, and
    // Return then presses its default button so that the call below can return.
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

TOOLKIT_TEST_MAIN(DesktopTest, QtAndToolkit)

#include "DesktopTest.moc"

// The program's identity on the desktop and its choice of Qt platform. This
// test executable is built with an identity of its own (add_application_identity
// in CMakeLists.txt), as a program is; the other toolkit tests are built
// without one and run all the same.

#include "platform/Desktop.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QtTest>

namespace {

const QString kTestId = QStringLiteral("io.github.quorrin.DesktopTest");
const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};

// Sets or removes an environment variable for one test and puts it back after.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char* name, const QByteArray* value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnvironment() {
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

bool hasVisiblePixels(const QIcon& icon, int size) {
  const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ++opaque;
  return opaque > image.width() * image.height() / 2;
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

private slots:
  void preferredPlatform_data() {
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray xcb = "xcb;wayland";
    QTest::newRow("Wayland session with XWayland") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                                   << QByteArray("wayland") << false << xcb;
    QTest::newRow("Wayland display, session type unset")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << false << xcb;
    QTest::newRow("Wayland session type, WAYLAND_DISPLAY unset")
        << QByteArray() << QByteArray(":1") << QByteArray() << QByteArray("wayland") << false << xcb;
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
    QTest::newRow("user passed -platform") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                           << QByteArray("wayland") << true << QByteArray();
  }
  void preferredPlatform() {
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, platformArgument);
    QFETCH(QByteArray, expected);
    const PlatformEnvironment environment{qpaPlatform, display, waylandDisplay, sessionType, platformArgument};
    QCOMPARE(PreferredPlatform(environment), expected);
  }

  void environmentIsReadFromVariablesAndCommandLine() {
    const QByteArray platform = "wayland", display = ":7", wayland = "wayland-1", session = "wayland";
    ScopedEnvironment a("QT_QPA_PLATFORM", &platform), b("DISPLAY", &display), c("WAYLAND_DISPLAY", &wayland),
        d("XDG_SESSION_TYPE", &session);
    const char* plain[] = {"Quorrin", nullptr};
    PlatformEnvironment read = CurrentPlatformEnvironment(1, plain);
    QCOMPARE(read.qpaPlatform, platform);
    QCOMPARE(read.display, display);
    QCOMPARE(read.waylandDisplay, wayland);
    QCOMPARE(read.sessionType, session);
    QVERIFY(!read.platformArgument);
    for (const char* option : {"-platform", "--platform"}) {
      const char* withOption[] = {"Quorrin", option, "xcb", nullptr};
      QVERIFY2(CurrentPlatformEnvironment(3, withOption).platformArgument, option);
    }
    // The option's value alone is not the option.
    const char* valueOnly[] = {"Quorrin", "xcb", nullptr};
    QVERIFY(!CurrentPlatformEnvironment(2, valueOnly).platformArgument);
  }

  void compiledIdentityHoldsIdAndEveryIconSize() {
    const ApplicationIdentity identity = CompiledIdentity();
    QCOMPARE(identity.id, kTestId);
    QCOMPARE(identity.icon.availableSizes(), kIconSizes);
    for (int size : {16, 256}) QVERIFY2(hasVisiblePixels(identity.icon, size), "the rendered icon is blank");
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  TApplication application(argc, argv);
  DesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "DesktopTest.moc"

// How a program starts Qt: the choice of Qt platform and the line it prints
// when none can start.

#include "ToolkitTestMain.h"
#include "platform/Startup.h"

#include <QtTest/QtTest>

namespace {

// Sets or removes an environment variable for one test and puts it back after.
class ScopedEnvironment {
public:
  // The old state is read in the initialiser list, so it is captured before the body changes the
  // variable. A null value removes the variable, while a pointer to an empty array sets it to
  // empty. The value is read only here, but the name is kept as a bare pointer and must outlive
  // the object, as a string literal does.
  ScopedEnvironment(const char* name, const QByteArray* value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  // Runs on every way out of the scope, including the early return of a failed QCOMPARE or
  // QVERIFY, so a failing test does not leak its variables into the next one.
  ~ScopedEnvironment() {
    if (wasSet_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

private:
  const char* name_;
  // Kept apart from the old value because an unset variable and one set to nothing both read back
  // as an empty array, and they must be restored differently.
  bool wasSet_;
  QByteArray old_;
};

}  // namespace

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in _data,
// which fills the table. The test then runs once for each row, so renaming one of a pair means
// renaming the other.
class StartupTest : public QObject {
  Q_OBJECT

private slots:
  void preferredPlatform_data() {
    // Each row below must stream its values in the order and with the exact types of these
    // columns, and QFETCH finds them by these names.
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("platformArgument");
    // An empty result means that no preference is expected and Qt's own choice stands.
    QTest::addColumn<QByteArray>("expected");
    // clang-format off
    const QByteArray xcb = "xcb;wayland";
    // The base case: both displays are present and nobody has chosen. The expected list is tried
    // from left to right by Qt, so xcb comes first and wayland is the fallback.
    QTest::newRow("Wayland session with XWayland") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                                   << QByteArray("wayland") << false << xcb;
    // This row and the next each drop one of the two signs of a Wayland session; either sign alone
    // must give the same list.
    QTest::newRow("Wayland display, session type unset")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << false << xcb;
    QTest::newRow("Wayland session type, WAYLAND_DISPLAY unset")
        << QByteArray() << QByteArray(":1") << QByteArray() << QByteArray("wayland") << false << xcb;
    QTest::newRow("empty QT_QPA_PLATFORM is no choice")
        << QByteArray("") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland") << false << xcb;
    // Without DISPLAY there is nothing for xcb to connect to, so a Wayland session alone is not
    // enough to ask for it.
    QTest::newRow("Wayland without an X display")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("x11") << false
                                 << QByteArray();
    // From here on the rows repeat the base case with a choice added, by variable or by option,
    // and any such choice must suppress the preference.
    QTest::newRow("user chose wayland") << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0")
                                        << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("user chose offscreen") << QByteArray("offscreen") << QByteArray(":0") << QByteArray("wayland-0")
                                          << QByteArray("wayland") << false << QByteArray();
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
    // The values are positional and four of them share a type, so a swapped pair would compile and
    // only show up as wrong results.
    const PlatformEnvironment environment{qpaPlatform, display, waylandDisplay, sessionType, platformArgument};
    QCOMPARE(PreferredPlatform(environment), expected);
  }

  void environmentIsReadFromVariablesAndCommandLine() {
    const QByteArray platform = "wayland", display = ":7", wayland = "wayland-1", session = "wayland";
    // All four guards live to the end of the function, so the later calls with other arguments
    // read the same environment.
    ScopedEnvironment a("QT_QPA_PLATFORM", &platform), b("DISPLAY", &display), c("WAYLAND_DISPLAY", &wayland),
        d("XDG_SESSION_TYPE", &session);
    const char* plain[] = {"Quorrin", nullptr};
    // As with main, the count leaves out the closing null pointer: one argument here, three with
    // the option and its value.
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
    // This wording and the one below differ in meaning: "could not load" is a plugin that exists
    // but failed to start, "could not find" is one that is not there. The rows rely on that
    // difference for their expected text.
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
    // The replacement works on a copy, as it edits in place. The list then ends "minimal,
    // offscreen, wayland, xcb.", which makes Wayland count as installed.
    const QString fatalWithWayland = QString(fatal).replace(QStringLiteral("xcb."), QStringLiteral("wayland, xcb."));
    // This row and the next differ in their input only by the list of available plugins. Without
    // wayland in it the advice is to install the package; with it, the fault lies in asking for
    // xcb while DISPLAY is unset.
    QTest::newRow("a Wayland display without Qt's Wayland platform")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{failed("xcb"), fatal}
        << QStringList{QStringLiteral("WAYLAND_DISPLAY names the Wayland display \"wayland-0\""),
                       QStringLiteral("but Qt's Wayland platform is not installed"),
                       QStringLiteral("install it (the package qt6-wayland), or set DISPLAY")};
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
    // Same input as the row above except for the flag, which alone decides whether the line blames
    // the option or QT_QPA_PLATFORM.
    QTest::newRow("an unknown platform after -platform")
        << QByteArray(":0") << QByteArray() << true << QStringList{missing("nonesuch"), fatal}
        << QStringList{QStringLiteral("which the -platform option asks for"), QStringLiteral("use another -platform")};
    QTest::newRow("a platform that failed for another reason")
        << QByteArray(":0") << QByteArray() << false << QStringList{failed("eglfs"), fatal}
        << QStringList{QStringLiteral("the Qt platform \"eglfs\" could not be started"),
                       QStringLiteral("set QT_QPA_PLATFORM to another platform (installed: minimal, offscreen, xcb)")};
    // Only the closing fatal text arrives, with no plugin name to quote, so the line falls back to
    // a general statement.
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
    const PlatformEnvironment environment{QByteArray(), display, waylandDisplay, QByteArray(), platformArgument};
    const QString line = PlatformFailureMessage(QStringLiteral("Quorrin"), environment, qtMessages);
    QVERIFY2(line.startsWith(QLatin1String("Quorrin: cannot start: ")), qPrintable(line));
    // Qt's fatal text contains line breaks, so this fails if it is passed through unedited.
    QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
    // Leaving off the first letter catches both "Reinstalling" from Qt's text and "reinstall",
    // while the advice "install it" and the word "installed" still pass.
    QVERIFY2(!line.contains(QLatin1String("einstall")), qPrintable(line));
    // The parts are checked one by one, in any position, so the wording between them may change
    // without breaking the rows.
    for (const QString& part : expected) QVERIFY2(line.contains(part), qPrintable(line));
  }
};

TOOLKIT_TEST_MAIN(StartupTest, QtOnly)

#include "StartupTest.moc"

// A key pressed just before the program ends, with Qt's AT-SPI bridge on and
// an assistive technology listening: the bridge holds the key back until the
// AT-SPI registry says whether a listener took it, and the program ends
// before the answer comes. Uses Qt alone; the program itself registers for an
// AT-SPI event on the accessibility bus, as a screen reader would, since the
// bridge only filters keys while someone listens. Needs an X display, a
// session bus that can start the accessibility bus (at-spi2-core) and
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; tests/sanitizers/leaks/reproduce.sh
// provides them. Exit code 2 when the bridge never held the key (nothing
// could leak), 0 otherwise.
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
  if (!address.isValid()) {
    std::fprintf(stderr,
                 "key_at_exit: no accessibility bus (%s); run it in a session bus with at-spi2-core installed.\n",
                 qPrintable(address.error().message()));
    return 2;
  }
  QDBusConnection accessibilityBus = QDBusConnection::connectToBus(address.value(), QStringLiteral("listener"));
  const QDBusMessage registered =
      accessibilityBus.call(QDBusMessage::createMethodCall(
                                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"))
                            << QStringLiteral("object:state-changed"));
  if (registered.type() == QDBusMessage::ErrorMessage) {
    std::fprintf(stderr, "key_at_exit: the AT-SPI registry refused the listener: %s; check at-spi2-core's registry.\n",
                 qPrintable(registered.errorMessage()));
    return 2;
  }

  QLineEdit edit;
  edit.show();
  bool held = false;
  QTimer poll;
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The bridge connects in the background, then learns of the listener.
    waited += 100;
    if ((!QAccessible::isActive() || waited < 1000) && waited < 10000) return;
    QTest::keyClick(&edit, Qt::Key_A);
    // A key the bridge holds back has not reached the line edit yet.
    held = edit.text().isEmpty();
    application.quit();
  });
  poll.start(100);
  application.exec();
  if (!held) {
    std::fprintf(stderr, "key_at_exit: Qt's AT-SPI bridge did not hold the key back (accessibility %s after %d ms).\n",
                 QAccessible::isActive() ? "on" : "off", waited);
    return 2;
  }
  return 0;
}

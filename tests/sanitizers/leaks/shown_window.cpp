// The smallest Qt Widgets program with a window: a label shown, closed by a
// timer 300 ms later, the application ended as any program's is. Uses Qt
// alone; tests/sanitizers/leaks/reproduce.sh runs it on each platform and
// session where lsan.supp names a leak of Qt's or a library below it.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("Hello"));
  label.show();
  QTimer::singleShot(300, &label, &QLabel::close);
  return application.exec();
}

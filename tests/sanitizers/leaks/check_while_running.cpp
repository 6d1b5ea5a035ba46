// A label shown, and while it is, a leak check of LeakSanitizer's, as a
// libFuzzer target makes between two inputs (and as any leak check of a
// process whose QApplication is never destroyed sees things at exit). Uses Qt
// alone; tests/sanitizers/leaks/reproduce.sh runs it offscreen and on X11.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <sanitizer/lsan_interface.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("Hello"));
  label.show();
  QTimer::singleShot(300, &label, [&label] {
    __lsan_do_recoverable_leak_check();
    label.close();
  });
  return application.exec();
}

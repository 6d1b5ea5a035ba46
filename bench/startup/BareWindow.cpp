// bare_window: the least a Qt Widgets program shows, a QApplication and one
// QWidget at Qt's default place and size. The start-up benchmark
// (bench/startup.sh) measures what every Qt window pays against it.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.show();
  return app.exec();
}

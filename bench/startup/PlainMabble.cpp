// plain_mabble: Mabble written by hand in plain Qt: one empty window, caption
// "Form1", the button face colour, at Mabble's place and size. No scroll area
// (there is nothing to scroll) and no window icon. The start-up benchmark
// (bench/startup.sh) times it against the real Mabble.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Form1"));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window.setPalette(palette);
  // The outer 696x480 at 203,224 of Mabble's layout: the client size is what
  // is left inside openbox's default frame (1, 1, 20, 5).
  window.move(203, 224);
  window.resize(694, 455);
  window.show();
  return app.exec();
}

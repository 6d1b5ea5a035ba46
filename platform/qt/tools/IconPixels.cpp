// Build-time tool: turns the rendered PNG sizes of a program's icon into the
// pixels the toolkit puts on a window (laid out as platform/qt/IconPixels.h
// says), so that a program's start needs no PNG decoder and converts nothing.
//
//   icon_pixels <out.argb> <in.png>...
//
// The sizes are stored in the order given. Nothing is written when an input
// is not a PNG image or has a size that cannot be stored.

#include "platform/qt/IconPixels.h"

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <out.argb> <in.png>...\n", argc > 0 ? argv[0] : "icon_pixels");
    return 2;
  }
  QByteArray pixels;
  for (int i = 2; i < argc; ++i) {
    const QImage image(QString::fromLocal8Bit(argv[i]), "png");
    if (image.isNull()) {
      std::fprintf(stderr, "icon_pixels: %s is not a PNG image; render the icon again\n", argv[i]);
      return 1;
    }
    const QString refusal = icon_pixels::AppendSize(pixels, image);
    if (!refusal.isEmpty()) {
      std::fprintf(stderr, "icon_pixels: %s %s\n", argv[i], qPrintable(refusal));
      return 1;
    }
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pixels) != pixels.size() || !file.flush()) {
    std::fprintf(stderr, "icon_pixels: cannot write %s: %s; check that its folder exists and can be written\n", argv[1],
                 qPrintable(file.errorString()));
    file.remove();  // no partial file for the build to take as done
    return 1;
  }
  return 0;
}

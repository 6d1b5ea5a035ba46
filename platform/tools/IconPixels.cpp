// Build-time tool: turns a rendered PNG icon into the raw pixels the toolkit
// puts on a window, so that a program's start needs no PNG decoder.
//
//   icon_pixels <in.png> <out.argb>
//
// The output is the image's pixels, row by row, each a 32-bit premultiplied
// ARGB value in the machine's byte order (QImage::Format_ARGB32_Premultiplied),
// and nothing else: the image is square and its size is in the file's name.

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <in.png> <out.argb>\n", argc > 0 ? argv[0] : "icon_pixels");
    return 2;
  }
  const QString in = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  const QImage image = QImage(in, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull() || image.width() != image.height()) {
    std::fprintf(stderr, "icon_pixels: %s is not a square PNG image; render the icon again\n", argv[1]);
    return 1;
  }
  QFile file(out);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "icon_pixels: cannot write %s: %s\n", argv[2], qPrintable(file.errorString()));
    return 1;
  }
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
    if (file.write(row, qint64{image.width()} * 4) != qint64{image.width()} * 4) {
      std::fprintf(stderr, "icon_pixels: cannot write %s: %s\n", argv[2], qPrintable(file.errorString()));
      return 1;
    }
  }
  return 0;
}

// Build-time tool: turns the rendered PNG sizes of a program's icon into the
// raw pixels the toolkit puts on a window, so that a program's start needs no
// PNG decoder and converts nothing.
//
//   icon_pixels <out.argb> <in.png>...
//
// The output is laid out as an X11 window's icon property (_NET_WM_ICON) is:
// for each input in the order given, its width and height, then its pixels
// row by row, each a 32-bit ARGB value with straight (not premultiplied)
// alpha; every number is 32 bits in the machine's byte order
// (QImage::Format_ARGB32), as the tool runs where the program is built.

#include <QFile>
#include <QImage>

#include <cstdint>
#include <cstdio>

namespace {

bool write(QFile& file, const void* data, qint64 size, const char* path) {
  if (file.write(static_cast<const char*>(data), size) == size) return true;
  std::fprintf(stderr, "icon_pixels: cannot write %s: %s\n", path, qPrintable(file.errorString()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <out.argb> <in.png>...\n", argc > 0 ? argv[0] : "icon_pixels");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "icon_pixels: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const QImage image = QImage(QString::fromLocal8Bit(argv[i]), "png").convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() != image.height()) {
      std::fprintf(stderr, "icon_pixels: %s is not a square PNG image; render the icon again\n", argv[i]);
      return 1;
    }
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(image.width()),
                                   static_cast<std::uint32_t>(image.height())};
    if (!write(file, size, sizeof size, argv[1])) return 1;
    for (int y = 0; y < image.height(); ++y)
      if (!write(file, image.constScanLine(y), qint64{image.width()} * 4, argv[1])) return 1;
  }
  return 0;
}

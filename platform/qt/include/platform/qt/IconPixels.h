#pragma once
// The layout of a program's compiled-in window icon, shared by the two sides
// that handle it: icon_pixels (platform/qt/tools/IconPixels.cpp) writes it at
// build time from the rendered PNG sizes, and the icon engine of Identity.h
// reads it at start. The layout is an X11 window's icon property's
// (_NET_WM_ICON), so that a window takes the pixels as they are stored, with
// no decoder and no conversion:
//
//   for each size, smallest first:
//     width, height                     two numbers
//     width * height pixels, row by row  one number each: ARGB with straight
//                                        (not premultiplied) alpha, as
//                                        QImage::Format_ARGB32 holds them
//
// Every number is 32 bits in the machine's byte order: the tool runs where the
// program is built. A size is square and from 1 to kLargestSide pixels a side;
// the reader stops at the first size that is not, or that the data cuts short,
// and the writer refuses it.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace icon_pixels {

// The largest side of a stored size: 4 MiB of pixels.
inline constexpr int kLargestSide = 1024;
inline constexpr qsizetype kNumberBytes = sizeof(quint32);
inline constexpr qsizetype kHeaderBytes = 2 * kNumberBytes;

// Whether a size of `width` x `height` pixels can be stored.
constexpr bool IsStorable(qint64 width, qint64 height) {
  return width == height && width >= 1 && width <= kLargestSide;
}

// Why a size of `width` x `height` pixels cannot be stored and what to do, or
// an empty text when it can be.
inline QString SizeRefusal(qint64 width, qint64 height) {
  if (IsStorable(width, height)) return {};
  return QStringLiteral(
             "is %1 x %2 pixels, and a window icon size is square, from 1 to %3 pixels a side; "
             "render it at such a size")
      .arg(width)
      .arg(height)
      .arg(kLargestSide);
}

// Appends `image` as the next size. Returns SizeRefusal, and appends nothing,
// when its size cannot be stored.
inline QString AppendSize(QByteArray& data, const QImage& image) {
  const QString refusal = SizeRefusal(image.width(), image.height());
  if (!refusal.isEmpty()) return refusal;
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  const quint32 header[2] = {static_cast<quint32>(pixels.width()), static_cast<quint32>(pixels.height())};
  data.append(reinterpret_cast<const char*>(header), kHeaderBytes);
  for (int y = 0; y < pixels.height(); ++y)
    data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype{pixels.width()} * kNumberBytes);
  return {};
}

// One stored size: its side, and where its first pixel is in the data.
struct StoredSize {
  int side;
  qsizetype offset;
};

// The sizes stored in `data`, in order, up to the first that cannot be stored
// or that `data` cuts short. Nothing is read outside `data`.
inline std::vector<StoredSize> ReadSizes(const QByteArray& data) {
  std::vector<StoredSize> sizes;
  for (qsizetype at = 0; data.size() - at >= kHeaderBytes;) {
    quint32 width = 0;
    quint32 height = 0;
    std::memcpy(&width, data.constData() + at, kNumberBytes);
    std::memcpy(&height, data.constData() + at + kNumberBytes, kNumberBytes);
    if (!IsStorable(width, height)) break;
    const qsizetype bytes = qsizetype{width} * height * kNumberBytes;
    at += kHeaderBytes;
    if (data.size() - at < bytes) break;
    sizes.push_back({static_cast<int>(width), at});
    at += bytes;
  }
  return sizes;
}

}  // namespace icon_pixels

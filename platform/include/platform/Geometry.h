#pragma once
// The ranges a form description may store (coordinates, font heights,
// screen densities) and the arithmetic on coordinates.
//
// A stored position or size must fit on a screen: positions from -32768 to
// 32767 pixels, sizes from 0 to 32767. Within these ranges a far edge
// (position + size) needs at most 17 bits. QRect's own arithmetic (moveLeft,
// setWidth, width) is plain int arithmetic, so it only ever sees values in
// these ranges. The helpers below compute in 64 bits and clamp, so they stay
// defined for every int they are given, including geometry that did not come
// from a description.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstdint>

namespace geometry {

// Accepted stored positions (Left, Top), in pixels.
inline constexpr int lowestPosition = -32768;
inline constexpr int highestPosition = 32767;
// Accepted stored sizes (Width, Height), in pixels.
inline constexpr int largestSize = 32767;

// Accepted stored font heights (Font.Height), in pixels: a character height
// as a negative number, a cell height as a positive one, never 0.
inline constexpr int largestFontHeight = 1000;

// Accepted stored screen densities (PixelsPerInch), in pixels per inch.
inline constexpr int lowestDensity = 24;
inline constexpr int highestDensity = 960;

// The largest font, in pixels, a form or control gets, however its stored
// height is scaled. Qt measures text wrongly from about 17000 pixels on
// (heights turn negative); no line of text that tall fits a control anyway.
inline constexpr int largestFontPixels = 4096;

// The largest extent Qt lets a widget have (QWIDGETSIZE_MAX).
inline constexpr int largestExtent = (1 << 24) - 1;

constexpr bool isPosition(long long value) { return value >= lowestPosition && value <= highestPosition; }
constexpr bool isSize(long long value) { return value >= 0 && value <= largestSize; }

constexpr int clampTo(std::int64_t value, int lowest, int highest) {
  return static_cast<int>(std::clamp<std::int64_t>(value, lowest, highest));
}

// How far from its parent's origin a child with these bounds reaches: its
// right and bottom edges, never below 0 and never beyond the largest extent a
// widget can have. Only the corners are read, so any QRect will do.
constexpr QSize reach(const QRect& bounds) {
  return QSize(clampTo(std::int64_t{bounds.right()} + 1, 0, largestExtent),
               clampTo(std::int64_t{bounds.bottom()} + 1, 0, largestExtent));
}

// value * numerator / denominator rounded to the nearest whole number, halves
// away from zero. `denominator` must be above 0. Exact for any value within
// +-2^32 and any int ratio: the product fits in 64 bits, and the rounding looks
// at the remainder rather than doubling the product.
constexpr std::int64_t mulDiv(std::int64_t value, int numerator, int denominator) {
  const std::int64_t product = value * numerator;
  std::int64_t quotient = product / denominator;
  const std::int64_t remainder = product % denominator;
  if (2 * (remainder < 0 ? -remainder : remainder) >= denominator) quotient += product < 0 ? -1 : 1;
  return quotient;
}

// Bounds scaled by numerator / denominator (the ratio of the text height
// measured now to the one the form was laid out with). The corners are scaled
// and the size taken between them, so controls that touched still touch. The
// result is put back into the stored ranges: a position from lowestPosition to
// highestPosition, a size from 0 to largestSize. A ratio that is not above 0
// leaves the bounds as they are. Only the corners are read, so any QRect will
// do.
constexpr QRect scaled(const QRect& bounds, int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return bounds;
  const std::int64_t left = mulDiv(bounds.left(), numerator, denominator);
  const std::int64_t top = mulDiv(bounds.top(), numerator, denominator);
  const std::int64_t right = mulDiv(std::int64_t{bounds.right()} + 1, numerator, denominator);
  const std::int64_t bottom = mulDiv(std::int64_t{bounds.bottom()} + 1, numerator, denominator);
  return QRect(clampTo(left, lowestPosition, highestPosition), clampTo(top, lowestPosition, highestPosition),
               clampTo(right - left, 0, largestSize), clampTo(bottom - top, 0, largestSize));
}

// The client size that gives a window of outer size `outer` inside a frame
// with these margins; at least 1 by 1, at most the largest extent.
constexpr QSize clientSizeFor(const QSize& outer, const QMargins& frame) {
  const std::int64_t width = std::int64_t{outer.width()} - frame.left() - frame.right();
  const std::int64_t height = std::int64_t{outer.height()} - frame.top() - frame.bottom();
  return QSize(clampTo(width, 1, largestExtent), clampTo(height, 1, largestExtent));
}

}  // namespace geometry

#pragma once
// Places and sizes in pixels, the ranges a form description may store
// (coordinates, font heights, screen densities) and the arithmetic on them.
//
// A stored position or size must fit on a screen: positions from -32768 to
// 32767 pixels, sizes from 0 to 32767. Within these ranges a far edge
// (position + size) needs at most 17 bits. A Rect's own arithmetic (Moved,
// Right) is plain int arithmetic, so it only ever sees values in these ranges.
// The helpers in `geometry` compute in 64 bits and clamp, so they stay defined
// for every int they are given, including geometry that did not come from a
// description.

#include <algorithm>
#include <cstdint>

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A frame's widths around a client area.
struct Margins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  constexpr bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  friend constexpr bool operator==(const Margins&, const Margins&) = default;
};

// A box held by its corners, both inside it (the right edge is left + width
// - 1), so that one spanning every int can be held too. Empty when its width
// or height is not above 0.
class Rect {
public:
  constexpr Rect() = default;
  constexpr Rect(int left, int top, int width, int height)
      : x1_(left),
        y1_(top),
        x2_(static_cast<int>(std::int64_t{left} + width - 1)),
        y2_(static_cast<int>(std::int64_t{top} + height - 1)) {}
  static constexpr Rect FromCorners(Point topLeft, Point bottomRight) {
    Rect r;
    r.x1_ = topLeft.x;
    r.y1_ = topLeft.y;
    r.x2_ = bottomRight.x;
    r.y2_ = bottomRight.y;
    return r;
  }

  constexpr int Left() const { return x1_; }
  constexpr int Top() const { return y1_; }
  constexpr int Right() const { return x2_; }   // the last column inside
  constexpr int Bottom() const { return y2_; }  // the last row inside
  constexpr int Width() const { return static_cast<int>(std::int64_t{x2_} - x1_ + 1); }
  constexpr int Height() const { return static_cast<int>(std::int64_t{y2_} - y1_ + 1); }
  constexpr Point TopLeft() const { return {x1_, y1_}; }
  constexpr Size GetSize() const { return {Width(), Height()}; }
  constexpr bool IsEmpty() const { return x1_ > x2_ || y1_ > y2_; }
  // Neither wide nor tall: both sizes exactly 0.
  constexpr bool IsNull() const { return x2_ == x1_ - 1 && y2_ == y1_ - 1; }

  // The same size at another place, or the same place with another size.
  constexpr void MoveLeft(int left) {
    x2_ += left - x1_;
    x1_ = left;
  }
  constexpr void MoveTop(int top) {
    y2_ += top - y1_;
    y1_ = top;
  }
  constexpr void MoveTo(Point p) {
    MoveLeft(p.x);
    MoveTop(p.y);
  }
  constexpr void SetWidth(int width) { x2_ = x1_ + width - 1; }
  constexpr void SetHeight(int height) { y2_ = y1_ + height - 1; }
  constexpr void SetSize(Size s) {
    SetWidth(s.width);
    SetHeight(s.height);
  }

  // Whether the two share a pixel; and whether `inner` lies wholly inside.
  // Neither holds for a box of no width and no height. A box of one of its
  // sizes 0 is a line between two rows or columns: it meets a box that lies
  // on both sides of that line.
  constexpr bool Intersects(const Rect& other) const;
  constexpr bool Contains(const Rect& inner) const;

  friend constexpr bool operator==(const Rect&, const Rect&) = default;

private:
  int x1_ = 0;
  int y1_ = 0;
  int x2_ = -1;
  int y2_ = -1;
};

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
// height is scaled. Text is measured wrongly from about 17000 pixels on (Qt's
// heights turn negative); no line of text that tall fits a control anyway.
inline constexpr int largestFontPixels = 4096;

// The largest extent a window or control may have (Qt's QWIDGETSIZE_MAX).
inline constexpr int largestExtent = (1 << 24) - 1;

constexpr bool isPosition(long long value) { return value >= lowestPosition && value <= highestPosition; }
constexpr bool isSize(long long value) { return value >= 0 && value <= largestSize; }

constexpr int clampTo(std::int64_t value, int lowest, int highest) {
  return static_cast<int>(std::clamp<std::int64_t>(value, lowest, highest));
}

// How far from its parent's origin a child with these bounds reaches: its
// right and bottom edges, never below 0 and never beyond the largest extent a
// window can have. Only the corners are read, so any Rect will do.
constexpr Size reach(const Rect& bounds) {
  return Size{clampTo(std::int64_t{bounds.Right()} + 1, 0, largestExtent),
              clampTo(std::int64_t{bounds.Bottom()} + 1, 0, largestExtent)};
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
// leaves the bounds as they are. Only the corners are read, so any Rect will
// do.
constexpr Rect scaled(const Rect& bounds, int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return bounds;
  const std::int64_t left = mulDiv(bounds.Left(), numerator, denominator);
  const std::int64_t top = mulDiv(bounds.Top(), numerator, denominator);
  const std::int64_t right = mulDiv(std::int64_t{bounds.Right()} + 1, numerator, denominator);
  const std::int64_t bottom = mulDiv(std::int64_t{bounds.Bottom()} + 1, numerator, denominator);
  return Rect(clampTo(left, lowestPosition, highestPosition), clampTo(top, lowestPosition, highestPosition),
              clampTo(right - left, 0, largestSize), clampTo(bottom - top, 0, largestSize));
}

// The client size that gives a window of outer size `outer` inside a frame
// with these margins; at least 1 by 1, at most the largest extent.
constexpr Size clientSizeFor(const Size& outer, const Margins& frame) {
  const std::int64_t width = std::int64_t{outer.width} - frame.left - frame.right;
  const std::int64_t height = std::int64_t{outer.height} - frame.top - frame.bottom;
  return Size{clampTo(width, 1, largestExtent), clampTo(height, 1, largestExtent)};
}

// The columns (or rows) a box spans from its corners `first` and `last`, in
// order whichever way round they were given: a box of size 0 spans from
// `first` to `first` - 1.
struct Span {
  std::int64_t from;
  std::int64_t to;
};
constexpr Span spanOf(int first, int last) {
  if (std::int64_t{last} < std::int64_t{first} - 1) return {std::int64_t{last} + 1, std::int64_t{first} - 1};
  return {first, last};
}

}  // namespace geometry

constexpr bool Rect::Intersects(const Rect& other) const {
  if (IsNull() || other.IsNull()) return false;
  const geometry::Span a = geometry::spanOf(x1_, x2_), b = geometry::spanOf(other.x1_, other.x2_);
  if (a.from > b.to || b.from > a.to) return false;
  const geometry::Span c = geometry::spanOf(y1_, y2_), d = geometry::spanOf(other.y1_, other.y2_);
  return !(c.from > d.to || d.from > c.to);
}

constexpr bool Rect::Contains(const Rect& inner) const {
  if (IsNull() || inner.IsNull()) return false;
  const geometry::Span a = geometry::spanOf(x1_, x2_), b = geometry::spanOf(inner.x1_, inner.x2_);
  if (b.from < a.from || b.to > a.to) return false;
  const geometry::Span c = geometry::spanOf(y1_, y2_), d = geometry::spanOf(inner.y1_, inner.y2_);
  return !(d.from < c.from || d.to > c.to);
}

/*
 * Works out start state, bevel lines, tab order, scrolling, font heights and pixel scaling from
 * the arguments alone, keeping nothing between calls. Odd input is answered with a fallback, a
 * clamp or an empty result rather than an error. The conversions between logical and physical
 * pixels pass the density through UsableDpi first, so a reported 0 never becomes a divisor.
 */
#include "Rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace win32::rules {

StartState StartStateFor(std::optional<int> showCommand) {
  if (!showCommand) return StartState::Normal;
  switch (*showCommand) {
    case 3:  // SW_SHOWMAXIMIZED
      return StartState::Maximized;
    case 7:  // SW_SHOWMINNOACTIVE
      return StartState::Minimized;
    default:
      return StartState::Normal;
  }
}

BevelLines BevelLinesFor(const Rect& box) {
  BevelLines lines;
  const int w = box.Width();
  const int h = box.Height();
  if (w <= 0 || h <= 0) return lines;
  const int left = box.Left();
  const int top = box.Top();
  lines.visible = true;
  // For a 10 by 5 box at 0,0 the shadow is 4 high and 9 wide; the highlight takes column 9 and row
  // 4 whole.
  lines.shadow = {Rect(left, top, 1, std::max(h - 1, 1)), Rect(left, top, std::max(w - 1, 1), 1)};
  // A box one pixel wide or high is all shadow.
  lines.highlight = {w > 1 ? Rect(left + w - 1, top, 1, h) : Rect(), h > 1 ? Rect(left, top + h - 1, w, 1) : Rect()};
  return lines;
}

std::optional<std::size_t> NextInTabOrder(std::size_t count, std::optional<std::size_t> current, bool backwards) {
  if (count == 0) return std::nullopt;
  // An index past the end counts as no focus.
  if (!current || *current >= count) return backwards ? count - 1 : 0;
  if (backwards) return *current == 0 ? count - 1 : *current - 1;
  return *current + 1 == count ? 0 : *current + 1;
}

int ClampScroll(int position, int content, int visible) {
  // 64 bits keep the subtraction from overflowing, and the floor of 0 keeps clamp's bounds in
  // order when everything fits.
  const std::int64_t most = std::max<std::int64_t>(0, std::int64_t{content} - visible);
  return static_cast<int>(std::clamp<std::int64_t>(position, 0, most));
}

int LogicalFontHeight(int storedHeight, double scale) {
  const double pixels =
      std::clamp(std::abs(static_cast<double>(storedHeight)) * scale, 1.0, double{geometry::largestFontPixels});
  // The sign is put back after rounding: -11 at scale 1.5 is 16.5, so -17.
  const int rounded = std::max(1, static_cast<int>(std::lround(pixels)));
  return storedHeight < 0 ? -rounded : rounded;
}

int UsableDpi(int reported) { return reported <= 0 ? logicalDpi : std::clamp(reported, 24, 960); }

int ToPhysical(int logical, int dpi) {
  return geometry::clampTo(geometry::mulDiv(logical, UsableDpi(dpi), logicalDpi), std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max());
}

int ToLogical(int physical, int dpi) {
  return geometry::clampTo(geometry::mulDiv(physical, logicalDpi, UsableDpi(dpi)), std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max());
}

Rect ToPhysical(const Rect& logical, int dpi) { return geometry::scaled(logical, UsableDpi(dpi), logicalDpi); }

std::optional<StandInSize> StandInSizeFor(const Size& laidOut, int lines, double measured, int average) {
  if (lines <= 0 || laidOut.width <= 0 || laidOut.height < lines || measured <= 0 || average <= 0) return std::nullopt;
  const int cell = laidOut.height / lines;
  // Laid out 120 wide but measured 100 at average 5, the face needs 6.
  const double wanted = average * laidOut.width / measured;
  return StandInSize{cell, std::max(1, static_cast<int>(std::lround(wanted)))};
}

}  // namespace win32::rules

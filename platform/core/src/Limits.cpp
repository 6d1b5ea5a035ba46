#include "platform/Limits.h"

#include "platform/Text.h"

#include <algorithm>

namespace limits {

namespace {

std::string n(int value) { return std::to_string(value); }

}  // namespace

bool Limit::Allows(int value) const {
  if (rangeCount == 0) return true;  // a limit on texts only
  const auto end = ranges.begin() + rangeCount;
  return std::any_of(ranges.begin(), end, [value](const Range& r) { return value >= r.lowest && value <= r.highest; });
}

bool Limit::Allows(std::u16string_view text) const { return !notBlank || text::HasNonSpace(text); }

std::string positionWords(const Limit& limit) {
  return "a position from " + n(limit.ranges[0].lowest) + " to " + n(limit.ranges[0].highest) + " pixels";
}

std::string sizeWords(const Limit& limit) {
  return "a size from " + n(limit.ranges[0].lowest) + " to " + n(limit.ranges[0].highest) + " pixels";
}

std::string densityWords(const Limit& limit) {
  return "a screen density from " + n(limit.ranges[0].lowest) + " to " + n(limit.ranges[0].highest) +
         " pixels per inch";
}

std::string textHeightWords(const Limit& limit) {
  return "a text height in pixels above " + n(limit.ranges[0].lowest - 1);
}

std::string tabOrderWords(const Limit& limit) { return "a whole number not below " + n(limit.ranges[0].lowest); }

std::string fontHeightWords(const Limit& limit) {
  // ranges[0] holds the negative heights, ranges[1] the positive ones.
  return "a character height as a negative number of pixels from " + n(limit.ranges[0].lowest) + " to " +
         n(limit.ranges[0].highest) +
         " (-11 is 8 points at 96 pixels per inch), or a cell height as a positive one from " +
         n(limit.ranges[1].lowest) + " to " + n(limit.ranges[1].highest);
}

std::string faceNameWords(const Limit&) { return "the name of a font face"; }

}  // namespace limits

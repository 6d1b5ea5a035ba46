#pragma once
// The limits on what a description may store in a property, each declared
// once, from the ranges in Geometry.h, and named by the properties it limits
// (Published.h):
//
//   T_LIMITED(PixelsPerInch, density)
//
// A property that names a limit not declared here does not compile. The
// loader refuses a stored value outside its property's limit with the
// limit's words: "expected a screen density from 24 to 960 pixels per inch".

#include "platform/Geometry.h"

#include <array>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace limits {

struct Range {
  int lowest;
  int highest;
};

// Whole numbers lie in one of `ranges`; a text limited by `notBlank` must
// hold more than white space. `expected` says what is allowed, in the words
// of the loader's messages, with the numbers taken from the ranges.
struct Limit {
  std::string_view name;
  std::array<Range, 2> ranges{};
  int rangeCount = 0;
  bool notBlank = false;
  std::string (*expected)(const Limit&) = nullptr;

  bool Allows(int value) const;
  bool Allows(std::u16string_view text) const;
  std::string Expected() const { return expected(*this); }
};

// The words of each limit (Limits.cpp).
std::string positionWords(const Limit&);
std::string sizeWords(const Limit&);
std::string densityWords(const Limit&);
std::string textHeightWords(const Limit&);
std::string tabOrderWords(const Limit&);
std::string fontHeightWords(const Limit&);
std::string faceNameWords(const Limit&);

inline constexpr int largestInt = std::numeric_limits<int>::max();

// One limit a line.
// clang-format off
inline constexpr Limit kLimits[] = {
    {"position",   {{{geometry::lowestPosition, geometry::highestPosition}}}, 1, false, &positionWords},
    {"size",       {{{0, geometry::largestSize}}},                            1, false, &sizeWords},
    {"density",    {{{geometry::lowestDensity, geometry::highestDensity}}},   1, false, &densityWords},
    {"textHeight", {{{1, largestInt}}},                                       1, false, &textHeightWords},
    {"tabOrder",   {{{0, largestInt}}},                                       1, false, &tabOrderWords},
    {"fontHeight", {{{-geometry::largestFontHeight, -1}, {1, geometry::largestFontHeight}}}, 2, false, &fontHeightWords},
    {"faceName",   {},                                                        0, true,  &faceNameWords},
};
// clang-format on

// The place of the limit of that name in kLimits, or -1.
constexpr int IndexOf(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kLimits)); ++i)
    if (kLimits[i].name == name) return i;
  return -1;
}

// Whether a limit of that name is declared: what T_LIMITED checks when a
// class is compiled (an index, not an address, so that it stays a constant in
// sanitizer builds too).
constexpr bool IsDeclared(std::string_view name) { return IndexOf(name) >= 0; }

// The limit of that name, or null.
inline const Limit* Find(std::string_view name) {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : &kLimits[index];
}

}  // namespace limits

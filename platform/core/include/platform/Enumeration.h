#pragma once
// How a kind of stored constant publishes its names: the loader reads a
// constant by its name, and its messages say what the names are.
//
//   template <> struct published::Enumeration<TColor> {
//     static constexpr std::string_view words = "a colour";
//     static constexpr Key keys[] = {{"clBtnFace", clBtnFace}, ...};
//   };
//
// A set of such constants (the font's styles) names its element type with
// published::SetOf.

#include <string_view>

namespace published {

struct Key {
  std::string_view name;
  int value;
};

// Specialised for each enumeration a description may store.
template <class E>
struct Enumeration;

// Specialised for each set a description may store: `using Element = ...;`.
template <class S>
struct SetOf;

}  // namespace published

#pragma once
// The two character widths the engine's typed tests run for, bytes and code
// points, and their names in the tests' names.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace enginetest {

using Widths = testing::Types<char, char32_t>;

struct WidthName {
  template <class Char>
  static std::string GetName(int) {
    return std::is_same_v<Char, char> ? "Bytes" : "CodePoints";
  }
};

}  // namespace enginetest

#pragma once
// The wildcard matcher's public operation.
//
// In an expression `*` matches any run of characters (the empty run included),
// `?` matches any one character and every other character matches exactly itself.
// The whole input must match the whole expression. There is no escape character.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// How many transitions the automaton can hold. A `*` takes three, any other
// character one, so 333 stars and one letter, or 1000 letters, still fit.
inline constexpr std::int32_t edgeCapacity = 1000;

// Thrown by accept() before anything is built when the expression needs more
// transitions than the automaton can hold.
class CapacityError : public std::length_error {
public:
  explicit CapacityError(std::size_t needed)
      : std::length_error("The expression needs " + std::to_string(needed) + " transitions; at most " +
                          std::to_string(edgeCapacity) + " fit (a star takes 3, any other character 1)."),
        needed_(needed) {}

  // The number of transitions the refused expression needs.
  [[nodiscard]] std::size_t needed() const noexcept { return needed_; }

private:
  std::size_t needed_;
};

// 1 when the whole input matches the whole expression, otherwise 0.
// Bytes: every value 0..255 is an ordinary character, zero bytes included.
std::int32_t accept(std::string_view expression, std::string_view input);
// Unicode code points: `?` takes one code point; comparison is exact.
std::int32_t accept(std::u32string_view expression, std::u32string_view input);

}  // namespace engine

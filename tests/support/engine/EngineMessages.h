#pragma once
// What the engine's tests expect it to say, written out once.

#include <cstddef>
#include <string>

namespace testsupport {

// The message of the CapacityError thrown for an expression that needs `needed`
// transitions.
inline std::string capacityMessage(std::size_t needed) {
  return "The expression needs " + std::to_string(needed) +
         " transitions; at most 1000 fit (a star takes 3, any other character 1).";
}

}  // namespace testsupport

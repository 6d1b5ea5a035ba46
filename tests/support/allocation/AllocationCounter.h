#pragma once
// Counts heap allocations. Linking the allocation_counter library replaces the global
// operator new of the executable with one that counts its calls on each thread, so a
// test or a benchmark can tell how many allocations a call makes.

#include <cstdint>
#include <utility>

namespace testsupport {

namespace detail {
// Calls of operator new made on this thread so far. Initialised without code, so that
// reading it is one load, cheap enough between two timed calls of a benchmark.
extern constinit thread_local std::int64_t allocationsOnThisThread;
}  // namespace detail

// How many heap allocations this thread has made so far.
inline std::int64_t allocationsSoFar() noexcept { return detail::allocationsOnThisThread; }

// How many heap allocations `call` makes on this thread.
template <class Call>
std::int64_t allocationsDuring(Call&& call) {
  const std::int64_t before = allocationsSoFar();
  std::forward<Call>(call)();
  return allocationsSoFar() - before;
}

}  // namespace testsupport

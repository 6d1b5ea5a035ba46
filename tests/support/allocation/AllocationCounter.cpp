// The replacement of the global allocation functions that counts each allocation on
// the thread that makes it (see AllocationCounter.h).

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace testsupport::detail {
constinit thread_local std::int64_t allocationsOnThisThread = 0;
}  // namespace testsupport::detail

// GCC takes the malloc/free pair inside these replacements for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  ++testsupport::detail::allocationsOnThisThread;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

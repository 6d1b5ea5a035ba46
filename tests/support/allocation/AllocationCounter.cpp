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

// Objects aligned beyond what malloc guarantees (an engine::Run, for one) come here.
void* operator new(std::size_t size, std::align_val_t alignment) {
  ++testsupport::detail::allocationsOnThisThread;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc takes whole multiples of the alignment only.
  const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

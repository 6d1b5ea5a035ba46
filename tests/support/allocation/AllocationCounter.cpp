// The replacement of the global allocation functions that counts each allocation on
// the thread that makes it (see AllocationCounter.h).

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace testsupport::detail {
constinit thread_local std::int64_t allocationsOnThisThread = 0;
}  // namespace testsupport::detail

// Every form of the global allocation functions is replaced, the array and
// nothrow ones too: one left to the runtime would hand out blocks that the
// replaced operator delete then frees with free(), which is undefined (a
// sanitizer reports it as an allocation/deallocation mismatch), and an
// allocation through it would go uncounted.
namespace {
void* allocate(std::size_t size) noexcept {
  ++testsupport::detail::allocationsOnThisThread;
  return std::malloc(size == 0 ? 1 : size);
}
void* allocate(std::size_t size, std::align_val_t alignment) noexcept {
  ++testsupport::detail::allocationsOnThisThread;
  const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
  // Windows' C library has no aligned_alloc: its aligned blocks come from
  // _aligned_malloc and go back through _aligned_free (freeAligned).
  return _aligned_malloc(size == 0 ? 1 : size, align);
#else
  // aligned_alloc takes whole multiples of the alignment only.
  const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
  return std::aligned_alloc(align, rounded);
#endif
}
// Frees a block of the aligned forms.
void freeAligned(void* p) noexcept {
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}
template <class... Alignment>
void* allocateOrThrow(std::size_t size, Alignment... alignment) {
  if (void* p = allocate(size, alignment...)) return p;
  throw std::bad_alloc();
}
}  // namespace

// GCC takes the malloc/free pair inside these replacements for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// Objects aligned beyond what malloc guarantees (an engine::Run, for one) come here.
void* operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(size, a); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// accept allocates nothing: its tables live in the call and its texts are views of
// the caller's. Counted by replacing the global allocation functions in this binary.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/Accept.h"

namespace {
thread_local bool counting = false;
std::atomic<long> allocations{0};
}  // namespace

// GCC takes the malloc/free pair inside these replacements for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

template <class Text>
long allocationsDuring(const Text& expression, const Text& input, std::int32_t& verdict) {
  allocations = 0;
  counting = true;
  verdict = engine::accept(expression, input);
  counting = false;
  return allocations.load();
}

TEST(Allocation, AcceptAllocatesNothing) {
  struct Case {
    std::string expression;
    std::string input;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"a*o?d", "android", 1},
      {"", "", 1},
      {"a*o?d", std::string(100000, 'a') + "oxd", 1},
      {std::string(333, '*') + "a", std::string(200, 'b') + "a", 1},
      {std::string(1000, 'a'), std::string(999, 'a'), 0},
  };
  for (const Case& c : cases) {
    std::int32_t verdict = -1;
    EXPECT_EQ(allocationsDuring(c.expression, c.input, verdict), 0) << "bytes, expression of "
                                                                    << c.expression.size() << " characters";
    EXPECT_EQ(verdict, c.expected);
    const std::u32string expression(c.expression.begin(), c.expression.end());
    const std::u32string input(c.input.begin(), c.input.end());
    EXPECT_EQ(allocationsDuring(expression, input, verdict), 0) << "code points, expression of "
                                                                << c.expression.size() << " characters";
    EXPECT_EQ(verdict, c.expected);
  }
}

}  // namespace

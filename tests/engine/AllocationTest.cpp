// accept allocates nothing: its tables live in the call and its texts are views of
// the caller's. Counted by the allocation counter from tests/support, which replaces
// the global allocation functions in this binary.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AllocationCounter.h"
#include "engine/Accept.h"

namespace {

template <class Text>
std::int64_t allocationsDuring(const Text& expression, const Text& input, std::int32_t& verdict) {
  return testsupport::allocationsDuring([&] { verdict = engine::accept(expression, input); });
}

// Without the counter's operator new in this binary, every count would be 0.
TEST(Allocation, TheCounterSeesAnAllocationOnThisThread) {
  std::string* volatile kept = nullptr;
  EXPECT_EQ(testsupport::allocationsDuring([&] { kept = new std::string("counted"); }), 1);
  delete kept;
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

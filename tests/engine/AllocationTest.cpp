// accept allocates nothing: its tables live in the call and its texts are views of
// the caller's. Counted by the allocation counter from tests/support, which replaces
// the global allocation functions in this binary.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <ostream>
#include <string>

#include "AllocationCounter.h"
#include "Trace.h"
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
  // Over-aligned objects, like the run's tables, go through operator new too.
  struct alignas(64) Line {
    char bytes[64];
  };
  Line* volatile line = nullptr;
  EXPECT_EQ(testsupport::allocationsDuring([&] { line = new Line{}; }), 1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(line) % 64, 0u);
  delete line;
}

// The array and nothrow forms are counted too, and each block is freed by the
// delete that matches it (a sanitizer build reports any mismatch).
TEST(Allocation, TheCounterSeesEveryFormOfNew) {
  char* volatile block = nullptr;
  EXPECT_EQ(testsupport::allocationsDuring([&] { block = new char[10]; }), 1);
  delete[] block;
  EXPECT_EQ(testsupport::allocationsDuring([&] { block = new (std::nothrow) char(1); }), 1);
  delete block;
  EXPECT_EQ(testsupport::allocationsDuring([&] { block = new (std::nothrow) char[10]; }), 1);
  delete[] block;
  struct alignas(64) Line {
    char bytes[64];
  };
  Line* volatile lines = nullptr;
  EXPECT_EQ(testsupport::allocationsDuring([&] { lines = new (std::nothrow) Line[3]; }), 1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lines) % 64, 0u);
  delete[] lines;
}

struct Call {
  const char* name;
  std::string expression;
  std::string input;
  std::int32_t expected;

  friend std::ostream& operator<<(std::ostream& os, const Call& row) {
    return os << row.name << ": expression of " << row.expression.size() << " characters, input of "
              << row.input.size();
  }
};

const Call calls[] = {
    {"WorkedExample", "a*o?d", "android", 1},
    {"EmptyBoth", "", "", 1},
    {"LongInput", "a*o?d", std::string(100000, 'a') + "oxd", 1},
    {"Stars333ThenLetter", std::string(333, '*') + "a", std::string(200, 'b') + "a", 1},
    {"ThousandLettersOneShort", std::string(1000, 'a'), std::string(999, 'a'), 0},
};

class AcceptAllocatesNothing : public testing::TestWithParam<Call> {};

TEST_P(AcceptAllocatesNothing, Bytes) {
  const Call& row = GetParam();
  std::int32_t verdict = -1;
  EXPECT_EQ(allocationsDuring(row.expression, row.input, verdict), 0);
  EXPECT_EQ(verdict, row.expected);
}

TEST_P(AcceptAllocatesNothing, CodePoints) {
  const Call& row = GetParam();
  const std::u32string expression(row.expression.begin(), row.expression.end());
  const std::u32string input(row.input.begin(), row.input.end());
  std::int32_t verdict = -1;
  EXPECT_EQ(allocationsDuring(expression, input, verdict), 0);
  EXPECT_EQ(verdict, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Allocation, AcceptAllocatesNothing, testing::ValuesIn(calls), enginetest::RowName());

}  // namespace

#pragma once
// The versions of the live list's scan the engine's tests run for, and a fixture that
// makes accept() use one of them for a test. A version this processor lacks is
// skipped, and the skip says so.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/Scan.h"

namespace engine {

// How a failing test names the version it ran.
inline void PrintTo(ScanLevel level, std::ostream* out) { *out << scanName(level); }

}  // namespace engine

namespace enginetest {

inline std::string scanTestName(engine::ScanLevel level) {
  std::string name(engine::scanName(level));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;  // "Sse2", "Avx2", "Avx512"
}

struct ScanName {
  using Row = testing::TestParamInfo<engine::ScanLevel>;
  std::string operator()(const Row& row) const { return scanTestName(row.param); }
};

inline auto eachScan() { return testing::ValuesIn(engine::scanLevels); }

// A test run with accept() forced to the version GetParam() names; the version chosen
// before is restored after the test.
class WithEachScan : public testing::TestWithParam<engine::ScanLevel> {
protected:
  void SetUp() override {
    if (!engine::scanSupported(GetParam())) {
      GTEST_SKIP() << "this processor has no " << engine::scanName(GetParam()) << ": that scan is not tested here";
    }
    ASSERT_TRUE(engine::forceScan(GetParam()));
    ASSERT_EQ(engine::chosenScan(), GetParam());
  }
  void TearDown() override { engine::forceScan(before_); }

private:
  engine::ScanLevel before_ = engine::chosenScan();
};

}  // namespace enginetest

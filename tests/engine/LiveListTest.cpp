// The live list's own operations, at the edges the runs rarely reach: scans of
// long lists (compared in blocks), in each version of the scan, and the marks after
// their counter wraps around.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Scans.h"
#include "engine/Run.h"

namespace {

struct Tables {
  std::array<engine::Place, engine::liveCapacity> live{};
  std::array<std::uint32_t, engine::reachedCapacity + 1> reached{};

  template <class Scan = engine::scan::Sse2>
  engine::LiveList<Scan> list() {
    return {live.data(), reached.data()};
  }
};

// Removes the state at `place` (counting from 1) with removeLive, which takes and gives
// the list's end as the run's prune keeps it, and sets liveCount from the end it gives.
template <class Scan>
void removeAt(engine::LiveList<Scan>& list, std::int32_t place) {
  engine::Place* const top = list.live + list.liveCount;
  engine::Place* const end = engine::LiveList<Scan>::removeLive(list.live + place - 1, top);
  ASSERT_EQ(end, top - 1) << "removing place " << place << " shortens the list by one";
  list.liveCount = static_cast<std::int32_t>(end - list.live);
}

// Each version of the scan, as a type; a version this processor lacks is skipped.
template <class Scan>
class ScanVersion : public testing::Test {
protected:
  void SetUp() override {
    if (!engine::scanSupported(Scan::level)) {
      GTEST_SKIP() << "this processor has no " << engine::scanName(Scan::level) << ": that scan is not tested here";
    }
  }
};

#if defined(ENGINE_SCAN_AVX)
using ScanVersions = testing::Types<engine::scan::Sse2, engine::scan::Avx2, engine::scan::Avx512>;
#else
using ScanVersions = testing::Types<engine::scan::Sse2>;
#endif

struct ScanVersionName {
  template <class Scan>
  static std::string GetName(int) {
    return enginetest::scanTestName(Scan::level);
  }
};

TYPED_TEST_SUITE(ScanVersion, ScanVersions, ScanVersionName);

// Every length a list can have, 0 to stateLimit, and at each length every state in it
// and the states that stand in the places just past it (where a scan's last block
// reads, up to a whole block further): the scan finds exactly the states of places 1 to
// liveCount, whatever the table holds beyond them.
TYPED_TEST(ScanVersion, FindsExactlyTheListAtEveryLengthAndPlace) {
  // The states 1..stateLimit in a fixed shuffled order fill the whole table's first
  // stateLimit places; a list of length n is the first n of them.
  std::vector<engine::Place> order(engine::stateLimit);
  std::iota(order.begin(), order.end(), engine::Place{1});
  std::shuffle(order.begin(), order.end(), std::mt19937(2024));
  Tables tables;
  std::copy(order.begin(), order.end(), tables.live.begin());
  auto list = tables.template list<TypeParam>();
  const auto lengths = static_cast<std::int32_t>(order.size());
  for (std::int32_t n = 0; n <= lengths; ++n) {
    list.liveCount = n;
    for (std::int32_t place = 0; place < n; ++place) {
      ASSERT_TRUE(list.isLive(order[static_cast<std::size_t>(place)])) << "length " << n << ", place " << place + 1;
    }
    const std::int32_t pastEnd = std::min(lengths, n + static_cast<std::int32_t>(engine::scan::blockLimit) + 1);
    for (std::int32_t place = n; place < pastEnd; ++place) {
      ASSERT_FALSE(list.isLive(order[static_cast<std::size_t>(place)])) << "length " << n << ", place " << place + 1;
      // The scan left the state it looked for in the spare place; put back what was there.
      if (n < lengths) tables.live[static_cast<std::size_t>(n)] = order[static_cast<std::size_t>(n)];
    }
    EXPECT_FALSE(list.isLive(0)) << "length " << n;
    if (n < lengths) tables.live[static_cast<std::size_t>(n)] = order[static_cast<std::size_t>(n)];
  }
}

TYPED_TEST(ScanVersion, AddsAndRemovesLikeTheListItIs) {
  // States 1..length, in reverse order, added one by one; then the last place dropped.
  for (const std::int32_t length : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1001}) {
    Tables tables;
    auto list = tables.template list<TypeParam>();
    for (std::int32_t s = length; s >= 1; --s) list.addLive(static_cast<engine::Place>(s));
    for (std::int32_t s = length; s >= 1; --s) list.addLive(static_cast<engine::Place>(s));  // live already
    ASSERT_EQ(list.liveCount, length);
    removeAt(list, length);  // drops the last place, which holds state 1
    EXPECT_FALSE(list.isLive(1)) << "length " << length;
    EXPECT_EQ(list.isLive(2), length >= 2) << "length " << length;
    EXPECT_EQ(list.liveCount, length - 1);
  }
}

TYPED_TEST(ScanVersion, WritesOnlyTheOneSparePlacePastTheLongestList) {
  // Every state live, in a table of liveCapacity places whose other places hold a
  // value no state has: a scan for a state that is not live writes that state into
  // the place just past the list and nowhere else.
  constexpr engine::Place untouched = 0xFFF7;
  Tables tables;
  tables.live.fill(untouched);
  auto list = tables.template list<TypeParam>();
  for (std::int32_t s = 1; s <= engine::stateLimit; ++s) list.addLive(static_cast<engine::Place>(s));
  ASSERT_EQ(list.liveCount, engine::stateLimit);
  const auto absent = static_cast<engine::Place>(engine::stateLimit + 1);
  EXPECT_FALSE(list.isLive(absent));
  const auto spare = static_cast<std::size_t>(engine::stateLimit);
  ASSERT_LT(spare, tables.live.size());
  EXPECT_EQ(tables.live[spare], absent);
  for (std::size_t place = spare + 1; place < tables.live.size(); ++place) {
    ASSERT_EQ(tables.live[place], untouched) << "place " << place + 1;
  }
}

// Reports where the run keeps its live list.
struct PlaceObserver {
  std::uintptr_t first = 1;
  void closed(std::span<const engine::Place> live) { first = reinterpret_cast<std::uintptr_t>(live.data()); }
  template <class Char>
  void stepped(Char, std::span<const engine::Place>) {}
};

// The long scans compare blocks of whole cache lines: the run's list starts on one,
// wherever the caller's stack stands.
TEST(LiveList, TheRunsListStartsOnACacheLine) {
  PlaceObserver bytes;
  engine::acceptObserved(std::string_view("a*"), std::string_view("abc"), bytes);
  EXPECT_EQ(bytes.first % 64, 0u);
  PlaceObserver points;
  engine::acceptObserved(std::u32string_view(U"a*"), std::u32string_view(U"abc"), points);
  EXPECT_EQ(points.first % 64, 0u);
}

TEST(LiveList, RemoveMovesTheLastEntryIntoThePlace) {
  Tables tables;
  engine::LiveList list = tables.list();
  for (const engine::Place s : {engine::Place{4}, engine::Place{7}, engine::Place{9}, engine::Place{2}}) {
    list.addLive(s);
  }
  removeAt(list, 2);
  EXPECT_EQ(std::vector<std::int32_t>(list.places().begin(), list.places().end()),
            (std::vector<std::int32_t>{4, 2, 9}));
  list.addLive(4);  // already live: not added again
  EXPECT_EQ(list.liveCount, 3);
}

TEST(LiveList, MarksStayClearedWhenTheirCounterWrapsAround) {
  Tables tables;
  engine::LiveList list = tables.list();
  // State 3 was marked at the very first step, long ago; state 5 at the last one.
  tables.reached[3] = 1;
  tables.reached[5] = std::numeric_limits<std::uint32_t>::max();
  list.mark = std::numeric_limits<std::uint32_t>::max();
  ASSERT_TRUE(list.isMarked(5));

  list.clearMarks(6);
  for (std::int32_t s = 1; s <= 6; ++s) EXPECT_FALSE(list.isMarked(s)) << "state " << s;
  list.addLive(3);
  EXPECT_TRUE(list.isMarked(3));
  EXPECT_FALSE(list.isMarked(5));
}

}  // namespace

namespace {

// The processor's features as Linux lists them in /proc/cpuinfo (empty elsewhere).
std::set<std::string> cpuFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  }
  return {};
}

TEST(ScanChoice, AcceptUsesTheWidestVersionTheProcessorHas) {
  const std::set<std::string> flags = cpuFlags();
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo to compare with";
#if defined(ENGINE_SCAN_AVX)
  EXPECT_EQ(engine::scanSupported(engine::ScanLevel::avx2), flags.count("avx2") == 1);
  EXPECT_EQ(engine::scanSupported(engine::ScanLevel::avx512), flags.count("avx512f") + flags.count("avx512bw") == 2);
#endif
  EXPECT_TRUE(engine::scanSupported(engine::ScanLevel::sse2));
  // No test leaves a version forced.
  const engine::ScanLevel chosen = engine::chosenScan();
  EXPECT_EQ(chosen, engine::widestScan());
  for (const engine::ScanLevel level : engine::scanLevels) {
    if (engine::scanSupported(level)) {
      EXPECT_GE(chosen, level) << engine::scanName(level);
    } else {
      EXPECT_FALSE(engine::forceScan(level)) << engine::scanName(level);
      EXPECT_EQ(engine::chosenScan(), chosen);
    }
  }
}

}  // namespace

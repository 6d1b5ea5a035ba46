// The live list's own operations, at the edges the runs rarely reach: scans of
// long lists (compared in blocks) and the marks after their counter wraps around.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Run.h"

namespace {

struct Tables {
  std::array<std::int32_t, engine::liveCapacity> live{};
  std::array<std::uint32_t, engine::reachedCapacity + 1> reached{};

  engine::LiveList list() { return {live.data(), reached.data()}; }
};

// Lengths around the block size of the scan, up to the most states there are; each
// named by its length.
class ScanFindsExactlyTheLiveStates : public testing::TestWithParam<std::int32_t> {};

TEST_P(ScanFindsExactlyTheLiveStates, OfAListOfThisLength) {
  // States 1..length, in reverse order.
  const std::int32_t length = GetParam();
  Tables tables;
  engine::LiveList list = tables.list();
  for (std::int32_t s = length; s >= 1; --s) list.addLive(s);
  ASSERT_EQ(list.liveCount, length);
  for (std::int32_t s = 1; s <= length; ++s) {
    EXPECT_TRUE(list.isLive(s)) << "state " << s;
  }
  EXPECT_FALSE(list.isLive(length + 1));
  // A state left behind past the list by a removal is not live.
  if (length > 0) {
    list.removeLive(length);  // drops the last place, which holds state 1
    EXPECT_FALSE(list.isLive(1));
    EXPECT_EQ(list.liveCount, length - 1);
  }
}

struct LengthName {
  std::string operator()(const testing::TestParamInfo<std::int32_t>& row) const {
    return "Length" + std::to_string(row.param);
  }
};

INSTANTIATE_TEST_SUITE_P(LiveList, ScanFindsExactlyTheLiveStates,
                         testing::Values(0, 1, 2, 15, 16, 17, 31, 32, 33, 100, 1001), LengthName());

TEST(LiveList, TheScanWritesOnlyTheOneSparePlacePastTheLongestList) {
  // Every state live, in a table of liveCapacity places whose other places hold a
  // value no state has: a scan for a state that is not live writes that state into
  // the place just past the list and nowhere else.
  constexpr std::int32_t untouched = -7;
  Tables tables;
  tables.live.fill(untouched);
  engine::LiveList list = tables.list();
  for (std::int32_t s = 1; s <= engine::stateLimit; ++s) list.addLive(s);
  ASSERT_EQ(list.liveCount, engine::stateLimit);
  const std::int32_t absent = engine::stateLimit + 1;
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
  void closed(std::span<const std::int32_t> live) { first = reinterpret_cast<std::uintptr_t>(live.data()); }
  template <class Char>
  void stepped(Char, std::span<const std::int32_t>) {}
};

// The long scan compares blocks of 16 places: the run's list starts on a cache line,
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
  for (const std::int32_t s : {4, 7, 9, 2}) list.addLive(s);
  list.removeLive(2);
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

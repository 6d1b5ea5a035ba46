// The arithmetic on stored coordinates: exact rounding, corners scaled so
// neighbours stay neighbours, and results clamped into range for any int
// (the sanitizer build turns any overflow here into a failure); and the boxes
// the layout rules compare, with their edges and boxes of no size.

#include "CoreTest.h"
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(Geometry, MulDivRoundsHalvesAwayFromZeroAndIsExactAtTheExtremes) {
  struct Case {
    std::int64_t value;
    int numerator, denominator;
    std::int64_t expected;
  } const cases[] = {
      {3, 1, 2, 2},
      {-3, 1, 2, -2},
      {5, 2, 4, 3},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {-2, 1, 3, -1},
      {-1, 1, 3, 0},
      {65534, 13, 1, 851942},
      {65534, 13, 26, 32767},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {2 * std::int64_t{INT_MAX}, INT_MAX, 1, 2 * std::int64_t{INT_MAX} * INT_MAX},
      {-(std::int64_t{1} << 32), INT_MAX, INT_MAX, -(std::int64_t{1} << 32)},
      {-(std::int64_t{1} << 32), INT_MAX, 2, -(std::int64_t{INT_MAX} << 31)},
      {INT_MIN, 1, INT_MAX, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " * " << c.numerator << " / " << c.denominator);
    EXPECT_EQ(geometry::mulDiv(c.value, c.numerator, c.denominator), c.expected);
  }
}

TEST(Geometry, ScaledKeepsNeighboursTouchingAndClampsIntoTheStoredRanges) {
  EXPECT_EQ(geometry::scaled(Rect(10, 20, 30, 40), 2, 1), Rect(20, 40, 60, 80));
  EXPECT_EQ(geometry::scaled(Rect(10, 20, 30, 40), 0, 1), Rect(10, 20, 30, 40));
  EXPECT_EQ(geometry::scaled(Rect(10, 20, 30, 40), 1, -1), Rect(10, 20, 30, 40));

  // Two boxes side by side, shrunk by a ratio that rounds: they still touch.
  const Rect left = geometry::scaled(Rect(0, 0, 3, 3), 1, 2);
  const Rect right = geometry::scaled(Rect(3, 0, 3, 3), 1, 2);
  EXPECT_EQ(left.Right() + 1, right.Left());

  const Rect whole = Rect::FromCorners(Point{INT_MIN, INT_MIN}, Point{INT_MAX, INT_MAX});
  const Rect clamped(geometry::lowestPosition, geometry::lowestPosition, geometry::largestSize, geometry::largestSize);
  EXPECT_EQ(geometry::scaled(whole, INT_MAX, 1), clamped);
  EXPECT_EQ(geometry::scaled(whole, 1, 1), clamped);
  EXPECT_EQ(geometry::scaled(Rect(32767, 32767, 32767, 32767), 13, 1), Rect(32767, 32767, 32767, 32767));
  EXPECT_EQ(geometry::scaled(Rect(-32768, -32768, 32767, 32767), INT_MAX, INT_MAX), Rect(-32768, -32768, 32767, 32767));
}

TEST(Geometry, ClientSizeAndReachStayWithinWhatAWindowCanHave) {
  EXPECT_EQ(geometry::clientSizeFor(Size{400, 300}, Margins{1, 30, 1, 1}), (Size{398, 269}));
  EXPECT_EQ(geometry::clientSizeFor(Size{0, 0}, Margins{1, 30, 1, 1}), (Size{1, 1}));
  EXPECT_EQ(geometry::clientSizeFor(Size{32767, 32767}, Margins{INT_MIN, INT_MIN, INT_MIN, INT_MIN}),
            (Size{geometry::largestExtent, geometry::largestExtent}));
  EXPECT_EQ(geometry::clientSizeFor(Size{INT_MAX, INT_MAX}, Margins{INT_MAX, INT_MAX, INT_MAX, INT_MAX}), (Size{1, 1}));

  EXPECT_EQ(geometry::reach(Rect(10, 20, 30, 40)), (Size{40, 60}));
  EXPECT_EQ(geometry::reach(Rect(32767, 32767, 32767, 32767)), (Size{65534, 65534}));
  EXPECT_EQ(geometry::reach(Rect(-100, -100, 50, 50)), (Size{0, 0}));
  EXPECT_EQ(geometry::reach(Rect()), (Size{0, 0}));
  EXPECT_EQ(geometry::reach(Rect::FromCorners(Point{INT_MAX - 1, INT_MAX - 1}, Point{INT_MAX, INT_MAX})),
            (Size{geometry::largestExtent, geometry::largestExtent}));
}

TEST(Geometry, ARectKeepsItsCornersAsItMovesAndResizes) {
  Rect r(10, 20, 30, 40);
  EXPECT_EQ(r.Right(), 39);
  EXPECT_EQ(r.Bottom(), 59);
  r.MoveTo(Point{-5, 7});
  EXPECT_EQ(r, Rect(-5, 7, 30, 40));
  r.SetSize(Size{0, 3});
  EXPECT_EQ(r, Rect(-5, 7, 0, 3));
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_FALSE(r.IsNull());
  r.SetHeight(0);
  EXPECT_TRUE(r.IsNull());
  EXPECT_TRUE(Rect().IsNull());
  // One spanning every int is held whole; its size is past an int's.
  const Rect whole = Rect::FromCorners(Point{INT_MIN, INT_MIN}, Point{INT_MAX, INT_MAX});
  EXPECT_EQ(whole.Left(), INT_MIN);
  EXPECT_EQ(whole.Right(), INT_MAX);
  EXPECT_FALSE(whole.IsEmpty());
  EXPECT_FALSE(whole.IsNull());
}

// Intersects and Contains decide which label captions which edit and which
// label stands alone in a bevel: boxes that only touch share no pixel, a box
// of no size meets nothing, and a box of one size 0 is a line between two
// rows (or columns) that meets what lies on both sides of it.
TEST(Geometry, IntersectsAndContainsAtTheEdges) {
  struct Case {
    const char* name;
    Rect a, b;
    bool intersects;
    bool aContainsB;
  } const cases[] = {
      {"overlapping by one pixel", Rect(0, 0, 10, 10), Rect(9, 9, 10, 10), true, false},
      {"touching side by side", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), false, false},
      {"touching one above the other", Rect(0, 0, 10, 10), Rect(0, 10, 10, 10), false, false},
      {"apart", Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), false, false},
      {"inside", Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), true, true},
      {"the same box", Rect(5, 5, 10, 10), Rect(5, 5, 10, 10), true, true},
      {"reaching out at the right", Rect(0, 0, 10, 10), Rect(5, 5, 6, 2), true, false},
      {"around", Rect(2, 2, 3, 3), Rect(0, 0, 10, 10), true, false},
      {"no size inside", Rect(0, 0, 10, 10), Rect(5, 5, 0, 0), false, false},
      {"no size in a box of no size", Rect(5, 5, 0, 0), Rect(5, 5, 0, 0), false, false},
      {"line across", Rect(0, 0, 10, 10), Rect(-5, 5, 20, 0), true, false},
      {"line inside", Rect(0, 0, 10, 10), Rect(2, 5, 3, 0), true, true},
      // On an edge a line touches the box from outside, and lies on it.
      {"line along the top edge", Rect(0, 0, 10, 10), Rect(0, 0, 10, 0), false, true},
      {"line along the bottom edge", Rect(0, 0, 10, 10), Rect(0, 10, 10, 0), false, true},
      {"line along the top edge, outside", Rect(0, 1, 10, 10), Rect(0, 0, 10, 0), false, false},
      {"column line across", Rect(0, 0, 10, 10), Rect(5, -5, 0, 20), true, false},
      // A box spanning every int is no box of size 0.
      {"at the ends of the int range", Rect::FromCorners(Point{INT_MIN, INT_MIN}, Point{INT_MAX, INT_MAX}),
       Rect::FromCorners(Point{INT_MAX, INT_MAX}, Point{INT_MAX, INT_MAX}), true, true},
      {"from the lowest int", Rect::FromCorners(Point{INT_MIN, INT_MIN}, Point{INT_MIN + 9, INT_MIN + 9}),
       Rect::FromCorners(Point{INT_MIN, INT_MIN}, Point{INT_MIN, INT_MIN}), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
    EXPECT_EQ(c.b.Intersects(c.a), c.intersects) << "not symmetric";
    EXPECT_EQ(c.a.Contains(c.b), c.aContainsB);
  }
}

}  // namespace

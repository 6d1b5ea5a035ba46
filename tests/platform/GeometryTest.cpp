// The arithmetic on stored coordinates: exact rounding, corners scaled so
// neighbours stay neighbours, and results clamped into range for any int
// (the sanitizer build turns any overflow here into a failure).

#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Halves go away from zero on both sides: 3 * 1 / 2 is 1.5 and gives 2, -1.5 gives -2. Other
// fractions go to the nearest whole number, so -1 / 3 gives 0.
TEST(Geometry, MulDivRoundsHalvesAwayFromZeroAndIsExactAtTheExtremes) {
  // Value and result are 64-bit because products exceed an int: 2 * INT_MAX * INT_MAX still fits
  // just below the 64-bit limit.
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
  EXPECT_EQ(geometry::scaled(QRect(10, 20, 30, 40), 2, 1), QRect(20, 40, 60, 80));
  // A ratio whose numerator or denominator is not positive leaves the rectangle unchanged.
  EXPECT_EQ(geometry::scaled(QRect(10, 20, 30, 40), 0, 1), QRect(10, 20, 30, 40));
  EXPECT_EQ(geometry::scaled(QRect(10, 20, 30, 40), 1, -1), QRect(10, 20, 30, 40));

  // Two boxes side by side, shrunk by a ratio that rounds: they still touch.
  const QRect left = geometry::scaled(QRect(0, 0, 3, 3), 1, 2);
  const QRect right = geometry::scaled(QRect(3, 0, 3, 3), 1, 2);
  // Corners are scaled, not widths: the shared edge 3 becomes 2 for both boxes, giving widths 2
  // and 1. QRect::right() is the last column inside, hence the + 1.
  EXPECT_EQ(left.right() + 1, right.left());

  // Built from two corners, as its width does not fit an int.
  const QRect whole(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
  const QRect clamped(geometry::lowestPosition, geometry::lowestPosition, geometry::largestSize, geometry::largestSize);
  EXPECT_EQ(geometry::scaled(whole, INT_MAX, 1), clamped);
  EXPECT_EQ(geometry::scaled(whole, 1, 1), clamped);
  EXPECT_EQ(geometry::scaled(QRect(32767, 32767, 32767, 32767), 13, 1), QRect(32767, 32767, 32767, 32767));
  // The ratio is 1, but the products on the way need more than 32 bits.
  EXPECT_EQ(geometry::scaled(QRect(-32768, -32768, 32767, 32767), INT_MAX, INT_MAX),
            QRect(-32768, -32768, 32767, 32767));
}

// Margins come off both sides: 400 - 1 - 1 is 398 and 300 - 30 - 1 is 269. The result is held
// between 1 and largestExtent.
TEST(Geometry, ClientSizeAndReachStayWithinWhatAWidgetCanHave) {
  EXPECT_EQ(geometry::clientSizeFor(QSize(400, 300), QMargins(1, 30, 1, 1)), QSize(398, 269));
  EXPECT_EQ(geometry::clientSizeFor(QSize(0, 0), QMargins(1, 30, 1, 1)), QSize(1, 1));
  EXPECT_EQ(geometry::clientSizeFor(QSize(32767, 32767), QMargins(INT_MIN, INT_MIN, INT_MIN, INT_MIN)),
            QSize(geometry::largestExtent, geometry::largestExtent));
  EXPECT_EQ(geometry::clientSizeFor(QSize(INT_MAX, INT_MAX), QMargins(INT_MAX, INT_MAX, INT_MAX, INT_MAX)),
            QSize(1, 1));

  // Reach is position plus size, 10 + 30 and 20 + 40, and never falls below 0.
  EXPECT_EQ(geometry::reach(QRect(10, 20, 30, 40)), QSize(40, 60));
  EXPECT_EQ(geometry::reach(QRect(32767, 32767, 32767, 32767)), QSize(65534, 65534));
  EXPECT_EQ(geometry::reach(QRect(-100, -100, 50, 50)), QSize(0, 0));
  EXPECT_EQ(geometry::reach(QRect()), QSize(0, 0));
  // The edge one past INT_MAX would overflow an int, so it must be clamped from a wider type.
  EXPECT_EQ(geometry::reach(QRect(QPoint(INT_MAX - 1, INT_MAX - 1), QPoint(INT_MAX, INT_MAX))),
            QSize(geometry::largestExtent, geometry::largestExtent));
}

}  // namespace

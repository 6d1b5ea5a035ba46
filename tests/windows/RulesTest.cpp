// The Win32 backend's rules that need no window (platform/win32/src/Rules.h).

#include "Rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace win32::rules;

TEST(StartState, OnlyMaximisedAndMinimisedWithoutActivationChangeHowTheWindowOpens) {
  struct Case {
    std::optional<int> command;
    StartState expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, StartState::Normal},  // started without a show command
      {0, StartState::Normal},             // SW_HIDE: the form is still shown
      {1, StartState::Normal},             // SW_SHOWNORMAL
      {2, StartState::Normal},             // SW_SHOWMINIMIZED: any other value is the stored placement
      {3, StartState::Maximized},          // SW_SHOWMAXIMIZED
      {6, StartState::Normal},             // SW_MINIMIZE
      {7, StartState::Minimized},          // SW_SHOWMINNOACTIVE
      {10, StartState::Normal},            // SW_SHOWDEFAULT
      {-1, StartState::Normal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartStateFor(c.command), c.expected) << "show command " << c.command.value_or(-99);
}

TEST(BevelLines, ShadowTopAndLeftLeaveTheFarCornersToTheHighlight) {
  const BevelLines lines = BevelLinesFor(Rect(125, 184, 169, 41));
  ASSERT_TRUE(lines.visible);
  EXPECT_EQ(lines.shadow[0], Rect(125, 184, 1, 40));   // left, short of the bottom row
  EXPECT_EQ(lines.shadow[1], Rect(125, 184, 168, 1));  // top, short of the right column
  EXPECT_EQ(lines.highlight[0], Rect(293, 184, 1, 41));
  EXPECT_EQ(lines.highlight[1], Rect(125, 224, 169, 1));
}

TEST(BevelLines, DegenerateBoxes) {
  EXPECT_FALSE(BevelLinesFor(Rect(10, 10, 0, 5)).visible);
  EXPECT_FALSE(BevelLinesFor(Rect(10, 10, 5, -3)).visible);
  // One pixel wide: all shadow, no highlight column to the right of it.
  const BevelLines thin = BevelLinesFor(Rect(10, 10, 1, 5));
  ASSERT_TRUE(thin.visible);
  EXPECT_EQ(thin.shadow[0], Rect(10, 10, 1, 4));
  EXPECT_TRUE(thin.highlight[0].IsEmpty());
  EXPECT_EQ(thin.highlight[1], Rect(10, 14, 1, 1));
}

TEST(TabOrder, CyclesBothWaysAndEntersFromOutside) {
  struct Case {
    std::size_t count;
    std::optional<std::size_t> current;
    bool backwards;
    std::optional<std::size_t> expected;
  };
  const std::vector<Case> cases{
      {3, 0, false, 1},
      {3, 1, false, 2},
      {3, 2, false, 0},  // Edit1 -> Edit2 -> Button1 -> Edit1
      {3, 0, true, 2},
      {3, 2, true, 1},
      {3, 1, true, 0},  // and back
      {3, std::nullopt, false, 0},
      {3, std::nullopt, true, 2},
      {3, 7, false, 0},  // a focus outside the list
      {1, 0, false, 0},
      {1, 0, true, 0},
      {0, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextInTabOrder(c.count, c.current, c.backwards), c.expected)
        << c.count << " controls, from " << c.current.value_or(99) << (c.backwards ? " backwards" : "");
}

TEST(Scrolling, PositionStaysWithinWhatThereIsToScroll) {
  EXPECT_EQ(ClampScroll(50, 400, 300), 50);
  EXPECT_EQ(ClampScroll(150, 400, 300), 100);
  EXPECT_EQ(ClampScroll(-5, 400, 300), 0);
  EXPECT_EQ(ClampScroll(30, 200, 300), 0);  // everything shows
  EXPECT_EQ(ClampScroll(2147483647, 2147483647, -2147483647 - 1), 2147483647);
}

TEST(FontHeight, KeepsTheStoredMeaningAndNeverAsksForTheDefaultSize) {
  EXPECT_EQ(LogicalFontHeight(-11, 1.0), -11);  // character height
  EXPECT_EQ(LogicalFontHeight(13, 1.0), 13);    // cell height
  EXPECT_EQ(LogicalFontHeight(-11, 1.5), -17);  // 16.5 rounds away from zero
  EXPECT_EQ(LogicalFontHeight(-11, 2.0), -22);
  EXPECT_EQ(LogicalFontHeight(-1, 0.1), -1);  // never 0, GDI's "default"
  EXPECT_EQ(LogicalFontHeight(1000, 10.0), geometry::largestFontPixels);
  EXPECT_EQ(LogicalFontHeight(-1000, 10.0), -geometry::largestFontPixels);
}

TEST(StandIn, SizedToTheLaidOutPlace) {
  // "    result" laid out 80 by 26 in the missing face; measured 100 wide in
  // the stand-in made with an average width of 10: narrowed to 8.
  const std::optional<StandInSize> size = StandInSizeFor(Size{80, 26}, 1, 100.0, 10);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->cellHeight, 26);
  EXPECT_EQ(size->averageWidth, 8);
  // Two lines share the height; a narrower stand-in is widened.
  const std::optional<StandInSize> two = StandInSizeFor(Size{80, 52}, 2, 40.0, 10);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->cellHeight, 26);
  EXPECT_EQ(two->averageWidth, 20);
  // Nothing to fit to.
  EXPECT_FALSE(StandInSizeFor(Size{0, 26}, 1, 100.0, 10));
  EXPECT_FALSE(StandInSizeFor(Size{80, 0}, 1, 100.0, 10));
  EXPECT_FALSE(StandInSizeFor(Size{80, 26}, 1, 0.0, 10));
  EXPECT_FALSE(StandInSizeFor(Size{80, 1}, 2, 100.0, 10));
}

TEST(Scaling, LogicalPixelsScaleByTheDesktopsDensity) {
  struct Case {
    int dpi;
    Rect logical;
    Rect physical;
  };
  // Quorrin's outer bounds and its upper edit at 100 %, 125 %, 150 % and 200 %.
  const std::vector<Case> cases{
      {96, Rect(334, 136, 428, 281), Rect(334, 136, 428, 281)},
      {120, Rect(334, 136, 428, 281), Rect(418, 170, 535, 351)},
      {144, Rect(334, 136, 428, 281), Rect(501, 204, 642, 422)},  // the bottom edge 625.5 rounds up
      {192, Rect(334, 136, 428, 281), Rect(668, 272, 856, 562)},
      {144, Rect(53, 48, 313, 21), Rect(80, 72, 469, 32)},
      {144, Rect(-7, -3, 5, 3), Rect(-11, -5, 8, 5)},     // halves away from zero, left of and above the screen
      {0, Rect(53, 48, 313, 21), Rect(53, 48, 313, 21)},  // no density reported: the logical one
  };
  for (const Case& c : cases) EXPECT_EQ(ToPhysical(c.logical, c.dpi), c.physical) << c.dpi << " dpi";
  // Edges scale, not sizes: neighbours that touch still touch, whatever the rounding.
  const Rect left = ToPhysical(Rect(0, 0, 3, 3), 144);
  const Rect right = ToPhysical(Rect(3, 0, 3, 3), 144);
  EXPECT_EQ(left.Right() + 1, right.Left());
}

TEST(Scaling, DensitiesAndLengthsStayInRange) {
  EXPECT_EQ(UsableDpi(0), 96);
  EXPECT_EQ(UsableDpi(-5), 96);
  EXPECT_EQ(UsableDpi(144), 144);
  EXPECT_EQ(UsableDpi(1), 24);
  EXPECT_EQ(UsableDpi(100000), 960);
  EXPECT_EQ(ToPhysical(16, 144), 24);
  EXPECT_EQ(ToPhysical(13, 144), 20);  // 19.5
  EXPECT_EQ(ToPhysical(-13, 144), -20);
  // What a font measures on the screen, in the layout's pixels.
  EXPECT_EQ(ToLogical(20, 144), 13);  // 13.3
  EXPECT_EQ(ToLogical(26, 192), 13);
  EXPECT_EQ(ToLogical(13, 96), 13);
  EXPECT_EQ(ToLogical(-2147483647 - 1, 24), -2147483647 - 1);
  EXPECT_EQ(ToPhysical(2147483647, 192), 2147483647);
  EXPECT_EQ(ToPhysical(-2147483647 - 1, 192), -2147483647 - 1);
}

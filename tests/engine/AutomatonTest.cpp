// The automaton built from an expression: its edge table, place by place, and the
// refusal of expressions that do not fit.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "EngineMessages.h"
#include "Trace.h"
#include "engine/Automaton.h"

namespace {

using engine::Automaton;
using engine::LabelKind;

// An edge as a row of the table: source, target and the label as text.
struct Row {
  std::int32_t source;
  std::int32_t target;
  std::string label;

  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << '(' << r.source << ", " << r.target << ", \"" << r.label << "\")";
  }
};

std::vector<Row> table(const Automaton<char>& automaton) {
  std::vector<Row> rows;
  for (const auto& e : automaton.edges()) {
    std::string label = e.label.kind == LabelKind::eps ? "eps" : std::string(1, e.label.character);
    rows.push_back({e.source, e.target, label});
  }
  return rows;
}

// Only build() writes the table: what the automaton gives out is read-only.
static_assert(!std::is_assignable_v<decltype(std::declval<Automaton<char>&>().edgeCount()), std::int32_t>);
static_assert(!std::is_assignable_v<decltype(std::declval<Automaton<char>&>().stateCount()), std::int32_t>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<Automaton<char>&>().edges()[0])>>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<Automaton<char>&>().at(1))>>);

TEST(Automaton, WorkedExampleTablePlaceByPlace) {
  Automaton<char> automaton;
  automaton.build("a*o?d");
  const std::vector<Row> expected = {
      {1, 2, "a"}, {2, 3, "?"}, {2, 3, "eps"}, {3, 2, "eps"}, {3, 4, "o"}, {4, 5, "?"}, {5, 6, "d"},
  };
  EXPECT_EQ(table(automaton), expected);
  EXPECT_EQ(automaton.edgeCount(), 7);
  EXPECT_EQ(automaton.finalState(), 6);
}

struct BuildCase {
  std::string_view expression;
  std::vector<Row> edges;
  std::int32_t finalState;
};

TEST(Automaton, BuildsEachCharacterOnItsOwn) {
  const BuildCase cases[] = {
      {"", {}, 1},
      {"*", {{1, 2, "?"}, {1, 2, "eps"}, {2, 1, "eps"}}, 2},
      {"?", {{1, 2, "?"}}, 2},
      // Consecutive stars are not merged: the second one joins states 2 and 3.
      {"**",
       {{1, 2, "?"}, {1, 2, "eps"}, {2, 1, "eps"}, {2, 3, "?"}, {2, 3, "eps"}, {3, 2, "eps"}},
       3},
      // "eps" in an expression is three ordinary letters, not an empty transition.
      {"eps", {{1, 2, "e"}, {2, 3, "p"}, {3, 4, "s"}}, 4},
      {"A", {{1, 2, "A"}}, 2},
      {"a", {{1, 2, "a"}}, 2},
      {"\\*", {{1, 2, "\\"}, {2, 3, "?"}, {2, 3, "eps"}, {3, 2, "eps"}}, 3},
  };
  for (const BuildCase& c : cases) {
    Automaton<char> automaton;
    automaton.build(c.expression);
    EXPECT_EQ(table(automaton), c.edges) << "expression \"" << c.expression << '"';
    EXPECT_EQ(automaton.finalState(), c.finalState) << "expression \"" << c.expression << '"';
  }
}

TEST(Automaton, QuestionMarkAndStarWildcardShareOneLabel) {
  Automaton<char> question;
  question.build("?");
  Automaton<char> star;
  star.build("*");
  EXPECT_EQ(question.at(1).label, star.at(1).label);
  EXPECT_EQ(question.at(1).label.kind, LabelKind::any);
}

TEST(Automaton, LabelsKeepBytesAndCodePointsAsTheyStand) {
  Automaton<char> bytes;
  bytes.build(std::string_view("\0\xff", 2));
  ASSERT_EQ(bytes.edgeCount(), 2);
  EXPECT_EQ(bytes.at(1).label.kind, LabelKind::literal);
  EXPECT_EQ(bytes.at(1).label.character, '\0');
  EXPECT_EQ(bytes.at(2).label.character, '\xff');

  Automaton<char32_t> points;
  points.build(U"ж😀");
  ASSERT_EQ(points.edgeCount(), 2);
  EXPECT_EQ(points.at(1).label.character, U'ж');
  EXPECT_EQ(points.at(2).label.character, U'😀');
  EXPECT_EQ(points.finalState(), 3);
}

TEST(Automaton, FillsTheTableExactly) {
  const std::string stars = std::string(333, '*') + "a";
  Automaton<char> starry;
  starry.build(stars);
  EXPECT_EQ(starry.edgeCount(), 1000);
  EXPECT_EQ(starry.finalState(), 335);
  EXPECT_EQ(table(starry).back(), (Row{334, 335, "a"}));

  Automaton<char> letters;
  letters.build(std::string(1000, 'a'));
  EXPECT_EQ(letters.edgeCount(), 1000);
  EXPECT_EQ(letters.finalState(), 1001);
}

struct Oversized {
  std::string expression;
  std::size_t needed;
};

TEST(Automaton, RefusesAnOversizedExpressionBeforeWritingAnything) {
  const Oversized cases[] = {
      {std::string(334, '*'), 1002},
      {std::string(1001, 'a'), 1001},
      {std::string(333, '*') + "ab", 1001},
      {std::string(5000, '?'), 5000},
  };
  for (const Oversized& c : cases) {
    Automaton<char> automaton;
    automaton.build("a*o?d");
    const std::vector<Row> before = table(automaton);
    try {
      automaton.build(c.expression);
      ADD_FAILURE() << "an expression needing " << c.needed << " transitions was built";
    } catch (const engine::CapacityError& error) {
      EXPECT_EQ(error.needed(), c.needed);
      EXPECT_EQ(std::string(error.what()), testsupport::capacityMessage(c.needed));
    }
    EXPECT_EQ(table(automaton), before) << "the table changed while refusing";
    EXPECT_EQ(automaton.finalState(), 6);
  }
}

}  // namespace

// The automaton built from an expression: its edge table, place by place, and the
// refusal of expressions that do not fit. Tables of cases are value-parameterised, one
// named test per row, each run for bytes and for code points.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "EngineMessages.h"
#include "Trace.h"
#include "Widths.h"
#include "engine/Automaton.h"

namespace {

using engine::Automaton;
using engine::LabelKind;
using enginetest::RowName;
using enginetest::textOf;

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

// A label as text: "eps", or the character (ASCII as itself, any other code point as
// U+XXXX).
template <class Char>
std::string labelText(const engine::Label<Char>& label) {
  if (label.kind == LabelKind::eps) return "eps";
  // The unsigned step comes first because char may be signed: a byte 0xff would otherwise widen to
  // 0xffffffff, not 0xff.
  const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(label.character));
  // An any label has no case of its own. The expected tables show it as "?", the character stored
  // with it, so a row cannot tell it from a literal question mark; the kind is checked in
  // QuestionMarkAndStarWildcardShareOneLabel.
  if (sizeof(Char) == 1 || code < 0x80) return std::string(1, static_cast<char>(code));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  return buffer;
}

// Copies the edges in table order, so that comparing the result with a vector of rows checks each
// edge's place as well as its ends and label.
template <class Char>
std::vector<Row> table(const Automaton<Char>& automaton) {
  std::vector<Row> rows;
  for (const auto& e : automaton.edges()) rows.push_back({e.source, e.target, labelText(e.label)});
  return rows;
}

// Only build() writes the table: what the automaton gives out is read-only.
static_assert(!std::is_assignable_v<decltype(std::declval<Automaton<char>&>().edgeCount()), std::int32_t>);
static_assert(!std::is_assignable_v<decltype(std::declval<Automaton<char>&>().stateCount()), std::int32_t>);
// The reference is removed first because is_const is false for any reference type. Nothing here
// runs: decltype only looks at the type, so edge 0 of an empty table is never read.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<Automaton<char>&>().edges()[0])>>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<Automaton<char>&>().at(1))>>);

// The fixture of tests that build for bytes and for code points alike.
template <class Char>
class AutomatonOf : public testing::Test {};

TYPED_TEST_SUITE(AutomatonOf, enginetest::Widths, enginetest::WidthName);

// The star between states 2 and 3 gives three edges in this order: a wildcard forward, an empty
// one forward to skip it, and an empty one back to repeat it. The four other characters give one
// each, so there are 4 + 3 = 7 edges, and five characters lead from state 1 to state 6.
TYPED_TEST(AutomatonOf, WorkedExampleTablePlaceByPlace) {
  Automaton<TypeParam> automaton;
  automaton.build(textOf<TypeParam>("a*o?d"));
  const std::vector<Row> expected = {
      {1, 2, "a"}, {2, 3, "?"}, {2, 3, "eps"}, {3, 2, "eps"}, {3, 4, "o"}, {4, 5, "?"}, {5, 6, "d"},
  };
  EXPECT_EQ(table(automaton), expected);
  EXPECT_EQ(automaton.edgeCount(), 7);
  EXPECT_EQ(automaton.finalState(), 6);
}

struct BuildCase {
  const char* name;
  std::string_view expression;
  std::vector<Row> edges;
  // One more than the number of characters, since each character adds one state; the empty
  // expression ends in its start state, 1.
  std::int32_t finalState;

  friend std::ostream& operator<<(std::ostream& os, const BuildCase& row) {
    return os << row.name << ": expression \"" << row.expression << '"';
  }
};

const BuildCase buildCases[] = {
    {"Empty", "", {}, 1},
    {"Star", "*", {{1, 2, "?"}, {1, 2, "eps"}, {2, 1, "eps"}}, 2},
    {"Question", "?", {{1, 2, "?"}}, 2},
    // Consecutive stars are not merged: the second one joins states 2 and 3.
    {"StarAfterStar", "**", {{1, 2, "?"}, {1, 2, "eps"}, {2, 1, "eps"}, {2, 3, "?"}, {2, 3, "eps"}, {3, 2, "eps"}}, 3},
    // "eps" in an expression is three ordinary letters, not an empty transition.
    {"EpsLetters", "eps", {{1, 2, "e"}, {2, 3, "p"}, {3, 4, "s"}}, 4},
    {"CapitalLetter", "A", {{1, 2, "A"}}, 2},
    {"SmallLetter", "a", {{1, 2, "a"}}, 2},
    {"BackslashThenStar", "\\*", {{1, 2, "\\"}, {2, 3, "?"}, {2, 3, "eps"}, {3, 2, "eps"}}, 3},
};

class BuildsEachCharacterOnItsOwn : public testing::TestWithParam<BuildCase> {};

template <class Char>
void expectBuilt(const BuildCase& row) {
  Automaton<Char> automaton;
  automaton.build(textOf<Char>(row.expression));
  EXPECT_EQ(table(automaton), row.edges);
  EXPECT_EQ(automaton.finalState(), row.finalState);
}

TEST_P(BuildsEachCharacterOnItsOwn, Bytes) { expectBuilt<char>(GetParam()); }
TEST_P(BuildsEachCharacterOnItsOwn, CodePoints) { expectBuilt<char32_t>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Automaton, BuildsEachCharacterOnItsOwn, testing::ValuesIn(buildCases), RowName());

TEST(Automaton, QuestionMarkAndStarWildcardShareOneLabel) {
  Automaton<char> question;
  question.build("?");
  Automaton<char> star;
  star.build("*");
  // Places count from 1, and a star's wildcard edge is the first of its three, so at(1) is the
  // comparable edge in both.
  EXPECT_EQ(question.at(1).label, star.at(1).label);
  EXPECT_EQ(question.at(1).label.kind, LabelKind::any);
}

TEST(Automaton, LabelsKeepBytesAndCodePointsAsTheyStand) {
  Automaton<char> bytes;
  // The length is given because a view made from the literal alone would stop at the leading zero
  // byte and be empty.
  bytes.build(std::string_view("\0\xff", 2));
  ASSERT_EQ(bytes.edgeCount(), 2);
  // A zero byte is an ordinary letter, not the end of the text and not an empty transition.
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
  // The 333 stars take 3 * 333 = 999 edges and the letter takes the last of the 1000. The 334
  // characters add 334 states to the first, so the letter's edge runs from 334 to 335.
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
  const char* name;
  std::string expression;
  // Three transitions for each star and one for any other character, counted over the whole
  // expression and not just up to the limit: 5000 question marks report 5000.
  std::size_t needed;

  friend std::ostream& operator<<(std::ostream& os, const Oversized& row) {
    return os << row.name << ": " << row.expression.size() << " characters, needing " << row.needed;
  }
};

// Three rows exceed the limit of 1000 by only one or two. Stars334 has just 334 characters, so a
// limit on length alone would let it through.
const Oversized oversized[] = {
    {"Stars334", std::string(334, '*'), 1002},
    {"Letters1001", std::string(1001, 'a'), 1001},
    {"Stars333TwoLetters", std::string(333, '*') + "ab", 1001},
    {"Questions5000", std::string(5000, '?'), 5000},
};

class RefusesAnOversizedExpressionBeforeWritingAnything : public testing::TestWithParam<Oversized> {};

// Builds a small table first, so that a refusal which had already begun to write would show: the 7
// edges and final state 6 must survive.
template <class Char>
void expectRefusedUnchanged(const Oversized& row) {
  Automaton<Char> automaton;
  automaton.build(textOf<Char>("a*o?d"));
  const std::vector<Row> before = table(automaton);
  try {
    automaton.build(textOf<Char>(row.expression));
    ADD_FAILURE() << "an expression needing " << row.needed << " transitions was built";
  } catch (const engine::CapacityError& error) {
    EXPECT_EQ(error.needed(), row.needed);
    EXPECT_EQ(std::string(error.what()), testsupport::capacityMessage(row.needed));
  }
  EXPECT_EQ(table(automaton), before) << "the table changed while refusing";
  EXPECT_EQ(automaton.finalState(), 6);
}

TEST_P(RefusesAnOversizedExpressionBeforeWritingAnything, Bytes) { expectRefusedUnchanged<char>(GetParam()); }
TEST_P(RefusesAnOversizedExpressionBeforeWritingAnything, CodePoints) { expectRefusedUnchanged<char32_t>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Automaton, RefusesAnOversizedExpressionBeforeWritingAnything, testing::ValuesIn(oversized),
                         RowName());

}  // namespace

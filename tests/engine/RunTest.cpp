// Verdicts of accept, and the live list it keeps while running.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "EngineMessages.h"
#include "Trace.h"
#include "engine/Accept.h"
#include "engine/Run.h"

namespace {

using enginetest::Event;
using enginetest::printable;
using enginetest::Recorder;
using enginetest::widen;

template <class Char>
std::vector<Event<Char>> workedExampleTrace() {
  // Live list after the closure before each character, then after its step.
  const std::vector<std::vector<std::int32_t>> closed = {{1},    {2, 3}, {3, 2},   {3, 2},
                                                         {3, 2}, {3, 4, 2}, {3, 5, 2}};
  const std::vector<std::vector<std::int32_t>> stepped = {{2}, {3}, {3}, {3}, {3, 4}, {3, 5}, {3, 6}};
  const std::string_view input = "android";
  std::vector<Event<Char>> events;
  for (std::size_t i = 0; i < input.size(); ++i) {
    events.push_back({false, Char{}, closed[i]});
    events.push_back({true, Char(input[i]), stepped[i]});
  }
  events.push_back({false, Char{}, {3, 6, 2}});
  return events;
}

TEST(Run, WorkedExampleLiveListPlaceByPlace) {
  Recorder<char> bytes;
  EXPECT_EQ(engine::acceptObserved(std::string_view("a*o?d"), std::string_view("android"), bytes), 1);
  EXPECT_EQ(bytes.events, workedExampleTrace<char>());

  Recorder<char32_t> points;
  EXPECT_EQ(engine::acceptObserved(std::u32string_view(U"a*o?d"), std::u32string_view(U"android"), points),
            1);
  EXPECT_EQ(points.events, workedExampleTrace<char32_t>());
}

struct Verdict {
  std::string expression;
  std::string input;
  std::int32_t expected;
};

// Cases that read the same for bytes and for code points.
const std::vector<Verdict>& commonVerdicts() {
  static const std::vector<Verdict> cases = {
      {"a*o?d", "android", 1},
      {"a*o?d", "androids", 0},
      // Empty texts.
      {"", "", 1},
      {"", "a", 0},
      {"*", "", 1},
      {"**", "", 1},
      {"?", "", 0},
      {"a", "", 0},
      // Stars.
      {"*", "abc", 1},
      {"*a*", "ab", 1},
      {"*a*", "ba", 1},
      {"*a*", "bbb", 0},
      {"a*b", "ab", 1},
      {"a*b", "abb", 1},
      {"a*b", "aba", 0},
      {"*ab", "aab", 1},
      {"*aab", "aaab", 1},
      {"a*a", "a", 0},
      {"a*a", "aba", 1},
      // Question marks; both ends are anchored.
      {"?", "x", 1},
      {"?", "xy", 0},
      {"a?", "a", 0},
      {"a", "ab", 0},
      {"*?*", "", 0},
      {"*?*", "ab", 1},
      {"?*?", "a", 0},
      {"?*?", "ab", 1},
      // `?` and `*` in the input are ordinary characters.
      {"?", "?", 1},
      {"a", "?", 0},
      {"*", "*", 1},
      {"a", "*", 0},
      {"a*", "a*?", 1},
      // No escape character.
      {"\\*", "\\xyz", 1},
      {"\\?", "?", 0},
      // Case counts.
      {"A", "a", 0},
      {"a", "A", 0},
      {"Android", "android", 0},
      // "eps" is three ordinary letters.
      {"e*s", "eps", 1},
      {"eps", "eps", 1},
      {"eps", "", 0},
      {"eps", "ep", 0},
      {"eps", "epss", 0},
      {"eps", "EPS", 0},
      {"", "eps", 0},
      {"?", "eps", 0},
      // The table filled to its capacity.
      {std::string(1000, 'a'), std::string(1000, 'a'), 1},
      {std::string(1000, 'a'), std::string(999, 'a'), 0},
      {std::string(1000, 'a'), std::string(1001, 'a'), 0},
      {std::string(333, '*') + "a", "ba", 1},
      {std::string(333, '*') + "a", "b", 0},
      {std::string(333, '*') + "a", "", 0},
      {std::string(333, '*') + "a", std::string(1000, 'b') + "a", 1},
      {std::string(333, '*') + "a", std::string(1000, 'b') + "ab", 0},
      {std::string(997, '?') + "*", std::string(996, 'x'), 0},
      {std::string(997, '?') + "*", std::string(997, 'x'), 1},
      {std::string(997, '?') + "*", std::string(2000, 'x'), 1},
  };
  return cases;
}

TEST(Run, VerdictsForBytes) {
  for (const Verdict& c : commonVerdicts()) {
    EXPECT_EQ(engine::accept(c.expression, c.input), c.expected)
        << "expression " << printable<char>(c.expression) << ", input " << printable<char>(c.input);
  }
}

TEST(Run, VerdictsForCodePoints) {
  for (const Verdict& c : commonVerdicts()) {
    EXPECT_EQ(engine::accept(widen(c.expression), widen(c.input)), c.expected)
        << "expression " << printable<char>(c.expression) << ", input " << printable<char>(c.input);
  }
}

using namespace std::string_view_literals;

TEST(Run, EveryByteIsAnOrdinaryCharacter) {
  struct Case {
    std::string_view expression;
    std::string_view input;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"\0"sv, "\0"sv, 1},
      {"\0"sv, ""sv, 0},
      {"?"sv, "\0"sv, 1},
      {"*"sv, "\0\0"sv, 1},
      // Nothing stops at a zero byte, in the expression or in the input.
      {"a\0b"sv, "a"sv, 0},
      {"a"sv, "a\0b"sv, 0},
      {"a\0b"sv, "a\0b"sv, 1},
      {"a*\0"sv, "abc\0"sv, 1},
      {"\xff"sv, "\xff"sv, 1},
      {"\xff"sv, "\x7f"sv, 0},
      {"?"sv, "\x80"sv, 1},
      // Bytes are characters: a two-byte UTF-8 "é" takes two question marks.
      {"?"sv, "\xc3\xa9"sv, 0},
      {"??"sv, "\xc3\xa9"sv, 1},
      // Latin-1 é against É: no case folding above ASCII either.
      {"\xe9"sv, "\xc9"sv, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::accept(c.expression, c.input), c.expected)
        << "expression " << printable(c.expression) << ", input " << printable(c.input);
  }
}

TEST(Run, EveryCodePointIsOneCharacter) {
  struct Case {
    std::u32string_view expression;
    std::u32string_view input;
    std::int32_t expected;
  };
  const Case cases[] = {
      {U"?", U"é", 1},
      {U"?", U"ж", 1},
      {U"?", U"😀", 1},
      {U"??", U"😀", 0},
      {U"?", U"\U0010FFFF", 1},
      {U"ж", U"ж", 1},
      {U"ж", U"Ж", 0},
      {U"é", U"É", 0},
      {U"*ж*", U"ёжик", 1},
      {U"*ж*", U"ёЖик", 0},
      {U"😀*?", U"😀😀", 1},
      {U"\0"sv, U"\0"sv, 1},
      // A code point is not the byte it ends in: U+0161 is no `a` (0x61), U+012A no `*`.
      {U"a", U"\u0161", 0},
      {U"\u012A", U"abc", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::accept(c.expression, c.input), c.expected)
        << "expression " << printable(c.expression) << ", input " << printable(c.input);
  }
}

// The live list after the final closure.
template <class Char>
std::vector<std::int32_t> finallyLive(const std::basic_string<Char>& expression,
                                      const std::basic_string<Char>& input) {
  Recorder<Char> recorder;
  engine::acceptObserved(std::basic_string_view<Char>(expression),
                         std::basic_string_view<Char>(input), recorder);
  return recorder.events.back().live;
}

// A state's edge that takes a character must take exactly its own character (or, for
// the wildcard, any), whatever the value; and a state without such an edge, like the
// final one, must take none, the values at the ends of the range included. Checked on
// the live list: a wrong step to a state that leads nowhere would not change a verdict.
template <class Char>
void expectTakenExactly(Char c) {
  using Text = std::basic_string<Char>;
  using Live = std::vector<std::int32_t>;
  const Text one(1, c);
  const auto shown = printable(std::basic_string_view<Char>(one));
  EXPECT_EQ(finallyLive(Text(1, Char('?')), one), Live{2}) << shown;
  EXPECT_EQ(finallyLive(Text(1, Char('a')), Text(1, Char('a')) + one), Live{}) << shown;
  if (c == Char('*') || c == Char('?')) return;  // not literals in an expression
  EXPECT_EQ(finallyLive(one, one), Live{2}) << shown;
  for (const Char other : {Char(c ^ Char(1)), Char(c ^ Char(0x80)), Char(~c)}) {
    EXPECT_EQ(finallyLive(one, Text(1, other)), Live{}) << shown << " against " << +other;
  }
}

TEST(Run, EachCharacterIsTakenByItsOwnLiteralAndTheWildcardOnly) {
  for (int byte = 0; byte <= 0xff; ++byte) expectTakenExactly(static_cast<char>(byte));
  for (const char32_t point : {U'\0', U'\x7f', U'\xff', U'\u0100', U'\uffff', U'\U00010000',
                               U'\U0010FFFF', char32_t(0x7fffffff), char32_t(0xffffffff)}) {
    expectTakenExactly(point);
  }
}

template <class Text>
void expectRefused(const Text& expression, std::size_t needed) {
  const std::string message = testsupport::capacityMessage(needed);
  try {
    engine::accept(expression, Text{});
    ADD_FAILURE() << "an expression needing " << needed << " transitions was accepted";
  } catch (const engine::CapacityError& error) {
    EXPECT_EQ(error.what(), message);
    EXPECT_EQ(error.needed(), needed);
  }
  // Callers that know only the standard exceptions catch it as a length error.
  EXPECT_THROW(engine::accept(expression, Text(3, 'a')), std::length_error);
}

TEST(Run, RefusesMoreThanAThousandTransitions) {
  expectRefused(std::string(334, '*'), 1002);
  expectRefused(std::string(1001, 'a'), 1001);
  expectRefused(std::string(333, '*') + "?a", 1001);
  expectRefused(std::u32string(334, U'*'), 1002);
  expectRefused(std::u32string(1001, U'ж'), 1001);
}

// No state live twice, every live state one of the automaton's, never more than F.
template <class Char>
void expectSoundLiveLists(std::basic_string_view<Char> expression, std::basic_string_view<Char> input) {
  Recorder<Char> recorder;
  engine::acceptObserved(expression, input, recorder);
  const auto F = static_cast<std::int32_t>(expression.size()) + 1;
  ASSERT_EQ(recorder.events.size(), 2 * input.size() + 1);
  for (const auto& event : recorder.events) {
    const std::set<std::int32_t> distinct(event.live.begin(), event.live.end());
    EXPECT_EQ(distinct.size(), event.live.size()) << "a state is live twice: " << event;
    EXPECT_LE(static_cast<std::int32_t>(event.live.size()), F) << event;
    EXPECT_TRUE(std::all_of(event.live.begin(), event.live.end(),
                            [F](std::int32_t s) { return s >= 1 && s <= F; }))
        << event;
  }
}

TEST(Run, LiveListStaysASetOfTheAutomatonsStates) {
  const std::string manyStars = std::string(333, '*') + "a";
  expectSoundLiveLists<char>(manyStars, std::string(40, 'b') + "a");
  expectSoundLiveLists<char>("*a*b*a*b*", "abababbbaaab");
  expectSoundLiveLists<char>("?*?*?*", "xyzzy");
  expectSoundLiveLists<char32_t>(U"*ж*?*", U"жжёжж");
}

}  // namespace

// Verdicts of accept, and the live list it keeps while running. Tables of cases are
// value-parameterised, one named test per row; rows that read the same as bytes and
// as code points run for both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "EngineMessages.h"
#include "Trace.h"
#include "Widths.h"
#include "engine/Accept.h"
#include "engine/Run.h"

namespace {

using enginetest::Event;
using enginetest::printable;
using enginetest::Recorder;
using enginetest::RowName;
using enginetest::textOf;
using enginetest::widen;

// A text for a failure message: whole when short, its start and length when long.
template <class Char>
std::string shown(std::basic_string_view<Char> text) {
  if (text.size() <= 40) return printable(text);
  return printable(text.substr(0, 20)) + "... (" + std::to_string(text.size()) + " characters)";
}

// A row of a table of verdicts: its name, the texts and the verdict expected.
template <class Text>
struct Row {
  const char* name;
  Text expression;
  Text input;
  std::int32_t expected;

  friend std::ostream& operator<<(std::ostream& os, const Row& row) {
    using Char = typename Text::value_type;
    return os << row.name << ": expression " << shown(std::basic_string_view<Char>(row.expression)) << ", input "
              << shown(std::basic_string_view<Char>(row.input)) << ", expected " << row.expected;
  }
};

// The fixture of tests that run for bytes and for code points alike.
template <class Char>
class RunOn : public testing::Test {};

TYPED_TEST_SUITE(RunOn, enginetest::Widths, enginetest::WidthName);

template <class Char>
std::vector<Event<Char>> workedExampleTrace() {
  // Live list after the closure before each character, then after its step.
  const std::vector<std::vector<std::int32_t>> closed = {{1}, {2, 3}, {3, 2}, {3, 2}, {3, 2}, {3, 4, 2}, {3, 5, 2}};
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

TYPED_TEST(RunOn, WorkedExampleLiveListPlaceByPlace) {
  using Char = TypeParam;
  using View = std::basic_string_view<Char>;
  const std::basic_string<Char> expression = textOf<Char>("a*o?d");
  const std::basic_string<Char> input = textOf<Char>("android");
  Recorder<Char> recorder;
  EXPECT_EQ(engine::acceptObserved(View(expression), View(input), recorder), 1);
  EXPECT_EQ(recorder.events, workedExampleTrace<Char>());
}

using Verdict = Row<std::string>;

// Cases that read the same for bytes and for code points.
const std::vector<Verdict>& commonVerdicts() {
  static const std::vector<Verdict> cases = {
      {"WorkedExample", "a*o?d", "android", 1},
      {"WorkedExampleOneLetterTooMany", "a*o?d", "androids", 0},
      // Empty texts.
      {"EmptyBoth", "", "", 1},
      {"EmptyExpressionOneLetter", "", "a", 0},
      {"StarEmptyInput", "*", "", 1},
      {"TwoStarsEmptyInput", "**", "", 1},
      {"QuestionEmptyInput", "?", "", 0},
      {"LetterEmptyInput", "a", "", 0},
      // Stars.
      {"StarTakesThreeLetters", "*", "abc", 1},
      {"LetterInStarsAtTheStart", "*a*", "ab", 1},
      {"LetterInStarsAtTheEnd", "*a*", "ba", 1},
      {"LetterInStarsMissing", "*a*", "bbb", 0},
      {"StarBetweenTakesNothing", "a*b", "ab", 1},
      {"StarBetweenTakesOne", "a*b", "abb", 1},
      {"StarBetweenWrongLastLetter", "a*b", "aba", 0},
      {"LeadingStarTakesOne", "*ab", "aab", 1},
      {"LeadingStarBeforeARepeat", "*aab", "aaab", 1},
      {"StarCannotShareALetter", "a*a", "a", 0},
      {"StarBetweenTheSameLetter", "a*a", "aba", 1},
      // Question marks; both ends are anchored.
      {"QuestionTakesOne", "?", "x", 1},
      {"QuestionAgainstTwo", "?", "xy", 0},
      {"TrailingQuestionNeedsACharacter", "a?", "a", 0},
      {"InputLongerThanExpression", "a", "ab", 0},
      {"QuestionInStarsEmptyInput", "*?*", "", 0},
      {"QuestionInStarsTwoCharacters", "*?*", "ab", 1},
      {"QuestionsAroundStarOneCharacter", "?*?", "a", 0},
      {"QuestionsAroundStarTwoCharacters", "?*?", "ab", 1},
      // `?` and `*` in the input are ordinary characters.
      {"QuestionTakesInputQuestion", "?", "?", 1},
      {"LetterAgainstInputQuestion", "a", "?", 0},
      {"StarTakesInputStar", "*", "*", 1},
      {"LetterAgainstInputStar", "a", "*", 0},
      {"WildcardsInInputAfterStar", "a*", "a*?", 1},
      // No escape character.
      {"BackslashBeforeStarIsALetter", "\\*", "\\xyz", 1},
      {"BackslashBeforeQuestionIsALetter", "\\?", "?", 0},
      // Case counts.
      {"UpperAgainstLower", "A", "a", 0},
      {"LowerAgainstUpper", "a", "A", 0},
      {"CapitalisedWord", "Android", "android", 0},
      // "eps" is three ordinary letters.
      {"EpsLettersAroundStar", "e*s", "eps", 1},
      {"EpsLetters", "eps", "eps", 1},
      {"EpsLettersEmptyInput", "eps", "", 0},
      {"EpsLettersShortInput", "eps", "ep", 0},
      {"EpsLettersLongInput", "eps", "epss", 0},
      {"EpsLettersUpperInput", "eps", "EPS", 0},
      {"EmptyExpressionEpsInput", "", "eps", 0},
      {"QuestionEpsInput", "?", "eps", 0},
      // The table filled to its capacity.
      {"ThousandLetters", std::string(1000, 'a'), std::string(1000, 'a'), 1},
      {"ThousandLettersOneShort", std::string(1000, 'a'), std::string(999, 'a'), 0},
      {"ThousandLettersOneOver", std::string(1000, 'a'), std::string(1001, 'a'), 0},
      {"Stars333LetterTwoCharacters", std::string(333, '*') + "a", "ba", 1},
      {"Stars333LetterWrongCharacter", std::string(333, '*') + "a", "b", 0},
      {"Stars333LetterEmptyInput", std::string(333, '*') + "a", "", 0},
      {"Stars333LetterAfterThousand", std::string(333, '*') + "a", std::string(1000, 'b') + "a", 1},
      {"Stars333LetterOneTooMany", std::string(333, '*') + "a", std::string(1000, 'b') + "ab", 0},
      {"Questions997StarOneShort", std::string(997, '?') + "*", std::string(996, 'x'), 0},
      {"Questions997StarExact", std::string(997, '?') + "*", std::string(997, 'x'), 1},
      {"Questions997StarLonger", std::string(997, '?') + "*", std::string(2000, 'x'), 1},
  };
  return cases;
}

class CommonVerdicts : public testing::TestWithParam<Verdict> {};

TEST_P(CommonVerdicts, Bytes) {
  const Verdict& row = GetParam();
  EXPECT_EQ(engine::accept(row.expression, row.input), row.expected);
}

TEST_P(CommonVerdicts, CodePoints) {
  const Verdict& row = GetParam();
  EXPECT_EQ(engine::accept(widen(row.expression), widen(row.input)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Run, CommonVerdicts, testing::ValuesIn(commonVerdicts()), RowName());

using namespace std::string_view_literals;

using ByteVerdict = Row<std::string_view>;

const ByteVerdict byteVerdicts[] = {
    {"ZeroByte", "\0"sv, "\0"sv, 1},
    {"ZeroByteAgainstEmptyInput", "\0"sv, ""sv, 0},
    {"QuestionTakesAZeroByte", "?"sv, "\0"sv, 1},
    {"StarTakesZeroBytes", "*"sv, "\0\0"sv, 1},
    // Nothing stops at a zero byte, in the expression or in the input.
    {"ZeroByteDoesNotEndTheExpression", "a\0b"sv, "a"sv, 0},
    {"ZeroByteDoesNotEndTheInput", "a"sv, "a\0b"sv, 0},
    {"ZeroBytesInBoth", "a\0b"sv, "a\0b"sv, 1},
    {"StarThenZeroByte", "a*\0"sv, "abc\0"sv, 1},
    {"ByteFF", "\xff"sv, "\xff"sv, 1},
    {"ByteFFAgainst7F", "\xff"sv, "\x7f"sv, 0},
    {"QuestionTakesByte80", "?"sv, "\x80"sv, 1},
    // Bytes are characters: a two-byte UTF-8 "é" takes two question marks.
    {"QuestionAgainstTwoByteUtf8", "?"sv, "\xc3\xa9"sv, 0},
    {"TwoQuestionsTakeTwoByteUtf8", "??"sv, "\xc3\xa9"sv, 1},
    // Latin-1 é against É: no case folding above ASCII either.
    {"NoCaseFoldingInLatin1", "\xe9"sv, "\xc9"sv, 0},
};

class EveryByteIsAnOrdinaryCharacter : public testing::TestWithParam<ByteVerdict> {};

TEST_P(EveryByteIsAnOrdinaryCharacter, Verdict) {
  const ByteVerdict& row = GetParam();
  EXPECT_EQ(engine::accept(row.expression, row.input), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Run, EveryByteIsAnOrdinaryCharacter, testing::ValuesIn(byteVerdicts), RowName());

using CodePointVerdict = Row<std::u32string_view>;

const CodePointVerdict codePointVerdicts[] = {
    {"QuestionTakesEAcute", U"?", U"é", 1},
    {"QuestionTakesZhe", U"?", U"ж", 1},
    {"QuestionTakesAnEmoji", U"?", U"😀", 1},
    {"TwoQuestionsAgainstOneEmoji", U"??", U"😀", 0},
    {"QuestionTakesTheLastCodePoint", U"?", U"\U0010FFFF", 1},
    {"Zhe", U"ж", U"ж", 1},
    {"NoCaseFoldingInCyrillic", U"ж", U"Ж", 0},
    {"NoCaseFoldingInLatin1", U"é", U"É", 0},
    {"ZheInStars", U"*ж*", U"ёжик", 1},
    {"ZheInStarsAgainstCapital", U"*ж*", U"ёЖик", 0},
    {"EmojiStarQuestion", U"😀*?", U"😀😀", 1},
    {"ZeroCodePoint", U"\0"sv, U"\0"sv, 1},
    // A code point is not the byte it ends in: U+0161 is no `a` (0x61), U+012A no `*`.
    {"CodePointEndingInTheByteOfALetter", U"a", U"\u0161", 0},
    {"CodePointEndingInTheByteOfAStar", U"\u012A", U"abc", 0},
};

class EveryCodePointIsOneCharacter : public testing::TestWithParam<CodePointVerdict> {};

TEST_P(EveryCodePointIsOneCharacter, Verdict) {
  const CodePointVerdict& row = GetParam();
  EXPECT_EQ(engine::accept(row.expression, row.input), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Run, EveryCodePointIsOneCharacter, testing::ValuesIn(codePointVerdicts), RowName());

// The live list after the final closure.
template <class Char>
std::vector<std::int32_t> finallyLive(const std::basic_string<Char>& expression, const std::basic_string<Char>& input) {
  Recorder<Char> recorder;
  engine::acceptObserved(std::basic_string_view<Char>(expression), std::basic_string_view<Char>(input), recorder);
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
  const auto shownCharacter = printable(std::basic_string_view<Char>(one));
  EXPECT_EQ(finallyLive(Text(1, Char('?')), one), Live{2}) << shownCharacter;
  EXPECT_EQ(finallyLive(Text(1, Char('a')), Text(1, Char('a')) + one), Live{}) << shownCharacter;
  if (c == Char('*') || c == Char('?')) return;  // not literals in an expression
  EXPECT_EQ(finallyLive(one, one), Live{2}) << shownCharacter;
  for (const Char other : {Char(c ^ Char(1)), Char(c ^ Char(0x80)), Char(~c)}) {
    EXPECT_EQ(finallyLive(one, Text(1, other)), Live{}) << shownCharacter << " against " << +other;
  }
}

// Every byte value, named by its value (x00 to xFF).
class EachByteIsTakenByItsOwnLiteralAndTheWildcardOnly : public testing::TestWithParam<int> {};

TEST_P(EachByteIsTakenByItsOwnLiteralAndTheWildcardOnly, Byte) { expectTakenExactly(static_cast<char>(GetParam())); }

struct ByteName {
  std::string operator()(const testing::TestParamInfo<int>& row) const {
    char name[8];
    std::snprintf(name, sizeof name, "x%02X", static_cast<unsigned>(row.param));
    return name;
  }
};

INSTANTIATE_TEST_SUITE_P(Run, EachByteIsTakenByItsOwnLiteralAndTheWildcardOnly, testing::Range(0, 0x100), ByteName());

// Code points at the edges of the planes and of the value range, named by their value.
class EachCodePointIsTakenByItsOwnLiteralAndTheWildcardOnly : public testing::TestWithParam<char32_t> {};

TEST_P(EachCodePointIsTakenByItsOwnLiteralAndTheWildcardOnly, CodePoint) { expectTakenExactly(GetParam()); }

struct CodePointName {
  std::string operator()(const testing::TestParamInfo<char32_t>& row) const {
    char name[16];
    std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(row.param));
    return name;
  }
};

INSTANTIATE_TEST_SUITE_P(Run, EachCodePointIsTakenByItsOwnLiteralAndTheWildcardOnly,
                         testing::Values(U'\0', U'\x7f', U'\xff', U'\u0100', U'\uffff', U'\U00010000', U'\U0010FFFF',
                                         char32_t(0x7fffffff), char32_t(0xffffffff)),
                         CodePointName());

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

struct Refusal {
  const char* name;
  std::string expression;
  std::size_t needed;

  friend std::ostream& operator<<(std::ostream& os, const Refusal& row) {
    return os << row.name << ": expression " << shown(std::string_view(row.expression)) << ", needs " << row.needed;
  }
};

const Refusal refusals[] = {
    {"Stars334", std::string(334, '*'), 1002},
    {"Letters1001", std::string(1001, 'a'), 1001},
    {"Stars333QuestionLetter", std::string(333, '*') + "?a", 1001},
};

class RefusesMoreThanAThousandTransitions : public testing::TestWithParam<Refusal> {};

TEST_P(RefusesMoreThanAThousandTransitions, Bytes) { expectRefused(GetParam().expression, GetParam().needed); }

TEST_P(RefusesMoreThanAThousandTransitions, CodePoints) {
  expectRefused(widen(GetParam().expression), GetParam().needed);
}

INSTANTIATE_TEST_SUITE_P(Run, RefusesMoreThanAThousandTransitions, testing::ValuesIn(refusals), RowName());

TEST(Run, RefusesAThousandAndOneCodePointsOutsideAscii) { expectRefused(std::u32string(1001, U'ж'), 1001); }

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
    EXPECT_TRUE(std::all_of(event.live.begin(), event.live.end(), [F](std::int32_t s) { return s >= 1 && s <= F; }))
        << event;
  }
}

struct Texts {
  const char* name;
  std::string expression;
  std::string input;

  friend std::ostream& operator<<(std::ostream& os, const Texts& row) {
    return os << row.name << ": expression " << shown(std::string_view(row.expression)) << ", input "
              << shown(std::string_view(row.input));
  }
};

const Texts soundLiveListCases[] = {
    {"Stars333ThenLetter", std::string(333, '*') + "a", std::string(40, 'b') + "a"},
    {"AlternatingStars", "*a*b*a*b*", "abababbbaaab"},
    {"QuestionsAndStars", "?*?*?*", "xyzzy"},
};

class LiveListStaysASetOfTheAutomatonsStates : public testing::TestWithParam<Texts> {};

TEST_P(LiveListStaysASetOfTheAutomatonsStates, Bytes) {
  expectSoundLiveLists<char>(GetParam().expression, GetParam().input);
}

TEST_P(LiveListStaysASetOfTheAutomatonsStates, CodePoints) {
  expectSoundLiveLists<char32_t>(widen(GetParam().expression), widen(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(Run, LiveListStaysASetOfTheAutomatonsStates, testing::ValuesIn(soundLiveListCases), RowName());

TEST(Run, LiveListStaysASetOverCodePointsOutsideAscii) { expectSoundLiveLists<char32_t>(U"*ж*?*", U"жжёжж"); }

}  // namespace

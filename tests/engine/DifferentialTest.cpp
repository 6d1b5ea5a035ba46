// Random expressions and inputs, checked three ways: the verdict against a plain
// dynamic-programming matcher written here, and the whole live list, after every
// closure and step, against the plain transcription in tests/support/reference. Every
// stream runs once for each version of the live list's scan, with accept() forced to
// it. The random streams are seeded, so a failure reproduces; it prints the case.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceMatcher.h"
#include "Scans.h"
#include "Trace.h"
#include "engine/Accept.h"
#include "engine/Run.h"

namespace {

using enginetest::printable;
using enginetest::Recorder;

// matches[j] after i expression characters: those characters match the first j
// characters of the input.
template <class Char>
std::int32_t oracle(std::basic_string_view<Char> expression, std::basic_string_view<Char> input) {
  std::vector<bool> matches(input.size() + 1, false);
  std::vector<bool> next(input.size() + 1);
  matches[0] = true;
  for (const Char e : expression) {
    next[0] = e == Char('*') && matches[0];
    for (std::size_t j = 1; j <= input.size(); ++j) {
      if (e == Char('*')) {
        next[j] = matches[j] || next[j - 1];
      } else {
        next[j] = matches[j - 1] && (e == Char('?') || e == input[j - 1]);
      }
    }
    matches.swap(next);
  }
  return matches[input.size()] ? 1 : 0;
}

template <class Char>
class Generator {
public:
  Generator(std::uint32_t seed, std::vector<Char> expressionAlphabet, std::vector<Char> inputAlphabet)
      : rng_(seed), expressionAlphabet_(std::move(expressionAlphabet)), inputAlphabet_(std::move(inputAlphabet)) {}

  std::basic_string<Char> expression(std::size_t maxLength) { return text(maxLength, expressionAlphabet_); }
  std::basic_string<Char> input(std::size_t maxLength) { return text(maxLength, inputAlphabet_); }

private:
  std::basic_string<Char> text(std::size_t maxLength, const std::vector<Char>& alphabet) {
    const std::size_t length = rng_() % (maxLength + 1);
    std::basic_string<Char> out;
    for (std::size_t i = 0; i < length; ++i) out += alphabet[rng_() % alphabet.size()];
    return out;
  }

  std::mt19937 rng_;
  std::vector<Char> expressionAlphabet_;
  std::vector<Char> inputAlphabet_;
};

// Runs one case all three ways; false (with failures recorded) on any disagreement.
template <class Char>
bool agree(std::basic_string_view<Char> expression, std::basic_string_view<Char> input) {
  const std::int32_t expected = oracle(expression, input);
  Recorder<Char> ours;
  const std::int32_t verdict = engine::acceptObserved(engine::chosenScan(), expression, input, ours);
  Recorder<Char> theirs;
  reference::Call<Char> transcription;
  const std::int32_t referenceVerdict = transcription.accept(expression, input, theirs);
  const std::int32_t plainVerdict = engine::accept(expression, input);

  const auto where = [&] { return "expression " + printable(expression) + ", input " + printable(input); };
  EXPECT_EQ(verdict, expected) << where();
  EXPECT_EQ(plainVerdict, verdict) << where();
  EXPECT_EQ(referenceVerdict, expected) << where();
  EXPECT_EQ(ours.events, theirs.events) << where();

  bool sound = true;
  const auto F = static_cast<std::int32_t>(expression.size()) + 1;
  for (const auto& event : ours.events) {
    const std::set<std::int32_t> distinct(event.live.begin(), event.live.end());
    sound = sound && distinct.size() == event.live.size() && static_cast<std::int32_t>(event.live.size()) <= F;
  }
  EXPECT_TRUE(sound) << "a live list holds a state twice or more than F states: " << where();
  return verdict == expected && plainVerdict == verdict && ours.events == theirs.events && sound;
}

template <class Char>
void runCases(Generator<Char>& generator, int cases, std::size_t maxExpression, std::size_t maxInput) {
  for (int i = 0; i < cases; ++i) {
    const auto expression = generator.expression(maxExpression);
    const auto input = generator.input(maxInput);
    if (!agree<Char>(expression, input)) {
      FAIL() << "case " << i << " of this stream disagrees (stopping here)";
    }
  }
}

std::vector<char> chars(std::string_view s) { return {s.begin(), s.end()}; }

class Differential : public enginetest::WithEachScan {};

TEST_P(Differential, ShortTextsOverASmallAlphabet) {
  Generator<char> generator(20261215, chars("ab*?"), chars("ab?*"));
  runCases(generator, 20000, 8, 10);
}

TEST_P(Differential, LongerTextsWithManyStars) {
  Generator<char> generator(7, chars("a**?b"), chars("ab"));
  runCases(generator, 3000, 30, 40);
}

TEST_P(Differential, RandomBytes) {
  // Every byte value may appear; `*` and `?` come up often enough to matter, and the
  // inputs share a few bytes with the expressions so that some of them match.
  std::vector<char> expressionBytes;
  for (int b = 0; b < 256; ++b) expressionBytes.push_back(static_cast<char>(b));
  for (int i = 0; i < 64; ++i) {
    expressionBytes.insert(expressionBytes.end(), {'*', '?', '\0', '\xff', '\x80'});
  }
  std::vector<char> inputBytes = {'\0', '\xff', '\x80', '*', '?', 'a'};
  for (int b = 0; b < 256; b += 7) inputBytes.push_back(static_cast<char>(b));
  Generator<char> generator(4242, expressionBytes, inputBytes);
  runCases(generator, 6000, 10, 14);
}

TEST_P(Differential, CodePoints) {
  const std::vector<char32_t> alphabet = {U'a', U'ж', U'Ж', U'😀', U'\0', U'*', U'?', U'\U0010FFFF', U'\u012A'};
  std::vector<char32_t> expressionAlphabet = alphabet;
  expressionAlphabet.insert(expressionAlphabet.end(), {U'*', U'?', U'*'});
  Generator<char32_t> generator(99, expressionAlphabet, alphabet);
  runCases(generator, 4000, 9, 12);
}

TEST_P(Differential, AtTheCapacityOfTheTable) {
  // Long expressions near 1000 transitions, where the live list grows long.
  std::mt19937 rng(31337);
  for (int i = 0; i < 12; ++i) {
    std::string expression;
    std::size_t needed = 0;
    while (true) {
      const char c = "*?ab"[rng() % 4];
      const std::size_t cost = c == '*' ? 3 : 1;
      if (needed + cost > 1000) break;
      expression += c;
      needed += cost;
    }
    std::string input;
    const std::size_t length = rng() % 600;
    for (std::size_t k = 0; k < length; ++k) input += "ab"[rng() % 2];
    ASSERT_TRUE(agree<char>(expression, input)) << "case " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Scan, Differential, enginetest::eachScan(), enginetest::ScanName());

}  // namespace

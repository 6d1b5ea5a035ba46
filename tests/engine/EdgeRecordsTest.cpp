// The records the run keeps for each state (its empty transitions and its edge that
// takes a character) against the automaton's table, for the shapes that give states
// the most edges: runs of stars, a star after every other character, expressions at
// the capacity. A state has at most two empty transitions and one other edge; a third
// empty transition would overwrite the second record, which these checks would see as
// a record that differs from the table (and builds with assertions stop at once).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceMatcher.h"
#include "Trace.h"
#include "engine/Run.h"

namespace {

using enginetest::printable;
using enginetest::Recorder;
using enginetest::textOf;

struct Shape {
  const char* name;
  std::string expression;

  friend std::ostream& operator<<(std::ostream& os, const Shape& shape) {
    return os << shape.name << " (" << shape.expression.size() << " characters)";
  }
};

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> rows = {
      {"Empty", ""},
      {"WorkedExample", "a*o?d"},
      {"OneStar", "*"},
      {"StarAfterStar", "**"},
      {"ThreeStars", "***"},
      {"RunOf333Stars", std::string(333, '*')},
      // The table full: 999 transitions and one more.
      {"RunOf333StarsThenLetter", std::string(333, '*') + "a"},
      {"RunOf333StarsThenQuestion", std::string(333, '*') + "?"},
      {"LetterThenRunOf333Stars", "a" + std::string(333, '*')},
      {"StarAfterEveryLetter", repeat("a*", 250)},
      {"StarAfterEveryQuestion", repeat("?*", 250)},
      {"StarBeforeEveryLetter", repeat("*b", 250)},
      {"StarsAroundLetterAndQuestion", repeat("*a?", 200)},
      {"TwoStarRunsAroundLetters", std::string(166, '*') + "ab" + std::string(166, '*')},
      {"ThousandLetters", std::string(1000, 'a')},
      {"ThousandQuestions", std::string(1000, '?')},
  };
  return rows;
}

// The edges of one state as the table lists them.
template <class Char>
struct TableEdges {
  std::vector<std::int32_t> empties;
  std::vector<engine::edge<Char>> takers;
};

template <class Char>
TableEdges<Char> edgesFrom(const engine::Automaton<Char>& automaton, std::int32_t state) {
  TableEdges<Char> out;
  for (const engine::edge<Char>& e : automaton.edges()) {
    if (e.source != state) continue;
    if (e.label.kind == engine::LabelKind::eps) {
      out.empties.push_back(e.target);
    } else {
      out.takers.push_back(e);
    }
  }
  return out;
}

// Characters to try each state's record with: the expression's own, the two wildcards
// as input characters, and values at the ends of the range.
template <class Char>
std::set<Char> probes(const std::basic_string<Char>& expression) {
  std::set<Char> out(expression.begin(), expression.end());
  out.insert({Char('a'), Char('b'), Char('?'), Char('*'), Char(0), Char(~Char(0)), Char(0x80)});
  return out;
}

template <class Char>
void expectRecordsMatchTheTable(const Shape& shape) {
  const std::basic_string<Char> expression = textOf<Char>(shape.expression);
  // About 82 or 102 KiB: on the heap, not on the test's stack.
  const auto run = std::make_unique<engine::Run<Char>>();
  Recorder<Char> ignored;
  run->template accept<engine::scan::Sse2>(expression, {}, ignored);
  const engine::Automaton<Char>& automaton = run->automaton();
  ASSERT_EQ(automaton.stateCount(), static_cast<std::int32_t>(expression.size()) + 1);
  ASSERT_LE(automaton.stateCount(), engine::stateLimit);

  const std::set<Char> tried = probes(expression);
  for (std::int32_t state = 1; state <= automaton.stateCount(); ++state) {
    const TableEdges<Char> table = edgesFrom(automaton, state);
    ASSERT_LE(table.empties.size(), 2u) << "state " << state << " has more empty transitions than a record holds";
    ASSERT_LE(table.takers.size(), 1u) << "state " << state << " has more than one edge that takes a character";

    std::array<std::int32_t, 2> expected{0, 0};
    for (std::size_t i = 0; i < table.empties.size(); ++i) expected[i] = table.empties[i];
    EXPECT_EQ(run->emptyTransitions(state), expected) << "state " << state;

    for (const Char c : tried) {
      std::int32_t target = 0;
      if (!table.takers.empty()) {
        const engine::edge<Char>& e = table.takers.front();
        if (e.label.kind == engine::LabelKind::any || e.label.character == c) target = e.target;
      }
      EXPECT_EQ(run->stepTarget(state, c), target)
          << "state " << state << " on " << printable(std::basic_string_view<Char>(&c, 1));
    }
  }
}

// An input the expression takes: stars take nothing, question marks an `x`.
std::string takenInput(std::string_view expression) {
  std::string out;
  for (const char c : expression) {
    if (c != '*') out += c == '?' ? 'x' : c;
  }
  return out;
}

// The verdict on an input built to match, and the live list on short inputs after
// every closure and step, against the plain transcription.
template <class Char>
void expectRunsLikeTheTranscription(const Shape& shape) {
  using Text = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;
  const Text expression = textOf<Char>(shape.expression);
  EXPECT_EQ(engine::accept(View(expression), View(textOf<Char>(takenInput(shape.expression)))), 1);

  const std::string taken = takenInput(shape.expression);
  for (const std::string& input : {std::string(), taken.substr(0, 5), std::string("bab"), taken.substr(0, 4) + "?"}) {
    const Text text = textOf<Char>(input);
    Recorder<Char> ours;
    const std::int32_t verdict = engine::acceptObserved(View(expression), View(text), ours);
    Recorder<Char> theirs;
    const auto transcription = std::make_unique<reference::Call<Char>>();
    EXPECT_EQ(verdict, transcription->accept(View(expression), View(text), theirs)) << "input \"" << input << '"';
    EXPECT_EQ(ours.events, theirs.events) << "input \"" << input << '"';
  }
}

class EdgeRecords : public testing::TestWithParam<Shape> {};

TEST_P(EdgeRecords, MatchTheTableForBytes) { expectRecordsMatchTheTable<char>(GetParam()); }
TEST_P(EdgeRecords, MatchTheTableForCodePoints) { expectRecordsMatchTheTable<char32_t>(GetParam()); }
TEST_P(EdgeRecords, RunLikeTheTranscriptionForBytes) { expectRunsLikeTheTranscription<char>(GetParam()); }
TEST_P(EdgeRecords, RunLikeTheTranscriptionForCodePoints) { expectRunsLikeTheTranscription<char32_t>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(WorstShapes, EdgeRecords, testing::ValuesIn(shapes()), enginetest::RowName());

}  // namespace

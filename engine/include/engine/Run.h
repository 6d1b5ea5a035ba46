#pragma once
// The run of the pattern automaton over an input, one character at a time, keeping
// the list of live states: the states that the characters read so far can lead to.
//
// Before every character the live list is closed over empty transitions (passes over
// the live places, each visiting that state's edges in table order, until a pass adds
// nothing); then the character is taken and every live state steps over the edges
// that take it; states the step did not reach are pruned. After the last character
// the list is closed once more, and the input matches when the final state is live.
//
// The run never scans the whole edge table: for every state it keeps a record of the
// state's outgoing edges, in table order: its empty transitions and the edge that
// takes a character. Visiting a live state's record calls addLive with the same
// targets in the same order as visiting the whole table and skipping the edges of
// other states, so the live list holds the same states in the same places.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Automaton.h"

namespace engine {

inline constexpr std::int32_t liveCapacity = 10000;
inline constexpr std::int32_t reachedCapacity = 10000;

// An observer that watches nothing; its calls compile away.
struct NoObserver {
  void closed(std::span<const std::int32_t> /*live*/) noexcept {}
  template <class Char>
  void stepped(Char /*symbol*/, std::span<const std::int32_t> /*live*/) noexcept {}
};

// The live-state list with its marks. Kept as a local of the run so that the count
// stays in a register; the places and the marks are the run's tables.
//
// A state is marked when its entry in `reached` equals `mark`. Clearing every mark is
// then one increment of `mark` instead of a pass over the states.
struct LiveList {
  std::int32_t* live;       // place p is live[p - 1]
  std::uint32_t* reached;   // indexed by state number
  std::int32_t liveCount = 0;
  std::uint32_t mark = 1;

  // Clears the marks of the states 1 to F.
  void clearMarks(std::int32_t F) noexcept {
    if (++mark == 0) {  // after 2^32 clearings: really clear, once
      std::fill_n(reached + 1, F, 0u);
      mark = 1;
    }
  }
  [[nodiscard]] bool isMarked(std::int32_t x) const noexcept { return reached[x] == mark; }

  [[nodiscard]] std::span<const std::int32_t> places() const noexcept {
    return {live, static_cast<std::size_t>(liveCount)};
  }

  // Linear scan of places 1 to liveCount. Long lists are compared 16 places at a
  // time. A short one is scanned with x written just past its last place (a place
  // that holds no live state), so the scan needs no bound check: x is live when the
  // first place holding it is within the list.
  [[nodiscard]] bool isLive(std::int32_t x) noexcept {
    const std::int32_t* p = live;
#if defined(__SSE2__)
    if (liveCount >= 16) {
      auto count = static_cast<std::size_t>(liveCount);
      const __m128i key = _mm_set1_epi32(x);
      const auto* block = reinterpret_cast<const __m128i*>(p);
      for (; count >= 16; count -= 16, block += 4) {
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(block), key),
                                      _mm_cmpeq_epi32(_mm_loadu_si128(block + 1), key)),
                         _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(block + 2), key),
                                      _mm_cmpeq_epi32(_mm_loadu_si128(block + 3), key)));
        if (_mm_movemask_epi8(hits) != 0) return true;
      }
      p = reinterpret_cast<const std::int32_t*>(block);
    }
#endif
    std::int32_t* const end = live + liveCount;
    *end = x;
    while (*p != x) ++p;
    return p != end;
  }

  // Appends x unless it is live already; marks it in every case.
  void addLive(std::int32_t x) noexcept {
    if (!isLive(x)) append(x);
    reached[x] = mark;
  }

  // Appends x, known not to be live, and marks it: addLive after a failed isLive.
  void append(std::int32_t x) noexcept {
    live[liveCount++] = x;
    reached[x] = mark;
  }

  // `place` counts from 1: the last live entry moves into it.
  void removeLive(std::int32_t place) noexcept {
    live[place - 1] = live[liveCount - 1];
    --liveCount;
  }
};

// The state of one call of accept, apart from the live list's count. It holds no text
// of its own: `remaining` is a view of the caller's input, `symbol` one character.
// Large (tens of KiB), so keep one per call on the stack; the constructor leaves the
// tables uninitialised.
template <class Char>
class Run {
 public:
  using View = std::basic_string_view<Char>;

  Run() noexcept {}  // NOLINT: the tables are filled before they are read

  // Runs `expression` over `input`: 1 when the whole input matches, otherwise 0.
  // The observer sees the live list after each closure (`closed(live)`) and after
  // each step (`stepped(symbol, live)`); the list is given in place order.
  // Throws CapacityError before anything is built when the expression is too long.
  template <class Observer>
  std::int32_t accept(View expression, View input, Observer& observer) {
    automaton_.build(expression);
    indexEdges();
    const std::int32_t F = automaton_.finalState();

    // No state of this automaton is marked yet.
    std::fill_n(reached.begin(), F + 1, 0u);
    LiveList list{live.data(), reached.data()};
    View remaining = input;
    Char symbol{};
    list.addLive(1);
    while (!remaining.empty()) {
      closure(list);
      observer.closed(list.places());
      takeFirst(remaining, symbol);
      step(list, symbol, F);
      observer.stepped(symbol, list.places());
    }
    closure(list);
    observer.closed(list.places());
    return list.isLive(F) ? 1 : 0;
  }

 private:
  static constexpr std::size_t stateLimit = static_cast<std::size_t>(edgeCapacity) + 1;

  // A state's outgoing edges, in table order: its empty transitions (targets, 0 for
  // none) and the edge that takes a character (target 0 for none). No state has more:
  // a state's edges come from its own expression character (one edge that takes a
  // character, plus an empty one for a star) and from a star just before it (one
  // empty transition back), and the star's edge is appended first.
  struct Outgoing {
    std::array<std::int32_t, 2> eps;
    std::int32_t take;
    Char character;
    bool any;
  };

  // Groups the table's edges by source state, keeping table order within a state.
  void indexEdges() noexcept {
    const auto states = static_cast<std::size_t>(automaton_.stateCount);
    std::fill_n(outgoing_.begin(), states + 1, Outgoing{{0, 0}, 0, Char{}, false});
    for (std::int32_t place = 1; place <= automaton_.edgeCount; ++place) {
      const edge<Char>& e = automaton_.at(place);
      Outgoing& out = outgoing_[static_cast<std::size_t>(e.source)];
      if (e.label.kind == LabelKind::eps) {
        out.eps[out.eps[0] == 0 ? 0 : 1] = e.target;
      } else {
        out.take = e.target;
        out.character = e.label.character;
        out.any = e.label.kind == LabelKind::any;
      }
    }
  }

  static void takeFirst(View& remaining, Char& symbol) noexcept {
    symbol = remaining.front();
    remaining.remove_prefix(1);
  }

  // Adds every state an empty transition leads to from a live state, pass after pass,
  // until a pass adds nothing. States added in a pass are followed in the next one.
  void closure(LiveList& list) const noexcept {
    bool added = true;
    while (added) {
      added = false;
      const std::int32_t n = list.liveCount;
      for (std::int32_t i = 0; i < n; ++i) {
        const Outgoing& out = outgoing_[static_cast<std::size_t>(list.live[i])];
        if (out.eps[0] != 0 && !list.isLive(out.eps[0])) {
          list.append(out.eps[0]);
          added = true;
        }
        if (out.eps[1] != 0 && !list.isLive(out.eps[1])) {
          list.append(out.eps[1]);
          added = true;
        }
      }
    }
  }

  // Replaces the live states by those that `symbol` leads to.
  void step(LiveList& list, Char symbol, std::int32_t F) const noexcept {
    list.clearMarks(F);
    const std::int32_t n = list.liveCount;
    for (std::int32_t i = 0; i < n; ++i) {
      const Outgoing& out = outgoing_[static_cast<std::size_t>(list.live[i])];
      if (out.take != 0 && (out.any | (out.character == symbol))) list.addLive(out.take);
    }
    // Prune: a removed place receives the last entry, so it is examined again.
    std::int32_t place = 1;
    while (place <= list.liveCount) {
      if (list.isMarked(list.live[place - 1])) {
        ++place;
      } else {
        list.removeLive(place);
      }
    }
  }

  Automaton<Char> automaton_;
  // Indexed by state number; entry 0 is unused.
  std::array<Outgoing, stateLimit + 1> outgoing_;
  // The live list's places; place p is live[p - 1].
  std::array<std::int32_t, liveCapacity> live;
  // One mark per state number (see LiveList); entry 0 is unused.
  std::array<std::uint32_t, reachedCapacity + 1> reached;
};

// accept with an observer of the live list, for tests and tools.
template <class Char, class Observer>
std::int32_t acceptObserved(std::basic_string_view<Char> expression,
                            std::basic_string_view<Char> input, Observer& observer) {
  Run<Char> run;
  return run.accept(expression, input, observer);
}

}  // namespace engine

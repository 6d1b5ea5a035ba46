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
// The run never scans the whole edge table: for every state it keeps the state's
// outgoing edges, in table order, split into empty transitions and edges that take
// a character. Visiting only those lists calls addLive with the same targets in the
// same order as visiting the whole table and skipping the edges of other states, so
// the live list holds the same states in the same places.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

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

// The state of one call of accept. It holds no text of its own: `remaining` is a view
// of the caller's input, and `symbol` a single character. Large (tens of KiB), so
// keep one per call on the stack; the constructor leaves the tables uninitialised.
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

    remaining = input;
    liveCount = 0;
    addLive(1);
    while (!remaining.empty()) {
      closure();
      observer.closed(liveList());
      takeFirst();
      step(F);
      observer.stepped(symbol, liveList());
    }
    closure();
    observer.closed(liveList());
    return isLive(F) ? 1 : 0;
  }

  [[nodiscard]] const Automaton<Char>& automaton() const noexcept { return automaton_; }

 private:
  static constexpr std::size_t stateLimit = static_cast<std::size_t>(edgeCapacity) + 1;

  // An edge that takes a character, as the step needs it.
  struct Take {
    std::int32_t target;
    Char character;
    bool any;
  };

  [[nodiscard]] std::span<const std::int32_t> liveList() const noexcept {
    return {live.data(), static_cast<std::size_t>(liveCount)};
  }

  // Groups the table's edges by source state, keeping table order within a state.
  // State s's empty transitions are epsTarget_[epsEnd_[s - 1] .. epsEnd_[s]), its
  // other edges take_[takeEnd_[s - 1] .. takeEnd_[s]); entry 0 of both ends is 0.
  void indexEdges() noexcept {
    const auto states = static_cast<std::size_t>(automaton_.stateCount);
    std::fill_n(epsEnd_.begin(), states + 1, 0);
    std::fill_n(takeEnd_.begin(), states + 1, 0);
    const auto edgeCount = static_cast<std::size_t>(automaton_.edgeCount);
    for (std::size_t k = 0; k < edgeCount; ++k) {
      const edge<Char>& e = automaton_.edges[k];
      const auto s = static_cast<std::size_t>(e.source);
      ++(e.label.kind == LabelKind::eps ? epsEnd_[s] : takeEnd_[s]);
    }
    // Turn counts into start positions, then place each edge at its state's cursor;
    // when done, each cursor stands at its state's end.
    std::int32_t epsSum = 0;
    std::int32_t takeSum = 0;
    for (std::size_t s = 1; s <= states; ++s) {
      epsSum += std::exchange(epsEnd_[s], epsSum);
      takeSum += std::exchange(takeEnd_[s], takeSum);
    }
    for (std::size_t k = 0; k < edgeCount; ++k) {
      const edge<Char>& e = automaton_.edges[k];
      const auto s = static_cast<std::size_t>(e.source);
      if (e.label.kind == LabelKind::eps) {
        epsTarget_[static_cast<std::size_t>(epsEnd_[s]++)] = e.target;
      } else {
        take_[static_cast<std::size_t>(takeEnd_[s]++)] = {
            e.target, e.label.character, e.label.kind == LabelKind::any};
      }
    }
  }

  // Linear scan of places 1 to liveCount; long lists are compared 16 places at a time.
  [[nodiscard]] bool isLive(std::int32_t x) const noexcept {
    const std::int32_t* p = live.data();
    auto count = static_cast<std::size_t>(liveCount);
#if defined(__SSE2__)
    if (count >= 16) {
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
    for (const std::int32_t* const end = p + count; p != end; ++p) {
      if (*p == x) return true;
    }
    return false;
  }

  void addLive(std::int32_t x) noexcept {
    if (!isLive(x)) live[static_cast<std::size_t>(liveCount++)] = x;
    reached[static_cast<std::size_t>(x)] = true;
  }

  // `place` counts from 1: the last live entry moves into it.
  void removeLive(std::int32_t place) noexcept {
    live[static_cast<std::size_t>(place - 1)] = live[static_cast<std::size_t>(liveCount - 1)];
    --liveCount;
  }

  void takeFirst() noexcept {
    symbol = remaining.front();
    remaining.remove_prefix(1);
  }

  // Adds every state an empty transition leads to from a live state, pass after pass,
  // until a pass adds nothing. States added in a pass are followed in the next one.
  void closure() noexcept {
    bool added = true;
    while (added) {
      added = false;
      const std::int32_t n = liveCount;
      for (std::int32_t i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(live[static_cast<std::size_t>(i)]);
        const auto last = static_cast<std::size_t>(epsEnd_[s]);
        for (auto k = static_cast<std::size_t>(epsEnd_[s - 1]); k < last; ++k) {
          const std::int32_t target = epsTarget_[k];
          if (!isLive(target)) {
            addLive(target);
            added = true;
          }
        }
      }
    }
  }

  // Replaces the live states by those that `symbol` leads to.
  void step(std::int32_t F) noexcept {
    std::fill_n(reached.begin() + 1, F, false);
    const Char c = symbol;
    const std::int32_t n = liveCount;
    for (std::int32_t i = 0; i < n; ++i) {
      const auto s = static_cast<std::size_t>(live[static_cast<std::size_t>(i)]);
      const auto last = static_cast<std::size_t>(takeEnd_[s]);
      for (auto k = static_cast<std::size_t>(takeEnd_[s - 1]); k < last; ++k) {
        const Take& out = take_[k];
        if (out.any || out.character == c) addLive(out.target);
      }
    }
    // Prune: a removed place receives the last entry, so it is examined again.
    std::int32_t place = 1;
    while (place <= liveCount) {
      if (reached[static_cast<std::size_t>(live[static_cast<std::size_t>(place - 1)])]) {
        ++place;
      } else {
        removeLive(place);
      }
    }
  }

  Automaton<Char> automaton_;
  std::array<std::int32_t, stateLimit + 1> epsEnd_;
  std::array<std::int32_t, edgeCapacity> epsTarget_;
  std::array<std::int32_t, stateLimit + 1> takeEnd_;
  std::array<Take, edgeCapacity> take_;

  View remaining;
  Char symbol{};
  // Place p of the live list is live[p - 1].
  std::array<std::int32_t, liveCapacity> live;
  std::int32_t liveCount = 0;
  // One mark per state number; entry 0 is unused.
  std::array<bool, reachedCapacity + 1> reached;
};

// accept with an observer of the live list, for tests and tools.
template <class Char, class Observer>
std::int32_t acceptObserved(std::basic_string_view<Char> expression,
                            std::basic_string_view<Char> input, Observer& observer) {
  Run<Char> run;
  return run.accept(expression, input, observer);
}

}  // namespace engine

#pragma once
// A plain, line-by-line transcription of the matcher, kept as the yardstick for the
// engine: labels are texts compared as texts, the tables are plain arrays of records
// numbered from 1, membership is a scan from place 1, and every closure pass and every
// step visits the whole edge table for each live state. Only `remaining` is consumed by
// advancing a position, so that taking a character costs the same at any length.
//
// The benchmarks compare the engine's speed with it, and the tests compare the
// engine's live list with its live list, place by place. It is a yardstick for both,
// kept here in the tests' support (the engine_reference library), never shipped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace reference {

template <class Char>
using Text = std::basic_string<Char>;

template <class Char>
struct edge {
  std::int32_t source = 0;
  std::int32_t target = 0;
  Text<Char> label;
};

// All the state of one call; about 90 KiB, meant for the stack.
template <class Char>
class Call {
public:
  // Runs expression over input and reports the live list like engine::Run does.
  template <class Observer>
  std::int32_t accept(std::basic_string_view<Char> expression, std::basic_string_view<Char> input, Observer& observer) {
    build(expression);
    const std::int32_t F = stateCount;
    remaining.assign(input.begin(), input.end());
    first = 0;
    liveCount = 0;
    addLive(1);
    while (first < remaining.size()) {
      closure();
      observer.closed(liveList());
      takeFirst();
      step(F);
      observer.stepped(symbol[0], liveList());
    }
    closure();
    observer.closed(liveList());
    return isLive(F) ? 1 : 0;
  }

  std::int32_t accept(std::basic_string_view<Char> expression, std::basic_string_view<Char> input) {
    Silent silent;
    return accept(expression, input, silent);
  }

private:
  struct Silent {
    void closed(std::span<const std::int32_t>) {}
    void stepped(Char, std::span<const std::int32_t>) {}
  };

  static constexpr std::int32_t edgeCapacity = 1000;
  static constexpr std::int32_t liveCapacity = 10000;
  static constexpr std::int32_t reachedCapacity = 10000;

  std::span<const std::int32_t> liveList() const { return {live + 1, static_cast<std::size_t>(liveCount)}; }

  void append(std::int32_t source, std::int32_t target, const Text<Char>& label) {
    if (edgeCount == edgeCapacity) throw std::length_error("edge table full");
    ++edgeCount;
    edges[edgeCount].source = source;
    edges[edgeCount].target = target;
    edges[edgeCount].label = label;
  }

  void build(std::basic_string_view<Char> expression) {
    edgeCount = 0;
    stateCount = 1;
    for (const Char c : expression) {
      const std::int32_t n = stateCount;
      if (c == Char('*')) {
        append(n, n + 1, any);
        append(n, n + 1, eps);
        append(n + 1, n, eps);
      } else {
        append(n, n + 1, Text<Char>(1, c));
      }
      stateCount = n + 1;
    }
  }

  bool isLive(std::int32_t x) const {
    for (std::int32_t i = 1; i <= liveCount; ++i) {
      if (live[i] == x) return true;
    }
    return false;
  }

  void addLive(std::int32_t x) {
    if (!isLive(x)) {
      ++liveCount;
      live[liveCount] = x;
    }
    reached[x] = true;
  }

  void removeLive(std::int32_t i) {
    live[i] = live[liveCount];
    --liveCount;
  }

  void takeFirst() {
    symbol.assign(1, remaining[first]);
    ++first;
  }

  void closure() {
    bool added = true;
    while (added) {
      added = false;
      const std::int32_t n = liveCount;
      for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t k = 1; k <= edgeCount; ++k) {
          if (edges[k].source == live[i] && edges[k].label == eps && !isLive(edges[k].target)) {
            addLive(edges[k].target);
            added = true;
          }
        }
      }
    }
  }

  void step(std::int32_t F) {
    for (std::int32_t s = 1; s <= F; ++s) reached[s] = false;
    const std::int32_t n = liveCount;
    for (std::int32_t i = 1; i <= n; ++i) {
      for (std::int32_t k = 1; k <= edgeCount; ++k) {
        if (edges[k].source == live[i] && edges[k].label != eps &&
            (edges[k].label == symbol || edges[k].label == any)) {
          addLive(edges[k].target);
        }
      }
    }
    std::int32_t i = 1;
    while (i <= liveCount) {
      if (!reached[live[i]]) {
        removeLive(i);
      } else {
        ++i;
      }
    }
  }

  const Text<Char> eps{Char('e'), Char('p'), Char('s')};
  const Text<Char> any{Char('?')};

  edge<Char> edges[edgeCapacity + 1];
  std::int32_t edgeCount = 0;
  std::int32_t stateCount = 1;
  Text<Char> remaining;
  std::size_t first = 0;  // remaining's first character is remaining[first]
  Text<Char> symbol;
  std::int32_t live[liveCapacity + 1];
  std::int32_t liveCount = 0;
  bool reached[reachedCapacity + 1];
};

}  // namespace reference

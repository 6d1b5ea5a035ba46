#pragma once
// The pattern automaton: numbered states joined by labelled edges, built from an
// expression one character at a time.
//
// States are plain numbers handed out by `stateCount`, starting at the start state 1;
// every expression character adds one state, and the last one is the final state.
// Edges are kept in the order they were appended: the run visits them in that order.
// Only build() writes the table; everything else reads it through edges(), at(),
// edgeCount() and stateCount().

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/Accept.h"

namespace engine {

// The most states an automaton has: the start state and one per expression character,
// and every character takes at least one of the edgeCapacity transitions.
inline constexpr std::int32_t stateLimit = edgeCapacity + 1;

// What an edge consumes: nothing (eps), any one character, or exactly one character.
enum class LabelKind : std::uint8_t { eps, any, literal };

template <class Char>
struct Label {
  LabelKind kind;
  // The character a literal label takes; '?' for the wildcard; unused for eps.
  Char character;

  friend bool operator==(const Label&, const Label&) = default;
};

template <class Char>
struct edge {
  std::int32_t source;
  std::int32_t target;
  Label<Char> label;
};

// Transitions an expression needs: three for each `*`, one for any other character.
template <class Char>
[[nodiscard]] constexpr std::size_t edgesNeeded(std::basic_string_view<Char> expression) noexcept {
  const auto stars = static_cast<std::size_t>(std::count(expression.begin(), expression.end(), Char('*')));
  return expression.size() + 2 * stars;
}

template <class Char>
class Automaton {
public:
  // Leaves the table unfilled; build() fills it. Nothing is read above edgeCount.
  Automaton() noexcept {}  // NOLINT: deliberately leaves `edges_` uninitialised

  // Fills the table from the expression. Throws CapacityError, leaving the table
  // as it was, when the expression needs more than edgeCapacity transitions.
  void build(std::basic_string_view<Char> expression) {
    const std::size_t needed = edgesNeeded(expression);
    if (needed > static_cast<std::size_t>(edgeCapacity)) throw CapacityError(needed);

    edgeCount_ = 0;
    stateCount_ = 1;
    for (const Char c : expression) {
      const std::int32_t n = stateCount_;
      if (c == Char('*')) {
        append(n, n + 1, {LabelKind::any, Char('?')});
        append(n, n + 1, {LabelKind::eps, Char('?')});
        append(n + 1, n, {LabelKind::eps, Char('?')});
      } else if (c == Char('?')) {
        append(n, n + 1, {LabelKind::any, Char('?')});
      } else {
        append(n, n + 1, {LabelKind::literal, c});
      }
      stateCount_ = n + 1;
    }
    assert(stateCount_ <= stateLimit);
  }

  // The filled part of the table, in the order the edges were appended: place p is
  // edges()[p - 1].
  [[nodiscard]] std::span<const edge<Char>> edges() const noexcept {
    return {edges_.data(), static_cast<std::size_t>(edgeCount_)};
  }

  // The edge at a place of the table, 1 to edgeCount.
  [[nodiscard]] const edge<Char>& at(std::int32_t place) const noexcept {
    return edges_[static_cast<std::size_t>(place - 1)];
  }

  // How many edges the table holds, and how many states there are (1 to stateCount).
  // Given by reference: GCC 12 then compiles a loop bounded by edgeCount() into the
  // same instructions as one bounded by the field itself, as the run was measured.
  [[nodiscard]] const std::int32_t& edgeCount() const noexcept { return edgeCount_; }
  [[nodiscard]] const std::int32_t& stateCount() const noexcept { return stateCount_; }

  // The final state.
  [[nodiscard]] std::int32_t finalState() const noexcept { return stateCount_; }

private:
  void append(std::int32_t source, std::int32_t target, Label<Char> label) noexcept {
    ++edgeCount_;
    edges_[static_cast<std::size_t>(edgeCount_ - 1)] = {source, target, label};
  }

  // Place p of the table is edges_[p - 1]; places above edgeCount_ are never read.
  std::array<edge<Char>, edgeCapacity> edges_;
  std::int32_t edgeCount_ = 0;
  std::int32_t stateCount_ = 1;
};

}  // namespace engine

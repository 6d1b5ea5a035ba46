#pragma once
// The pattern automaton: numbered states joined by labelled edges, built from an
// expression one character at a time.
//
// States are plain numbers handed out by `stateCount`, starting at the start state 1;
// every expression character adds one state, and the last one is the final state.
// Edges are kept in the order they were appended: the run visits them in that order.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Accept.h"

namespace engine {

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
  const auto stars =
      static_cast<std::size_t>(std::count(expression.begin(), expression.end(), Char('*')));
  return expression.size() + 2 * stars;
}

template <class Char>
class Automaton {
 public:
  // Leaves the table unfilled; build() fills it. Nothing is read above edgeCount.
  Automaton() noexcept {}  // NOLINT: deliberately leaves `edges` uninitialised

  // Fills the table from the expression. Throws CapacityError, leaving the table
  // as it was, when the expression needs more than edgeCapacity transitions.
  void build(std::basic_string_view<Char> expression) {
    const std::size_t needed = edgesNeeded(expression);
    if (needed > static_cast<std::size_t>(edgeCapacity)) throw CapacityError(needed);

    edgeCount = 0;
    stateCount = 1;
    for (const Char c : expression) {
      const std::int32_t n = stateCount;
      if (c == Char('*')) {
        append(n, n + 1, {LabelKind::any, Char('?')});
        append(n, n + 1, {LabelKind::eps, Char('?')});
        append(n + 1, n, {LabelKind::eps, Char('?')});
      } else if (c == Char('?')) {
        append(n, n + 1, {LabelKind::any, Char('?')});
      } else {
        append(n, n + 1, {LabelKind::literal, c});
      }
      stateCount = n + 1;
    }
  }

  // The edge at a place of the table, 1 to edgeCount.
  [[nodiscard]] const edge<Char>& at(std::int32_t place) const noexcept {
    return edges[static_cast<std::size_t>(place - 1)];
  }

  // The final state.
  [[nodiscard]] std::int32_t finalState() const noexcept { return stateCount; }

  // Place p of the table is edges[p - 1]; places above edgeCount are never read.
  std::array<edge<Char>, edgeCapacity> edges;
  std::int32_t edgeCount = 0;
  std::int32_t stateCount = 1;

 private:
  void append(std::int32_t source, std::int32_t target, Label<Char> label) noexcept {
    ++edgeCount;
    edges[static_cast<std::size_t>(edgeCount - 1)] = {source, target, label};
  }
};

}  // namespace engine

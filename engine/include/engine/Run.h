#pragma once
// The run of the pattern automaton over an input, one character at a time, keeping
// the list of live states: the states that the characters read so far can lead to.
//
// Lineage. This is Thompson's list simulation of a nondeterministic automaton with
// empty transitions (K. Thompson, "Regular expression search algorithm", 1968): the
// run keeps every state the input read so far can lead to, closes that list over the
// empty transitions, and moves the whole list over the next character. Nothing is
// backtracked and no deterministic automaton is built. The algorithm is kept as it
// stands on purpose, down to the order of the live places, which acceptObserved shows:
//
// Before every character the live list is closed over empty transitions (passes over
// the live places, each visiting that state's edges in table order, until a pass adds
// nothing); then the character is taken and every live state steps over the edges
// that take it; states the step did not reach are pruned. After the last character
// the list is closed once more, and the input matches when the final state is live.
// Whether a state is live is found by a linear scan of the list (Scan.h), in the
// widest version this processor supports.
//
// The run never scans the whole edge table: for every state it keeps records of the
// state's outgoing edges, in table order: its empty transitions and the edge that
// takes a character. Visiting a live state's record calls addLive with the same
// targets in the same order as visiting the whole table and skipping the edges of
// other states, so the live list holds the same states in the same places.
//
// Guarantees.
// - accept() gives 1 exactly when the whole input matches the whole expression, for
//   every expression that needs at most edgeCapacity transitions; a longer one is
//   refused with CapacityError (a std::length_error) before anything is built.
// - The live list holds each state at most once, so never more than the automaton's
//   F <= stateLimit states; the tables below are sized for that (see liveCapacity).
// - A call allocates nothing on the heap and shares nothing: its tables live in one
//   Run object on its stack, so calls on several threads do not disturb each other.
// - The input is read once, front to back, and never copied.
//
// Cost, for an input of n characters and a live list of L places (L <= F <= 1001):
// - a step visits the L places and scans the list for each target it adds: O(L^2);
// - a closure makes passes until one adds nothing, and a pass follows only the states
//   added before it, so it can take up to L passes (a run of k stars, entered at one
//   end, adds one state per pass), each visiting up to L places with up to two scans:
//   O(L^2) a pass, O(L^3) a closure at worst;
// - the run never scans the edge table, only the live states' own records (above);
// - so a call costs O(n L^3) at worst, and O(n L^2) while closures take a bounded
//   number of passes, as when every live star run stays live from step to step.
// bench/run.sh measures it; docs/performance.md keeps the figures.
//
// Its tests (tests/engine/, tests/fuzz/) and what each checks are listed in
// docs/building.md, "The tests".

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/Automaton.h"
#include "engine/Scan.h"

namespace engine {

// Places of the live list. A list holds each state at most once, so at most stateLimit
// places; the scan (scan::find) writes the state it looks for into the place just past
// the list, so one spare place must follow the longest list, and its blocks read up to
// scan::blockLimit places from the last block that starts before that spare place.
inline constexpr std::int32_t liveCapacity = 10000;
static_assert(stateLimit + scan::blockLimit <= liveCapacity,
              "the longest live list and the places the scan reads past it must fit");
static_assert(stateLimit <= std::numeric_limits<Place>::max(), "a place holds any state");

// Marks, indexed by state number 1 to stateLimit; entry 0 is unused.
inline constexpr std::int32_t reachedCapacity = 10000;
static_assert(stateLimit <= reachedCapacity, "every state needs a mark");

// Marks a condition as rarely true, so that the compiler keeps a branch for it rather
// than a conditional move: a predicted branch lets the next scan start at once, where
// a conditional move makes it wait for this one's loads.
[[nodiscard]] constexpr bool rarely(bool condition) noexcept {
  return __builtin_expect_with_probability(condition, true, 0.01);
}

// An observer that watches nothing; its calls compile away.
struct NoObserver {
  void closed(std::span<const Place> /*live*/) noexcept {}
  template <class Char>
  void stepped(Char /*symbol*/, std::span<const Place> /*live*/) noexcept {}
};

// The live-state list with its marks, scanned with the version Scan (Scan.h). Kept as
// a local of the run so that the count stays in a register; the places and the marks
// are the run's tables.
//
// A state is marked when its entry in `reached` equals `mark`. Clearing every mark is
// then one increment of `mark` instead of a pass over the states.
template <class Scan = scan::Sse2>
struct LiveList {
  Place* live;             // place p is live[p - 1]
  std::uint32_t* reached;  // indexed by state number
  std::int32_t liveCount = 0;
  std::uint32_t mark = 1;

  // Clears the marks of the states 1 to F.
  void clearMarks(std::int32_t F) noexcept {
    if (++mark == 0) [[unlikely]] {  // after 2^32 clearings: really clear, once
      std::fill_n(reached + 1, F, 0u);
      mark = 1;
    }
  }
  [[nodiscard]] bool isMarked(std::int32_t x) const noexcept { return reached[x] == mark; }

  [[nodiscard]] std::span<const Place> places() const noexcept { return {live, static_cast<std::size_t>(liveCount)}; }

  // Linear scan of places 1 to liveCount.
  [[nodiscard]] bool isLive(Place x) noexcept {
    Place* const end = live + liveCount;
    return scan::find<Scan>(live, end, shortEnd(live), x);
  }

  // Appends x unless it is live already; marks it in every case.
  void addLive(Place x) noexcept {
    if (!isLive(x)) ++liveCount;  // the scan left x in the place past the list
    reached[x] = mark;
  }

  // Removes the state at `place` from the list that ends just before `top`: the last
  // live entry moves into that place. Returns the list's new end. It takes and gives
  // the end, not liveCount, as the run's prune keeps it: a prune that counted places
  // ran a tenth more instructions on "a*o?d".
  [[nodiscard]] static Place* removeLive(Place* place, Place* top) noexcept {
    *place = *--top;
    return top;
  }

  // Where lists stop being short (scan::find).
  static const Place* shortEnd(const Place* live) noexcept { return live + scan::shortList; }
};

// The state of one call of accept, apart from the live list's count. It holds no text
// of its own: `remaining` is a view of the caller's input, `symbol` one character.
// About 82 KiB for bytes and 102 KiB for code points (checked after the class), 59 KiB
// of it the live list and the marks: keep one per call on the stack, not one per
// character or state. The constructor leaves the tables uninitialised.
template <class Char>
class Run {
public:
  using View = std::basic_string_view<Char>;

  Run() noexcept {}  // NOLINT: the tables are filled before they are read

  // Runs `expression` over `input` with the scan version Scan (Scan.h): 1 when the
  // whole input matches, otherwise 0. The observer sees the live list after each
  // closure (`closed(live)`) and after each step (`stepped(symbol, live)`); the list is
  // given in place order. Throws CapacityError before anything is built when the
  // expression is too long.
  template <class Scan, class Observer>
  std::int32_t accept(View expression, View input, Observer& observer) {
    automaton_.build(expression);
    indexEdges();
    const auto F = static_cast<Place>(automaton_.finalState());

    // No state of this automaton is marked yet. The places a scan may read, up to a
    // block past the longest list, hold no state yet either: the table is never read
    // before it is written.
    std::fill_n(reached.begin(), F + 1, 0u);
    std::fill_n(live.begin(), F + scan::blockLimit, Place{0});
    LiveList<Scan> list{live.data(), reached.data()};
    View remaining = input;
    Char symbol{};
    list.addLive(1);
    // Within the loop the list's end is kept as a pointer, one past the last live
    // place; liveCount is set from it once the input is consumed.
    Place* top = list.live + list.liveCount;
    while (!remaining.empty()) {
      top = closure<Scan>(list.live, top);
      checkLength(list.live, top, F);
      observer.closed(places(list.live, top));
      takeFirst(remaining, symbol);
      top = step(list, top, symbol, F);
      checkLength(list.live, top, F);
      observer.stepped(symbol, places(list.live, top));
    }
    top = closure<Scan>(list.live, top);
    checkLength(list.live, top, F);
    observer.closed(places(list.live, top));
    list.liveCount = static_cast<std::int32_t>(top - list.live);
    return list.isLive(F) ? 1 : 0;
  }

  // What accept() built for a state (1 to the final state) of its last expression,
  // read by the tests: the state's empty transitions in table order (0 for none), and
  // where its edge that takes a character leads on c (0 when it does not take c).
  [[nodiscard]] std::array<std::int32_t, 2> emptyTransitions(std::int32_t state) const noexcept {
    const Empties& empties = empties_[static_cast<std::size_t>(state)];
    return {empties[0], empties[1]};
  }
  [[nodiscard]] std::int32_t stepTarget(std::int32_t state, Char c) const noexcept {
    const Take& take = takes_[static_cast<std::size_t>(state)];
    return takes(take, keyOf(c)) ? take.target : 0;
  }
  [[nodiscard]] const Automaton<Char>& automaton() const noexcept { return automaton_; }

private:
  static constexpr auto tableSize = static_cast<std::size_t>(stateLimit) + 1;

  // What a step compares a character with: the character as an unsigned number that
  // is wide enough to hold one value no character has.
  using Key = std::conditional_t<(sizeof(Char) == 1), std::uint16_t, std::uint64_t>;

  static Key keyOf(Char c) noexcept { return static_cast<std::make_unsigned_t<Char>>(c); }

  // A state's outgoing edges, in table order: its empty transitions (targets, 0 for
  // none; a second one only after a first) and the edge that takes a character. No
  // state has more: a state's edges come from its own expression character (one edge
  // that takes a character, plus an empty one for a star) and from a star just before
  // it (one empty transition back), and the star's edge is appended first. indexEdges
  // checks this in builds with assertions.
  //
  // The closure reads only the empty transitions and the step only the other edge, so
  // they are kept in two tables of small records: for bytes each is at most 8 bytes,
  // which the address arithmetic scales in one instruction, shortening every hop from a
  // live place to its state's edges.
  using Empties = std::array<Place, 2>;

  // The edge that takes a character takes c when ((keyOf(c) ^ want) & care) == 0: a
  // literal compares every bit, the wildcard none, and a state without such an edge
  // wants a value no character has. One test and one branch per live state.
  struct alignas(sizeof(Key) == 2 ? 8 : alignof(Key)) Take {
    Place target;
    Key want;
    Key care;
  };

  [[nodiscard]] static bool takes(const Take& take, Key key) noexcept { return ((key ^ take.want) & take.care) == 0; }

  // Groups the table's edges by source state, keeping table order within a state.
  void indexEdges() noexcept {
    const auto states = static_cast<std::size_t>(automaton_.stateCount());
    static_assert(sizeof(Key) > sizeof(Char), "a key needs a value no character has");
    constexpr Key none = Key{1} << (8 * sizeof(Char));
    constexpr Key every = std::numeric_limits<Key>::max();
    std::fill_n(empties_.begin(), states + 1, Empties{0, 0});
    std::fill_n(takes_.begin(), states + 1, Take{0, none, every});
    for (std::int32_t place = 1; place <= automaton_.edgeCount(); ++place) {
      const edge<Char>& e = automaton_.at(place);
      const auto source = static_cast<std::size_t>(e.source);
      const auto target = static_cast<Place>(e.target);
      if (e.label.kind == LabelKind::eps) {
        Empties& empties = empties_[source];
        assert(empties[1] == 0 && "a state has at most two empty transitions");
        empties[empties[0] == 0 ? 0 : 1] = target;
      } else {
        assert(takes_[source].target == 0 && "a state has at most one edge that takes a character");
        takes_[source] = {target, keyOf(e.label.character), e.label.kind == LabelKind::any ? Key{0} : every};
      }
    }
  }

  // The live list holds each of the F states at most once, so the spare place past it,
  // which the scan writes, lies inside `live` (see liveCapacity).
  static void checkLength([[maybe_unused]] const Place* places, [[maybe_unused]] const Place* top,
                          [[maybe_unused]] std::int32_t F) noexcept {
    assert(top - places <= F && "more live places than states: a state is live twice");
  }

  static void takeFirst(View& remaining, Char& symbol) noexcept {
    symbol = remaining.front();
    remaining.remove_prefix(1);
  }

  static std::span<const Place> places(const Place* live, const Place* top) noexcept { return {live, top}; }

  // Adds every state an empty transition leads to from a live state, pass after pass,
  // until a pass adds nothing (the list did not grow). States added in a pass are
  // followed in the next one. Marks are not set here: the step clears them before it
  // reads any. Takes and returns one past the last live place.
  template <class Scan>
  Place* closure(Place* places, Place* top) const noexcept {
    const Place* const shortEnd = LiveList<Scan>::shortEnd(places);
    const Place* place = places;
    const Place* last = top;  // one past place n, the last one the pass visits
    // One loop for all passes, so that starting the next pass costs little.
    for (;;) {
      if (place == last) {
        if (top == last) return top;  // the pass added nothing
        place = places;
        last = top;
        continue;
      }
      const Empties& empties = empties_[static_cast<std::size_t>(*place++)];
      const Place first = empties[0];
      if (first == 0) continue;
      if (rarely(!scan::find<Scan>(places, top, shortEnd, first))) ++top;  // addLive
      const Place second = empties[1];
      if (second != 0 && rarely(!scan::find<Scan>(places, top, shortEnd, second))) ++top;
    }
  }

  // Replaces the live states by those that `symbol` leads to. Takes and returns one
  // past the last live place.
  template <class Scan>
  Place* step(LiveList<Scan>& list, Place* top, Char symbol, std::int32_t F) const noexcept {
    list.clearMarks(F);
    Place* const places = list.live;
    std::uint32_t* const marks = list.reached;
    const std::uint32_t mark = list.mark;
    const Place* const shortEnd = LiveList<Scan>::shortEnd(places);
    const Place* const last = top;
    const Key key = keyOf(symbol);
    for (const Place* place = places; place != last; ++place) {
      const Take& take = takes_[static_cast<std::size_t>(*place)];
      if (takes(take, key)) {  // addLive
        const Place target = take.target;
        if (rarely(!scan::find<Scan>(places, top, shortEnd, target))) ++top;
        marks[target] = mark;
      }
    }
    // Prune: every place whose state the step did not reach is removed; removeLive
    // moves the last entry into it, so the place is examined again.
    Place* place = places;
    while (place != top) {
      if (marks[*place] == mark) {
        ++place;
      } else {
        top = LiveList<Scan>::removeLive(place, top);
      }
    }
    return top;
  }

  Automaton<Char> automaton_;
  // Indexed by state number; entry 0 is unused.
  std::array<Empties, tableSize> empties_;
  std::array<Take, tableSize> takes_;
  // The live list's places; place p is live[p - 1]. They start on a 64-byte cache
  // line, so that each block of 16 places the long scan compares is one whole line.
  // Left to where the caller's stack happens to put it, the list straddles lines and a
  // run with long lists (333 stars: bench/run.sh's stars333) takes up to two fifths
  // longer, depending only on the stack depth at the call.
  alignas(64) std::array<Place, liveCapacity> live;
  // One mark per state number (see LiveList); entry 0 is unused.
  std::array<std::uint32_t, reachedCapacity + 1> reached;
};

#if defined(__x86_64__) || defined(__aarch64__)
// The sizes the comment on Run gives, to the nearest KiB, kept true on the 64-bit
// targets it was measured on: a change to the tables must update that comment.
static_assert((sizeof(Run<char>) + 512) / 1024 == 82, "update the size in Run's comment");
static_assert((sizeof(Run<char32_t>) + 512) / 1024 == 102, "update the size in Run's comment");
#endif

// One call of accept with the scan version Scan, its Run on this function's own stack.
// Each version is a function of its own, which starts on a 64-byte line like the others
// (see engine/CMakeLists.txt), so that where its loops fall does not depend on which
// other versions the caller holds; and the run's tables are addressed from the stack
// pointer, not through a pointer to the Run, one instruction less for every live place.
template <class Scan, class Char, class Observer>
[[gnu::noinline]] std::int32_t acceptWith(std::basic_string_view<Char> expression, std::basic_string_view<Char> input,
                                          Observer& observer) {
  Run<Char> run;
  return run.template accept<Scan>(expression, input, observer);
}

// accept with an observer of the live list, for tests and tools, with the version of
// the scan that `level` names; the processor must support it (scanSupported).
template <class Char, class Observer>
std::int32_t acceptObserved(ScanLevel level, std::basic_string_view<Char> expression,
                            std::basic_string_view<Char> input, Observer& observer) {
  switch (level) {
#if defined(ENGINE_SCAN_AVX)
    case ScanLevel::avx512:
      return acceptWith<scan::Avx512>(expression, input, observer);
    case ScanLevel::avx2:
      return acceptWith<scan::Avx2>(expression, input, observer);
#endif
    default:
      return acceptWith<scan::Sse2>(expression, input, observer);
  }
}

// The same with the version accept() uses (chosenScan).
template <class Char, class Observer>
std::int32_t acceptObserved(std::basic_string_view<Char> expression, std::basic_string_view<Char> input,
                            Observer& observer) {
  return acceptObserved(chosenScan(), expression, input, observer);
}

}  // namespace engine

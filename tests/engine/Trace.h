#pragma once
// Helpers shared by the engine tests: an observer that records the live list after
// every closure and step, and printable forms of texts for failure messages.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace enginetest {

template <class Char>
struct Event {
  bool step;    // false: after a closure; true: after a step
  Char symbol;  // the character taken, for a step
  std::vector<std::int32_t> live;

  friend bool operator==(const Event&, const Event&) = default;
};

template <class Char>
struct Recorder {
  std::vector<Event<Char>> events;

  // The engine's places are 16 bits wide, the transcription's 32: both are recorded as
  // 32-bit state numbers.
  template <class State>
  void closed(std::span<const State> live) {
    events.push_back({false, Char{}, {live.begin(), live.end()}});
  }
  template <class State>
  void stepped(Char symbol, std::span<const State> live) {
    events.push_back({true, symbol, {live.begin(), live.end()}});
  }
};

// Printable form of a text: ASCII as is, anything else as \xNN or \u{N}.
template <class Char>
std::string printable(std::basic_string_view<Char> text) {
  std::string out = "\"";
  for (const Char c : text) {
    const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
    if (code >= 0x20 && code < 0x7f && code != '"' && code != '\\') {
      out += static_cast<char>(code);
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, sizeof(Char) == 1 ? "\\x%02X" : "\\u{%X}", code);
      out += buffer;
    }
  }
  return out + "\"";
}

template <class Char>
std::ostream& operator<<(std::ostream& os, const Event<Char>& event) {
  os << (event.step ? "step " : "closure ");
  if (event.step) os << printable(std::basic_string_view<Char>(&event.symbol, 1)) << ' ';
  os << '[';
  for (std::size_t i = 0; i < event.live.size(); ++i) os << (i ? ", " : "") << event.live[i];
  return os << ']';
}

inline std::u32string widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Names a row of a value-parameterised test by its `name` field.
struct RowName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& row) const {
    return row.param.name;
  }
};

// An ASCII text as a text of Char: the same characters as bytes or as code points.
template <class Char>
std::basic_string<Char> textOf(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

}  // namespace enginetest

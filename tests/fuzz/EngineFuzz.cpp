// The wildcard matcher against a small matcher written here, on bytes and on
// code points, with the capacity rule checked exactly: an expression needing
// more than engine::edgeCapacity transitions (3 per star, 1 per other
// character) must be refused with CapacityError naming that number; any other
// expression must give the same verdict as the matcher below. Every input is
// run with each version of the live list's scan the processor supports (SSE2,
// AVX2, AVX-512), accept() forced to each in turn.
//
// Input layout: the first byte chooses the character type (low bit clear:
// bytes, set: code points). The expression follows up to the first backslash
// that is followed by anything but a backslash (a doubled backslash is one
// backslash in the expression); that next byte is skipped and the rest is the
// input. Code points are read from the bytes as UTF-8, leniently: a byte that
// starts no well-formed sequence stands for itself, and 4-byte sequences may
// reach past U+10FFFF, so every kind of value turns up.

#include "EngineMessages.h"
#include "FuzzCheck.h"
#include "engine/Accept.h"
#include "engine/Scan.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Inputs longer than this are cut: the run costs up to about 40 µs per input
// character with a full automaton, and short inputs find the same faults.
constexpr std::size_t longestInput = 256;

// Matching by backtracking to the last star: on a mismatch the most recent
// star takes one more character. The usual greedy algorithm, unrelated to
// the engine's automaton.
template <class Char>
bool greedyMatch(std::basic_string_view<Char> pattern, std::basic_string_view<Char> text) {
  constexpr std::size_t none = std::basic_string_view<Char>::npos;
  std::size_t p = 0, t = 0, star = none, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == Char('*')) {
      star = p++;
      starText = t;
    } else if (p < pattern.size() && (pattern[p] == Char('?') || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (star != none) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == Char('*')) ++p;
  return p == pattern.size();
}

template <class Char>
std::size_t transitionsNeeded(std::basic_string_view<Char> expression) {
  std::size_t needed = 0;
  for (const Char c : expression) needed += c == Char('*') ? 3 : 1;
  return needed;
}

std::u32string codePoints(std::string_view bytes) {
  std::u32string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xC0 && lead < 0xE0 ? 2
                                                       : 1;
    char32_t value = length == 1 ? char32_t{lead} : char32_t{lead} & (char32_t{0x7F} >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const char32_t next = i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u;
      if ((next & 0xC0) != 0x80) {
        length = 1;
        value = lead;
        break;
      }
      value = (value << 6) | (next & 0x3F);
    }
    out += value;
    i += length;
  }
  return out;
}

std::string printable(std::u32string_view text) {
  std::string out;
  char buffer[16];
  for (const char32_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

std::u32string widen(std::string_view bytes) {
  std::u32string out;
  for (const char c : bytes) out += static_cast<unsigned char>(c);
  return out;
}

template <class Char>
void checkWithScan(std::basic_string_view<Char> expression, std::basic_string_view<Char> input, const char* kind) {
  const std::size_t needed = transitionsNeeded(expression);
  std::u32string shownExpression, shownInput;
  if constexpr (sizeof(Char) == 1) {
    shownExpression = widen(expression);
    shownInput = widen(input);
  } else {
    shownExpression = expression;
    shownInput = input;
  }
  try {
    const std::int32_t verdict = engine::accept(expression, input);
    FUZZ_CHECK(needed <= static_cast<std::size_t>(engine::edgeCapacity),
               "%s: accepted an expression needing %zu transitions: \"%s\"", kind, needed,
               printable(shownExpression).c_str());
    const std::int32_t expected = greedyMatch(expression, input) ? 1 : 0;
    FUZZ_CHECK(verdict == expected, "%s: verdict %d, expected %d for expression \"%s\" and input \"%s\"", kind, verdict,
               expected, printable(shownExpression).c_str(), printable(shownInput).c_str());
  } catch (const engine::CapacityError& error) {
    FUZZ_CHECK(needed > static_cast<std::size_t>(engine::edgeCapacity),
               "%s: refused an expression needing %zu transitions: %s", kind, needed, error.what());
    FUZZ_CHECK(error.needed() == needed, "%s: said %zu transitions, expected %zu", kind, error.needed(), needed);
    const std::string message = testsupport::capacityMessage(needed);
    FUZZ_CHECK(message == error.what(), "%s: message \"%s\"", kind, error.what());
  }
}

// Runs the check once for each version of the scan, then leaves accept() with the
// version it chose itself.
template <class Char>
void check(std::basic_string_view<Char> expression, std::basic_string_view<Char> input, const char* kind) {
  if (input.size() > longestInput) input = input.substr(0, longestInput);
  for (const engine::ScanLevel level : engine::scanLevels) {
    if (!engine::forceScan(level)) continue;  // not on this processor
    const std::string named = std::string(kind) + ", " + std::string(engine::scanName(level)) + " scan";
    checkWithScan(expression, input, named.c_str());
  }
  engine::forceScan(engine::widestScan());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool asCodePoints = data[0] & 1;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string expression;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    if (rest[i] != '\\') {
      expression += rest[i];
    } else if (i + 1 < rest.size() && rest[i + 1] == '\\') {
      expression += '\\';
      ++i;
    } else {
      i += 2;  // the backslash and the byte after it
      break;
    }
  }
  const std::string_view input = i < rest.size() ? rest.substr(i) : std::string_view();
  if (asCodePoints) {
    const std::u32string e = codePoints(expression);
    const std::u32string in = codePoints(input);
    check<char32_t>(e, in, "code points");
  } else {
    check<char>(expression, input, "bytes");
  }
  return 0;
}

#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace text {

namespace {

// The tables hold first and last code points, and keep them in 4 bytes: the
// first in 21 bits, how many follow it in 11 (tools/unicode_tables.py writes a
// longer range as several). A range that does not fit fails to compile.
constexpr char32_t mostFollowing = 0x7FF;

struct CodePointRange {
  constexpr CodePointRange(char32_t firstCode, char32_t lastCode)
      : first(firstCode & 0x1FFFFF),
        following(lastCode - firstCode <= mostFollowing ? (lastCode - firstCode) & mostFollowing
                                                        : throw "a range of more than 2048 code points") {}
  std::uint32_t first : 21;
  std::uint32_t following : 11;
};

// A run of code points whose lower case is `delta` away: every one, or every
// second one, from first to last; in 8 bytes.
struct LowerCaseRun {
  constexpr LowerCaseRun(char32_t firstCode, char32_t lastCode, std::int32_t codeDelta, std::int32_t step)
      : first(firstCode & 0x1FFFFF),
        following(lastCode - firstCode <= 0x3FF ? (lastCode - firstCode) & 0x3FF
                                                : throw "a run of more than 1024 code points"),
        alternate(step == 2   ? 1u
                  : step == 1 ? 0u
                              : throw "a step of 1 or 2"),
        delta(codeDelta) {}
  std::uint32_t first : 21;
  std::uint32_t following : 10;
  std::uint32_t alternate : 1;
  std::int32_t delta;
};

#include "UnicodeTables.inc"

template <std::size_t N>
bool inRanges(const CodePointRange (&ranges)[N], char32_t c) {
  const auto* end = std::end(ranges);
  const auto* at = std::upper_bound(std::begin(ranges), end, c,
                                    [](char32_t value, const CodePointRange& r) { return value < r.first; });
  return at != std::begin(ranges) && c - (at - 1)->first <= (at - 1)->following;
}

char32_t lowerOf(char32_t c) {
  const auto* end = std::end(kLowerCase);
  const auto* at = std::upper_bound(std::begin(kLowerCase), end, c,
                                    [](char32_t value, const LowerCaseRun& r) { return value < r.first; });
  if (at == std::begin(kLowerCase)) return c;
  const LowerCaseRun& run = *(at - 1);
  if (c - run.first > run.following || (run.alternate && (c - run.first) % 2 != 0)) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at `at`; nothing when it is malformed.
std::optional<char32_t> decodeOne(std::string_view bytes, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > bytes.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  at += length;
  return value;
}

}  // namespace

std::u16string FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (const auto c = decodeOne(utf8, at)) {
      append(out, *c);
    } else {
      out.push_back(u'\uFFFD');
      ++at;
    }
  }
  return out;
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto c = decodeOne(bytes, at);
    if (!c) return std::nullopt;
    append(out, *c);
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint c = CodePointAt(text, at);
    appendUtf8(out, (c.value >= 0xD800 && c.value <= 0xDFFF) ? char32_t{0xFFFD} : c.value);
    at += c.units;
  }
  return out;
}

std::u16string FromAscii(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

CodePoint CodePointAt(std::u16string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  const char16_t unit = text[at];
  if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1]))
    return {0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(text[at + 1]) - 0xDC00),
            2};
  return {unit, 1};
}

std::u16string FromCodePoint(char32_t c) {
  std::u16string out;
  append(out, c);
  return out;
}

bool IsLetter(char32_t c) { return inRanges(kLetters, c); }
bool IsLetterOrNumber(char32_t c) { return inRanges(kLetters, c) || inRanges(kNumbers, c); }
bool IsDecimalDigit(char32_t c) { return inRanges(kDecimalDigits, c); }
bool IsSpace(char32_t c) { return inRanges(kSpaces, c); }

bool HasNonSpace(std::u16string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint c = CodePointAt(text, at);
    if (!IsSpace(c.value)) return true;
    at += c.units;
  }
  return false;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint c = CodePointAt(text, at);
    if (c.value >= 0xD800 && c.value <= 0xDFFF)
      out.push_back(static_cast<char16_t>(c.value));  // a lone surrogate stays as it is
    else
      append(out, lowerOf(c.value));
    at += c.units;
  }
  return out;
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out)
    if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - u'a' + u'A');
  return out;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char16_t u) { return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u - u'A' + u'a') : u; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::u16string Number(long long value) { return FromAscii(std::to_string(value)); }

}  // namespace text

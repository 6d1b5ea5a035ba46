#pragma once
// Texts in the toolkit: UTF-16, as the edits of both backends hold them
// (std::u16string), and what the toolkit does with them that the standard
// library does not: UTF-8 in and out, code points, and the few Unicode
// character classes the description reader needs.
//
// Nothing here replaces a character on the way between an edit and a program:
// UTF-16 is kept as it is, lone surrogates included. Only the way out to UTF-8
// (messages, std::exception::what()) writes U+FFFD for a lone surrogate, which
// UTF-8 cannot hold.

#include <optional>
#include <string>
#include <string_view>

namespace text {

// UTF-16 from UTF-8 that is known to be well formed (the toolkit's own texts,
// messages); anything malformed becomes U+FFFD.
std::u16string FromUtf8(std::string_view utf8);

// UTF-16 from bytes read from outside (a stored description), or nothing when
// they are not well-formed UTF-8 (overlong forms, surrogates and values above
// U+10FFFF are not).
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// UTF-8 for messages; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// ASCII text (names, numbers) as UTF-16.
std::u16string FromAscii(std::string_view ascii);

// The code point at `at` (a surrogate pair taken whole; a lone surrogate is its
// own value) and how many units it takes; 0 and 0 past the end.
struct CodePoint {
  char32_t value = 0;
  std::size_t units = 0;
};
CodePoint CodePointAt(std::u16string_view text, std::size_t at);

// One code point as UTF-16.
std::u16string FromCodePoint(char32_t c);

// Unicode's classes, as the description reader uses them.
bool IsLetter(char32_t c);          // L*
bool IsLetterOrNumber(char32_t c);  // L*, N*
bool IsDecimalDigit(char32_t c);    // Nd, any script's
bool IsSpace(char32_t c);           // Z*, tab, line ends, NEL

// Whether `text` holds anything but white space.
bool HasNonSpace(std::u16string_view text);

// Lower case, by Unicode's simple mapping (one code point to one).
std::u16string ToLower(std::u16string_view text);

// Upper case of ASCII letters only: what resource names are made with.
std::u16string AsciiUpper(std::u16string_view text);

// Whether the two are equal ignoring the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// Decimal text of a number.
std::u16string Number(long long value);

}  // namespace text

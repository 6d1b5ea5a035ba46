#pragma once
// The named constants a description stores for colours, character sets and
// font styles, and the font as a description stores it. Each kind of
// constant publishes its names (published::Enumeration), so the loader reads
// `Color = clBtnFace` by the name, and says what the names are ("a colour")
// in its messages. How a backend draws them (which colour clBtnFace is, which
// installed face stands in for a stored one) is the backend's.

#include "platform/Enumeration.h"

#include <string>

namespace Graphics {

// Each list gives the names once: the enumeration and its published names are
// made from it.
#define T_COLORS(X) X(clBtnFace, 0) X(clWindowText, 1) X(clWindow, 2) X(clBtnText, 3) X(clBlack, 4) X(clWhite, 5)

// Character sets only matter to single-byte text; the toolkit's text is
// Unicode, so a stored character set is checked and otherwise has no effect.
// clang-format off
#define T_CHARSETS(X)          \
  X(DEFAULT_CHARSET, 1)        \
  X(ANSI_CHARSET, 0)           \
  X(SYMBOL_CHARSET, 2)         \
  X(OEM_CHARSET, 255)          \
  X(EASTEUROPE_CHARSET, 238)   \
  X(RUSSIAN_CHARSET, 204)      \
  X(GREEK_CHARSET, 161)        \
  X(TURKISH_CHARSET, 162)      \
  X(BALTIC_CHARSET, 186)
// clang-format on

#define T_FONT_STYLES(X) X(fsBold, 0x1) X(fsItalic, 0x2) X(fsUnderline, 0x4) X(fsStrikeOut, 0x8)

#define T_ENUMERATOR(name, value) name = value,
#define T_PUBLISHED_KEY(name, value) {#name, value},

// Colours by their role in the desktop's colour scheme, plus two fixed ones.
enum TColor : int { T_COLORS(T_ENUMERATOR) };
enum TFontCharset : int { T_CHARSETS(T_ENUMERATOR) };
enum TFontStyle : int { T_FONT_STYLES(T_ENUMERATOR) };

// A set of font styles.
class TFontStyles {
public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle style) : bits_(style) {}
  static constexpr TFontStyles FromBits(int bits) {
    TFontStyles styles;
    styles.bits_ = bits;
    return styles;
  }
  constexpr int Bits() const { return bits_; }
  constexpr bool Contains(TFontStyle style) const { return (bits_ & style) != 0; }
  constexpr TFontStyles& operator|=(TFontStyles other) {
    bits_ |= other.bits_;
    return *this;
  }
  friend constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) { return a |= b; }
  friend constexpr bool operator==(const TFontStyles&, const TFontStyles&) = default;

private:
  int bits_ = 0;
};

constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(a) | TFontStyles(b); }

// A font as a description stores it. Height in pixels at the stored density:
// negative, the character height without internal leading (-11 is 8 points at
// 96 pixels per inch); positive, the whole cell.
struct TFont {
  TFontCharset Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  int Height = -11;
  std::u16string Name = u"MS Sans Serif";
  TFontStyles Style;

  friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace Graphics

template <>
struct published::Enumeration<Graphics::TColor> {
  static constexpr std::string_view words = "a colour";
  static constexpr Key keys[] = {T_COLORS(T_PUBLISHED_KEY)};
};

template <>
struct published::Enumeration<Graphics::TFontCharset> {
  static constexpr std::string_view words = "a character set";
  static constexpr Key keys[] = {T_CHARSETS(T_PUBLISHED_KEY)};
};

template <>
struct published::Enumeration<Graphics::TFontStyle> {
  static constexpr std::string_view words = "a set of font styles";
  static constexpr Key keys[] = {T_FONT_STYLES(T_PUBLISHED_KEY)};
};

template <>
struct published::SetOf<Graphics::TFontStyles> {
  using Element = Graphics::TFontStyle;
};

using Graphics::TColor;
using Graphics::TFont;
using Graphics::TFontCharset;
using Graphics::TFontStyle;
using Graphics::TFontStyles;

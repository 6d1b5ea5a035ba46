#pragma once
// The named constants a description stores for colours, character sets and
// font styles, the font as a description stores it, the faces that stand in
// for the stored ones, and how tall a line of text in a font is. Each
// enumeration publishes its keys to the meta-object system, so the loader
// reads `Color = clBtnFace` by the key's name; each also says in a class info
// what it is, for the loader's messages ("a colour: clBtnFace, ... or
// clWhite").

#include "platform/Limits.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace Graphics {
Q_NAMESPACE

// Colours by their role in the desktop's colour scheme, plus two fixed ones.
enum TColor : int { clBtnFace, clWindowText, clWindow, clBtnText, clBlack, clWhite };
Q_ENUM_NS(TColor)
Q_CLASSINFO("TColor", "a colour")

// Character sets only matter to single-byte text; Qt's text is Unicode, so a
// stored character set is checked and otherwise has no effect.
enum TFontCharset : int {
  DEFAULT_CHARSET = 1,
  ANSI_CHARSET = 0,
  SYMBOL_CHARSET = 2,
  OEM_CHARSET = 255,
  EASTEUROPE_CHARSET = 238,
  RUSSIAN_CHARSET = 204,
  GREEK_CHARSET = 161,
  TURKISH_CHARSET = 162,
  BALTIC_CHARSET = 186,
};
Q_ENUM_NS(TFontCharset)
Q_CLASSINFO("TFontCharset", "a character set")

enum TFontStyle : int { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)
Q_CLASSINFO("TFontStyles", "a set of font styles")

// The colour a constant stands for in the application's current palette.
QColor ColorOf(TColor color);

// Makes the faces the descriptions name, Windows faces, stand for faces
// installed here with the closest metrics (QFont::insertSubstitutions), for
// the whole application.
void InstallFontSubstitutions();

// The family Qt draws the face `name` in: `name` where it is installed,
// otherwise the first of its installed stand-ins (InstallFontSubstitutions),
// or `name` again where none is. A Qt font of a family that is not installed
// costs more than the face it ends up in: Qt then asks fontconfig for the
// fallback families of the stored name and of the stand-in, and each of those
// questions sorts every installed face (some 30 million instructions each
// with the 2500 faces of a desktop's Noto set). Of an installed family, Qt
// looks for fallbacks only once a character is missing from it.
QString InstalledFamilyFor(const QString& name);

// A font as a description stores it. Height in pixels at the stored density:
// negative, the character height without internal leading (-11 is 8 points at
// 96 pixels per inch); positive, the whole cell.
class TFont {
  Q_GADGET
  Q_PROPERTY(Graphics::TFontCharset Charset MEMBER Charset)
  Q_PROPERTY(Graphics::TColor Color MEMBER Color)
  Q_PROPERTY(int Height MEMBER Height)
  T_LIMITED_BY(Height, fontHeight)
  Q_PROPERTY(QString Name MEMBER Name)
  T_LIMITED_BY(Name, faceName)
  Q_PROPERTY(Graphics::TFontStyles Style MEMBER Style)

public:
  TFontCharset Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  int Height = -11;
  QString Name = QStringLiteral("MS Sans Serif");
  TFontStyles Style;

  // The Qt font for this one, its height multiplied by `scale`, in the
  // family the face is drawn in (InstalledFamilyFor).
  QFont ToQFont(double scale = 1.0) const;

  friend bool operator==(const TFont&, const TFont&) = default;
};

// Height in pixels of a character cell of `font`, internal leading included,
// as the stored layouts were measured: the face's Windows ascent plus descent
// (the OS/2 table's usWinAscent and usWinDescent). Qt's own ascent and descent
// follow the face's other fields: a face that sets the flag asking for its
// typographic metrics (Liberation Sans Narrow as Debian 13 ships it) measures
// 22 pixels at 23 in Qt where its cell is 27. So Qt's measure is used only for
// a face without the table.
qreal CellHeightOf(const QFont& font);

// How many pixels lower than Qt would put it the baseline of text in `font`
// goes for the text to sit where the stored layouts put it: on the face's
// Windows ascent, the measure of CellHeightOf. Where Qt measures by the
// face's typographic ascent (the flag above), a caption at the top of its box
// would otherwise be drawn several pixels too high. For text at the top of its
// box (Qt::AlignTop) or centred in it (Qt::AlignVCenter); 0 where Qt measures
// by the same fields, and for a face without them.
qreal BaselineShiftOf(const QFont& font, Qt::Alignment vertical);

// Height in pixels of a line of text in `font`: whole pixels covering its
// cell (12.3 pixels need 13 rows). A form compares it with the text height it
// was laid out for; a label or an edit fits itself to it.
int TextHeightOf(const QFont& font);

}  // namespace Graphics

Q_DECLARE_OPERATORS_FOR_FLAGS(Graphics::TFontStyles)

using Graphics::TColor;
using Graphics::TextHeightOf;
using Graphics::TFont;
using Graphics::TFontCharset;
using Graphics::TFontStyle;
using Graphics::TFontStyles;

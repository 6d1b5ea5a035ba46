#pragma once
// How the Qt backend draws what a description stores of colours and fonts:
// the colour a constant stands for, the faces that stand in for the stored
// ones, the Qt font of a stored font, and how tall a line of text in a font
// is.

#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

namespace qt_backend {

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

// The Qt font for a stored font, its height multiplied by `scale`, in the
// family the face is drawn in (InstalledFamilyFor). A negative height is the
// character height, a positive one the whole cell (CellHeightOf).
QFont ToQFont(const TFont& font, double scale = 1.0);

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

}  // namespace qt_backend

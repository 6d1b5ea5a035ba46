#include "platform/Graphics.h"

#include "platform/Geometry.h"

#include <QApplication>
#include <QByteArray>
#include <QFontMetricsF>
#include <QPalette>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace Graphics {

QColor ColorOf(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case clBtnFace:
      return palette.color(QPalette::Button);
    case clWindowText:
      return palette.color(QPalette::WindowText);
    case clWindow:
      return palette.color(QPalette::Base);
    case clBtnText:
      return palette.color(QPalette::ButtonText);
    case clBlack:
      return QColor(0, 0, 0);
    case clWhite:
      return QColor(255, 255, 255);
  }
  return palette.color(QPalette::WindowText);
}

void InstallFontSubstitutions() {
  // Myriad is a narrow face: the narrow Liberation cut keeps a caption's
  // width, so text laid out centred in a frame stays centred.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Myriad Web"),
                             {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans Condensed")});
}

QFont TFont::ToQFont(double scale) const {
  // Pixel sizes stay from 1 to geometry::largestFontPixels whatever the
  // stored height and the scale.
  const auto pixels = [](double size) {
    return static_cast<int>(std::lround(std::clamp(size, 1.0, double{geometry::largestFontPixels})));
  };
  QFont font(Name);
  if (Height < 0) {
    font.setPixelSize(pixels(-Height * scale));
  } else {
    // A positive height is the whole cell, internal leading included.
    QFont probe(Name);
    probe.setPixelSize(100);
    const qreal cell = CellHeightOf(probe);
    font.setPixelSize(pixels(Height * scale * (cell > 0 ? 100.0 / cell : 1.0)));
  }
  font.setBold(Style.testFlag(fsBold));
  font.setItalic(Style.testFlag(fsItalic));
  font.setUnderline(Style.testFlag(fsUnderline));
  font.setStrikeOut(Style.testFlag(fsStrikeOut));
  return font;
}

qreal CellHeightOf(const QFont& font) {
  // The OS/2 table's Windows ascent and descent, in font units, at offsets 74
  // and 76 of every version of the table.
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
  const qreal unitsPerEm = raw.isValid() ? raw.unitsPerEm() : 0;
  if (os2.size() >= 78 && unitsPerEm > 0) {
    const auto winAscent = qFromBigEndian<quint16>(os2.constData() + 74);
    const auto winDescent = qFromBigEndian<quint16>(os2.constData() + 76);
    if (winAscent + winDescent > 0) return (winAscent + winDescent) * raw.pixelSize() / unitsPerEm;
  }
  // A font without those (a bitmap or Type 1 face): what Qt measures.
  return QFontMetricsF(font).height();
}

int TextHeightOf(const QFont& font) { return static_cast<int>(std::ceil(CellHeightOf(font) - 1e-3)); }

}  // namespace Graphics

#include "platform/Graphics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>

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

QFont TFont::ToQFont(double scale) const {
  QFont font(Name);
  if (Height < 0) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(-Height * scale))));
  } else {
    // A positive height is the whole cell, internal leading included.
    QFont probe(Name);
    probe.setPixelSize(100);
    const qreal cell = QFontMetricsF(probe).height();
    const double em = Height * scale * (cell > 0 ? 100.0 / cell : 1.0);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
  }
  font.setBold(Style.testFlag(fsBold));
  font.setItalic(Style.testFlag(fsItalic));
  font.setUnderline(Style.testFlag(fsUnderline));
  font.setStrikeOut(Style.testFlag(fsStrikeOut));
  return font;
}

}  // namespace Graphics

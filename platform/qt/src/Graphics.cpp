#include "platform/qt/Graphics.h"

#include "platform/Geometry.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPalette>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace qt_backend {

QColor ColorOf(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case Graphics::clBtnFace:
      return palette.color(QPalette::Button);
    case Graphics::clWindowText:
      return palette.color(QPalette::WindowText);
    case Graphics::clWindow:
      return palette.color(QPalette::Base);
    case Graphics::clBtnText:
      return palette.color(QPalette::ButtonText);
    case Graphics::clBlack:
      return QColor(0, 0, 0);
    case Graphics::clWhite:
      return QColor(255, 255, 255);
  }
  return palette.color(QPalette::WindowText);
}

namespace {

// The faces the descriptions name, each with the installed faces that stand
// in for it, the closest first.
struct StandIns {
  QString face;
  QStringList families;
};

const QList<StandIns>& StandInTable() {
  // Myriad is a narrow face: the narrow Liberation cut keeps a caption's
  // width, so text laid out centred in a frame stays centred.
  static const QList<StandIns> table{
      {QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
      {QStringLiteral("Myriad Web"),
       {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans Condensed")}},
  };
  return table;
}

}  // namespace

void InstallFontSubstitutions() {
  for (const StandIns& entry : StandInTable()) QFont::insertSubstitutions(entry.face, entry.families);
}

namespace {

// Whether `name` is among the installed `families`, which name a family that
// more than one foundry makes as "Family [Foundry]". QFontDatabase::hasFamily
// would first let fontconfig apply its substitution rules to the name, which
// costs as much as a few million instructions a name.
bool IsInstalled(const QStringList& families, const QString& name) {
  return std::any_of(families.begin(), families.end(), [&name](const QString& family) {
    return family.compare(name, Qt::CaseInsensitive) == 0 ||
           (family.size() > name.size() + 2 && family.startsWith(name, Qt::CaseInsensitive) &&
            family.at(name.size()) == QLatin1Char(' ') && family.at(name.size() + 1) == QLatin1Char('['));
  });
}

}  // namespace

QString InstalledFamilyFor(const QString& name) {
  const QStringList families = QFontDatabase::families();
  if (IsInstalled(families, name)) return name;
  const QStringList substitutes = QFont::substitutes(name);
  for (const QString& substitute : substitutes) {
    if (!IsInstalled(families, substitute)) continue;
    // Qt keeps substitutes in lower case; the table has the faces' own spelling.
    for (const StandIns& entry : StandInTable()) {
      for (const QString& family : entry.families) {
        if (family.compare(substitute, Qt::CaseInsensitive) == 0) return family;
      }
    }
    return substitute;
  }
  return name;
}

QFont ToQFont(const TFont& stored, double scale) {
  // Pixel sizes stay from 1 to geometry::largestFontPixels whatever the
  // stored height and the scale.
  const auto pixels = [](double size) {
    return static_cast<int>(std::lround(std::clamp(size, 1.0, double{geometry::largestFontPixels})));
  };
  // Made of the face Qt would draw anyway, not of the stored name (see
  // InstalledFamilyFor).
  const QString family = InstalledFamilyFor(QString::fromStdU16String(stored.Name));
  QFont font(family);
  if (stored.Height < 0) {
    font.setPixelSize(pixels(-stored.Height * scale));
  } else {
    // A positive height is the whole cell, internal leading included.
    QFont probe(family);
    probe.setPixelSize(100);
    const qreal cell = CellHeightOf(probe);
    font.setPixelSize(pixels(stored.Height * scale * (cell > 0 ? 100.0 / cell : 1.0)));
  }
  font.setBold(stored.Style.Contains(Graphics::fsBold));
  font.setItalic(stored.Style.Contains(Graphics::fsItalic));
  font.setUnderline(stored.Style.Contains(Graphics::fsUnderline));
  font.setStrikeOut(stored.Style.Contains(Graphics::fsStrikeOut));
  return font;
}

namespace {

// A face's Windows ascent and descent (the OS/2 table's usWinAscent and
// usWinDescent, at offsets 74 and 76 of every version of the table) in font
// units, with the units per em; all zero for a face without them (a bitmap or
// Type 1 face).
struct WindowsMetrics {
  quint16 ascent = 0;
  quint16 descent = 0;
  qreal unitsPerEm = 0;
  qreal pixelSize = 0;

  bool valid() const { return unitsPerEm > 0 && ascent + descent > 0; }
};

WindowsMetrics WindowsMetricsOf(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return {};
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() < 78) return {};
  return {qFromBigEndian<quint16>(os2.constData() + 74), qFromBigEndian<quint16>(os2.constData() + 76),
          static_cast<qreal>(raw.unitsPerEm()), raw.pixelSize()};
}

// Font units in pixels to Qt's precision, 1/64 pixel rounded down, as Qt
// scales a face's ascent and descent: where Qt measures by the same fields,
// the two agree to the bit.
qreal QtPixels(quint16 units, const WindowsMetrics& metrics) {
  return std::floor(units * metrics.pixelSize * 64 / metrics.unitsPerEm) / 64;
}

}  // namespace

qreal CellHeightOf(const QFont& font) {
  const WindowsMetrics metrics = WindowsMetricsOf(font);
  if (metrics.valid()) return (metrics.ascent + metrics.descent) * metrics.pixelSize / metrics.unitsPerEm;
  // A font without those: what Qt measures.
  return QFontMetricsF(font).height();
}

qreal BaselineShiftOf(const QFont& font, Qt::Alignment vertical) {
  const WindowsMetrics metrics = WindowsMetricsOf(font);
  if (!metrics.valid()) return 0;
  const QFontMetricsF qt(font);
  const qreal ascentShift = QtPixels(metrics.ascent, metrics) - qt.ascent();
  if (!(vertical & Qt::AlignVCenter)) return ascentShift;
  // Centred, the line's box (ascent plus descent) is centred: the baseline
  // moves by half the ascent's difference less half the descent's.
  return (ascentShift - (QtPixels(metrics.descent, metrics) - qt.descent())) / 2;
}

int TextHeightOf(const QFont& font) { return static_cast<int>(std::ceil(CellHeightOf(font) - 1e-3)); }

}  // namespace qt_backend

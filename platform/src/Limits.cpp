#include "platform/Limits.h"

namespace limits {

bool Limit::Allows(int value) const {
  for (int i = 0; i < rangeCount; ++i)
    if (value >= ranges[static_cast<std::size_t>(i)].lowest && value <= ranges[static_cast<std::size_t>(i)].highest)
      return true;
  return rangeCount == 0;
}

bool Limit::Allows(const QString& text) const { return !notBlank || !text.trimmed().isEmpty(); }

QString positionWords(const Limit& limit) {
  return QStringLiteral("a position from %1 to %2 pixels").arg(limit.ranges[0].lowest).arg(limit.ranges[0].highest);
}

QString sizeWords(const Limit& limit) {
  return QStringLiteral("a size from %1 to %2 pixels").arg(limit.ranges[0].lowest).arg(limit.ranges[0].highest);
}

QString densityWords(const Limit& limit) {
  return QStringLiteral("a screen density from %1 to %2 pixels per inch")
      .arg(limit.ranges[0].lowest)
      .arg(limit.ranges[0].highest);
}

QString textHeightWords(const Limit& limit) {
  return QStringLiteral("a text height in pixels above %1").arg(limit.ranges[0].lowest - 1);
}

QString tabOrderWords(const Limit& limit) {
  return QStringLiteral("a whole number not below %1").arg(limit.ranges[0].lowest);
}

QString fontHeightWords(const Limit&) {
  return QStringLiteral(
      "a character height in pixels as a negative number (-11 is 8 points at 96 pixels per inch), or a cell "
      "height as a positive one");
}

QString faceNameWords(const Limit&) { return QStringLiteral("the name of a font face"); }

}  // namespace limits

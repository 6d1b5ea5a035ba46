/*
 * Checks numbers and texts against a Limit and puts limits into English phrases. The phrases that
 * quote bounds take them from the same ranges the number check reads, so a changed bound changes
 * both.
 */
#include "platform/Limits.h"

#include <algorithm>

namespace limits {

// Both ends of a range are allowed, and one matching range is enough; a value in the gap between
// two ranges is refused. Entries from rangeCount on are ignored.
bool Limit::Allows(int value) const {
  if (rangeCount == 0) return true;  // a limit on texts only
  const auto end = ranges.begin() + rangeCount;
  return std::any_of(ranges.begin(), end, [value](const Range& r) { return value >= r.lowest && value <= r.highest; });
}

// Under notBlank, a text of nothing but whitespace counts as empty.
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
  // "Above" excludes the number it names, hence the minus one: a lowest of 1 reads "above 0".
  return QStringLiteral("a text height in pixels above %1").arg(limit.ranges[0].lowest - 1);
}

QString tabOrderWords(const Limit& limit) {
  return QStringLiteral("a whole number not below %1").arg(limit.ranges[0].lowest);
}

// Needs both ranges filled, in that order. In the example, 8 * 96 / 72 is 10.67, rounded to 11.
QString fontHeightWords(const Limit& limit) {
  // ranges[0] holds the negative heights, ranges[1] the positive ones.
  return QStringLiteral(
             "a character height as a negative number of pixels from %1 to %2 (-11 is 8 points at 96 pixels per "
             "inch), or a cell height as a positive one from %3 to %4")
      .arg(limit.ranges[0].lowest)
      .arg(limit.ranges[0].highest)
      .arg(limit.ranges[1].lowest)
      .arg(limit.ranges[1].highest);
}

QString faceNameWords(const Limit&) { return QStringLiteral("the name of a font face"); }

}  // namespace limits

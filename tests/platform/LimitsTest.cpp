// The limits a description's properties name: every class info of the
// toolkit's classes names a declared limit, and each limit takes exactly its
// ranges.

#include "platform/Forms.h"
#include "platform/Limits.h"

#include <gtest/gtest.h>

#include <QMetaClassInfo>

#include <string>

namespace {

// The classes whose properties a description stores, and the font gadget.
const QMetaObject* const kPublishing[] = {&TForm::staticMetaObject,  &TEdit::staticMetaObject,
                                          &TLabel::staticMetaObject, &TButton::staticMetaObject,
                                          &TBevel::staticMetaObject, &TFont::staticMetaObject};

TEST(Limits, EveryClassInfoOfAPropertyNamesADeclaredLimit) {
  for (const QMetaObject* meta : kPublishing) {
    // classInfoCount() includes inherited entries, so starting at classInfoOffset() checks just
    // those the class itself declares; infos of a base class are covered when that base is in
    // kPublishing too.
    for (int i = meta->classInfoOffset(); i < meta->classInfoCount(); ++i) {
      const QMetaClassInfo info = meta->classInfo(i);
      SCOPED_TRACE(std::string(meta->className()) + "." + info.name());
      // indexOfProperty() searches inherited properties as well and gives -1 for an unknown name,
      // so a class may set a limit on a property that its base declares.
      EXPECT_GE(meta->indexOfProperty(info.name()), 0) << "a class info not named after a property";
      EXPECT_NE(limits::Find(info.value()), nullptr) << "names the undeclared limit " << info.value();
    }
  }
}

// One row of kEdges: a limit's name, a value at or next to an end of its range, and whether the
// limit takes it.
struct Edge {
  const char* limit;
  int value;
  bool allowed;
};

class LimitEdges : public testing::TestWithParam<Edge> {};

TEST_P(LimitEdges, AllowExactlyTheirRanges) {
  const limits::Limit* limit = limits::Find(GetParam().limit);
  // Ends the test here for an unknown name, before the pointer is used below.
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->Allows(GetParam().value), GetParam().allowed);
}

// Each end is tested from both sides. fontHeight has a gap in the middle: -1 and 1 are allowed, 0
// is not. For textHeight and tabOrder just the lower end is listed.
const Edge kEdges[] = {
    {"position", geometry::lowestPosition - 1, false},
    {"position", geometry::lowestPosition, true},
    {"position", geometry::highestPosition, true},
    {"position", geometry::highestPosition + 1, false},
    {"size", -1, false},
    {"size", 0, true},
    {"size", geometry::largestSize, true},
    {"size", geometry::largestSize + 1, false},
    {"density", geometry::lowestDensity - 1, false},
    {"density", geometry::lowestDensity, true},
    {"density", geometry::highestDensity, true},
    {"density", geometry::highestDensity + 1, false},
    {"textHeight", 0, false},
    {"textHeight", 1, true},
    {"tabOrder", -1, false},
    {"tabOrder", 0, true},
    {"fontHeight", -geometry::largestFontHeight - 1, false},
    {"fontHeight", -geometry::largestFontHeight, true},
    {"fontHeight", -1, true},
    {"fontHeight", 0, false},
    {"fontHeight", 1, true},
    {"fontHeight", geometry::largestFontHeight, true},
    {"fontHeight", geometry::largestFontHeight + 1, false},
};

// GoogleTest accepts only letters, digits and underscores in these names, so a minus sign is
// spelled out: {"size", -1} becomes "size_minus_1" and {"size", 0} becomes "size_0". Names must
// also be unique, so no limit and value pair may be listed twice.
INSTANTIATE_TEST_SUITE_P(Ends, LimitEdges, testing::ValuesIn(kEdges), [](const testing::TestParamInfo<Edge>& param) {
  const int value = param.param.value;
  return std::string(param.param.limit) + (value < 0 ? "_minus_" : "_") + std::to_string(value < 0 ? -value : value);
});

TEST(Limits, TextsLimitedToNotBlank) {
  const limits::Limit* face = limits::Find("faceName");
  ASSERT_NE(face, nullptr);
  // A space and a tab make a text that is not empty but still blank.
  EXPECT_FALSE(face->Allows(QStringLiteral(" \t")));
  EXPECT_TRUE(face->Allows(QStringLiteral("Liberation Sans")));
  EXPECT_TRUE(limits::Find("position")->Allows(QString()));  // a number's limit says nothing of texts
}

}  // namespace

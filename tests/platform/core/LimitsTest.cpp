// The limits a description's properties name: each published property of the
// toolkit's classes is limited as its values must be (and by a limit declared
// in Limits.h), and each limit takes exactly its ranges.

#include "CoreTest.h"
#include "platform/Forms.h"
#include "platform/Limits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The limit each stored property has, by class and property ("Font.Height"
// for a part of the font); every other published property has none.
const std::map<std::string, std::map<std::string, std::string>> kLimited = {
    {"TForm",
     {{"Left", "position"},
      {"Top", "position"},
      {"Width", "size"},
      {"Height", "size"},
      {"PixelsPerInch", "density"},
      {"TextHeight", "textHeight"},
      {"Font.Height", "fontHeight"},
      {"Font.Name", "faceName"}}},
    {"TEdit",
     {{"Left", "position"},
      {"Top", "position"},
      {"Width", "size"},
      {"Height", "size"},
      {"TabOrder", "tabOrder"},
      {"Font.Height", "fontHeight"},
      {"Font.Name", "faceName"}}},
    {"TLabel",
     {{"Left", "position"},
      {"Top", "position"},
      {"Width", "size"},
      {"Height", "size"},
      {"Font.Height", "fontHeight"},
      {"Font.Name", "faceName"}}},
    {"TButton",
     {{"Left", "position"},
      {"Top", "position"},
      {"Width", "size"},
      {"Height", "size"},
      {"TabOrder", "tabOrder"},
      {"Font.Height", "fontHeight"},
      {"Font.Name", "faceName"}}},
    {"TBevel", {{"Left", "position"}, {"Top", "position"}, {"Width", "size"}, {"Height", "size"}}},
};

const published::Class& (*const kPublishing[])() = {&TForm::StaticClass, &TEdit::StaticClass, &TLabel::StaticClass,
                                                    &TButton::StaticClass, &TBevel::StaticClass};

// The name of a limit that is one of those Limits.h declares; "" for none,
// "undeclared" for any other.
std::string nameOf(const limits::Limit* limit) {
  if (!limit) return "";
  for (const limits::Limit& declared : limits::kLimits)
    if (&declared == limit) return std::string(declared.name);
  return "undeclared";
}

TEST(Limits, EachStoredPropertyHasItsLimit) {
  for (const auto classOf : kPublishing) {
    const published::Class& meta = classOf();
    SCOPED_TRACE(meta.Name());
    std::map<std::string, std::string> limited;
    for (const published::Property* property : meta.Properties()) {
      if (property->kind == published::Kind::Font) {
        for (const published::FontPart& part : published::FontParts())
          if (part.limit) limited[std::string(property->name) + "." + std::string(part.name)] = nameOf(part.limit);
      } else if (property->limit) {
        limited[std::string(property->name)] = nameOf(property->limit);
      }
    }
    EXPECT_EQ(limited, kLimited.at(meta.Name()));
  }
}

struct Edge {
  const char* limit;
  int value;
  bool allowed;
};

class LimitEdges : public testing::TestWithParam<Edge> {};

TEST_P(LimitEdges, AllowExactlyTheirRanges) {
  const limits::Limit* limit = limits::Find(GetParam().limit);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->Allows(GetParam().value), GetParam().allowed);
}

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
    {"textHeight", limits::largestInt, true},
    {"tabOrder", -1, false},
    {"tabOrder", 0, true},
    {"tabOrder", limits::largestInt, true},
    {"fontHeight", -geometry::largestFontHeight - 1, false},
    {"fontHeight", -geometry::largestFontHeight, true},
    {"fontHeight", -1, true},
    {"fontHeight", 0, false},
    {"fontHeight", 1, true},
    {"fontHeight", geometry::largestFontHeight, true},
    {"fontHeight", geometry::largestFontHeight + 1, false},
};

INSTANTIATE_TEST_SUITE_P(Ends, LimitEdges, testing::ValuesIn(kEdges), [](const testing::TestParamInfo<Edge>& param) {
  const int value = param.param.value;
  return std::string(param.param.limit) + (value < 0 ? "_minus_" : "_") + std::to_string(value < 0 ? -value : value);
});

TEST(Limits, TextsLimitedToNotBlank) {
  const limits::Limit* face = limits::Find("faceName");
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->Allows(u" \t"));
  EXPECT_FALSE(face->Allows(u""));
  EXPECT_FALSE(face->Allows(u"\u3000\u00a0"));  // ideographic and no-break spaces are white space too
  EXPECT_TRUE(face->Allows(u"Liberation Sans"));
  EXPECT_TRUE(limits::Find("position")->Allows(u""));  // a number's limit says nothing of texts
}

}  // namespace

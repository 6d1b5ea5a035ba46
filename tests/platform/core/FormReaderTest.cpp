// The reader of stored form descriptions: what a well-formed description turns
// into, and the message each malformed one gives (read through a form, as a
// program reads it).

#include "DescriptionErrors.h"
#include "platform/FormReader.h"

#include <gtest/gtest.h>

#include <string>

TEST_P(DescriptionErrors, NameResourceLineAndWhatWasExpected) {
  EXPECT_EQ(LoadError(u16(GetParam().description)), GetParam().message);
}

namespace {

TEST(FormReader, ReadsObjectsPropertiesAndLinesInStoredOrder) {
  const FormObject root = ReadFormDescription(
      u"object Form1: TForm1\n"
      u"  Left = 334\n"
      u"  Caption = 'Form1'\n"
      u"  object Edit1: TEdit\n"
      u"    Text = 'android'\n"
      u"    OnChange = Edit1Change\n"
      u"  end\n"
      u"  Font.Style = [fsBold]\n"
      u"  object Label1: TLabel\n"
      u"  end\n"
      u"end\n",
      u"TFORM1");
  EXPECT_EQ(str(root.name), "Form1");
  EXPECT_EQ(str(root.className), "TForm1");
  EXPECT_EQ(root.line, 1);
  ASSERT_EQ(root.properties.size(), 3u);
  EXPECT_EQ(str(root.properties[0].name), "Left");
  EXPECT_EQ(root.properties[0].line, 2);
  EXPECT_EQ(str(root.properties[1].name), "Caption");
  EXPECT_EQ(str(root.properties[2].name), "Font.Style");
  EXPECT_EQ(root.properties[2].line, 8);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(str(root.children[0].name), "Edit1");
  EXPECT_EQ(str(root.children[0].className), "TEdit");
  EXPECT_EQ(root.children[0].line, 4);
  ASSERT_EQ(root.children[0].properties.size(), 2u);
  EXPECT_EQ(str(root.children[0].properties[0].name), "Text");
  EXPECT_EQ(str(root.children[0].properties[1].name), "OnChange");
  EXPECT_EQ(str(root.children[1].name), "Label1");
  EXPECT_TRUE(root.children[1].properties.empty());
}

struct ValueCase {
  const char* name;
  const char* source;  // right-hand side of "X = ...", UTF-8
  FormValue::Kind kind;
  int integer;
  const char* text;   // String / Identifier, UTF-8
  const char* items;  // Set, joined with '|'
};

class FormReaderValues : public testing::TestWithParam<ValueCase> {};

TEST_P(FormReaderValues, ReadsEachKindOfValue) {
  const ValueCase& c = GetParam();
  const FormObject root = ReadFormDescription(u"object F: TF\n  X = " + u16(c.source) + u"\nend\n", u"TF");
  ASSERT_EQ(root.properties.size(), 1u);
  const FormValue& v = root.properties[0].value;
  EXPECT_EQ(v.kind, c.kind);
  EXPECT_EQ(v.line, 2);
  switch (c.kind) {
    case FormValue::Kind::Integer:
      EXPECT_EQ(v.integer, c.integer);
      break;
    case FormValue::Kind::String:
    case FormValue::Kind::Identifier:
      EXPECT_EQ(str(v.text), c.text);
      break;
    case FormValue::Kind::Set: {
      std::string joined;
      for (const std::u16string& item : v.items) joined += (joined.empty() ? "" : "|") + str(item);
      EXPECT_EQ(joined, c.items);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormReaderValues,
    testing::Values(ValueCase{"positive", "334", FormValue::Kind::Integer, 334, "", ""},
                    ValueCase{"negative", "-11", FormValue::Kind::Integer, -11, "", ""},
                    ValueCase{"explicit_plus", "+7", FormValue::Kind::Integer, 7, "", ""},
                    ValueCase{"smallest_int", "-2147483648", FormValue::Kind::Integer, -2147483647 - 1, "", ""},
                    ValueCase{"largest_int", "2147483647", FormValue::Kind::Integer, 2147483647, "", ""},
                    ValueCase{"string", "'Form1'", FormValue::Kind::String, 0, "Form1", ""},
                    ValueCase{"leading_spaces_kept", "'    result'", FormValue::Kind::String, 0, "    result", ""},
                    ValueCase{"doubled_quote", "'It''s'", FormValue::Kind::String, 0, "It's", ""},
                    ValueCase{"only_a_quote", "''''", FormValue::Kind::String, 0, "'", ""},
                    ValueCase{"empty_string", "''", FormValue::Kind::String, 0, "", ""},
                    ValueCase{"unicode_string", "'\xc3\xa9\xd0\xb6\xf0\x9f\x98\x80'", FormValue::Kind::String, 0,
                              "\xc3\xa9\xd0\xb6\xf0\x9f\x98\x80", ""},
                    ValueCase{"identifier", "clBtnFace", FormValue::Kind::Identifier, 0, "clBtnFace", ""},
                    ValueCase{"empty_set", "[]", FormValue::Kind::Set, 0, "", ""},
                    ValueCase{"one_item", "[fsBold]", FormValue::Kind::Set, 0, "", "fsBold"},
                    ValueCase{"items_with_spaces", "[ fsBold ,fsItalic,  fsUnderline ]", FormValue::Kind::Set, 0, "",
                              "fsBold|fsItalic|fsUnderline"}),
    [](const testing::TestParamInfo<ValueCase>& param) { return std::string(param.param.name); });

TEST(FormReader, KeywordsIgnoreCaseAndCrLfLineEndsCount) {
  const FormObject root = ReadFormDescription(u"OBJECT F: TF\r\n  X = 1\r\n  Object E: TEdit\r\n  END\r\nEnd", u"TF");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].line, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, DescriptionErrors,
    testing::Values(
        Malformed{"empty", "",
                  "Form resource TTESTFORM, line 1: expected 'object' at the start of the description but found the "
                  "end of the description"},
        Malformed{"no_object_keyword", "form TestForm: TTestForm\nend\n",
                  "Form resource TTESTFORM, line 1: expected 'object' at the start of the description but found "
                  "'form'"},
        Malformed{"no_class", "object TestForm\n  Left = 1\nend\n",
                  "Form resource TTESTFORM, line 2: expected ':' and a class name after the object name TestForm "
                  "but found 'Left'"},
        Malformed{"no_equals", "object TestForm: TTestForm\n  Left 1\nend\n",
                  "Form resource TTESTFORM, line 2: expected '=' after the property name Left but found '1'"},
        Malformed{"no_value", "object TestForm: TTestForm\n  Left =\nend\n",
                  "Form resource TTESTFORM, line 3: expected a value for Left (a number, a 'string', a name or a "
                  "[set]) but found 'end'"},
        Malformed{"unterminated_string", "object TestForm: TTestForm\n  Caption = 'Form1\nend\n",
                  "Form resource TTESTFORM, line 2: unterminated string; expected a closing ' before the end of "
                  "the line"},
        Malformed{"stray_character", "object TestForm: TTestForm\n  Left = 1\n  # comment\nend\n",
                  "Form resource TTESTFORM, line 3: unexpected character '#'; expected a name, a number, a "
                  "'string', '=', ':', '[', ']' or ','"},
        Malformed{"unclosed_set", "object TestForm: TTestForm\n  Font.Style = [fsBold\nend\n",
                  "Form resource TTESTFORM, line 3: expected ',' or ']' in the set of Font.Style but found 'end'"},
        Malformed{"number_in_set", "object TestForm: TTestForm\n  Font.Style = [1]\nend\n",
                  "Form resource TTESTFORM, line 2: expected a name in the set of Font.Style but found '1'"},
        Malformed{"number_too_big", "object TestForm: TTestForm\n  Left = 2147483648\nend\n",
                  "Form resource TTESTFORM, line 2: the number 2147483648 for Left is out of range; expected a "
                  "whole number from -2147483648 to 2147483647"},
        Malformed{"missing_end", "object TestForm: TTestForm\n  Left = 1\n",
                  "Form resource TTESTFORM, line 3: expected 'end' to close object TestForm (opened at line 1) but "
                  "found the end of the description"},
        Malformed{"missing_inner_end", "object TestForm: TTestForm\n  object Edit1: TEdit\n    Left = 1\nend\n",
                  "Form resource TTESTFORM, line 5: expected 'end' to close object TestForm (opened at line 1) but "
                  "found the end of the description"},
        Malformed{"trailing_text", "object TestForm: TTestForm\nend\nend\n",
                  "Form resource TTESTFORM, line 3: expected nothing after the final 'end' but found 'end'"},
        Malformed{"trailing_object", "object TestForm: TTestForm\nend\nobject Other: TTestForm\nend\n",
                  "Form resource TTESTFORM, line 3: expected nothing after the final 'end' but found 'object'"}),
    MalformedName());

// Numbers are written with 0-9 only, and every kind of line end counts.
INSTANTIATE_TEST_SUITE_P(
    Text, DescriptionErrors,
    testing::Values(
        Malformed{"arabic_indic_digit", "object TestForm: TTestForm\n  Left = \u0663\nend\n",
                  "Form resource TTESTFORM, line 2: the digit '\u0663' (U+0663) is not one of 0-9; expected a "
                  "number written with the digits 0 to 9"},
        Malformed{"signed_full_width_digits", "object TestForm: TTestForm\n  Left = -\uff11\uff12\nend\n",
                  "Form resource TTESTFORM, line 2: the digit '\uff11' (U+FF11) is not one of 0-9; expected a "
                  "number written with the digits 0 to 9"},
        Malformed{"digit_outside_the_basic_plane", "object TestForm: TTestForm\n  Left = \U0001D7D9\nend\n",
                  "Form resource TTESTFORM, line 2: the digit '\U0001D7D9' (U+1D7D9) is not one of 0-9; expected "
                  "a number written with the digits 0 to 9"},
        Malformed{"character_outside_the_basic_plane", "object TestForm: TTestForm\n  Left = \U0001F600\nend\n",
                  "Form resource TTESTFORM, line 2: unexpected character '\U0001F600'; expected a name, a number, a "
                  "'string', '=', ':', '[', ']' or ','"},
        Malformed{"foreign_digit_after_ascii", "object TestForm: TTestForm\n  Left = 1\u0663\nend\n",
                  "Form resource TTESTFORM, line 2: the digit '\u0663' (U+0663) is not one of 0-9; expected a "
                  "number written with the digits 0 to 9"},
        Malformed{"cr_only_line_ends", "object TestForm: TTestForm\r  Left = 1\r  Colour = clBtnFace\rend\r",
                  "Form resource TTESTFORM, line 3: unknown property Colour of TestForm (TTestForm); expected one "
                  "of Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, Font.Height, Font.Name, "
                  "Font.Style, OldCreateOrder, PixelsPerInch, TextHeight"},
        Malformed{"mixed_line_ends", "object TestForm: TTestForm\r\n  Left = 1\r\r\n  Top = x\nend\n",
                  "Form resource TTESTFORM, line 4: bad value x for Top of TestForm (TTestForm); expected a whole "
                  "number"},
        Malformed{"cr_line_end_in_string", "object TestForm: TTestForm\r  Caption = 'Form1\r'\rend\r",
                  "Form resource TTESTFORM, line 2: unterminated string; expected a closing ' before the end of "
                  "the line"}),
    MalformedName());

// `levels` objects, each inside the one before, one per line, then as many
// 'end' lines.
std::u16string nested(int levels, const std::u16string& head = u"object a: T") {
  std::u16string text;
  for (int i = 0; i < levels; ++i) text += head + u"\n";
  for (int i = 0; i < levels; ++i) text += u"end\n";
  return text;
}

class FormReaderNesting : public CoreTest {};

TEST_F(FormReaderNesting, IsBoundedLongBeforeTheStack) {
  // Up to the bound the reader builds the tree; the loader then refuses a
  // third level with its own message.
  FormObject root = ReadFormDescription(nested(32), u"TF");
  int depth = 1;
  for (const FormObject* o = &root; !o->children.empty(); o = &o->children.front()) ++depth;
  EXPECT_EQ(depth, 32);

  const std::string tooDeep =
      "Form resource TF, line 33: an object nested 33 levels deep; expected at most 32 levels (a form holds "
      "controls, a control holds no objects): close each object with 'end'";
  for (int levels : {33, 3000, 4000, 100000}) {
    SCOPED_TRACE(levels);
    try {
      ReadFormDescription(nested(levels), u"TF");
      ADD_FAILURE() << "read without error";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.what(), tooDeep);
      EXPECT_EQ(e.Line(), 33);
      EXPECT_EQ(e.Resource(), u"TF");
    }
  }
  // The same through the public loading entry, which used to run out of stack.
  EXPECT_EQ(LoadError(nested(4000, u"object TestForm: TTestForm")),
            "Form resource TTESTFORM, line 33: an object nested 33 levels deep; expected at most 32 levels (a "
            "form holds controls, a control holds no objects): close each object with 'end'");
}

}  // namespace

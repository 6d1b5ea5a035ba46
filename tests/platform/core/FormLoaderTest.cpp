// The form loader: what it refuses in a well-formed description and the
// message it gives, what it accepts at the edges of the stored ranges, and how
// a form finds its stored description.

#include "DescriptionErrors.h"
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_backend::PeerOf;

INSTANTIATE_TEST_SUITE_P(
    Meaning, DescriptionErrors,
    testing::Values(
        Malformed{"other_form_class", "object Form1: TForm1\nend\n",
                  "Form resource TTESTFORM, line 1: the description is of class TForm1 but the form is a "
                  "TTestForm; expected 'object <name>: TTestForm'"},
        Malformed{"unknown_class", "object TestForm: TTestForm\n  object Memo1: TMemo\n  end\nend\n",
                  "Form resource TTESTFORM, line 2: unknown class TMemo of object Memo1; expected TEdit, TLabel, "
                  "TButton or TBevel"},
        Malformed{"form_class_for_a_control", "object TestForm: TTestForm\n  object Inner: TTestForm\n  end\nend\n",
                  "Form resource TTESTFORM, line 2: unknown class TTestForm of object Inner; expected TEdit, "
                  "TLabel, TButton or TBevel"},
        Malformed{"unknown_form_property", "object TestForm: TTestForm\n  Colour = clBtnFace\nend\n",
                  "Form resource TTESTFORM, line 2: unknown property Colour of TestForm (TTestForm); expected one "
                  "of Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, Font.Height, Font.Name, "
                  "Font.Style, OldCreateOrder, PixelsPerInch, TextHeight"},
        Malformed{"property_in_other_case", "object TestForm: TTestForm\n  left = 1\nend\n",
                  "Form resource TTESTFORM, line 2: unknown property left of TestForm (TTestForm); expected one "
                  "of Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, Font.Height, Font.Name, "
                  "Font.Style, OldCreateOrder, PixelsPerInch, TextHeight"},
        Malformed{"font_as_a_whole", "object TestForm: TTestForm\n  Font = 'MS Sans Serif'\nend\n",
                  "Form resource TTESTFORM, line 2: unknown property Font of TestForm (TTestForm); expected one "
                  "of Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, Font.Height, Font.Name, "
                  "Font.Style, OldCreateOrder, PixelsPerInch, TextHeight"},
        Malformed{"unknown_font_part", "object TestForm: TTestForm\n  Font.Size = 8\nend\n",
                  "Form resource TTESTFORM, line 2: unknown property Font.Size of TestForm (TTestForm); expected "
                  "one of Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, Font.Height, "
                  "Font.Name, Font.Style, OldCreateOrder, PixelsPerInch, TextHeight"},
        Malformed{"caption_of_an_edit",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n    Caption = 'x'\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown property Caption of Edit1 (TEdit); expected one of "
                  "Left, Top, Width, Height, Text, Font.Charset, Font.Color, Font.Height, Font.Name, Font.Style, "
                  "ParentFont, TabOrder, OnChange"},
        Malformed{"tab_order_of_a_label",
                  "object TestForm: TTestForm\n  object Label1: TLabel\n    TabOrder = 0\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown property TabOrder of Label1 (TLabel); expected one of "
                  "Left, Top, Width, Height, Caption, Font.Charset, Font.Color, Font.Height, Font.Name, "
                  "Font.Style, ParentFont"},
        Malformed{"font_of_a_bevel",
                  "object TestForm: TTestForm\n  object Bevel1: TBevel\n    Font.Height = -11\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown property Font.Height of Bevel1 (TBevel); expected one "
                  "of Left, Top, Width, Height"},
        Malformed{"string_for_a_number", "object TestForm: TTestForm\n  Left = '334'\nend\n",
                  "Form resource TTESTFORM, line 2: bad value '334' for Left of TestForm (TTestForm); expected a "
                  "whole number"},
        Malformed{"negative_width", "object TestForm: TTestForm\n  Width = -5\nend\n",
                  "Form resource TTESTFORM, line 2: bad value -5 for Width of TestForm (TTestForm); expected a "
                  "size from 0 to 32767 pixels"},
        Malformed{"name_for_a_string", "object TestForm: TTestForm\n  Caption = Form1\nend\n",
                  "Form resource TTESTFORM, line 2: bad value Form1 for Caption of TestForm (TTestForm); expected "
                  "a 'quoted string'"},
        Malformed{"unknown_colour", "object TestForm: TTestForm\n  Color = clPurple\nend\n",
                  "Form resource TTESTFORM, line 2: bad value clPurple for Color of TestForm (TTestForm); expected "
                  "a colour: clBtnFace, clWindowText, clWindow, clBtnText, clBlack or clWhite"},
        Malformed{"colour_in_other_case", "object TestForm: TTestForm\n  Color = clbtnface\nend\n",
                  "Form resource TTESTFORM, line 2: bad value clbtnface for Color of TestForm (TTestForm); "
                  "expected a colour: clBtnFace, clWindowText, clWindow, clBtnText, clBlack or clWhite"},
        Malformed{"unknown_charset", "object TestForm: TTestForm\n  Font.Charset = KLINGON_CHARSET\nend\n",
                  "Form resource TTESTFORM, line 2: bad value KLINGON_CHARSET for Font.Charset of TestForm "
                  "(TTestForm); expected a character set: DEFAULT_CHARSET, ANSI_CHARSET, SYMBOL_CHARSET, "
                  "OEM_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET, TURKISH_CHARSET or "
                  "BALTIC_CHARSET"},
        Malformed{"zero_font_height", "object TestForm: TTestForm\n  Font.Height = 0\nend\n",
                  "Form resource TTESTFORM, line 2: bad value 0 for Font.Height of TestForm (TTestForm); expected "
                  "a character height as a negative number of pixels from -1000 to -1 (-11 is 8 points at 96 "
                  "pixels per inch), or a cell height as a positive one from 1 to 1000"},
        Malformed{"font_height_one_below", "object TestForm: TTestForm\n  Font.Height = -1001\nend\n",
                  "Form resource TTESTFORM, line 2: bad value -1001 for Font.Height of TestForm (TTestForm); "
                  "expected a character height as a negative number of pixels from -1000 to -1 (-11 is 8 points "
                  "at 96 pixels per inch), or a cell height as a positive one from 1 to 1000"},
        Malformed{"font_height_one_above",
                  "object TestForm: TTestForm\n  object Label1: TLabel\n    Font.Height = 1001\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: bad value 1001 for Font.Height of Label1 (TLabel); expected a "
                  "character height as a negative number of pixels from -1000 to -1 (-11 is 8 points at 96 pixels "
                  "per inch), or a cell height as a positive one from 1 to 1000"},
        Malformed{"blank_face_name", "object TestForm: TTestForm\n  Font.Name = '  '\nend\n",
                  "Form resource TTESTFORM, line 2: bad value '  ' for Font.Name of TestForm (TTestForm); expected "
                  "the name of a font face"},
        Malformed{"unknown_style", "object TestForm: TTestForm\n  Font.Style = [fsBold, fsBlink]\nend\n",
                  "Form resource TTESTFORM, line 2: bad value [fsBold, fsBlink] for Font.Style of TestForm "
                  "(TTestForm); expected a set of font styles from fsBold, fsItalic, fsUnderline and fsStrikeOut"},
        Malformed{"style_not_a_set", "object TestForm: TTestForm\n  Font.Style = fsBold\nend\n",
                  "Form resource TTESTFORM, line 2: bad value fsBold for Font.Style of TestForm (TTestForm); "
                  "expected a set of font styles such as [fsBold, fsItalic]"},
        Malformed{"number_for_a_boolean", "object TestForm: TTestForm\n  OldCreateOrder = 0\nend\n",
                  "Form resource TTESTFORM, line 2: bad value 0 for OldCreateOrder of TestForm (TTestForm); "
                  "expected True or False"},
        Malformed{"boolean_in_other_case", "object TestForm: TTestForm\n  OldCreateOrder = false\nend\n",
                  "Form resource TTESTFORM, line 2: bad value false for OldCreateOrder of TestForm (TTestForm); "
                  "expected True or False"},
        Malformed{"zero_pixels_per_inch", "object TestForm: TTestForm\n  PixelsPerInch = 0\nend\n",
                  "Form resource TTESTFORM, line 2: bad value 0 for PixelsPerInch of TestForm (TTestForm); "
                  "expected a screen density from 24 to 960 pixels per inch"},
        Malformed{"zero_text_height", "object TestForm: TTestForm\n  TextHeight = 0\nend\n",
                  "Form resource TTESTFORM, line 2: bad value 0 for TextHeight of TestForm (TTestForm); expected "
                  "a text height in pixels above 0"},
        Malformed{"negative_tab_order",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n    TabOrder = -1\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: bad value -1 for TabOrder of Edit1 (TEdit); expected a whole "
                  "number not below 0"},
        Malformed{"unknown_handler",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = Button1Clik\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler Button1Clik for OnClick of Button1 (TButton); "
                  "expected a published handler 'void Button1Clik(TObject* Sender)' in TTestForm"},
        Malformed{"handler_in_other_case",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = button1click\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler button1click for OnClick of Button1 (TButton); "
                  "expected a published handler 'void button1click(TObject* Sender)' in TTestForm"},
        Malformed{"handler_with_other_parameters",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n    OnChange = Resize\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler Resize for OnChange of Edit1 (TEdit); expected "
                  "a published handler 'void Resize(TObject* Sender)' in TTestForm"},
        Malformed{"handler_of_the_toolkit",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = Close\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler Close for OnClick of Button1 (TButton); "
                  "expected a published handler 'void Close(TObject* Sender)' in TTestForm"},
        Malformed{"string_for_a_handler",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = 'Button1Click'\n  end\n"
                  "end\n",
                  "Form resource TTESTFORM, line 3: bad value 'Button1Click' for OnClick of Button1 (TButton); "
                  "expected the name of a handler method of the form"},
        Malformed{"dotted_name_for_a_handler",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = Form1.Button1Click\n  end\n"
                  "end\n",
                  "Form resource TTESTFORM, line 3: bad value Form1.Button1Click for OnClick of Button1 (TButton); "
                  "expected the name of a handler method of the form"},
        Malformed{"field_of_another_class", "object TestForm: TTestForm\n  object Edit1: TLabel\n  end\nend\n",
                  "Form resource TTESTFORM, line 2: the field Edit1 of TTestForm holds a TEdit but the description "
                  "makes a TLabel; expected 'object Edit1: TEdit'"},
        Malformed{"same_name_twice",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n  end\n  object Edit1: TEdit\n  end\nend\n",
                  "Form resource TTESTFORM, line 4: a second object named Edit1; expected every object to have its "
                  "own name"},
        Malformed{"control_named_as_the_form", "object TestForm: TTestForm\n  object TestForm: TLabel\n  end\nend\n",
                  "Form resource TTESTFORM, line 2: a second object named TestForm; expected every object to have "
                  "its own name"},
        Malformed{"form_without_its_controls", "object TestForm: TTestForm\n  Caption = 'Empty'\nend\n",
                  "Form resource TTESTFORM, line 1: the fields Edit1, Edit2, Label1, Button1 and Bevel1 of "
                  "TTestForm have no object; the description has no objects; expected 'object Edit1: TEdit', "
                  "'object Edit2: TEdit', 'object Label1: TLabel', 'object Button1: TButton' and 'object Bevel1: "
                  "TBevel' inside TestForm"},
        Malformed{"object_inside_a_control",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n    object Label1: TLabel\n    end\n  end\n"
                  "end\n",
                  "Form resource TTESTFORM, line 3: Edit1 (TEdit) cannot hold other objects; expected 'end' "
                  "closing Edit1"}),
    MalformedName());

// Coordinates a screen cannot hold are refused before any arithmetic is done
// on them, whichever property comes first.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, DescriptionErrors,
    testing::Values(
        Malformed{"control_top_smallest_int",
                  "object TestForm: TTestForm\n  object Label1: TLabel\n    Left = 5\n    Top = -2147483648\n"
                  "  end\nend\n",
                  "Form resource TTESTFORM, line 4: bad value -2147483648 for Top of Label1 (TLabel); expected a "
                  "position from -32768 to 32767 pixels"},
        Malformed{"form_left_smallest_int", "object TestForm: TTestForm\n  Width = 10\n  Left = -2147483648\nend\n",
                  "Form resource TTESTFORM, line 3: bad value -2147483648 for Left of TestForm (TTestForm); "
                  "expected a position from -32768 to 32767 pixels"},
        Malformed{"form_width_largest_int", "object TestForm: TTestForm\n  Left = 1\n  Width = 2147483647\nend\n",
                  "Form resource TTESTFORM, line 3: bad value 2147483647 for Width of TestForm (TTestForm); "
                  "expected a size from 0 to 32767 pixels"},
        Malformed{"control_left_largest_int",
                  "object TestForm: TTestForm\n  object Bevel1: TBevel\n    Left = 2147483647\n    Width = 10\n"
                  "  end\n  object Label1: TLabel\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: bad value 2147483647 for Left of Bevel1 (TBevel); expected a "
                  "position from -32768 to 32767 pixels"},
        Malformed{"position_one_below", "object TestForm: TTestForm\n  Top = -32769\nend\n",
                  "Form resource TTESTFORM, line 2: bad value -32769 for Top of TestForm (TTestForm); expected a "
                  "position from -32768 to 32767 pixels"},
        Malformed{"position_one_above",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n    Left = 32768\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: bad value 32768 for Left of Edit1 (TEdit); expected a "
                  "position from -32768 to 32767 pixels"},
        Malformed{"size_one_above",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    Height = 32768\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: bad value 32768 for Height of Button1 (TButton); expected a "
                  "size from 0 to 32767 pixels"}),
    MalformedName());

class FormLoader : public CoreTest {};

TEST_F(FormLoader, ExtremeAcceptedCoordinatesLoadAndStayInRange) {
  // Everything at the edges of the accepted ranges, laid out for the text
  // height the form font has here (13), for one 13 times smaller (every place
  // scaled up 13 times, then clamped) and for one 2520 times larger.
  struct Case {
    int textHeight;
    Rect bevel;
    Rect label;  // its size fitted to its empty caption: no width, one line
  } const cases[] = {
      {13, Rect(32767, 32767, 32767, 32767), Rect(-32768, -32768, 0, 13)},
      {1, Rect(32767, 32767, 32767, 32767), Rect(-32768, -32768, 0, 13)},
      {32767, Rect(13, 13, 13, 13), Rect(-13, -13, 0, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textHeight);
    TEmptyForm form;
    form.LoadFromString(
        u"object Form: TEmptyForm\n"
        u"  Left = -32768\n  Top = 32767\n  Width = 32767\n  Height = 0\n"
        u"  TextHeight = " +
            text::Number(c.textHeight) +
            u"\n"
            u"  object Bevel1: TBevel\n"
            u"    Left = 32767\n    Top = 32767\n    Width = 32767\n    Height = 32767\n"
            u"  end\n"
            u"  object Label1: TLabel\n"
            u"    Left = -32768\n    Top = -32768\n"
            u"  end\n"
            u"end\n",
        u"TEMPTYFORM");
    ASSERT_EQ(PeerOf(form).TextHeight(), 13);
    EXPECT_EQ(form.StoredBounds(), Rect(-32768, 32767, 32767, 0));
    EXPECT_EQ(PeerOf(form).PlacedAt(), form.StoredBounds());
    const TControl* bevel = form.FindControl(u"Bevel1");
    const TControl* label = form.FindControl(u"Label1");
    ASSERT_TRUE(bevel && label);
    EXPECT_EQ(bevel->BoundsRect(), c.bevel);
    EXPECT_EQ(PeerOf(*bevel).Bounds(), c.bevel);
    EXPECT_EQ(label->BoundsRect(), c.label);
    EXPECT_EQ(PeerOf(*label).Bounds(), c.label);
  }
}

TEST_F(FormLoader, FontsAndCaptionsStayWithinWhatABackendCanShow) {
  // A 1000-pixel form font at 24 pixels per inch is 4000 pixels on this
  // 96-dpi screen; laid out for a 1-pixel text height, a control's own font
  // grows by the measured height again. A long caption in it stops at the
  // largest width a control can have.
  TEmptyForm form;
  form.LoadFromString(
      u"object Form: TEmptyForm\n"
      u"  PixelsPerInch = 24\n  TextHeight = 1\n  Font.Height = -1000\n"
      u"  object Label1: TLabel\n"
      u"    Caption = '" +
          std::u16string(10000, u'W') +
          u"'\n    Font.Height = -1000\n    ParentFont = False\n"
          u"  end\n"
          u"  object Edit1: TEdit\n  end\n"
          u"end\n",
      u"TEMPTYFORM");
  const auto* label = dynamic_cast<TLabel*>(form.FindControl(u"Label1"));
  const auto* edit = dynamic_cast<TEdit*>(form.FindControl(u"Edit1"));
  ASSERT_TRUE(label && edit);
  EXPECT_EQ(PeerOf(form).FontScale(), 4.0);
  const int formLine = PeerOf(form).TextHeight();
  EXPECT_EQ(formLine, test_backend::TextHeightFor(form.Font(), 4.0));
  ASSERT_TRUE(PeerOf(*label).HasOwnFont());
  EXPECT_EQ(PeerOf(*label).OwnFontScale(), formLine);
  EXPECT_EQ(label->Width(), geometry::largestExtent);
  EXPECT_EQ(label->Height(), PeerOf(*label).TextHeight());
  EXPECT_EQ(PeerOf(*label).Bounds(), label->BoundsRect());
  EXPECT_EQ(edit->Height(), formLine + 8);
}

// Each published field of the form gets the control of exactly its name, or
// loading fails naming the field and the objects the description has: no
// field is left null to fail at its first use.
TEST_F(FormLoader, EveryPublishedFieldGetsItsControl) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, std::u16string>> renamed;  // in the test form's description
    const char* message;
  } const cases[] = {
      {"differs in case",
       {{u"object Edit1: TEdit", u"object edit1: TEdit"}},
       "Form resource TTESTFORM, line 1: the field Edit1 of TTestForm has no object; the description's objects are "
       "Label1, Bevel1, Edit2, edit1 and Button1 (edit1 differs from Edit1 only in case: names must match exactly); "
       "expected 'object Edit1: TEdit' inside TestForm"},
      {"two under other names",
       {{u"object Label1: TLabel", u"object Caption1: TLabel"}, {u"object Button1: TButton", u"object Go: TButton"}},
       "Form resource TTESTFORM, line 1: the fields Label1 and Button1 of TTestForm have no object; the "
       "description's objects are Caption1, Bevel1, Edit2, Edit1 and Go; expected 'object Label1: TLabel' and "
       "'object Button1: TButton' inside TestForm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string description = TestDescription();
    for (const auto& [stored, renamed] : c.renamed) description = ReplacedOnce(description, stored, renamed);
    EXPECT_EQ(LoadError(description), c.message);
  }
}

// Names are compared exactly: an object whose name differs from a field's
// only in case is an object of its own, and the field takes the one named
// exactly as it is.
TEST_F(FormLoader, NamesDifferingInCaseAreDifferentObjects) {
  TTestForm form;
  form.LoadFromString(ReplacedOnce(TestDescription(), u"end\n  object Bevel1: TBevel",
                                   u"end\n  object edit1: TLabel\n    Caption = 'lower'\n"
                                   u"  end\n  object Bevel1: TBevel"),
                      u"TTESTFORM");
  ASSERT_NE(form.Edit1, nullptr);
  EXPECT_EQ(str(form.Edit1->Name()), "Edit1");
  EXPECT_EQ(str(form.Edit1->Text()), "first");
  const auto* lower = dynamic_cast<TLabel*>(form.FindControl(u"edit1"));
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(str(lower->Caption()), "lower");
}

TEST_F(FormLoader, WellFormedTestDescriptionLoads) {
  ASSERT_FALSE(TestDescription().empty());
  EXPECT_EQ(LoadError(TestDescription()), "");
}

class FormResources : public CoreTest {};

struct ResourceCase {
  const char* name;
  std::function<void()> load;
  const char* message;
};

TEST_F(FormResources, MissingOrUnreadableDescriptionsSayWhatToDo) {
  const ResourceCase cases[] = {
      {"missing",
       [] {
         TEmptyForm form;
         form.LoadFromResource();
       },
       "Resource TEmptyForm not found. The program was built without the description of its window (resource "
       "TEMPTYFORM); rebuild or reinstall the program."},
      {"cannot be unpacked",
       [] {
         services().SetDescription(u"TEMPTYFORM", {backend::StoredDescription::Status::Unreadable, {}});
         TEmptyForm form;
         form.LoadFromResource();
       },
       "Resource TEMPTYFORM cannot be unpacked; rebuild or reinstall the program."},
      {"not_utf8",
       [] {
         TGarbledForm form;
         form.LoadFromResource();
       },
       "Resource TGARBLEDFORM cannot be read: it is not UTF-8 text; rebuild or reinstall the program with a valid "
       "description."},
      {"malformed",
       [] {
         TUnfinishedForm form;
         form.LoadFromResource();
       },
       "Form resource TUNFINISHEDFORM, line 3: expected 'end' to close object Unfinished (opened at line 1) but "
       "found the end of the description"},
  };
  for (const ResourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.load();
      ADD_FAILURE() << "loaded without error";
    } catch (const EFormError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(FormResources, FoundByTheUpperCasedClassName) {
  TTestForm form;
  EXPECT_EQ(str(form.ResourceName()), "TTESTFORM");
  form.LoadFromResource();
  EXPECT_EQ(str(form.Name()), "TestForm");
  ASSERT_NE(form.Edit1, nullptr);
  EXPECT_EQ(str(form.Edit1->Text()), "first");
}

// The description compiled in is the file as it is, byte for byte.
TEST_F(FormResources, CompiledInAsStored) {
  const backend::StoredDescription garbled = services().FindDescription(u"TGARBLEDFORM");
  ASSERT_EQ(garbled.status, backend::StoredDescription::Status::Found);
  EXPECT_EQ(garbled.bytes, "object Garbled: TGarbledForm\n  Caption = '\xff\xfe'\nend\n");
  EXPECT_EQ(services().FindDescription(u"TEMPTYFORM").status, backend::StoredDescription::Status::Missing);
  // A description a test sets stands in place of the one compiled in.
  services().SetDescription(u"TTESTFORM", {backend::StoredDescription::Status::Found, "object X: TTestForm\nend\n"});
  EXPECT_EQ(TestDescription(), u"object X: TTestForm\nend\n");
}

}  // namespace

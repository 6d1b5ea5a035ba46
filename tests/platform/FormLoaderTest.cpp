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

INSTANTIATE_TEST_SUITE_P(
    Meaning, DescriptionErrors,
    testing::Values(
        Malformed{"other_form_class", "object Form1: TForm1\nend\n",
                  "Form resource TTESTFORM, line 1: the description is of class TForm1 but the form is a "
                  "TTestForm; expected 'object <name>: TTestForm'"},
        Malformed{"unknown_class", "object TestForm: TTestForm\n  object Memo1: TMemo\n  end\nend\n",
                  "Form resource TTESTFORM, line 2: unknown class TMemo of object Memo1; expected TEdit, TLabel, "
                  "TButton or TBevel"},
        Malformed{"unknown_form_property", "object TestForm: TTestForm\n  Colour = clBtnFace\nend\n",
                  "Form resource TTESTFORM, line 2: unknown property Colour of TestForm (TTestForm); expected one "
                  "of Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, Font.Height, Font.Name, "
                  "Font.Style, OldCreateOrder, PixelsPerInch, TextHeight"},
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
        Malformed{"unknown_style", "object TestForm: TTestForm\n  Font.Style = [fsBold, fsBlink]\nend\n",
                  "Form resource TTESTFORM, line 2: bad value [fsBold, fsBlink] for Font.Style of TestForm "
                  "(TTestForm); expected a set of font styles from fsBold, fsItalic, fsUnderline and fsStrikeOut"},
        Malformed{"style_not_a_set", "object TestForm: TTestForm\n  Font.Style = fsBold\nend\n",
                  "Form resource TTESTFORM, line 2: bad value fsBold for Font.Style of TestForm (TTestForm); "
                  "expected a set of font styles such as [fsBold, fsItalic]"},
        Malformed{"number_for_a_boolean", "object TestForm: TTestForm\n  OldCreateOrder = 0\nend\n",
                  "Form resource TTESTFORM, line 2: bad value 0 for OldCreateOrder of TestForm (TTestForm); "
                  "expected True or False"},
        Malformed{"zero_pixels_per_inch", "object TestForm: TTestForm\n  PixelsPerInch = 0\nend\n",
                  "Form resource TTESTFORM, line 2: bad value 0 for PixelsPerInch of TestForm (TTestForm); "
                  "expected a screen density from 24 to 960 pixels per inch"},
        Malformed{"unknown_handler",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = Button1Clik\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler Button1Clik for OnClick of Button1 (TButton); "
                  "expected a slot 'void Button1Clik(TObject* Sender)' in TTestForm"},
        Malformed{"handler_with_other_parameters",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n    OnChange = Resize\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler Resize for OnChange of Edit1 (TEdit); expected "
                  "a slot 'void Resize(TObject* Sender)' in TTestForm"},
        Malformed{"handler_of_the_toolkit",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = close\n  end\nend\n",
                  "Form resource TTESTFORM, line 3: unknown handler close for OnClick of Button1 (TButton); "
                  "expected a slot 'void close(TObject* Sender)' in TTestForm"},
        Malformed{"string_for_a_handler",
                  "object TestForm: TTestForm\n  object Button1: TButton\n    OnClick = 'Button1Click'\n  end\n"
                  "end\n",
                  "Form resource TTESTFORM, line 3: bad value 'Button1Click' for OnClick of Button1 (TButton); "
                  "expected the name of a handler method of the form"},
        Malformed{"field_of_another_class", "object TestForm: TTestForm\n  object Edit1: TLabel\n  end\nend\n",
                  "Form resource TTESTFORM, line 2: the field Edit1 of TTestForm holds a TEdit but the description "
                  "makes a TLabel; expected 'object Edit1: TEdit'"},
        Malformed{"same_name_twice",
                  "object TestForm: TTestForm\n  object Edit1: TEdit\n  end\n  object Edit1: TEdit\n  end\nend\n",
                  "Form resource TTESTFORM, line 4: a second object named Edit1; expected every object to have its "
                  "own name"},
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

// Places are multiplied by the measured text height over the stored one. With 13 stored, 32767
// stays as it is; with 1 it becomes 32767 * 13 = 425971 and is clamped back to 32767; with 32767
// it becomes 32767 * 13 / 32767 = 13. The same rule covers left, top, width and height, so each
// expected rectangle repeats one number.
TEST(FormLoader, ExtremeAcceptedCoordinatesLoadAndStayInRange) {
  // Everything at the edges of the accepted ranges, laid out for the text
  // height the form font has here (13), for one 13 times smaller (every place
  // scaled up 13 times, then clamped) and for one 2520 times larger.
  struct Case {
    // Written into the description as its TextHeight, the height the form claims to have been
    // designed for.
    int textHeight;
    QRect bevel;
  } const cases[] = {
      {13, QRect(32767, 32767, 32767, 32767)},
      {1, QRect(32767, 32767, 32767, 32767)},
      {32767, QRect(13, 13, 13, 13)},
  };
  for (const Case& c : cases) {
    // The three cases share the same source lines, so the text height is added to a failure to
    // tell which case it came from.
    SCOPED_TRACE(c.textHeight);
    TEmptyForm form;
    // The form's own bounds and both controls sit at the ends of the accepted ranges. The label
    // gives no size and lies at the far negative corner, opposite the bevel, so one form covers
    // both directions.
    form.LoadFromString(QStringLiteral("object Form: TEmptyForm\n"
                                       "  Left = -32768\n  Top = 32767\n  Width = 32767\n  Height = 0\n"
                                       "  TextHeight = %1\n"
                                       "  object Bevel1: TBevel\n"
                                       "    Left = 32767\n    Top = 32767\n    Width = 32767\n    Height = 32767\n"
                                       "  end\n"
                                       "  object Label1: TLabel\n"
                                       "    Left = -32768\n    Top = -32768\n"
                                       "  end\n"
                                       "end\n")
                            .arg(c.textHeight),
                        QStringLiteral("TEMPTYFORM"));
    // The expected rectangles are worked out for a measured height of 13. With another font they
    // would be wrong for a reason unrelated to the loader, so the test stops here in that case.
    ASSERT_EQ(TextHeightOf(form.font()), 13);
    // The stored bounds must come back as written for all three text heights, although the
    // controls are scaled.
    EXPECT_EQ(form.StoredBounds(), QRect(-32768, 32767, 32767, 0));
    form.show();  // the client area measures its controls as they show
    const auto* bevel = form.findChild<TBevel*>(QStringLiteral("Bevel1"));
    ASSERT_NE(bevel, nullptr);
    EXPECT_EQ(bevel->geometry(), c.bevel);
    // The minimum size is what geometry::reach gives for the bevel alone, so the label at the
    // negative end must not add to it.
    EXPECT_EQ(form.ClientArea()->minimumSize(), geometry::reach(c.bevel));
  }
}

TEST(FormLoader, FontsAndCaptionsStayWithinWhatQtCanMeasure) {
  // A 1000-pixel form font at 24 pixels per inch is 4000 pixels on this
  // 96-dpi screen; laid out for a 1-pixel text height, a control's own font
  // would grow by the measured height again. It stops at the largest font, and
  // a long caption in it stops at the largest width a widget can have.
  TEmptyForm form;
  // ParentFont = False makes the label use its own font, while the edit names no font and follows
  // the form's. That gives one control on each path: a font that is scaled until it meets the
  // limit, and one that is inherited. The caption is 5000 letters W, a wide letter, so that its
  // natural width goes past what a widget may have.
  form.LoadFromString(QStringLiteral("object Form: TEmptyForm\n"
                                     "  PixelsPerInch = 24\n  TextHeight = 1\n  Font.Height = -1000\n"
                                     "  object Label1: TLabel\n"
                                     "    Caption = '%1'\n    Font.Height = -1000\n    ParentFont = False\n"
                                     "  end\n"
                                     "  object Edit1: TEdit\n  end\n"
                                     "end\n")
                          .arg(QString(5000, QLatin1Char('W'))),
                      QStringLiteral("TEMPTYFORM"));
  const auto* label = form.findChild<TLabel*>(QStringLiteral("Label1"));
  const auto* edit = form.findChild<TEdit*>(QStringLiteral("Edit1"));
  // Both pointers are used below, so a missing control must end the test here and not crash it.
  ASSERT_TRUE(label && edit);
  // The height is scaled by density, 1000 * 96 / 24 = 4000, and not by the text height: TextHeight
  // = 1 leaves the form's own font alone.
  EXPECT_EQ(form.font().pixelSize(), 4000);
  // Density alone would give the label 4000 pixels too. Its font is also multiplied by the
  // measured text height over the stored 1, which carries it past the limit, so the limit itself
  // is the expected value.
  EXPECT_EQ(label->font().pixelSize(), geometry::largestFontPixels);
  EXPECT_EQ(label->width(), geometry::largestExtent);
  // The measured height covers a whole line, ascent and descent included, so it is more than the
  // pixel size of the font but less than twice that. A result outside this range would mean that
  // the measurement broke down at such a large font.
  const int lineHeight = TextHeightOf(label->font());
  EXPECT_GT(lineHeight, geometry::largestFontPixels);
  EXPECT_LT(lineHeight, 2 * geometry::largestFontPixels);
  EXPECT_EQ(label->height(), lineHeight);
  // The edit has no Height in the description, so it takes its height from the inherited form
  // font: one line of text plus 8 pixels.
  EXPECT_EQ(edit->height(), TextHeightOf(form.font()) + 8);
}

// Each published field of the form gets the control of exactly its name, or
// loading fails naming the field and the objects the description has: no
// field is left null to fail at its first use.
TEST(FormLoader, EveryPublishedFieldGetsItsControl) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> renamed;  // in the test form's description
    const char* message;
  } const cases[] = {
      {"differs in case",
       {{"object Edit1: TEdit", "object edit1: TEdit"}},
       "Form resource TTESTFORM, line 1: the field Edit1 of TTestForm has no object; the description's objects are "
       "Label1, Bevel1, Edit2, edit1 and Button1 (edit1 differs from Edit1 only in case: names must match exactly); "
       "expected 'object Edit1: TEdit' inside TestForm"},
      {"two under other names",
       {{"object Label1: TLabel", "object Caption1: TLabel"}, {"object Button1: TButton", "object Go: TButton"}},
       "Form resource TTESTFORM, line 1: the fields Label1 and Button1 of TTestForm have no object; the "
       "description's objects are Caption1, Bevel1, Edit2, Edit1 and Go; expected 'object Label1: TLabel' and "
       "'object Button1: TButton' inside TestForm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a copy of its own, so the renaming of one case does not carry over into the
    // next.
    QString description = testDescription();
    for (const auto& [stored, renamed] : c.renamed) {
      // The piece must occur exactly once. If it were absent, replace() would change nothing and
      // the description would load as it stands; if it occurred more often, several objects would
      // be renamed and the expected list would no longer fit.
      ASSERT_EQ(description.count(stored), 1) << str(stored);
      description.replace(stored, renamed);
    }
    // The whole message is compared, so the order of the fields and of the objects counts as well
    // as the wording.
    EXPECT_EQ(LoadError(description), c.message);
  }
}

// Names are compared exactly: an object whose name differs from a field's
// only in case is an object of its own, and the field takes the one named
// exactly as it is.
TEST(FormLoader, NamesDifferingInCaseAreDifferentObjects) {
  TTestForm form;
  // The text searched for begins with the `end` of the object before Bevel1, so the new object
  // lands between the two. It is a TLabel on purpose: if names were matched without regard to
  // case, it would meet the field Edit1, which holds a TEdit, and loading would fail on the class.
  form.LoadFromString(testDescription().replace(QStringLiteral("end\n  object Bevel1: TBevel"),
                                                QStringLiteral("end\n  object edit1: TLabel\n    Caption = 'lower'\n"
                                                               "  end\n  object Bevel1: TBevel")),
                      QStringLiteral("TTESTFORM"));
  ASSERT_NE(form.Edit1, nullptr);
  EXPECT_EQ(str(form.Edit1->objectName()), "Edit1");
  EXPECT_EQ(str(form.Edit1->text()), "first");
  // findChild compares names with regard to case, so this finds the added label and not the edit.
  // A null result would also show that the text to replace was not found and nothing was inserted.
  const auto* lower = form.findChild<TLabel*>(QStringLiteral("edit1"));
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(str(lower->Caption()), "lower");
}

TEST(FormLoader, WellFormedTestDescriptionLoads) {
  // LoadError returns an empty string for success, so this baseline shows that failures in the
  // tests that edit the description come from their edits. The check for emptiness comes first to
  // tell a description that was not found from one that does not load.
  ASSERT_FALSE(testDescription().isEmpty());
  EXPECT_EQ(LoadError(testDescription()), "");
}

// Each case needs a form of a different class, so the case holds a function that makes the form
// and loads it, and the loop stays the same for all of them.
struct ResourceCase {
  const char* name;
  std::function<void()> load;
  const char* message;
};

// Three stages can fail in turn: finding the resource, decoding it as UTF-8, and reading the text.
// The first two messages tell the user to rebuild or reinstall the program; the third comes from
// the reader and gives a line, as for a description loaded from a string.
TEST(FormResources, MissingOrUnreadableDescriptionsSayWhatToDo) {
  const ResourceCase cases[] = {
      {"missing",
       [] {
         TEmptyForm form;
         form.LoadFromResource();
       },
       "Resource TEmptyForm not found. The program was built without the description of its window (resource "
       "TEMPTYFORM); rebuild or reinstall the program."},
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
      // Without this a load that succeeds would pass unnoticed, as the comparison sits in the
      // handler. The failure is not fatal, so the remaining cases still run. An exception of
      // another type is not caught here, and gtest reports it as a failure of the test.
      ADD_FAILURE() << "loaded without error";
    } catch (const EFormError& e) {
      // Made a std::string so that the characters are compared; with two plain C strings EXPECT_EQ
      // would compare the pointers.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(FormResources, FoundByTheUpperCasedClassName) {
  TTestForm form;
  EXPECT_EQ(str(form.ResourceName()), "TTESTFORM");
  // No name is passed here: the form looks under its ResourceName(), checked just above. The
  // object name afterwards comes from the first line of the description, `object TestForm`, and
  // not from the class, and the text of Edit1 shows that the fields and their properties were
  // filled in too.
  form.LoadFromResource();
  EXPECT_EQ(str(form.objectName()), "TestForm");
  ASSERT_NE(form.Edit1, nullptr);
  EXPECT_EQ(str(form.Edit1->text()), "first");
}

}  // namespace

// A form's Loaded step and its controls' rules, read off what the test
// backend was told: stored properties and fitted sizes, painting and tab
// order, which label captions which edit and which reads out a result, the
// scaling by density and text height, fonts, and the events controls raise.
//
// The test backend measures text by a fixed rule (TestBackend.h): a line of
// the form font (-11) is 13 pixels high, a character 6 pixels wide.

#include "CoreTest.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_backend::PeerOf;

std::u16string n(int value) { return text::Number(value); }

// One control of a description made in a test.
struct Control {
  Control(const char* className_, const char* name_, Rect bounds_, const char* text_ = nullptr,
          std::optional<int> tabOrder_ = std::nullopt, const char* extra_ = "")
      : className(className_), name(name_), bounds(bounds_), text(text_), tabOrder(tabOrder_), extra(extra_) {}
  const char* className;
  const char* name;
  Rect bounds;                  // a label's size is fitted to its caption once loaded
  const char* text;             // Caption or Text
  std::optional<int> tabOrder;  // edits and buttons
  const char* extra;            // further lines of properties, each ending in "\n"
};

std::u16string describe(const std::vector<Control>& controls, const char* formProperties = "") {
  std::u16string text = u"object Form: TEmptyForm\n  Width = 400\n  Height = 300\n" + u16(formProperties);
  for (const Control& c : controls) {
    text += u"  object " + u16(c.name) + u": " + u16(c.className) + u"\n";
    text += u"    Left = " + n(c.bounds.Left()) + u"\n    Top = " + n(c.bounds.Top()) + u"\n    Width = " +
            n(c.bounds.Width()) + u"\n    Height = " + n(c.bounds.Height()) + u"\n";
    if (c.text) {
      const bool isEdit = std::string(c.className) == "TEdit";
      text += u"    " + std::u16string(isEdit ? u"Text" : u"Caption") + u" = '" + u16(c.text) + u"'\n";
    }
    if (c.tabOrder) text += u"    TabOrder = " + n(*c.tabOrder) + u"\n";
    text += u16(c.extra);
    text += u"  end\n";
  }
  return text + u"end\n";
}

class FormLayout : public CoreTest {
protected:
  // A form of no fields loaded from `description`.
  std::unique_ptr<TEmptyForm> load(const std::u16string& description) {
    auto form = std::make_unique<TEmptyForm>();
    form->LoadFromString(description, u"TEMPTYFORM");
    return form;
  }
  std::unique_ptr<TTestForm> loadTestForm(const std::u16string& description = TestDescription()) {
    auto form = std::make_unique<TTestForm>();
    form->LoadFromString(description, u"TTESTFORM");
    return form;
  }
};

// ---------------------------------------------------------------- stored properties

TEST_F(FormLayout, TheFormTakesItsStoredProperties) {
  const auto form = loadTestForm();
  const test_backend::Form& peer = PeerOf(*form);
  EXPECT_EQ(str(form->Name()), "TestForm");
  EXPECT_EQ(str(form->Caption()), "Test form");
  EXPECT_EQ(str(peer.Caption()), "Test form");
  EXPECT_EQ(form->StoredBounds(), Rect(100, 50, 400, 300));
  EXPECT_EQ(peer.PlacedAt(), Rect(100, 50, 400, 300));
  EXPECT_EQ(peer.Color(), Graphics::clBtnFace);
  EXPECT_FALSE(form->Visible()) << "a loaded form is hidden until it is shown";
  // The client area was readied once for its five controls, then given the
  // form font at the screen's density (96, as stored).
  EXPECT_EQ(peer.Preparations(), 1);
  ASSERT_TRUE(peer.HasFont());
  EXPECT_EQ(peer.FormFont(), form->Font());
  EXPECT_EQ(peer.FontScale(), 1.0);
  // No handler ran while loading, though the stored texts were set.
  EXPECT_EQ(form->edit1Changes, 0);
  EXPECT_EQ(form->edit2Changes, 0);
  EXPECT_EQ(form->clicks, 0);
}

TEST_F(FormLayout, ControlsTakeTheirStoredPropertiesAndFit) {
  struct Case {
    const char* name;
    Rect shown;                // a label fitted to its caption, an edit's height to its font
    const char* text;          // caption or text
    std::optional<TFont> own;  // the control's own font, when it has one
  };
  TFont buttonFont;
  buttonFont.Height = -13;
  buttonFont.Style = Graphics::fsBold;
  const Case cases[] = {
      {"Label1", Rect(20, 10, 24, 13), "Name", std::nullopt},   {"Bevel1", Rect(10, 5, 300, 120), "", std::nullopt},
      {"Edit2", Rect(20, 60, 200, 21), "second", std::nullopt}, {"Edit1", Rect(20, 30, 200, 21), "first", std::nullopt},
      {"Button1", Rect(20, 90, 75, 25), "Go", buttonFont},
  };
  const auto form = loadTestForm();
  ASSERT_EQ(form->Controls().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const TControl* control = form->Controls()[i];  // in stored order
    EXPECT_EQ(str(control->Name()), c.name);
    EXPECT_EQ(control->Form(), form.get());
    EXPECT_EQ(PeerOf(*control).OnForm(), &PeerOf(*form));
    EXPECT_EQ(control->BoundsRect(), c.shown);
    EXPECT_EQ(PeerOf(*control).Bounds(), c.shown);
    std::string shownText;
    if (const auto* edit = dynamic_cast<const TEdit*>(control)) shownText = str(PeerOf(*edit).Text());
    if (const auto* label = dynamic_cast<const TLabel*>(control)) shownText = str(PeerOf(*label).Caption());
    if (const auto* button = dynamic_cast<const TButton*>(control)) shownText = str(PeerOf(*button).Caption());
    EXPECT_EQ(shownText, c.text);
    EXPECT_EQ(PeerOf(*control).HasOwnFont(), c.own.has_value());
    if (c.own) {
      EXPECT_EQ(PeerOf(*control).OwnFont(), *c.own);
      EXPECT_EQ(PeerOf(*control).OwnFontScale(), 1.0);
    }
  }
  // Each published field holds the control of its name.
  EXPECT_EQ(form->Edit1, form->FindControl(u"Edit1"));
  EXPECT_EQ(form->Edit2, form->FindControl(u"Edit2"));
  EXPECT_EQ(form->Label1, form->FindControl(u"Label1"));
  EXPECT_EQ(form->Button1, form->FindControl(u"Button1"));
  EXPECT_EQ(form->Bevel1, form->FindControl(u"Bevel1"));
}

// ---------------------------------------------------------------- painting and tab order

// Labels and bevels paint in stored order, as their peers were made; the
// controls that take the focus lie over all of them, raised in stored order.
TEST_F(FormLayout, FocusableControlsAreRaisedInStoredOrderAboveTheRest) {
  const auto form = loadTestForm();
  EXPECT_EQ(PeerOf(*form->Label1).RaisedAt(), 0);
  EXPECT_EQ(PeerOf(*form->Bevel1).RaisedAt(), 0);
  const int edit2 = PeerOf(*form->Edit2).RaisedAt();
  const int edit1 = PeerOf(*form->Edit1).RaisedAt();
  const int button = PeerOf(*form->Button1).RaisedAt();
  EXPECT_GT(edit2, 0);
  EXPECT_GT(edit1, edit2) << "Edit1 comes after Edit2 in the description, before it in tab order";
  EXPECT_GT(button, edit1);
}

// Tab order follows TabOrder, equal places and controls without one in stored
// order, those without one last; labels and bevels take no focus.
TEST_F(FormLayout, TabOrderFollowsTabOrderThenStoredOrder) {
  struct Case {
    const char* name;
    std::vector<Control> controls;
    std::vector<const char*> order;
  } const cases[] = {
      {"the test form", {}, {"Edit1", "Edit2", "Button1"}},
      {"as stored",
       {{"TEdit", "A", Rect(0, 0, 50, 21), nullptr, 0},
        {"TEdit", "B", Rect(0, 30, 50, 21), nullptr, 1},
        {"TButton", "C", Rect(0, 60, 50, 21), nullptr, 2}},
       {"A", "B", "C"}},
      {"reversed",
       {{"TEdit", "A", Rect(0, 0, 50, 21), nullptr, 2},
        {"TEdit", "B", Rect(0, 30, 50, 21), nullptr, 1},
        {"TButton", "C", Rect(0, 60, 50, 21), nullptr, 0}},
       {"C", "B", "A"}},
      {"equal places and none stored",
       {{"TEdit", "A", Rect(0, 0, 50, 21), nullptr, 5},
        {"TEdit", "B", Rect(0, 30, 50, 21), nullptr, std::nullopt},
        {"TLabel", "L", Rect(0, 90, 50, 13), "x"},
        {"TEdit", "C", Rect(0, 60, 50, 21), nullptr, 0},
        {"TBevel", "V", Rect(0, 0, 50, 100)},
        {"TEdit", "D", Rect(60, 0, 50, 21), nullptr, 5},
        {"TButton", "E", Rect(60, 30, 50, 21), nullptr, 1},
        {"TButton", "F", Rect(60, 60, 50, 21), nullptr, std::nullopt}},
       {"C", "E", "A", "D", "B", "F"}},
      {"the largest place",
       {{"TEdit", "A", Rect(0, 0, 50, 21), nullptr, 2147483647}, {"TEdit", "B", Rect(0, 30, 50, 21), nullptr, 0}},
       {"B", "A"}},
      {"labels and bevels only", {{"TLabel", "L", Rect(0, 0, 50, 13), "x"}, {"TBevel", "V", Rect(0, 0, 50, 100)}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TForm> form = c.controls.empty() ? std::unique_ptr<TForm>(loadTestForm())
                                                           : std::unique_ptr<TForm>(load(describe(c.controls)));
    std::vector<std::string> order;
    for (const backend::ControlPeer* peer : PeerOf(*form).TabOrder()) {
      const auto found = std::find_if(form->Controls().begin(), form->Controls().end(),
                                      [peer](const TControl* control) { return &control->Peer() == peer; });
      order.push_back(found == form->Controls().end() ? "(a peer of no control)" : str((*found)->Name()));
    }
    EXPECT_EQ(order, std::vector<std::string>(c.order.begin(), c.order.end()));
  }
}

// ---------------------------------------------------------------- captions and readouts

// The name of the control the label `name` captions, "" for none, as the core
// and as the backend were told.
std::string captioned(const TForm& form, const char* name) {
  const auto* label = dynamic_cast<const TLabel*>(form.FindControl(u16(name)));
  if (!label) return "(no label " + std::string(name) + ")";
  const TControl* target = label->CaptionFor();
  const backend::ControlPeer* told = PeerOf(*label).CaptionFor();
  if (told != (target ? &target->Peer() : nullptr)) return "(the backend was told otherwise)";
  return target ? str(target->Name()) : "";
}

// A label of the test backend is 6 pixels wide a character and 13 high: a
// label "Name" at (20, 10) covers 20..43 across and 10..22 down.
TEST_F(FormLayout, ALabelCaptionsTheNearestEditAboveOrBeforeIt) {
  struct Case {
    const char* name;
    std::vector<Control> controls;
    std::map<std::string, std::string> captions;  // label -> edit it captions, "" for none
  } const cases[] = {
      {"above", {{"TLabel", "L", Rect(20, 10, 0, 0), "Name"}, {"TEdit", "E", Rect(20, 30, 200, 21)}}, {{"L", "E"}}},
      {"above, touching",
       {{"TLabel", "L", Rect(20, 17, 0, 0), "Name"}, {"TEdit", "E", Rect(20, 30, 200, 21)}},
       {{"L", "E"}}},
      {"above, centred on a narrower edit",
       {{"TLabel", "L", Rect(20, 10, 0, 0), "A long caption"}, {"TEdit", "E", Rect(50, 30, 20, 21)}},
       {{"L", "E"}}},
      {"before it", {{"TLabel", "L", Rect(10, 34, 0, 0), "Name"}, {"TEdit", "E", Rect(40, 30, 100, 21)}}, {{"L", "E"}}},
      {"below", {{"TLabel", "L", Rect(20, 60, 0, 0), "Name"}, {"TEdit", "E", Rect(20, 30, 200, 21)}}, {{"L", ""}}},
      {"after it", {{"TLabel", "L", Rect(230, 34, 0, 0), "Name"}, {"TEdit", "E", Rect(20, 30, 200, 21)}}, {{"L", ""}}},
      {"above, off to the side",
       {{"TLabel", "L", Rect(220, 10, 0, 0), "Name"}, {"TEdit", "E", Rect(20, 30, 200, 21)}},
       {{"L", ""}}},
      {"overlapping the edit",
       {{"TLabel", "L", Rect(20, 25, 0, 0), "Name"}, {"TEdit", "E", Rect(20, 30, 200, 21)}},
       {{"L", ""}}},
      {"over two stacked edits",
       {{"TLabel", "L", Rect(20, 10, 0, 0), "Name"},
        {"TEdit", "Upper", Rect(20, 30, 200, 21)},
        {"TEdit", "Lower", Rect(20, 60, 200, 21)}},
       {{"L", "Upper"}}},
      {"two labels above one edit",
       {{"TLabel", "Far", Rect(20, 0, 0, 0), "Upper"},
        {"TLabel", "Near", Rect(20, 14, 0, 0), "Lower"},
        {"TEdit", "E", Rect(20, 30, 200, 21)}},
       {{"Far", ""}, {"Near", "E"}}},
      {"a label for each of two stacked edits",
       {{"TLabel", "L1", Rect(20, 10, 0, 0), "Input"},
        {"TEdit", "E1", Rect(20, 25, 200, 21)},
        {"TLabel", "L2", Rect(20, 50, 0, 0), "Expression"},
        {"TEdit", "E2", Rect(20, 65, 200, 21)}},
       {{"L1", "E1"}, {"L2", "E2"}}},
      {"a button in between",
       {{"TLabel", "L", Rect(20, 10, 0, 0), "Name"},
        {"TButton", "B", Rect(20, 26, 75, 10)},
        {"TEdit", "E", Rect(20, 40, 200, 21)}},
       {{"L", ""}}},
      {"a button in between, side by side",
       {{"TLabel", "L", Rect(10, 34, 0, 0), "Name"},
        {"TButton", "B", Rect(50, 30, 20, 21)},
        {"TEdit", "E", Rect(100, 30, 100, 21)}},
       {{"L", ""}}},
      {"a button below the label, beside the strip",
       {{"TLabel", "L", Rect(20, 10, 0, 0), "Name"},
        {"TButton", "B", Rect(50, 24, 75, 4)},
        {"TEdit", "E", Rect(20, 30, 200, 21)}},
       {{"L", "E"}}},
      {"an empty caption, nearer, names nothing",
       {{"TLabel", "Empty", Rect(30, 34, 0, 0), ""},
        {"TLabel", "L", Rect(0, 34, 0, 0), "Name"},
        {"TEdit", "E", Rect(40, 30, 100, 21)}},
       {{"Empty", ""}, {"L", "E"}}},
      {"above a button only",
       {{"TLabel", "L", Rect(20, 10, 0, 0), "Name"}, {"TButton", "B", Rect(20, 30, 75, 25)}},
       {{"L", ""}}},
      {"equal distances: the edit stored first",
       {{"TLabel", "L", Rect(100, 10, 0, 0), "Name"},
        {"TEdit", "Left", Rect(0, 30, 110, 21)},
        {"TEdit", "Right", Rect(110, 30, 100, 21)}},
       {{"L", "Left"}}},
      {"equal distances: the edit stored first, other way round",
       {{"TLabel", "L", Rect(100, 10, 0, 0), "Name"},
        {"TEdit", "Right", Rect(110, 30, 100, 21)},
        {"TEdit", "Left", Rect(0, 30, 110, 21)}},
       {{"L", "Right"}}},
      {"equal distances: the label stored first",
       {{"TLabel", "Above", Rect(100, 10, 0, 0), "Name"},
        {"TLabel", "Before", Rect(81, 34, 0, 0), "Ab"},
        {"TEdit", "E", Rect(100, 30, 100, 21)}},
       {{"Above", "E"}, {"Before", ""}}},
      {"equal distances: the label stored first, other way round",
       {{"TLabel", "Before", Rect(81, 34, 0, 0), "Ab"},
        {"TLabel", "Above", Rect(100, 10, 0, 0), "Name"},
        {"TEdit", "E", Rect(100, 30, 100, 21)}},
       {{"Above", ""}, {"Before", "E"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto form = load(describe(c.controls));
    for (const auto& [label, edit] : c.captions) EXPECT_EQ(captioned(*form, label.c_str()), edit) << label;
  }
}

TEST_F(FormLayout, TheTestFormsLabelCaptionsItsFirstEdit) {
  const auto form = loadTestForm();
  EXPECT_EQ(captioned(*form, "Label1"), "Edit1");
  EXPECT_FALSE(form->Label1->IsReadout());
}

// A label that captions nothing and stands alone in a bevel (wholly inside
// it, nothing else reaching into it) reads out a result.
TEST_F(FormLayout, ALabelAloneInABevelReadsOutAResult) {
  const Control bevel{"TBevel", "Frame", Rect(125, 184, 169, 41)};
  const Control verdict{"TLabel", "res", Rect(155, 192, 0, 0), "    result"};
  struct Case {
    const char* name;
    std::vector<Control> controls;
    std::map<std::string, bool> readouts;
  } const cases[] = {
      {"alone in its bevel", {verdict, bevel}, {{"res", true}}},
      {"the bevel stored first", {bevel, verdict}, {{"res", true}}},
      {"no bevel", {verdict}, {{"res", false}}},
      {"partly outside", {{"TLabel", "res", Rect(120, 192, 0, 0), "    result"}, bevel}, {{"res", false}}},
      {"on the bevel's edges",
       {{"TBevel", "Frame", Rect(155, 192, 60, 13)}, {"TLabel", "res", Rect(155, 192, 0, 0), "    result"}},
       {{"res", true}}},
      {"with an edit in the bevel, before the label",
       {verdict, bevel, {"TEdit", "E", Rect(127, 190, 20, 21)}},
       {{"res", false}}},
      {"with a button reaching into the bevel by a pixel",
       {verdict, bevel, {"TButton", "B", Rect(200, 150, 50, 35)}},
       {{"res", false}}},
      {"with a button touching the bevel", {verdict, bevel, {"TButton", "B", Rect(200, 150, 50, 34)}}, {{"res", true}}},
      {"two labels in the bevel",
       {verdict, {"TLabel", "other", Rect(250, 192, 0, 0), "x"}, bevel},
       {{"res", false}, {"other", false}}},
      {"alone in the inner of two bevels",
       {verdict, bevel, {"TBevel", "Outer", Rect(100, 100, 250, 150)}, {"TEdit", "E", Rect(110, 110, 200, 21)}},
       {{"res", true}}},
      {"captioning an edit outside the bevel",
       {{"TBevel", "Frame", Rect(0, 0, 100, 30)},
        {"TLabel", "L", Rect(10, 10, 0, 0), "Name"},
        {"TEdit", "E", Rect(10, 40, 80, 21)}},
       {{"L", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto form = load(describe(c.controls));
    for (const auto& [name, readout] : c.readouts) {
      const auto* label = dynamic_cast<const TLabel*>(form->FindControl(u16(name)));
      ASSERT_NE(label, nullptr) << name;
      EXPECT_EQ(label->IsReadout(), readout) << name;
      EXPECT_EQ(PeerOf(*label).Readout(), readout) << name << ", as the backend was told";
    }
  }
}

// The evaluator's window in small: a verdict label alone in its bevel, set by
// a button's click and put back by an edit's change.
class TVerdictForm : public TForm {
public:
  using TForm::TForm;
  T_FIELD(TEdit, Edit1);
  T_FIELD(TLabel, res);
  T_FIELD(TLabel, other);
  T_FIELD(TButton, Button1);
  std::u16string verdict = u"ACCEPTED";
  T_HANDLER(Button1Click) {
    res->SetCaption(verdict);
    other->SetCaption(verdict);
  }
  T_HANDLER(Edit1Change) { res->SetCaption(u"    result"); }
};

const char16_t kVerdictForm[] =
    u"object Form1: TVerdictForm\n"
    u"  object Edit1: TEdit\n    Left = 53\n    Top = 48\n    Width = 313\n    OnChange = Edit1Change\n  end\n"
    u"  object Button1: TButton\n    Left = 181\n    Top = 120\n    Width = 73\n    Height = 33\n"
    u"    OnClick = Button1Click\n  end\n"
    u"  object other: TLabel\n    Left = 10\n    Top = 250\n    Caption = 'x'\n  end\n"
    u"  object res: TLabel\n    Left = 155\n    Top = 192\n    Caption = '    result'\n  end\n"
    u"  object Bevel1: TBevel\n    Left = 125\n    Top = 184\n    Width = 169\n    Height = 41\n  end\n"
    u"end\n";

// A readout's caption set by a button's click is announced, each time, even
// when it does not change; one set otherwise is not.
TEST_F(FormLayout, AReadoutAnnouncesWhatAClickSets) {
  TVerdictForm form;
  form.LoadFromString(kVerdictForm, u"TVERDICTFORM");
  ASSERT_TRUE(form.res->IsReadout());
  ASSERT_FALSE(form.other->IsReadout());
  const test_backend::Label& res = PeerOf(*form.res);
  EXPECT_TRUE(res.Announced().empty()) << "loading announces nothing";
  form.Button1->Click();
  form.Button1->Click();
  EXPECT_EQ(res.Announced(), (std::vector<std::u16string>{u"ACCEPTED", u"ACCEPTED"}));
  form.Edit1->NotifyUserEdit();
  form.res->SetCaption(u"set by the program");
  EXPECT_EQ(str(res.Caption()), "set by the program");
  form.verdict = u"REJECTED";
  form.Button1->Click();
  EXPECT_EQ(res.Announced(), (std::vector<std::u16string>{u"ACCEPTED", u"ACCEPTED", u"REJECTED"}));
  EXPECT_TRUE(PeerOf(*form.other).Announced().empty()) << "a label that is no readout is not announced";
}

// ---------------------------------------------------------------- scaling and fonts

// The form font follows the screen's density over the stored PixelsPerInch;
// when it then measures otherwise than the stored TextHeight, the controls'
// places, sizes and own fonts follow the ratio of the two. The form's own
// place and size never change.
TEST_F(FormLayout, ControlsScaleByTheMeasuredTextHeight) {
  struct Case {
    const char* name;
    double screen;
    int pixelsPerInch;
    int textHeight;
    double formScale;    // the form font's, by density
    double buttonScale;  // the button's own font's, by text height
    Rect edit1;          // its height fitted to the form font
    Rect button;
  } const cases[] = {
      {"as designed", 96, 96, 13, 1.0, 1.0, Rect(20, 30, 200, 21), Rect(20, 90, 75, 25)},
      // The form font measures 13 where 26 was stored: the controls shrink by half.
      {"text twice as high at design time", 96, 96, 26, 1.0, 0.5, Rect(10, 15, 100, 21), Rect(10, 45, 38, 13)},
      // Designed at 192 pixels per inch: the form font is half as high on
      // this 96 dpi screen; at 5.5 pixels it measures 7, as stored, so the
      // controls keep their places and their own fonts.
      {"designed at twice the density", 96, 192, 7, 0.5, 1.0, Rect(20, 30, 200, 15), Rect(20, 90, 75, 25)},
      // At 5.5 pixels the form font measures 7 where 13 was stored: the
      // controls shrink by 7/13, their own fonts with them.
      {"twice the density, text height as designed", 96, 192, 13, 0.5, 7.0 / 13, Rect(11, 16, 107, 15),
       Rect(11, 48, 40, 14)},
      // On a 144 dpi screen the form font is 16.5 pixels and measures 20:
      // the controls grow by 20/13.
      {"a screen at 150 %", 144, 96, 13, 1.5, 20.0 / 13, Rect(31, 46, 307, 28), Rect(31, 138, 115, 39)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services().SetScreenDensity(c.screen);
    std::u16string description =
        ReplacedOnce(TestDescription(), u"PixelsPerInch = 96", u"PixelsPerInch = " + n(c.pixelsPerInch));
    description = ReplacedOnce(description, u"TextHeight = 13", u"TextHeight = " + n(c.textHeight));
    const auto form = loadTestForm(description);
    EXPECT_DOUBLE_EQ(PeerOf(*form).FontScale(), c.formScale);
    EXPECT_DOUBLE_EQ(PeerOf(*form->Button1).OwnFontScale(), c.buttonScale);
    EXPECT_EQ(PeerOf(*form->Edit1).Bounds(), c.edit1);
    EXPECT_EQ(PeerOf(*form->Button1).Bounds(), c.button);
    EXPECT_FALSE(PeerOf(*form->Edit1).HasOwnFont()) << "the form font follows the density only";
    EXPECT_EQ(form->StoredBounds(), Rect(100, 50, 400, 300));
    EXPECT_EQ(PeerOf(*form).PlacedAt(), Rect(100, 50, 400, 300));
  }
}

// Without a stored TextHeight nothing is rescaled, however the form font
// measures.
TEST_F(FormLayout, NoStoredTextHeightNoScaling) {
  const auto form = load(describe({{"TBevel", "B", Rect(10, 20, 30, 40)}}, "  Font.Height = -22\n"));
  EXPECT_NE(PeerOf(*form).TextHeight(), 13);
  EXPECT_EQ(PeerOf(*form->FindControl(u"B")).Bounds(), Rect(10, 20, 30, 40));
}

// A form without controls has nothing to lay out: its client area is never
// readied, its font never applied or measured; it is placed all the same.
TEST_F(FormLayout, AFormWithoutControlsSetsNothingUp) {
  const auto form = load(
      u"object Form: TEmptyForm\n  Left = 203\n  Top = 224\n  Width = 696\n  Height = 480\n"
      u"  Font.Height = -13\n  Font.Style = [fsBold]\n  PixelsPerInch = 96\n  TextHeight = 13\n"
      u"end\n");
  const test_backend::Form& peer = PeerOf(*form);
  EXPECT_EQ(peer.Preparations(), 0);
  EXPECT_FALSE(peer.HasFont());
  EXPECT_EQ(peer.Measurements(), 0);
  EXPECT_TRUE(peer.TabOrder().empty());
  EXPECT_EQ(peer.PlacedAt(), Rect(203, 224, 696, 480));
  // The font is kept as stored, for a control made later.
  EXPECT_EQ(form->Font().Height, -13);
  TLabel late(form.get());
  EXPECT_EQ(peer.Preparations(), 1);
  ASSERT_TRUE(peer.HasFont());
  EXPECT_EQ(peer.FormFont(), form->Font());
}

TEST_F(FormLayout, FontsAsStored) {
  const auto form = load(describe(
      {
          // A positive height is the whole cell.
          {"TLabel", "Cell", Rect(10, 10, 0, 0), "Cell", std::nullopt,
           "    Font.Height = 26\n    ParentFont = False\n"},
          // An edit's height follows its own font: one line and the frame.
          {"TEdit", "Large", Rect(10, 50, 100, 21), "x", std::nullopt,
           "    Font.Height = -26\n    ParentFont = False\n"},
          // ParentFont stored after the font takes the form's again.
          {"TButton", "Back", Rect(10, 100, 75, 25), "Go", std::nullopt,
           "    Font.Height = -26\n    ParentFont = True\n"},
      },
      "  Font.Name = 'Myriad Web'\n  Font.Charset = EASTEUROPE_CHARSET\n  TextHeight = 13\n"));
  const TControl& cell = *form->FindControl(u"Cell");
  const TControl& large = *form->FindControl(u"Large");
  const TControl& back = *form->FindControl(u"Back");
  ASSERT_TRUE(PeerOf(cell).HasOwnFont());
  EXPECT_EQ(PeerOf(cell).OwnFont().Height, 26);
  EXPECT_EQ(cell.Height(), 26);
  ASSERT_TRUE(PeerOf(large).HasOwnFont());
  EXPECT_EQ(large.Height(), test_backend::TextHeightFor(PeerOf(large).OwnFont(), 1.0) + 8);
  EXPECT_EQ(large.Height(), 39);
  EXPECT_FALSE(PeerOf(back).HasOwnFont());
  EXPECT_TRUE(back.ParentFont());
  EXPECT_EQ(back.Font(), form->Font());
  EXPECT_EQ(str(PeerOf(*form).FormFont().Name), "Myriad Web");
  EXPECT_EQ(PeerOf(*form).FormFont().Charset, Graphics::EASTEUROPE_CHARSET);
}

// ---------------------------------------------------------------- labels

TEST_F(FormLayout, ALabelFitsItsCaptionFromItsTopLeftCorner) {
  const auto form = loadTestForm();
  TLabel& label = *form->Label1;
  const test_backend::Label& peer = PeerOf(label);
  struct Case {
    const char* caption;
    Size fitted;
  } const cases[] = {
      {"A much longer caption than before", {33 * 6, 13}},
      {"N", {6, 13}},
      {"    result", {60, 13}},  // leading spaces count
      {"", {0, 13}},
      {"two\nlines, the second longer", {24 * 6, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    label.SetCaption(u16(c.caption));
    EXPECT_EQ(str(peer.Caption()), c.caption);
    EXPECT_EQ(label.BoundsRect(), Rect(20, 10, c.fitted.width, c.fitted.height));
    EXPECT_EQ(peer.Bounds(), label.BoundsRect());
  }
  // The caption it has already changes nothing.
  const int set = peer.CaptionsSet();
  label.SetCaption(label.Caption());
  EXPECT_EQ(peer.CaptionsSet(), set);
  // Without AutoSize the label keeps its box.
  label.SetAutoSize(false);
  label.SetBoundsRect(Rect(20, 10, 100, 40));
  label.SetCaption(u"A much longer caption than before");
  EXPECT_EQ(peer.Bounds(), Rect(20, 10, 100, 40));
  // With it again, it fits at once.
  label.SetAutoSize(true);
  EXPECT_EQ(peer.Bounds(), Rect(20, 10, 33 * 6, 13));
}

// ---------------------------------------------------------------- events

TEST_F(FormLayout, UserEditsAndClicksRaiseTheirEventsAndNothingElseDoes) {
  const auto form = loadTestForm();
  form->Edit1->SetText(u"by the program");
  EXPECT_EQ(str(PeerOf(*form->Edit1).Text()), "by the program");
  EXPECT_EQ(form->Edit1->Text(), u"by the program");
  EXPECT_EQ(form->edit1Changes, 0) << "a text set by the program raises no OnChange";

  form->Edit1->NotifyUserEdit();
  EXPECT_EQ(form->edit1Changes, 1);
  EXPECT_EQ(form->edit2Changes, 0);
  EXPECT_EQ(form->lastSender, form->Edit1);
  form->Edit2->NotifyUserEdit();
  EXPECT_EQ(form->edit2Changes, 1);
  EXPECT_EQ(form->lastSender, form->Edit2);
  form->Button1->Click();
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(form->lastSender, form->Button1);
  EXPECT_EQ(form->Button1->OnClick().MethodName(), u"Button1Click");
  EXPECT_FALSE(TButton::ClickInProgress());
}

// An event bound to a form that is gone does nothing.
TEST_F(FormLayout, AnEventOutlivingItsFormDoesNothing) {
  auto form = loadTestForm();
  const TNotifyEvent change = form->Edit1->OnChange();
  ASSERT_TRUE(change.IsBound());
  EXPECT_EQ(change, form->FindHandler(u"Edit1Change"));
  EXPECT_FALSE(change == form->FindHandler(u"Edit2Change"));
  form.reset();
  EXPECT_FALSE(change.IsBound());
  change(nullptr);  // would run a handler of the destroyed form
}

// A control deleted before its form leaves the form, and the form's field
// that held it empty.
TEST_F(FormLayout, AControlDeletedBeforeItsFormIsForgotten) {
  const auto form = loadTestForm();
  delete form->Edit2;
  EXPECT_EQ(form->Edit2, nullptr);
  EXPECT_EQ(form->FindControl(u"Edit2"), nullptr);
  EXPECT_EQ(form->Controls().size(), 4u);
}

}  // namespace

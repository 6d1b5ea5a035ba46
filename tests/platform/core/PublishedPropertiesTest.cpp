// Every property a class publishes can be stored in a description, and every
// stored value arrives: a description that sets each published property of
// each class to a value other than its default loads, and each property reads
// back what was stored.

#include "CoreTest.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

namespace {

using test_backend::PeerOf;

// What a description stores for each published property of each class, in
// the description's own notation, none of them the default.
const std::map<std::string, std::map<std::string, std::string>> kStored = {
    {"TForm",
     {
         {"Left", "11"},
         {"Top", "12"},
         {"Width", "301"},
         {"Height", "201"},
         {"Caption", "'Every property'"},
         {"Color", "clWindow"},
         {"Font.Charset", "GREEK_CHARSET"},
         {"Font.Color", "clBtnText"},
         // Twice the pixels at twice the density: 11 pixels, 13 high, on the
         // test screen, as TextHeight says, so nothing is rescaled.
         {"Font.Height", "-22"},
         {"Font.Name", "'Liberation Sans'"},
         {"Font.Style", "[fsItalic, fsStrikeOut]"},
         {"OldCreateOrder", "True"},
         {"PixelsPerInch", "192"},
         {"TextHeight", "13"},
     }},
    {"TEdit",
     {
         {"Left", "21"},
         {"Top", "22"},
         {"Width", "123"},
         {"Height", "24"},
         {"Text", "'typed'"},
         {"Font.Charset", "RUSSIAN_CHARSET"},
         {"Font.Color", "clBlack"},
         {"Font.Height", "-12"},
         {"Font.Name", "'DejaVu Sans'"},
         {"Font.Style", "[fsBold]"},
         {"ParentFont", "False"},
         {"TabOrder", "3"},
         {"OnChange", "Edit1Change"},
     }},
    {"TLabel",
     {
         {"Left", "31"},
         {"Top", "32"},
         {"Width", "33"},
         {"Height", "34"},
         {"Caption", "'Named'"},
         {"Font.Charset", "BALTIC_CHARSET"},
         {"Font.Color", "clWhite"},
         {"Font.Height", "17"},
         {"Font.Name", "'DejaVu Sans'"},
         {"Font.Style", "[fsUnderline]"},
         {"ParentFont", "False"},
     }},
    {"TButton",
     {
         {"Left", "41"},
         {"Top", "42"},
         {"Width", "43"},
         {"Height", "44"},
         {"Caption", "'Press'"},
         {"Font.Charset", "ANSI_CHARSET"},
         {"Font.Color", "clWindow"},
         {"Font.Height", "-9"},
         {"Font.Name", "'Liberation Serif'"},
         {"Font.Style", "[fsBold, fsItalic, fsUnderline, fsStrikeOut]"},
         {"ParentFont", "False"},
         {"TabOrder", "1"},
         {"OnClick", "Button1Click"},
     }},
    {"TBevel",
     {
         {"Left", "51"},
         {"Top", "52"},
         {"Width", "53"},
         {"Height", "54"},
     }},
};

// The bounds a control that fits itself keeps in step with what it shows (a
// label fits its caption, an edit its height to its font): these read what
// the control shows, not what was stored. The stored values differ from the
// fitted ones, so the fit shows.
const std::map<std::string, std::set<std::string>> kFitted = {{"TEdit", {"Height"}}, {"TLabel", {"Width", "Height"}}};

// The control of each class in the description, by the name of its field.
const std::map<std::string, std::string> kControlNames = {
    {"TEdit", "Edit1"}, {"TLabel", "Label1"}, {"TButton", "Button1"}, {"TBevel", "Bevel1"}};

// The names a class publishes, the font expanded to Font.Height and so on.
std::set<std::string> publishedNames(const published::Class& meta) {
  std::set<std::string> names;
  for (const published::Property* p : meta.Properties()) {
    if (p->kind == published::Kind::Font) {
      for (const published::FontPart& part : published::FontParts())
        names.insert(std::string(p->name) + "." + std::string(part.name));
    } else {
      names.insert(std::string(p->name));
    }
  }
  return names;
}

// A value read back through its property, written the way a description
// writes it.
template <class Holder>
std::string notation(const published::BasicProperty<Holder>& p, const published::Value& value) {
  using published::Kind;
  const auto keyOf = [&p](int bits) {
    for (std::size_t i = 0; i < p.names.count; ++i)
      if (p.names.keys[i].value == bits) return std::string(p.names.keys[i].name);
    return "(no name for " + std::to_string(bits) + ")";
  };
  switch (p.kind) {
    case Kind::Integer:
      return std::to_string(std::get<int>(value));
    case Kind::Boolean:
      return std::get<bool>(value) ? "True" : "False";
    case Kind::Text:
      return "'" + str(std::get<std::u16string>(value)) + "'";
    case Kind::Enumeration:
      return keyOf(std::get<int>(value));
    case Kind::Set: {
      std::string items;
      for (std::size_t i = 0; i < p.names.count; ++i)
        if (std::get<int>(value) & p.names.keys[i].value)
          items += (items.empty() ? "" : ", ") + std::string(p.names.keys[i].name);
      return "[" + items + "]";
    }
    case Kind::Event:
      return str(std::get<TNotifyEvent>(value).MethodName());
    case Kind::Font:
      break;
  }
  return "(a font)";
}

std::string readBack(const TObject& object, const std::string& name) {
  const auto dot = name.find('.');
  const published::Property* p = object.ClassInfo().Find(u16(name.substr(0, dot)));
  if (!p) return "(no property " + name + ")";
  if (dot == std::string::npos) return notation(*p, p->read(object));
  const TFont font = std::get<TFont>(p->read(object));
  for (const published::FontPart& part : published::FontParts())
    if (part.name == name.substr(dot + 1)) return notation(part, part.read(font));
  return "(no font part " + name + ")";
}

std::u16string description() {
  auto properties = [](const std::string& className, const char* indent) {
    std::string text;
    for (const auto& [name, value] : kStored.at(className)) text += indent + name + " = " + value + "\n";
    return text;
  };
  std::string text = "object TestForm: TTestForm\n" + properties("TForm", "  ");
  for (const auto& [className, name] : kControlNames)
    text += "  object " + name + ": " + className + "\n" + properties(className, "    ") + "  end\n";
  // The test form's second edit, which its field needs; its properties are
  // Edit1's to check.
  return u16(text + "  object Edit2: TEdit\n  end\nend\n");
}

class PublishedProperties : public CoreTest {};

TEST_F(PublishedProperties, TheDescriptionCoversEveryPublishedPropertyAndNothingElse) {
  // A form class's fields and handlers are not properties: TTestForm publishes
  // what TForm does.
  TTestForm form;
  const std::map<std::string, const published::Class*> classes = {{"TForm", &form.ClassInfo()},
                                                                  {"TEdit", &TEdit::StaticClass()},
                                                                  {"TLabel", &TLabel::StaticClass()},
                                                                  {"TButton", &TButton::StaticClass()},
                                                                  {"TBevel", &TBevel::StaticClass()}};
  for (const auto& [className, meta] : classes) {
    SCOPED_TRACE(className);
    std::set<std::string> stored;
    for (const auto& entry : kStored.at(className)) stored.insert(entry.first);
    EXPECT_EQ(stored, publishedNames(*meta));
  }
}

// The bounds properties of a control, as its peer shows them.
std::map<std::string, std::string> shownBounds(const TControl& control) {
  const Rect b = PeerOf(control).Bounds();
  return {{"Left", std::to_string(b.Left())},
          {"Top", std::to_string(b.Top())},
          {"Width", std::to_string(b.Width())},
          {"Height", std::to_string(b.Height())}};
}

TEST_F(PublishedProperties, EveryStoredValueArrives) {
  TTestForm form;
  form.LoadFromString(description(), u"TTESTFORM");
  for (const auto& [name, value] : kStored.at("TForm")) EXPECT_EQ(readBack(form, name), value) << "TForm." << name;
  for (const auto& [className, controlName] : kControlNames) {
    const TControl* control = form.FindControl(u16(controlName));
    ASSERT_NE(control, nullptr) << controlName;
    EXPECT_EQ(control->ClassName(), className);
    const auto fitted = kFitted.find(className);
    for (const auto& [name, value] : kStored.at(className)) {
      if (fitted != kFitted.end() && fitted->second.count(name)) {
        EXPECT_EQ(readBack(*control, name), shownBounds(*control).at(name)) << className << "." << name;
        EXPECT_NE(readBack(*control, name), value) << className << "." << name << " did not fit";
      } else {
        EXPECT_EQ(readBack(*control, name), value) << className << "." << name;
      }
    }
  }
}

TEST_F(PublishedProperties, BoundsReadWhatTheControlShows) {
  TTestForm form;
  form.LoadFromString(description(), u"TTESTFORM");
  // Changed after loading too: a label fits its new caption, an edit its
  // new font (the desktop's, which its peer reports).
  form.Label1->SetCaption(u"A caption much longer than before");
  PeerOf(*form.Edit1).SetOwnFont(form.Edit1->Font(), 3.0);
  form.Edit1->NotifyFontChanged();
  EXPECT_EQ(form.Edit1->Height(), test_backend::TextHeightFor(form.Edit1->Font(), 3.0) + 8);
  for (const auto& [className, controlName] : kControlNames) {
    const TControl* control = form.FindControl(u16(controlName));
    ASSERT_NE(control, nullptr) << controlName;
    for (const auto& [name, shown] : shownBounds(*control))
      EXPECT_EQ(readBack(*control, name), shown) << className << "." << name;
  }
}

// A control's Font while ParentFont is on is the font of the form it sits on.
// A control made without a form is a window of its own, with no form around
// it: its Font is its own, before and after it had one stored.
TEST_F(PublishedProperties, ParentFontIsTheFormsOrTheControlsOwn) {
  TFont stored;
  stored.Height = -15;
  stored.Name = u"DejaVu Sans";
  stored.Style = Graphics::fsBold;
  TTestForm form;
  form.LoadFromString(description(), u"TTESTFORM");
  ASSERT_NE(form.Font(), TFont());
  const std::map<std::string, std::function<std::unique_ptr<TControl>(TForm*)>> makers = {
      {"TEdit", [](TForm* on) { return std::make_unique<TEdit>(on); }},
      {"TLabel", [](TForm* on) { return std::make_unique<TLabel>(on); }},
      {"TButton", [](TForm* on) { return std::make_unique<TButton>(on); }},
  };
  for (const auto& [className, make] : makers) {
    for (const bool onForm : {true, false}) {
      SCOPED_TRACE(className + (onForm ? " on a form" : " made without a form"));
      const std::unique_ptr<TControl> control = make(onForm ? &form : nullptr);
      ASSERT_TRUE(control->ParentFont());
      const TFont inherited = onForm ? form.Font() : TFont();
      EXPECT_EQ(control->Font(), inherited);
      EXPECT_EQ(std::get<TFont>(control->ClassInfo().Find(u"Font")->read(*control)), inherited);
      control->SetFont(stored);
      EXPECT_FALSE(control->ParentFont());
      EXPECT_EQ(control->Font(), stored);
      // Back to the parent's font: the form's on a form; without one the
      // control keeps the font it had.
      control->SetParentFont(true);
      EXPECT_EQ(control->Font(), onForm ? form.Font() : stored);
    }
  }
}

}  // namespace

// Every property a class publishes can be stored in a description, and every
// stored value arrives: a description that sets each published property of
// each class to a value other than its default loads, and each property reads
// back what was stored.

#include "TestForms.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaProperty>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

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

bool isField(const QMetaProperty& p) { return (p.metaType().flags() & QMetaType::PointerToQObject) != 0; }

const QMetaObject* gadgetOf(const QMetaProperty& p) {
  return (p.metaType().flags() & QMetaType::IsGadget) ? p.metaType().metaObject() : nullptr;
}

// The names a class publishes from `base` on (its Qt ancestors' properties
// and a form's fields are not published), gadgets expanded to Font.Height.
std::set<std::string> publishedNames(const QMetaObject& meta, const QMetaObject& base) {
  std::set<std::string> names;
  for (int i = base.propertyOffset(); i < meta.propertyCount(); ++i) {
    const QMetaProperty p = meta.property(i);
    if (isField(p)) continue;
    if (const QMetaObject* gadget = gadgetOf(p)) {
      for (int j = gadget->propertyOffset(); j < gadget->propertyCount(); ++j)
        names.insert(std::string(p.name()) + "." + gadget->property(j).name());
    } else {
      names.insert(p.name());
    }
  }
  return names;
}

// A value read back through the meta-object, written the way a description
// writes it.
std::string notation(const QMetaProperty& p, const QVariant& value) {
  if (p.metaType() == QMetaType::fromType<TNotifyEvent>())
    return value.value<TNotifyEvent>().MethodName().toStdString();
  if (p.isFlagType()) {
    const QByteArray keys = p.enumerator().valueToKeys(value.toInt());
    return "[" + keys.split('|').join(", ").toStdString() + "]";
  }
  if (p.isEnumType()) return p.enumerator().valueToKey(value.toInt());
  if (p.metaType() == QMetaType::fromType<bool>()) return value.toBool() ? "True" : "False";
  if (p.metaType() == QMetaType::fromType<QString>()) return "'" + value.toString().toStdString() + "'";
  return value.toString().toStdString();
}

std::string readBack(const QObject& object, const std::string& name) {
  const QMetaObject& meta = *object.metaObject();
  const auto dot = name.find('.');
  const QMetaProperty p = meta.property(meta.indexOfProperty(name.substr(0, dot).c_str()));
  if (dot == std::string::npos) return notation(p, p.read(&object));
  const QVariant gadget = p.read(&object);
  const QMetaObject& gadgetMeta = *gadgetOf(p);
  const QMetaProperty part = gadgetMeta.property(gadgetMeta.indexOfProperty(name.substr(dot + 1).c_str()));
  return notation(part, part.readOnGadget(gadget.constData()));
}

QString description() {
  auto properties = [](const std::string& className, const char* indent) {
    QString text;
    for (const auto& [name, value] : kStored.at(className))
      text += QStringLiteral("%1%2 = %3\n")
                  .arg(QLatin1String(indent), QString::fromStdString(name), QString::fromStdString(value));
    return text;
  };
  QString text = QStringLiteral("object TestForm: TTestForm\n") + properties("TForm", "  ");
  for (const auto& [className, name] : kControlNames)
    text += QStringLiteral("  object %1: %2\n").arg(QString::fromStdString(name), QString::fromStdString(className)) +
            properties(className, "    ") + QStringLiteral("  end\n");
  // The test form's second edit, which its field needs; its properties are
  // Edit1's to check.
  return text + QStringLiteral("  object Edit2: TEdit\n  end\nend\n");
}

TEST(PublishedProperties, TheDescriptionCoversEveryPublishedPropertyAndNothingElse) {
  const std::map<std::string, const QMetaObject*> classes = {{"TForm", &TTestForm::staticMetaObject},
                                                             {"TEdit", &TEdit::staticMetaObject},
                                                             {"TLabel", &TLabel::staticMetaObject},
                                                             {"TButton", &TButton::staticMetaObject},
                                                             {"TBevel", &TBevel::staticMetaObject}};
  for (const auto& [className, meta] : classes) {
    SCOPED_TRACE(className);
    const QMetaObject& base = className == "TForm" ? TForm::staticMetaObject : *meta;
    std::set<std::string> stored;
    for (const auto& entry : kStored.at(className)) stored.insert(entry.first);
    EXPECT_EQ(stored, publishedNames(*meta, base));
  }
}

// The bounds properties of a control, as its widget shows them.
std::map<std::string, std::string> shownBounds(const QWidget& widget) {
  const QRect g = widget.geometry();
  return {{"Left", std::to_string(g.x())},
          {"Top", std::to_string(g.y())},
          {"Width", std::to_string(g.width())},
          {"Height", std::to_string(g.height())}};
}

TEST(PublishedProperties, EveryStoredValueArrives) {
  TTestForm form;
  form.LoadFromString(description(), QStringLiteral("TTESTFORM"));
  for (const auto& [name, value] : kStored.at("TForm")) EXPECT_EQ(readBack(form, name), value) << "TForm." << name;
  for (const auto& [className, controlName] : kControlNames) {
    const QWidget* control = form.findChild<QWidget*>(QString::fromStdString(controlName));
    ASSERT_NE(control, nullptr) << controlName;
    EXPECT_STREQ(control->metaObject()->className(), className.c_str());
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

TEST(PublishedProperties, BoundsReadWhatTheControlShows) {
  TTestForm form;
  form.LoadFromString(description(), QStringLiteral("TTESTFORM"));
  // Changed after loading too: a label fits its new caption, an edit its
  // new font.
  form.Label1->SetCaption(QStringLiteral("A caption much longer than before"));
  form.Edit1->setFont(form.Edit1->StoredFont().ToQFont(3.0));
  for (const auto& [className, controlName] : kControlNames) {
    const QWidget* control = form.findChild<QWidget*>(QString::fromStdString(controlName));
    ASSERT_NE(control, nullptr) << controlName;
    for (const auto& [name, shown] : shownBounds(*control))
      EXPECT_EQ(readBack(*control, name), shown) << className << "." << name;
  }
}

// A control's Font while ParentFont is on is the font of the form it sits on.
// A control made without a parent is a window of its own, with no form
// around it: its Font is its own, before and after it had one stored.
TEST(PublishedProperties, ParentFontIsTheFormsOrTheControlsOwn) {
  TFont stored;
  stored.Height = -15;
  stored.Name = QStringLiteral("DejaVu Sans");
  stored.Style = Graphics::fsBold;
  TTestForm form;
  form.LoadFromString(description(), QStringLiteral("TTESTFORM"));
  for (const QMetaObject* meta : {&TEdit::staticMetaObject, &TLabel::staticMetaObject, &TButton::staticMetaObject}) {
    for (const bool onForm : {true, false}) {
      SCOPED_TRACE(std::string(meta->className()) + (onForm ? " on a form" : " made without a parent"));
      QWidget* parent = onForm ? form.Edit1->parentWidget() : nullptr;
      const std::unique_ptr<QObject> made(meta->newInstance(Q_ARG(QWidget*, parent)));
      auto* control = qobject_cast<TControl*>(made.get());
      ASSERT_NE(control, nullptr);
      ASSERT_TRUE(control->ParentFont());
      const TFont inherited = onForm ? form.StoredFont() : TFont();
      EXPECT_EQ(control->StoredFont(), inherited);
      EXPECT_EQ(made->property("Font").value<TFont>(), inherited);
      control->SetStoredFont(stored);
      EXPECT_FALSE(control->ParentFont());
      EXPECT_EQ(control->StoredFont(), stored);
      // Back to the parent's font: the form's on a form; without one the
      // control keeps the font it had.
      control->SetParentFont(true);
      EXPECT_EQ(control->StoredFont(), onForm ? form.StoredFont() : stored);
    }
  }
}

}  // namespace

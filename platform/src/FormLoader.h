#pragma once
// Applies a parsed form description to a form.

#include "platform/FormReader.h"

#include <QMetaProperty>
#include <QString>
#include <QStringList>

#include <vector>

class TControl;
class TForm;

// Creates the controls a description lists and assigns every stored property
// to the published property of that name, through the meta-object system:
//
// - An object publishes the properties its toolkit class (TForm, or the
//   control's class) and the classes below declare. Qt's own properties are
//   not published, nor are a form's fields, its properties that hold controls.
// - `Font.Height` is the property Height of the gadget held by Font.
// - A stored value is converted to the property's type: a whole number to
//   int, a 'string' to QString, True/False to bool, a name to an enumeration's
//   key, a [set] to flags, a name to a TNotifyEvent bound to the form's handler
//   method of that name.
// - A class info named after a property restricts the values it takes, in the
//   words of the loader's messages: "<lowest>..<highest>[, <lowest>..<highest>]:
//   <what is expected>" for a whole number, "not blank: <what is expected>"
//   for a text. A class info named after an enumeration says what its keys
//   are ("a colour").
//
// Fonts and scaling, painting order, tab order and the window's place are
// settled once all properties are assigned.
class FormLoader {
public:
  FormLoader(TForm& form, const QString& resource) : form_(form), resource_(resource) {}

  void Load(const FormObject& root);

private:
  void createControl(const FormObject& object);
  void assignField(const FormObject& object, QObject* control);
  void assign(QObject& object, const FormProperty& property);
  QVariant convert(const FormProperty& property, const QMetaProperty& target, const QString& owner) const;
  void finish();

  [[noreturn]] void badValue(const FormProperty& property, const QString& owner, const QString& expected) const;
  QString ownerOf(const QObject& object) const;

  TForm& form_;
  QString resource_;
  QStringList names_;
  std::vector<TControl*> controls_;
};

#pragma once
// Applies a parsed form description to a form: creates the controls and
// assigns the stored properties, nothing else.

#include "platform/FormReader.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// Creates the controls a description lists and assigns every stored property
// to the published property of that name, through the meta-object system:
//
// - An object publishes the properties its toolkit class (the form's, or the
//   control's class) and the classes below declare. Qt's own properties are
//   not published, nor are a form's fields, its properties that hold controls.
// - Names are compared exactly, case included, an object's as every other
//   name in a description (classes, properties, constants, handlers): no two
//   objects share a name, and a control is stored in the form's field of
//   exactly its name. Every field the form class publishes must get its
//   control: loading fails, naming the field and the objects the description
//   has, rather than leave one null.
// - `Font.Height` is the property Height of the gadget held by Font.
// - A stored value is converted to the property's type: a whole number to
//   int, a 'string' to QString, True/False to bool, a name to an enumeration's
//   key, a [set] to flags, a name to a TNotifyEvent bound to the form's handler
//   method of that name.
// - A property limited by T_LIMITED_BY takes only what its limit allows; the
//   message says what that is, in the limit's words. A class info named after
//   an enumeration says what its keys are ("a colour").
//
// The loader knows forms only as objects: the form lays itself out once the
// loader is done (TForm::Loaded).
class FormLoader {
public:
  // `form` is filled from the description's root; `formClass` is the
  // toolkit's form class, whose properties and those of the classes below it
  // the form publishes, and below which its handlers are declared. Controls
  // are made as children of `controlParent()`.
  FormLoader(QObject& form, const QMetaObject& formClass, std::function<QWidget*()> controlParent,
             const QString& resource)
      : form_(form), formClass_(formClass), controlParent_(std::move(controlParent)), resource_(resource) {}

  void Load(const FormObject& root);

private:
  void createControl(const FormObject& object);
  void assignField(const FormObject& object, QObject* control);
  void checkFieldsBound(const FormObject& root) const;
  void assign(QObject& object, const FormProperty& property);
  QVariant convert(const FormProperty& property, const QMetaProperty& target, const QString& owner) const;

  [[noreturn]] void badValue(const FormProperty& property, const QString& owner, const QString& expected) const;
  QString ownerOf(const QObject& object) const;

  QObject& form_;
  const QMetaObject& formClass_;
  std::function<QWidget*()> controlParent_;
  QString resource_;
  QStringList names_;  // of the objects made so far, the form's first
  QStringList bound_;  // the form's fields that hold their object
};

#pragma once
// Applies a parsed form description to a form: creates the controls and
// assigns the stored properties, nothing else.

#include "platform/FormReader.h"
#include "platform/Published.h"

#include <string>
#include <vector>

class TForm;

// Creates the controls a description lists and assigns every stored property
// to the published property of that name (Published.h):
//
// - An object publishes the properties its toolkit class (the form's TForm, or
//   the control's class) and the classes below it declare; a form's fields
//   and handlers are not properties.
// - Names are compared exactly, case included, an object's as every other
//   name in a description (classes, properties, constants, handlers): no two
//   objects share a name, and a control is stored in the form's field of
//   exactly its name. Every field the form class publishes must get its
//   control: loading fails, naming the field and the objects the description
//   has, rather than leave one null.
// - `Font.Height` is the part Height of the font the property Font holds.
// - A stored value is converted to the property's kind: a whole number to an
//   int, a 'string' to a text, True/False to a bool, a name to a constant of
//   the property's enumeration, a [set] to a set of them, a name to an event
//   bound to the form's published handler of that name.
// - A property limited by a limit (T_LIMITED) takes only what its limit
//   allows; the message says what that is, in the limit's words, and an
//   enumeration's says what its names are ("a colour").
//
// The loader knows forms only as objects: the form lays itself out once the
// loader is done (TForm::Loaded).
class FormLoader {
public:
  FormLoader(TForm& form, const std::u16string& resource) : form_(form), resource_(resource) {}

  void Load(const FormObject& root);

private:
  void createControl(const FormObject& object);
  void assignField(const FormObject& object, TControl* control);
  void checkFieldsBound(const FormObject& root) const;
  void assign(TObject& object, const FormProperty& property);
  // The stored value as a value of the property's (or the font part's) kind,
  // one it may hold; the rest of the property is not needed, so one function
  // serves both.
  published::Value convert(const FormProperty& property, published::Kind kind, const limits::Limit* limit,
                           const published::Names& names, const std::string& owner) const;

  [[noreturn]] void badValue(const FormProperty& property, const std::string& owner, const std::string& expected) const;
  static std::string ownerOf(const TObject& object);

  TForm& form_;
  std::u16string resource_;
  std::vector<std::u16string> names_;  // of the objects made so far, the form's first
  std::vector<std::u16string> bound_;  // the form's fields that hold their object
};

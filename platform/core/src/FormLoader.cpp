/*
 * Turns a parsed description into a live form: the form's name and properties first, then its
 * controls one by one, then a check that the form's published fields got their objects. A stored
 * value passes through convert, which checks its kind and limit, before the property's write
 * function takes it. Names used and fields bound are collected in the loader, so a loader serves
 * one Load. Whatever does not fit raises EFormError with the resource and a line; what was set or
 * created before that stays in place.
 */
#include "FormLoader.h"

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/FormError.h"
#include "platform/Text.h"

#include <algorithm>
#include <string>

namespace {

// The control classes a description may create, in the order messages name
// them.
const published::Class& (*const kControlClasses[])() = {
    &TEdit::StaticClass,
    &TLabel::StaticClass,
    &TButton::StaticClass,
    &TBevel::StaticClass,
};

// Compares exactly, case included, and gives null for a class outside the list.
const published::Class* controlClass(std::u16string_view name) {
  for (const auto classOf : kControlClasses)
    if (text::FromUtf8(classOf().Name()) == name) return &classOf();
  return nullptr;
}

std::string utf8(std::u16string_view text) { return text::ToUtf8(text); }

// "A, B, C <conjunction> D".
std::string listOf(const std::vector<std::string>& items, const std::string& conjunction) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last item takes the conjunction instead of a comma: two items give "A or B", and a
    // single one gets no separator.
    if (i > 0) out += i + 1 == items.size() ? " " + conjunction + " " : ", ";
    out += items[i];
  }
  return out;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

std::vector<std::string> keysOf(const published::Names& names) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < names.count; ++i) keys.emplace_back(names.keys[i].name);
  return keys;
}

// Every name a description may store for the object: Font expands to
// Font.Charset, Font.Color and so on.
std::vector<std::string> publishedNames(const TObject& object) {
  std::vector<std::string> names;
  for (const published::Property* property : object.ClassInfo().Properties()) {
    const std::string name(property->name);
    if (property->kind == published::Kind::Font) {
      for (const published::FontPart& part : published::FontParts())
        names.push_back(name + "." + std::string(part.name));
    } else {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace

void FormLoader::Load(const FormObject& root) {
  const std::u16string formClass = text::FromUtf8(form_.ClassName());
  if (root.className != formClass)
    throw EFormError(resource_, root.line,
                     "the description is of class " + utf8(root.className) + " but the form is a " + utf8(formClass) +
                         "; expected 'object <name>: " + utf8(formClass) + "'");
  form_.SetName(root.name);
  // The form's name counts as used, so a control named like its form is refused as a duplicate.
  names_.push_back(root.name);
  // The form's properties come before its children because a control without a font of its own
  // reads the form's. A control that stores a single font part takes the other parts from there.
  for (const FormProperty& property : root.properties) assign(form_, property);
  for (const FormObject& child : root.children) createControl(child);
  checkFieldsBound(root);
}

void FormLoader::createControl(const FormObject& object) {
  const published::Class* meta = controlClass(object.className);
  if (!meta) {
    std::vector<std::string> known;
    for (const auto classOf : kControlClasses) known.push_back(classOf().Name());
    throw EFormError(resource_, object.line,
                     "unknown class " + utf8(object.className) + " of object " + utf8(object.name) + "; expected " +
                         listOf(known, "or"));
  }
  // Class and name are checked before anything is made, so these two errors leave no control
  // behind. The comparison is exact: Edit1 and edit1 may stand side by side.
  if (std::find(names_.begin(), names_.end(), object.name) != names_.end())
    throw EFormError(resource_, object.line,
                     "a second object named " + utf8(object.name) + "; expected every object to have its own name");
  names_.push_back(object.name);

  if (!meta->Create())
    throw EFormError(resource_, object.line,
                     "the class " + utf8(object.className) +
                         " cannot be created; expected a control class with a constructor taking its form");
  // The constructor hands the control to the form through TControl::Attach. When a later check
  // throws, the form still holds it and deletes it in its own destructor.
  TControl* created = meta->Create()(form_);  // the form owns it from here on
  // Named before anything else is stored, because ownerOf puts the name into the messages about
  // its properties.
  created->SetName(object.name);

  assignField(object, created);

  if (!object.children.empty())
    throw EFormError(resource_, object.children.front().line,
                     utf8(object.name) + " (" + utf8(object.className) + ") cannot hold other objects; expected " +
                         "'end' closing " + utf8(object.name));

  for (const FormProperty& property : object.properties) assign(*created, property);
}

// Stores the new control in the form's published field of the same name,
// when the form class declares one.
void FormLoader::assignField(const FormObject& object, TControl* control) {
  // An object without a field of its name is no error; it stays reachable through the form's
  // FindControl.
  for (const TForm::PublishedField& field : form_.Fields()) {
    if (field.name != object.name) continue;
    // The type is checked before the slot is written, so a field never receives a control of a
    // class it does not accept.
    if (!field.accepts(*control))
      throw EFormError(resource_, object.line,
                       "the field " + utf8(object.name) + " of " + form_.ClassName() + " holds a " +
                           field.type().Name() + " but the description makes a " + utf8(object.className) +
                           "; expected 'object " + utf8(object.name) + ": " + field.type().Name() + "'");
    field.assign(field.slot, control);
    // checkFieldsBound goes by this list to tell which fields were filled.
    bound_.push_back(object.name);
    return;
  }
}

// Every published field of the form holds the object of its name once the
// description's objects are made: a field left null would fail at its first
// use, long after loading, so loading fails here and says which objects the
// description does have.
void FormLoader::checkFieldsBound(const FormObject& root) const {
  std::vector<std::string> missing;
  std::vector<std::string> expected;
  std::vector<std::string> nearMisses;
  for (const TForm::PublishedField& field : form_.Fields()) {
    // Goes by the names bound in this load, not by what the slot holds, so a field filled in some
    // other way still counts as missing.
    if (std::find(bound_.begin(), bound_.end(), field.name) != bound_.end()) continue;
    missing.push_back(utf8(field.name));
    expected.push_back("'object " + utf8(field.name) + ": " + field.type().Name() + "'");
    // With a field Edit1 and an object edit1 nothing was bound, as names compare by case. Such
    // pairs are collected to point at the likely cause.
    for (const FormObject& object : root.children)
      if (text::EqualsIgnoringAsciiCase(object.name, field.name))
        nearMisses.push_back(utf8(object.name) + " differs from " + utf8(field.name) + " only in case");
  }
  if (missing.empty()) return;

  std::vector<std::string> objects;
  for (const FormObject& object : root.children) objects.push_back(utf8(object.name));
  // For one field this reads "the field Edit1 of TMain has no object; the description's objects
  // are A and B; expected 'object Edit1: TEdit' inside Main".
  std::string message = (missing.size() == 1 ? "the field " : "the fields ") + listOf(missing, "and") + " of " +
                        form_.ClassName() + (missing.size() == 1 ? " has no object; " : " have no object; ");
  message +=
      objects.empty() ? "the description has no objects" : "the description's objects are " + listOf(objects, "and");
  if (!nearMisses.empty()) message += " (" + joined(nearMisses, "; ") + ": names must match exactly)";
  message += "; expected " + listOf(expected, "and") + " inside " + utf8(root.name);
  // A missing object has no line of its own, so the error carries the root's.
  throw EFormError(resource_, root.line, message);
}

// Assigns one stored property: `Name = value` to the published property
// Name, `Name.Part = value` to the part Part of the font Name holds.
void FormLoader::assign(TObject& object, const FormProperty& p) {
  const std::string owner = ownerOf(object);
  // Only the first dot splits: Font.Color gives the head Font and the part Color, while
  // Font.Color.X would look for a part named Color.X and find none.
  const std::size_t dot = p.name.find(u'.');
  const std::u16string head = dot == std::u16string::npos ? p.name : p.name.substr(0, dot);
  const published::Property* property = object.ClassInfo().Find(head);
  const published::FontPart* part = nullptr;
  if (property && property->kind == published::Kind::Font && dot != std::u16string::npos) {
    const std::u16string rest = p.name.substr(dot + 1);
    for (const published::FontPart& candidate : published::FontParts())
      if (text::FromAscii(candidate.name) == rest) part = &candidate;
  }
  // A font is stored by its parts only, so a bare Font is refused. So is a dotted name on any
  // other property, such as Left.X, because part stays null there.
  const bool found =
      dot == std::u16string::npos ? property && property->kind != published::Kind::Font : part != nullptr;
  if (!found)
    throw EFormError(resource_, p.line,
                     "unknown property " + utf8(p.name) + " of " + owner + "; expected one of " +
                         joined(publishedNames(object), ", "));

  if (!part) {
    property->write(object, convert(p, property->kind, property->limit, property->names, owner));
  } else {
    // Properties hold whole fonts, so one part is changed in a copy and the copy is written back;
    // parts stored on earlier lines survive that way.
    TFont font = std::get<TFont>(property->read(object));
    part->write(font, convert(p, part->kind, part->limit, part->names, owner));
    property->write(object, font);
  }
}

// Each case checks the kind of the stored value before reading its text, integer or items, and
// only then the limit. A null limit means that any value of the right kind is accepted.
published::Value FormLoader::convert(const FormProperty& p, published::Kind kind, const limits::Limit* limit,
                                     const published::Names& names, const std::string& owner) const {
  const FormValue& value = p.value;
  using published::Kind;
  switch (kind) {
    case Kind::Event: {
      // An identifier may contain dots, but a handler is a plain method name, so a dotted one is
      // refused before the lookup.
      if (value.kind != FormValue::Kind::Identifier || value.text.find(u'.') != std::u16string::npos)
        badValue(p, owner, "the name of a handler method of the form");
      const TNotifyEvent handler = form_.FindHandler(value.text);
      // FindHandler returns an unbound event for a name the form does not publish. Stored as it
      // is, it would leave an event that silently does nothing.
      if (!handler.IsBound())
        throw EFormError(resource_, p.line,
                         "unknown handler " + utf8(value.text) + " for " + utf8(p.name) + " of " + owner +
                             "; expected a published handler 'void " + utf8(value.text) + "(TObject* Sender)' in " +
                             form_.ClassName());
      return handler;
    }
    case Kind::Integer:
      if (value.kind != FormValue::Kind::Integer) badValue(p, owner, "a whole number");
      if (limit && !limit->Allows(value.integer)) badValue(p, owner, limit->Expected());
      return value.integer;
    case Kind::Text:
      if (value.kind != FormValue::Kind::String) badValue(p, owner, "a 'quoted string'");
      if (limit && !limit->Allows(value.text)) badValue(p, owner, limit->Expected());
      return value.text;
    case Kind::Boolean:
      if (value.kind == FormValue::Kind::Identifier) {
        // Only these spellings count; true or TRUE is a bad value.
        if (value.text == u"True") return true;
        if (value.text == u"False") return false;
      }
      // badValue always throws, so control does not run on into the next case.
      badValue(p, owner, "True or False");
    case Kind::Enumeration:
    case Kind::Set: {
      const std::vector<std::string> keys = keysOf(names);
      const std::string words(names.words);
      // Null for an unknown name; both the set and the enumeration turn that into an error listing
      // the valid names.
      const auto lookUp = [&](const std::u16string& name) -> const published::Key* {
        for (std::size_t i = 0; i < names.count; ++i)
          if (text::FromAscii(names.keys[i].name) == name) return &names.keys[i];
        return nullptr;
      };
      if (kind == Kind::Set) {
        if (value.kind != FormValue::Kind::Set) {
          // At most two names serve as the example, and a shorter list is taken whole so that the
          // range does not run past its end.
          const std::vector<std::string> first(keys.begin(), keys.size() < 2 ? keys.end() : keys.begin() + 2);
          badValue(p, owner, words + " such as [" + joined(first, ", ") + "]");
        }
        int bits = 0;
        for (const std::u16string& item : value.items) {
          const published::Key* key = lookUp(item);
          if (!key) badValue(p, owner, words + " from " + listOf(keys, "and"));
          // Each key's value is combined by OR: items with the values 1 and 4 give 5, a repeated
          // item changes nothing, and an empty set gives 0.
          bits |= key->value;
        }
        return bits;
      }
      // A value that is no identifier takes the same path as an unknown name, so both get the
      // message with the full list.
      const published::Key* key = value.kind == FormValue::Kind::Identifier ? lookUp(value.text) : nullptr;
      if (!key) badValue(p, owner, words + ": " + listOf(keys, "or"));
      return key->value;
    }
    // assign asks for a part before it converts, so a whole font property does not arrive here; a
    // kind without a stored form ends in the error below.
    case Kind::Font:
      break;
  }
  throw EFormError(resource_, p.line,
                   utf8(p.name) + " of " + owner +
                       " is of a type which a description cannot store; expected a property of a type the loader "
                       "converts to");
}

// Never returns: convert relies on the throw to keep a value of the wrong kind from being read
// after the check.
void FormLoader::badValue(const FormProperty& p, const std::string& owner, const std::string& expected) const {
  throw EFormError(
      resource_, p.line,
      "bad value " + p.value.Describe() + " for " + utf8(p.name) + " of " + owner + "; expected " + expected);
}

// Gives "Edit1 (TEdit)". The object must have its name by then, or the text starts with an empty
// one.
std::string FormLoader::ownerOf(const TObject& object) { return utf8(object.Name()) + " (" + object.ClassName() + ")"; }

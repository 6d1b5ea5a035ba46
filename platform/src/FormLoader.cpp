/*
 * Turns a parsed description tree into live Qt objects through name lookups in the meta-object
 * system. Load checks the root against the form, stores the form's own properties, has
 * createControl make, name, bind and fill one control per child, and last checks that each field
 * got its control. Form and controls share one path for values: assign finds the target property
 * and convert builds a variant of its type. A mismatch in the description throws EFormError with
 * its line, and what was set before it stays set. names_ and bound_ grow during Load and are not
 * cleared, so a loader serves one description.
 */
#include "FormLoader.h"

#include "platform/Controls.h"
#include "platform/Events.h"
#include "platform/FormError.h"
#include "platform/Limits.h"

#include <QMetaEnum>

#include <stdexcept>
#include <string>

namespace {

// The control classes a description may create, in the order messages name
// them. Each is made through its Q_INVOKABLE constructor taking the parent.
const QMetaObject* const kControlClasses[] = {
    &TEdit::staticMetaObject,
    &TLabel::staticMetaObject,
    &TButton::staticMetaObject,
    &TBevel::staticMetaObject,
};

const QMetaObject* controlClass(const QString& name) {
  for (const QMetaObject* meta : kControlClasses)
    if (name == QLatin1String(meta->className())) return meta;
  return nullptr;
}

// "A, B, C <conjunction> D".
QString listOf(const QStringList& items, const QString& conjunction) {
  // Items A, B, C with the conjunction "or" give "A, B or C"; a single item comes back alone and
  // an empty list gives an empty string.
  if (items.size() < 2) return items.join(QString());
  return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QLatin1Char(' ') + conjunction + QLatin1Char(' ') +
         items.last();
}

// The toolkit class whose properties, with those of the classes below it, an
// object publishes: the form's toolkit class (TForm) for a form, the
// control's class for a control.
const QMetaObject& publishingClass(const QObject& object, const QMetaObject& formClass) {
  // The walk goes up from the object's own class, so the most derived match wins. A form class
  // derived from TForm stops at TForm, whose propertyOffset() then divides the published
  // properties from those inherited from Qt.
  for (const QMetaObject* meta = object.metaObject(); meta; meta = meta->superClass()) {
    if (meta == &formClass) return *meta;
    for (const QMetaObject* control : kControlClasses)
      if (meta == control) return *meta;
  }
  return *object.metaObject();
}

// A property whose type points to a QObject class counts as a field: assignField fills it, and the
// lookups below hide it from stored values.
bool isField(const QMetaProperty& property) { return (property.metaType().flags() & QMetaType::PointerToQObject) != 0; }

bool isGadget(const QMetaProperty& property) {
  return (property.metaType().flags() & QMetaType::IsGadget) != 0 && property.metaType().metaObject();
}

// Property indices run from the topmost base class down, so starting at a class's propertyOffset()
// drops what its bases declare and keeps what it and the classes derived from it declare.
std::vector<QMetaProperty> publishedProperties(const QMetaObject& meta, int offset) {
  std::vector<QMetaProperty> properties;
  for (int i = offset; i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    if (!isField(property)) properties.push_back(property);
  }
  return properties;
}

// Every name a description may store for the object: Font expands to
// Font.Charset, Font.Color and so on.
QStringList publishedNames(const QObject& object, const QMetaObject& formClass) {
  QStringList names;
  for (const QMetaProperty& property :
       publishedProperties(*object.metaObject(), publishingClass(object, formClass).propertyOffset())) {
    const QString name = QString::fromLatin1(property.name());
    // A gadget is listed by its parts alone, because assign refuses a value for the gadget as a
    // whole.
    if (isGadget(property)) {
      const QMetaObject& gadget = *property.metaType().metaObject();
      for (const QMetaProperty& part : publishedProperties(gadget, gadget.propertyOffset()))
        names << name + QLatin1Char('.') + QString::fromLatin1(part.name());
    } else {
      names << name;
    }
  }
  return names;
}

QMetaProperty publishedProperty(const QMetaObject& meta, int offset, const QString& name) {
  const int index = meta.indexOfProperty(name.toUtf8().constData());
  // An unknown name has index -1 and a property inherited from Qt an index below the offset, so
  // one comparison refuses both. The invalid QMetaProperty returned then tells assign that nothing
  // was found.
  if (index < offset) return {};
  const QMetaProperty property = meta.property(index);
  return isField(property) ? QMetaProperty() : property;
}

// The limit a property names in the class info named after it, or null.
// Every name is checked when the class is compiled (T_LIMITED_BY).
const limits::Limit* limitOf(const QMetaProperty& property) {
  const QMetaObject& meta = *property.enclosingMetaObject();
  const int index = meta.indexOfClassInfo(property.name());
  if (index < 0) return nullptr;
  const char* name = meta.classInfo(index).value();
  const limits::Limit* limit = limits::Find(name);
  // An undeclared limit is a mistake in the program, not in the description, hence logic_error
  // without a resource or line.
  if (!limit)
    throw std::logic_error(std::string("the property ") + property.name() + " of " + meta.className() +
                           " names the limit " + name + ", which is not declared in Limits.h");
  return limit;
}

// What an enumeration's keys are, from the class info named after it.
QString enumerationWords(const QMetaEnum& enumeration) {
  const QMetaObject* scope = enumeration.enclosingMetaObject();
  const int index = scope ? scope->indexOfClassInfo(enumeration.name()) : -1;
  return index < 0 ? QStringLiteral("one of the names") : QString::fromUtf8(scope->classInfo(index).value());
}

QStringList keysOf(const QMetaEnum& enumeration) {
  QStringList keys;
  for (int i = 0; i < enumeration.keyCount(); ++i) keys << QString::fromLatin1(enumeration.key(i));
  return keys;
}

}  // namespace

// The steps run in a fixed order. The reader keeps properties and children in separate lists, so
// the form's properties are stored before the first control is made, even one written below a
// control in the text.
void FormLoader::Load(const FormObject& root) {
  const QString formClass = QString::fromLatin1(form_.metaObject()->className());
  if (root.className != formClass)
    throw EFormError(resource_, root.line,
                     QStringLiteral("the description is of class %1 but the form is a %2; expected "
                                    "'object <name>: %2'")
                         .arg(root.className, formClass));
  // Named before any assign, because ownerOf puts the object name into messages. The entry in
  // names_ also keeps a control from taking the form's name.
  form_.setObjectName(root.name);
  names_ << root.name;
  for (const FormProperty& property : root.properties) assign(form_, property);
  for (const FormObject& child : root.children) createControl(child);
  // Has to come last: bound_ is complete only once every child has been through assignField.
  checkFieldsBound(root);
}

// Class and name are checked before anything is created, so those two failures leave no new object
// behind.
void FormLoader::createControl(const FormObject& object) {
  const QMetaObject* meta = controlClass(object.className);
  if (!meta) {
    QStringList known;
    for (const QMetaObject* control : kControlClasses) known << QString::fromLatin1(control->className());
    throw EFormError(resource_, object.line,
                     QStringLiteral("unknown class %1 of object %2; expected %3")
                         .arg(object.className, object.name, listOf(known, QStringLiteral("or"))));
  }
  if (names_.contains(object.name))
    throw EFormError(
        resource_, object.line,
        QStringLiteral("a second object named %1; expected every object to have its own name").arg(object.name));
  names_ << object.name;

  // The constructor is matched by the argument type's name, so Q_ARG has to spell QWidget* as the
  // constructor does. Without a match newInstance gives null, the cast below gives null too, and
  // deleting null does nothing.
  QObject* created = meta->newInstance(Q_ARG(QWidget*, controlParent_()));
  if (!qobject_cast<TControl*>(created)) {
    delete created;
    throw EFormError(resource_, object.line,
                     QStringLiteral("the class %1 cannot be created; expected a control class with a constructor "
                                    "taking its parent")
                         .arg(object.className));
  }
  created->setObjectName(object.name);

  assignField(object, created);

  if (!object.children.empty())
    throw EFormError(resource_, object.children.front().line,
                     QStringLiteral("%1 (%2) cannot hold other objects; expected 'end' closing %1")
                         .arg(object.name, object.className));

  for (const FormProperty& property : object.properties) assign(*created, property);
}

// Stores the new control in the form's published field of the same name,
// when the form class declares one.
void FormLoader::assignField(const FormObject& object, QObject* control) {
  const QMetaObject* meta = form_.metaObject();
  const int index = meta->indexOfProperty(object.name.toUtf8().constData());
  // propertyCount() includes inherited properties, so it equals the first index a class below the
  // toolkit's form class can have. With a count of 70, index 69 is the toolkit's and 70 the first
  // candidate, while -1 means no such name. A control without a field is allowed.
  if (index < formClass_.propertyCount()) return;  // none, or one of the toolkit's own
  const QMetaProperty field = meta->property(index);
  const QMetaType type = field.metaType();
  const QMetaObject* fieldClass = type.metaObject();
  if (!(type.flags() & QMetaType::PointerToQObject) || !fieldClass)
    throw EFormError(resource_, object.line,
                     QStringLiteral("the field %1 of %2 is not a control; expected a field of type %3*")
                         .arg(object.name, QString::fromLatin1(meta->className()), object.className));
  // inherits accepts the class itself as well as its bases, so a TButton fits a field of type
  // TButton* or TControl*. This test must stay ahead of the write, which does no checked cast.
  if (!control->metaObject()->inherits(fieldClass))
    throw EFormError(resource_, object.line,
                     QStringLiteral("the field %1 of %2 holds a %3 but the description makes a %4; expected "
                                    "'object %1: %3'")
                         .arg(object.name, QString::fromLatin1(meta->className()),
                              QString::fromLatin1(fieldClass->className()), object.className));
  // The variant copies the pointer out of `control` as the field's own pointer type. That works
  // because moc requires QObject to be the first base, so both pointers hold the same address.
  if (!field.write(&form_, QVariant(type, &control)))
    throw EFormError(resource_, object.line,
                     QStringLiteral("the field %1 of %2 cannot be set; expected a writable field")
                         .arg(object.name, QString::fromLatin1(meta->className())));
  bound_ << object.name;
}

// Every published field of the form holds the object of its name once the
// description's objects are made: a field left null would fail at its first
// use, long after loading, so loading fails here and says which objects the
// description does have.
void FormLoader::checkFieldsBound(const FormObject& root) const {
  const QMetaObject& meta = *form_.metaObject();
  // All unbound fields are gathered before throwing, so a single message names them together with
  // the objects to add.
  QStringList missing;
  QStringList expected;
  QStringList nearMisses;
  for (int i = formClass_.propertyCount(); i < meta.propertyCount(); ++i) {
    const QMetaProperty field = meta.property(i);
    if (!isField(field)) continue;
    const QString name = QString::fromLatin1(field.name());
    if (bound_.contains(name)) continue;
    missing << name;
    const QMetaObject* fieldClass = field.metaType().metaObject();
    expected << QStringLiteral("'object %1: %2'")
                    .arg(name, QString::fromLatin1(fieldClass ? fieldClass->className() : "TControl"));
    for (const FormObject& object : root.children)
      if (object.name.compare(name, Qt::CaseInsensitive) == 0)
        nearMisses << QStringLiteral("%1 differs from %2 only in case").arg(object.name, name);
  }
  if (missing.isEmpty()) return;

  QStringList objects;
  for (const FormObject& object : root.children) objects << object.name;
  // For one missing field the finished text reads: the field Ok of TMain has no object; the
  // description's objects are A and B; expected 'object Ok: TButton' inside Main.
  QString message = (missing.size() == 1 ? QStringLiteral("the field %1 of %2 has no object; ")
                                         : QStringLiteral("the fields %1 of %2 have no object; "))
                        .arg(listOf(missing, QStringLiteral("and")), QString::fromLatin1(meta.className()));
  message += objects.isEmpty()
                 ? QStringLiteral("the description has no objects")
                 : QStringLiteral("the description's objects are ") + listOf(objects, QStringLiteral("and"));
  if (!nearMisses.isEmpty())
    message += QStringLiteral(" (%1: names must match exactly)").arg(nearMisses.join(QStringLiteral("; ")));
  message += QStringLiteral("; expected %1 inside %2").arg(listOf(expected, QStringLiteral("and")), root.name);
  throw EFormError(resource_, root.line, message);
}

// Assigns one stored property: `Name = value` to the published property
// Name, `Name.Part = value` to the property Part of the gadget Name holds.
void FormLoader::assign(QObject& object, const FormProperty& p) {
  const QString owner = ownerOf(object);
  // Only the first dot splits: Font.Height gives the head Font and the part Height, while A.B.C
  // gives the part B.C, which matches no property and is reported as unknown.
  const qsizetype dot = p.name.indexOf(QLatin1Char('.'));
  const QString head = dot < 0 ? p.name : p.name.left(dot);
  const QMetaProperty property =
      publishedProperty(*object.metaObject(), publishingClass(object, formClass_).propertyOffset(), head);
  QMetaProperty part;
  if (property.isValid() && isGadget(property) && dot >= 0) {
    const QMetaObject& gadget = *property.metaType().metaObject();
    part = publishedProperty(gadget, gadget.propertyOffset(), p.name.mid(dot + 1));
  }
  // Two forms pass: a plain name for a property that is not a gadget, and a dotted name for a part
  // that is not itself a gadget. A value for the whole of Font, or a dot after a plain property,
  // ends in the error below.
  const bool found = dot < 0 ? property.isValid() && !isGadget(property) : part.isValid() && !isGadget(part);
  if (!found)
    throw EFormError(resource_, p.line,
                     QStringLiteral("unknown property %1 of %2; expected one of %3")
                         .arg(p.name, owner, publishedNames(object, formClass_).join(QStringLiteral(", "))));

  bool written = false;
  if (dot < 0) {
    written = property.write(&object, convert(p, property, owner));
  } else {
    // read gives a copy of the gadget, so the part is changed in the copy and the whole is written
    // back, which keeps the other parts. If the part cannot be written, && skips the write-back.
    QVariant gadget = property.read(&object);
    written = part.writeOnGadget(gadget.data(), convert(p, part, owner)) && property.write(&object, gadget);
  }
  if (!written)
    throw EFormError(
        resource_, p.line,
        QStringLiteral("the property %1 of %2 cannot be set; expected a writable property").arg(p.name, owner));
}

// Branches on the target's type, and each branch returns or throws. badValue does not return,
// which is why the checks need no else.
QVariant FormLoader::convert(const FormProperty& p, const QMetaProperty& target, const QString& owner) const {
  const FormValue& value = p.value;
  const QMetaType type = target.metaType();
  // Looked up for every target, so an undeclared limit name surfaces whatever the type; the int
  // and QString branches are the ones that apply it.
  const limits::Limit* limit = limitOf(target);

  if (type == QMetaType::fromType<TNotifyEvent>()) {
    // The reader delivers a dotted name as one identifier, so the dot has to be ruled out here.
    if (value.kind != FormValue::Kind::Identifier || value.text.contains(QLatin1Char('.')))
      badValue(p, owner, QStringLiteral("the name of a handler method of the form"));
    const TNotifyEvent handler = TNotifyEvent::Find(&form_, formClass_, value.text);
    if (!handler.IsBound())
      throw EFormError(resource_, p.line,
                       QStringLiteral("unknown handler %1 for %2 of %3; expected a slot "
                                      "'void %1(TObject* Sender)' in %4")
                           .arg(value.text, p.name, owner, QString::fromLatin1(form_.metaObject()->className())));
    return QVariant::fromValue(handler);
  }

  if (type == QMetaType::fromType<int>()) {
    if (value.kind != FormValue::Kind::Integer) badValue(p, owner, QStringLiteral("a whole number"));
    if (limit && !limit->Allows(value.integer)) badValue(p, owner, limit->Expected());
    return QVariant(value.integer);
  }

  if (type == QMetaType::fromType<QString>()) {
    if (value.kind != FormValue::Kind::String) badValue(p, owner, QStringLiteral("a 'quoted string'"));
    if (limit && !limit->Allows(value.text)) badValue(p, owner, limit->Expected());
    return QVariant(value.text);
  }

  if (type == QMetaType::fromType<bool>()) {
    if (value.kind == FormValue::Kind::Identifier) {
      if (value.text == QLatin1String("True")) return QVariant(true);
      if (value.text == QLatin1String("False")) return QVariant(false);
    }
    badValue(p, owner, QStringLiteral("True or False"));
  }

  // isEnumType holds for flags too. The size test protects the variant built at the end of this
  // block, which copies type.sizeOf() bytes from an int; an enumeration of another size goes on to
  // the final throw.
  if (target.isEnumType() && type.sizeOf() == sizeof(int)) {
    const QMetaEnum enumeration = target.enumerator();
    const QStringList keys = keysOf(enumeration);
    const QString words = enumerationWords(enumeration);
    int number = 0;
    if (target.isFlagType()) {
      if (value.kind != FormValue::Kind::Set)
        badValue(p, owner, QStringLiteral("%1 such as [%2]").arg(words, keys.mid(0, 2).join(QStringLiteral(", "))));
      // Names combine by bitwise or: keys worth 1 and 4 give 5, a repeated name changes nothing,
      // and an empty set leaves 0.
      for (const QString& item : value.items) {
        bool ok = false;
        const int flag = enumeration.keyToValue(item.toUtf8().constData(), &ok);
        if (!ok) badValue(p, owner, QStringLiteral("%1 from %2").arg(words, listOf(keys, QStringLiteral("and"))));
        number |= flag;
      }
    } else {
      // ok stays false for a value that is not a name, so a wrong kind and an unknown key share
      // one message.
      bool ok = false;
      if (value.kind == FormValue::Kind::Identifier)
        number = enumeration.keyToValue(value.text.toUtf8().constData(), &ok);
      if (!ok) badValue(p, owner, QStringLiteral("%1: %2").arg(words, listOf(keys, QStringLiteral("or"))));
    }
    return QVariant(type, &number);
  }

  throw EFormError(resource_, p.line,
                   QStringLiteral("%1 of %2 is of type %3, which a description cannot store; expected a property "
                                  "of a type the loader converts to")
                       .arg(p.name, owner, QString::fromLatin1(type.name())));
}

// The four texts go into a single arg call, which fills all places in one pass, so a %1 inside a
// stored string is not taken for a place to fill.
void FormLoader::badValue(const FormProperty& p, const QString& owner, const QString& expected) const {
  throw EFormError(
      resource_, p.line,
      QStringLiteral("bad value %1 for %2 of %3; expected %4").arg(p.value.Describe(), p.name, owner, expected));
}

QString FormLoader::ownerOf(const QObject& object) const {
  return QStringLiteral("%1 (%2)").arg(object.objectName(), QString::fromLatin1(object.metaObject()->className()));
}

#pragma once
// What a class publishes for stored descriptions, declared in C++ and read by
// the loader: no code generator, and each name written once.
//
// A control class (or TForm) publishes its stored properties in its .cpp:
//
//   T_PUBLISHED(TEdit, TControl,
//               T_PROPERTY(Text),                 // Text() and SetText()
//               T_PROPERTY(Font), T_PROPERTY(ParentFont),
//               T_LIMITED(TabOrder, tabOrder),    // only what the limit allows
//               T_PROPERTY(OnChange))
//
// with T_CLASS in its declaration. A property is the accessor pair of its name,
// `Name()` and `SetName(value)`: a misspelt name does not compile. Its type says
// what a description stores for it: int (a whole number), bool (True or False),
// std::u16string (a 'string'), an enumeration with published names (a name), a
// set of them ([names]), TFont (Font.Charset, Font.Height, ...) or TNotifyEvent
// (the name of a handler of the form). A new property is one entry; a new
// control class is its T_PUBLISHED plus one line in the loader's list of
// classes (FormLoader.cpp).
//
// A form class publishes its controls and handlers where it declares them, one
// declaration each (Form.h):
//
//   T_FIELD(TEdit, Edit1);        // TEdit* Edit1, which gets the object named Edit1
//   T_HANDLER(Button1Click);      // void Button1Click(TObject* Sender)
//
// Names are compared exactly, case included, as C++ compares them.

#include "platform/Enumeration.h"
#include "platform/Events.h"
#include "platform/Graphics.h"
#include "platform/Limits.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

class TControl;
class TForm;

namespace published {

// What a description stores for a property.
enum class Kind { Integer, Boolean, Text, Enumeration, Set, Font, Event };

// A value on its way into or out of a property: an enumeration or a set as
// its number.
using Value = std::variant<int, bool, std::u16string, TFont, TNotifyEvent>;

// The published names of a property's constants, and what they are.
struct Names {
  std::string_view words;
  const Key* keys = nullptr;
  std::size_t count = 0;
};

// One published property of objects of type Holder (a TObject, or the font a
// Font property holds).
template <class Holder>
struct BasicProperty {
  std::string_view name;
  Kind kind = Kind::Integer;
  const limits::Limit* limit = nullptr;  // what a stored value may be, or none
  Names names{};                         // Enumeration and Set
  Value (*read)(const Holder&) = nullptr;
  void (*write)(Holder&, const Value&) = nullptr;
};
using Property = BasicProperty<TObject>;
using FontPart = BasicProperty<TFont>;

// The parts a Font property stores: Charset, Color, Height, Name and Style.
const std::vector<FontPart>& FontParts();

// A class's publication: its name, the class it derives from and the
// properties it adds, and for a control class how a form makes one.
class Class {
public:
  using Factory = TControl* (*)(TForm& form);

  Class(std::string name, const Class* base, std::vector<Property> own, Factory create = nullptr);
  Class(const Class&) = delete;
  Class& operator=(const Class&) = delete;

  const std::string& Name() const { return name_; }
  const Class* Base() const { return base_; }
  // Every property, those of the classes it derives from first.
  const std::vector<const Property*>& Properties() const { return all_; }
  // The property of exactly that name, or null.
  const Property* Find(std::u16string_view name) const;
  bool InheritsFrom(const Class& other) const;
  // Makes a control of this class on `form`, which owns it; null for a class
  // a description cannot create.
  Factory Create() const { return create_; }

private:
  std::string name_;
  const Class* base_;
  std::vector<Property> own_;
  std::vector<const Property*> all_;
  Factory create_;
};

// The C++ name of a type, without namespaces: "TForm1".
std::string UnqualifiedName(const std::type_info& type);

// ---------------------------------------------------------------- making properties

template <class T>
struct ValueType;
template <class C, class R>
struct ValueType<R (C::*)() const> {
  using Object = C;
  using Type = std::remove_cvref_t<R>;
};

// (Fenced: clang-format 14 and 19 lay out requires-expressions differently.)
// clang-format off
template <class T>
constexpr bool isEnumeration = std::is_enum_v<T> && requires { Enumeration<T>::keys; };
template <class T>
constexpr bool isSet = requires { typename SetOf<T>::Element; };
// clang-format on

template <class T>
constexpr Kind KindOf() {
  if constexpr (std::is_same_v<T, int>)
    return Kind::Integer;
  else if constexpr (std::is_same_v<T, bool>)
    return Kind::Boolean;
  else if constexpr (std::is_same_v<T, std::u16string>)
    return Kind::Text;
  else if constexpr (std::is_same_v<T, TFont>)
    return Kind::Font;
  else if constexpr (std::is_same_v<T, TNotifyEvent>)
    return Kind::Event;
  else if constexpr (isEnumeration<T>)
    return Kind::Enumeration;
  else if constexpr (isSet<T>)
    return Kind::Set;
  else
    static_assert(sizeof(T) == 0, "a description cannot store a property of this type");
}

template <class T>
constexpr Names NamesOf() {
  if constexpr (isEnumeration<T>) {
    return {Enumeration<T>::words, Enumeration<T>::keys, std::size(Enumeration<T>::keys)};
  } else if constexpr (isSet<T>) {
    using E = typename SetOf<T>::Element;
    return {Enumeration<E>::words, Enumeration<E>::keys, std::size(Enumeration<E>::keys)};
  } else {
    return {};
  }
}

template <class T>
Value ToValue(const T& value) {
  if constexpr (isEnumeration<T>)
    return static_cast<int>(value);
  else if constexpr (isSet<T>)
    return value.Bits();
  else
    return value;
}

template <class T>
T FromValue(const Value& value) {
  if constexpr (isEnumeration<T>)
    return static_cast<T>(std::get<int>(value));
  else if constexpr (isSet<T>)
    return T::FromBits(std::get<int>(value));
  else
    return std::get<T>(value);
}

// The property `name` of the class whose accessors Getter and Setter are.
template <auto Getter, auto Setter>
Property MakeProperty(std::string_view name, const limits::Limit* limit = nullptr) {
  using Traits = ValueType<decltype(Getter)>;
  using C = typename Traits::Object;
  using T = typename Traits::Type;
  static_assert(std::is_base_of_v<TObject, C>, "published properties belong to TObject's classes");
  Property property;
  property.name = name;
  property.kind = KindOf<T>();
  property.limit = limit;
  property.names = NamesOf<T>();
  property.read = [](const TObject& object) -> Value { return ToValue<T>((static_cast<const C&>(object).*Getter)()); };
  property.write = [](TObject& object, const Value& value) { (static_cast<C&>(object).*Setter)(FromValue<T>(value)); };
  return property;
}

// A part of the font, the TFont member Member.
template <auto Member>
FontPart MakeFontPart(std::string_view name, const limits::Limit* limit = nullptr) {
  using T = std::remove_cvref_t<decltype(std::declval<TFont&>().*Member)>;
  FontPart part;
  part.name = name;
  part.kind = KindOf<T>();
  part.limit = limit;
  part.names = NamesOf<T>();
  part.read = [](const TFont& font) -> Value { return ToValue<T>(font.*Member); };
  part.write = [](TFont& font, const Value& value) { font.*Member = FromValue<T>(value); };
  return part;
}

// The limit declared in Limits.h at `Index`: one not declared does not compile.
template <int Index>
const limits::Limit* LimitAt() {
  static_assert(Index >= 0, "the limit is not declared in Limits.h");
  return &limits::kLimits[Index];
}

template <class C>
Class::Factory FactoryOf() {
  if constexpr (std::is_base_of_v<TControl, C> && std::is_constructible_v<C, TForm*>)
    return [](TForm& form) -> TControl* { return new C(&form); };
  else
    return nullptr;
}

// For T_FIELD and T_HANDLER (defined in Form.h, with TForm).
struct Handler {};
template <class T, class F>
T* Field(F* form, const char* name, T** slot);
template <class F>
Handler PublishHandler(F* form, const char* name, void (F::*method)(TObject*));

}  // namespace published

// In a class declaration: the class publishes what T_PUBLISHED (in its .cpp)
// declares.
#define T_CLASS                                   \
public:                                           \
  static const ::published::Class& StaticClass(); \
  const ::published::Class& ClassInfo() const override { return StaticClass(); }

// The publication of `Type`, derived from `Base`, with its own properties.
#define T_PUBLISHED(Type, Base, ...)                                                                       \
  const ::published::Class& Type::StaticClass() {                                                          \
    using Self [[maybe_unused]] = Type;                                                                    \
    static const ::published::Class info(::published::UnqualifiedName(typeid(Type)), &Base::StaticClass(), \
                                         {__VA_ARGS__}, ::published::FactoryOf<Type>());                   \
    return info;                                                                                           \
  }

#define T_PROPERTY(Name) ::published::MakeProperty<&Self::Name, &Self::Set##Name>(#Name)
#define T_LIMIT(limit) ::published::LimitAt<::limits::IndexOf(#limit)>()
#define T_LIMITED(Name, limit) ::published::MakeProperty<&Self::Name, &Self::Set##Name>(#Name, T_LIMIT(limit))

// In a form class: a published control, `Type* name`, which loading fills with
// the object of exactly that name (loading fails when there is none).
#define T_FIELD(Type, name) Type* name = ::published::Field<Type>(this, #name, &this->name)

// In a form class: a published handler, `void name(TObject* Sender)`, which a
// description binds to an event by its name. Followed by ';' (or a body).
#define T_HANDLER(name)                                                                       \
  ::published::Handler name##Published_ =                                                     \
      ::published::PublishHandler(this, #name, &std::remove_pointer_t<decltype(this)>::name); \
  void name([[maybe_unused]] TObject* Sender)

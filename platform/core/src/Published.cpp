#include "platform/Published.h"

#include "platform/Text.h"
#include "platform/TypeNames.h"

namespace published {

Class::Class(std::string name, const Class* base, std::vector<Property> own, Factory create)
    : name_(std::move(name)), base_(base), own_(std::move(own)), create_(create) {
  if (base_) all_ = base_->all_;
  for (const Property& property : own_) all_.push_back(&property);
}

const Property* Class::Find(std::u16string_view name) const {
  for (const Property* property : all_)
    if (text::FromAscii(property->name) == name) return property;
  return nullptr;
}

bool Class::InheritsFrom(const Class& other) const {
  for (const Class* c = this; c; c = c->base_)
    if (c == &other) return true;
  return false;
}

const std::vector<FontPart>& FontParts() {
  static const std::vector<FontPart> parts{
      MakeFontPart<&TFont::Charset>("Charset"),
      MakeFontPart<&TFont::Color>("Color"),
      MakeFontPart<&TFont::Height>("Height", T_LIMIT(fontHeight)),
      MakeFontPart<&TFont::Name>("Name", T_LIMIT(faceName)),
      MakeFontPart<&TFont::Style>("Style"),
  };
  return parts;
}

std::string UnqualifiedName(const std::type_info& type) {
  const std::string name = typenames::Demangle(type.name()).value_or(type.name());
  const std::size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace published

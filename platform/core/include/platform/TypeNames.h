#pragma once
// The C++ names of types as the compiler spells them in std::type_info::name():
// the Itanium C++ ABI's mangled <type> (GCC and Clang, on Linux and with
// mingw-w64 alike), read back into source form without the C++ runtime's
// demangler, which is large, for what the toolkit needs of it: class names
// (TObject::ClassName) and the types of exceptions.
//
// What is read: classes and enumerations at any depth of namespaces and classes
// (the anonymous namespace, std:: and its abbreviations, abi tags), local
// classes of functions, template arguments that are types or literals, the
// builtin types, and pointers, references and cv-qualified forms of all of
// these. The text is the one abi::__cxa_demangle gives for the same name.
// Function, array and pointer-to-member types, closures and unnamed types,
// template parameters, packs and expressions are not read.

#include <optional>
#include <string>
#include <string_view>

namespace typenames {

// The source form of the mangled type name `mangled` ("N9published5ClassE" is
// "published::Class", "PKc" is "char const*"), or nothing when it is not a type
// name this reads, or not a well-formed one.
std::optional<std::string> Demangle(std::string_view mangled);

}  // namespace typenames

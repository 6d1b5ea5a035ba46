// Type names read back from std::type_info::name(): for every kind of type the
// reader takes, the text the C++ runtime's own demangler gives (the oracle,
// abi::__cxa_demangle, still linked into the tests), a few spelled out in full;
// names it does not take and malformed ones give nothing; and the class names
// the toolkit makes of them.

#include "CoreTest.h"
#include "platform/Forms.h"
#include "platform/TypeNames.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

class Hidden {};
enum class Colour { red };
template <class T, int N>
struct Sized {};
template <bool B, unsigned U, long L, char C>
struct Literals {};
struct Outer {
  struct Inner {};
  template <class T>
  struct Box {};
};
struct [[gnu::abi_tag("tagged")]] Tagged {
  int value;
};

const std::type_info& localClass() {
  struct Local {};
  return typeid(Local);
}
struct Owner {
  const std::type_info& localClass(int, const char*) const {
    struct Local {};
    return typeid(Local);
  }
};
template <class T>
const std::type_info& localOfTemplate() {
  struct Local {};
  return typeid(Local);
}

}  // namespace

namespace outer::inner {
struct Deep {};
}  // namespace outer::inner

namespace {

std::string runtimeDemangled(const char* mangled) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string text = status == 0 && demangled ? demangled : "(not demangled)";
  std::free(demangled);
  return text;
}

TEST(TypeNames, ReadsWhatTheRuntimesDemanglerReads) {
  const std::type_info* const types[] = {
      &typeid(int),
      &typeid(const char*),
      &typeid(const volatile unsigned long long* const*),
      &typeid(char16_t*&),
      &typeid(std::string),
      &typeid(std::u16string),
      &typeid(std::vector<std::u16string>),
      &typeid(std::map<int, const char*>),
      &typeid(std::unique_ptr<std::vector<int>>),
      &typeid(std::runtime_error),
      &typeid(std::invalid_argument*),
      &typeid(TForm),
      &typeid(TButton),
      &typeid(published::Class),
      &typeid(Hidden),
      &typeid(Colour),
      &typeid(Sized<Hidden, -3>),
      &typeid(Literals<true, 7u, 8l, 'A'>),
      &typeid(Outer::Inner),
      &typeid(Outer::Box<Outer::Inner>),
      &typeid(outer::inner::Deep),
      &typeid(Sized<outer::inner::Deep, 0>*),
      &typeid(Tagged),
      &typeid(decltype(nullptr)),
      &localClass(),
      &Owner().localClass(0, nullptr),
      &localOfTemplate<Outer::Inner>(),
  };
  for (const std::type_info* type : types) {
    SCOPED_TRACE(type->name());
    const std::optional<std::string> name = typenames::Demangle(type->name());
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, runtimeDemangled(type->name()));
  }
}

TEST(TypeNames, SpellsNamesAsTheSourceDoes) {
  struct Case {
    const char* mangled;
    const char* expected;
  } const cases[] = {
      {"St13runtime_error", "std::runtime_error"},
      {"N12_GLOBAL__N_16TForm1E", "(anonymous namespace)::TForm1"},
      {"PVKc", "char const volatile*"},
      {"RKPc", "char* const&"},
      {"NSt7__cxx1112basic_stringIDsSt11char_traitsIDsESaIDsEEE",
       "std::__cxx11::basic_string<char16_t, std::char_traits<char16_t>, std::allocator<char16_t> >"},
      {"SaIcE", "std::allocator<char>"},
      {"N2ns1AINS_1BEE1CINS2_1DEEE", "ns::A<ns::B>::C<ns::A<ns::B>::D>"},
      {"3FooILin5ELj5ELb0ELc65ELm2EE", "Foo<-5, 5u, false, (char)65, 2ul>"},
      {"Z4mainE5Local", "main::Local"},
      {"ZNK2ns1C1fEPKcS2_E5Local_0", "ns::C::f(char const*, char const*) const::Local"},
      {"Z1fIiEvvE1L__12_", "f<int>()::L"},
      {"3FooB5cxx11", "Foo[abi:cxx11]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mangled);
    EXPECT_EQ(typenames::Demangle(c.mangled), std::optional<std::string>(c.expected));
    EXPECT_EQ(runtimeDemangled(c.mangled), c.expected);
  }
}

TEST(TypeNames, GivesNothingForWhatItDoesNotReadOrIsMalformed) {
  const std::string deep = std::string(1000, 'P') + "i";
  const char* const names[] = {
      "",
      "3Fo",        // shorter than it says
      "3FooX",      // something after the type
      "N3Foo",      // no end
      "N3FooIiE",   // no end after the arguments
      "S_",         // nothing to refer to yet
      "N3FooS0_E",  // a reference past what was read
      "3FooIE",     // no arguments
      "St",         // std:: and nothing
      "Z1fvE",      // a local name without the local entity
      "Z1fvE1A_",   // a discriminator without its digit
      "99999999999999999999999999Foo",
      "3FooIPFivEE",  // a function type
      "3FooIA3_iE",   // an array type
      "3FooIJiiEE",   // a pack
      "Z1fvEUlvE_",   // a closure
      "NK3Foo3BarE",  // qualifiers belong to functions
      deep.c_str(),   // deeper than any program's name
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(typenames::Demangle(name), std::nullopt);
  }
}

TEST(TypeNames, ClassNamesAreTheLastPartOfTheName) {
  EXPECT_EQ(published::UnqualifiedName(typeid(TButton)), "TButton");
  EXPECT_EQ(published::UnqualifiedName(typeid(Hidden)), "Hidden");
  EXPECT_EQ(published::UnqualifiedName(typeid(outer::inner::Deep)), "Deep");
  EXPECT_EQ(published::UnqualifiedName(localClass()), "Local");
}

}  // namespace

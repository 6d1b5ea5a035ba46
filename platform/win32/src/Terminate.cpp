// The handler std::terminate calls unless a program sets another: the one
// libstdc++ names __gnu_cxx::__verbose_terminate_handler, defined here for the
// Windows programs (platform_win32_runtime), which link libstdc++ statically.
// A definition in the program is the one the linker takes, and libstdc++'s,
// which names the exception's type with the C++ runtime's demangler, is then
// not linked, nor the demangler (about 45 KB of every program with its tables,
// the unwind data and the printf formatter it uses). It writes what libstdc++'s
// writes, the type named by the core's reader of type names (the mangled name
// where that reads none, as libstdc++'s does when its demangler fails), and
// aborts.

#include "platform/TypeNames.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <typeinfo>

namespace {

// The readable name of the type the mangled `name` spells; the mangled name
// itself when it reads none, or when there is no memory left to read it in.
void writeTypeName(const char* name) {
  std::optional<std::string> readable;
  try {
    readable = typenames::Demangle(name);
  } catch (...) {
  }
  std::fputs(readable ? readable->c_str() : name, stderr);
}

}  // namespace

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  if (terminating) {
    std::fputs("terminate called recursively\n", stderr);
    std::abort();
  }
  terminating = true;
  // The exception being handled, if any: terminate is also called with none
  // (a throw; outside a handler, a call of std::terminate()).
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    std::fputs("terminate called after throwing an instance of '", stderr);
    writeTypeName(type->name());
    std::fputs("'\n", stderr);
    try {
      throw;
    } catch (const std::exception& e) {
      std::fputs("  what():  ", stderr);
      std::fputs(e.what(), stderr);
      std::fputs("\n", stderr);
    } catch (...) {
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx

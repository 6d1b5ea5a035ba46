// Ends in std::terminate, as the first argument says: "class" throws an
// exception of a class of its own that no one catches, "int" an int, "none"
// calls std::terminate() with no exception. Linked as the programs are with
// the terminate handler they link (platform_win32_runtime), for TerminateTest,
// which reads what the handler writes.

#include <exception>
#include <stdexcept>
#include <string>

namespace uncaught {
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
}  // namespace uncaught

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how == "int") throw 42;
  if (how == "none") std::terminate();
  throw uncaught::Failure("the verdict could not be shown");
}

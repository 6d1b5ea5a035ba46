#include "engine/Accept.h"

#include "engine/Run.h"

namespace engine {
namespace {

template <class Char>
std::int32_t acceptUnobserved(std::basic_string_view<Char> expression, std::basic_string_view<Char> input) {
  NoObserver none;
  return acceptObserved(expression, input, none);
}

}  // namespace

std::int32_t accept(std::string_view expression, std::string_view input) { return acceptUnobserved(expression, input); }

std::int32_t accept(std::u32string_view expression, std::u32string_view input) {
  return acceptUnobserved(expression, input);
}

}  // namespace engine

#include "platform/FormError.h"

#include "platform/Text.h"

namespace {

std::string located(const std::u16string& resource, int line, const std::string& message) {
  if (line <= 0) return message;
  return "Form resource " + text::ToUtf8(resource) + ", line " + std::to_string(line) + ": " + message;
}

}  // namespace

// The base is initialised before the members, so located reads the resource before it is moved
// from.
EFormError::EFormError(std::u16string resource, int line, const std::string& message)
    : std::runtime_error(located(resource, line, message)), resource_(std::move(resource)), line_(line) {}

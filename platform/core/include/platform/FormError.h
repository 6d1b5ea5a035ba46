#pragma once
// The error a form description that cannot be used raises.

#include <stdexcept>
#include <string>

// A stored form description that cannot be used: missing, unreadable or
// malformed. The message (UTF-8) names the resource, the line (when there is
// one) and what was expected there.
class EFormError : public std::runtime_error {
public:
  EFormError(std::u16string resource, int line, const std::string& message);
  const std::u16string& Resource() const { return resource_; }
  int Line() const { return line_; }  // 0 when the error concerns no line

private:
  std::u16string resource_;
  int line_;
};

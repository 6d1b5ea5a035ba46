#pragma once
// The error a form description that cannot be used raises.

#include <QString>

#include <stdexcept>

// A stored form description that cannot be used: missing, unreadable or
// malformed. The message names the resource, the line (when there is one) and
// what was expected there.
class EFormError : public std::runtime_error {
public:
  EFormError(const QString& resource, int line, const QString& message);
  const QString& Resource() const { return resource_; }
  int Line() const { return line_; }  // 0 when the error concerns no line

private:
  QString resource_;
  int line_;
};

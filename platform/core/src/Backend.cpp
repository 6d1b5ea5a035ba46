#include "platform/Backend.h"

namespace backend {

namespace {

std::unique_ptr<Services>& installed() {
  static std::unique_ptr<Services> services;
  return services;
}

}  // namespace

Services& Current() {
  if (!installed()) {
    // Started as a program starts it, with no arguments of its own.
    static char program[] = "program";
    static char* argv[] = {program, nullptr};
    static int argc = 1;
    installed() = Start(argc, argv);
  }
  return *installed();
}

std::unique_ptr<Services> Install(std::unique_ptr<Services> services) {
  std::unique_ptr<Services> replaced = std::move(installed());
  installed() = std::move(services);
  return replaced;
}

bool IsInstalled() { return installed() != nullptr; }

}  // namespace backend

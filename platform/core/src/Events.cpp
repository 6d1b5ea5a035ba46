/*
 * Runs event handlers so that what they throw does not reach the caller: a bound event goes
 * through CallHandler, which passes the exception to the one process-wide sink, or prints it to
 * stderr while none is set. ExceptionMessage picks the text to show for it. The root object's own
 * basics, its class name among them, are here too.
 */
#include "platform/Events.h"

#include "platform/Published.h"
#include "platform/Text.h"

#include <cstdio>
#include <new>
#include <typeinfo>

TObject::TObject() : lifetime_(std::make_shared<char>()) {}

TObject::~TObject() = default;

std::string TObject::ClassName() const { return published::UnqualifiedName(typeid(*this)); }

const published::Class& TObject::StaticClass() {
  static const published::Class info("TObject", nullptr, {});
  return info;
}

void TNotifyEvent::operator()(TObject* sender) const {
  // An unbound event does nothing, which lets controls call their events unchecked.
  if (!IsBound()) return;
  // A copy, since the handler may rebind or destroy this event while it runs.
  const std::function<void(TObject*)> method = method_;
  CallHandler([&method, sender] { method(sender); });
}

namespace {

std::function<void(std::exception_ptr)>& handlerErrorSink() {
  static std::function<void(std::exception_ptr)> sink;
  return sink;
}

}  // namespace

std::u16string ExceptionMessage(std::exception_ptr error) {
  try {
    // Rethrowing is how the type is found, so error must hold an exception. The bad_alloc clause
    // has to precede the one for its base, std::exception.
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return u"Out of memory. Close other programs and try again.";
  } catch (const std::exception& e) {
    return text::FromUtf8(e.what());
  } catch (...) {
    return u"An unknown error occurred; the operation was not completed.";
  }
}

void SetHandlerErrorSink(std::function<void(std::exception_ptr)> sink) { handlerErrorSink() = std::move(sink); }

void CallHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    if (const auto& sink = handlerErrorSink()) {
      // Showing the error must not throw into the backend either.
      try {
        sink(std::current_exception());
      } catch (...) {
        std::fputs("error: an exception was raised while showing an error\n", stderr);
      }
    } else {
      // fputs, not fprintf: on Windows a printf pulls mingw-w64's whole
      // formatter (floating point and all) into every program.
      const std::string line = "error: " + text::ToUtf8(ExceptionMessage(std::current_exception())) + "\n";
      std::fputs(line.c_str(), stderr);
    }
  }
}

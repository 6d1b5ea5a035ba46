/*
 * Binds a slot by name at run time, keeps it as a receiver and a method index, and calls it
 * through Qt's meta-object. Calls go through CallHandler, which catches what the handler throws
 * and gives it to one shared sink, or to stderr while none is set.
 */
#include "platform/Events.h"

#include <QMetaMethod>

#include <cstdio>
#include <new>

TNotifyEvent TNotifyEvent::Find(QObject* receiver, const QMetaObject& base, const QString& name) {
  const QMetaObject* meta = receiver->metaObject();
  const QByteArray wanted = name.toUtf8();
  // Indexes below base.methodCount() belong to base and its ancestors: if base has 40 methods, the
  // search starts at 40, so an inherited name never matches.
  for (int i = base.methodCount(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.name() != wanted) continue;
    if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method) continue;
    if (method.parameterCount() != 1) continue;
    if (method.parameterMetaType(0) != QMetaType::fromType<TObject*>()) continue;
    if (method.returnMetaType() != QMetaType::fromType<void>()) continue;
    return TNotifyEvent(receiver, i);
  }
  return {};
}

QString TNotifyEvent::MethodName() const {
  if (!IsBound()) return {};
  return QString::fromUtf8(receiver_->metaObject()->method(method_).name());
}

void TNotifyEvent::operator()(TObject* sender) const {
  if (!IsBound()) return;
  QObject* receiver = receiver_.data();
  const int method = method_;
  CallHandler([receiver, method, sender] {
    TObject* senderArgument = sender;
    // Entry 0 takes the return value, null because Find accepts only void methods; the argument
    // follows by address.
    void* arguments[] = {nullptr, &senderArgument};
    receiver->qt_metacall(QMetaObject::InvokeMetaMethod, method, arguments);
  });
}

namespace {

std::function<void(std::exception_ptr)>& handlerErrorSink() {
  static std::function<void(std::exception_ptr)> sink;
  return sink;
}

}  // namespace

QString ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory. Close other programs and try again.");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("An unknown error occurred; the operation was not completed.");
  }
}

void SetHandlerErrorSink(std::function<void(std::exception_ptr)> sink) { handlerErrorSink() = std::move(sink); }

// The sink runs inside the catch block, where std::current_exception() still refers to the
// handler's exception.
void CallHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    if (const auto& sink = handlerErrorSink()) {
      // Showing the error must not throw into Qt either.
      try {
        sink(std::current_exception());
      } catch (...) {
        std::fputs("error: an exception was raised while showing an error\n", stderr);
      }
    } else {
      std::fprintf(stderr, "error: %s\n", qPrintable(ExceptionMessage(std::current_exception())));
    }
  }
}

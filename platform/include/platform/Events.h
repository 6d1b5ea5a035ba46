#pragma once
// Events: the sender every handler receives, TNotifyEvent, the value an event
// property (OnClick, OnChange) holds, and how a handler is called so that no
// exception leaves it.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

// The sender handed to every event handler. Handlers are methods with the
// signature `void Name(TObject* Sender)`, found by name when a form is loaded.
using TObject = QObject;

// A handler bound to an event: one method `void Name(TObject* Sender)` of one
// object (the form that declares it). Calling the event runs the method
// through CallHandler, so an exception that leaves the handler goes to the
// application's error box, never into Qt's event loop. An unbound event, or
// one whose object is gone, does nothing.
class TNotifyEvent {
public:
  TNotifyEvent() = default;
  TNotifyEvent(QObject* receiver, int methodIndex) : receiver_(receiver), method_(methodIndex) {}

  // The handler method `void <name>(TObject* Sender)` that `receiver`'s class
  // declares below `base` (the toolkit's own methods are not handlers); an
  // unbound event when there is none.
  static TNotifyEvent Find(QObject* receiver, const QMetaObject& base, const QString& name);

  bool IsBound() const { return receiver_ && method_ >= 0; }
  QString MethodName() const;

  void operator()(TObject* sender) const;

private:
  QPointer<QObject> receiver_;
  int method_ = -1;
};

Q_DECLARE_METATYPE(TNotifyEvent)

// The message of an exception, for the error boxes.
QString ExceptionMessage(std::exception_ptr error);

// Where an exception that leaves a handler goes: the application object
// takes it while it lives (and shows it in the error box). Without one, its
// message goes to stderr. An empty function removes the one set.
void SetHandlerErrorSink(std::function<void(std::exception_ptr)> sink);

// Calls `handler`; an exception leaving it goes to the handler error sink
// instead of further up (nothing is thrown through Qt's event loop).
void CallHandler(const std::function<void()>& handler);

#pragma once
// Events: the sender every handler receives, and TNotifyEvent, the value an
// event property (OnClick, OnChange) holds.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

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

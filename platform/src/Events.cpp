#include "platform/Events.h"

#include "platform/Application.h"

#include <QMetaMethod>

TNotifyEvent TNotifyEvent::Find(QObject* receiver, const QMetaObject& base, const QString& name) {
  const QMetaObject* meta = receiver->metaObject();
  const QByteArray wanted = name.toUtf8();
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
    void* arguments[] = {nullptr, &senderArgument};
    receiver->qt_metacall(QMetaObject::InvokeMetaMethod, method, arguments);
  });
}

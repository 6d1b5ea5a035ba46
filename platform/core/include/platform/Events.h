#pragma once
// TObject, the root of what a description makes; TNotifyEvent, the value an
// event property (OnClick, OnChange) holds; and how a handler is called so
// that no exception leaves it.

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace published {
class Class;
}

// The root of the toolkit's objects, and the sender every handler receives.
// Handlers are methods `void Name(TObject* Sender)`, published by the form
// class that declares them (T_HANDLER) and bound by name when it is loaded.
class TObject {
public:
  TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  // The name a description gave it; empty for an object made in code.
  const std::u16string& Name() const { return name_; }
  void SetName(std::u16string name) { name_ = std::move(name); }

  // The class of this object as written in C++ ("TForm1", "TEdit"), without
  // namespaces.
  std::string ClassName() const;

  // What the object publishes: the properties of the toolkit class it is (a
  // derived form publishes those of TForm). TObject publishes none.
  static const published::Class& StaticClass();
  virtual const published::Class& ClassInfo() const { return StaticClass(); }

  // While the object lives: an event bound to it checks this before it calls.
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }

private:
  std::u16string name_;
  std::shared_ptr<const void> lifetime_;
};

// A handler bound to an event: one published method `void Name(TObject*
// Sender)` of one object (the form that declares it). Calling the event runs
// the method through CallHandler, so an exception that leaves the handler
// goes to the application's error box, never into a backend's event loop. An
// unbound event, or one whose object is gone, does nothing.
class TNotifyEvent {
public:
  TNotifyEvent() = default;
  TNotifyEvent(const TObject& receiver, std::u16string methodName, std::function<void(TObject*)> method)
      : receiver_(receiver.Lifetime()), name_(std::move(methodName)), method_(std::move(method)) {}

  bool IsBound() const { return method_ && !receiver_.expired(); }
  const std::u16string& MethodName() const { return name_; }

  void operator()(TObject* sender) const;

  // Events are equal when they call the same method of the same object.
  friend bool operator==(const TNotifyEvent& a, const TNotifyEvent& b) {
    return a.name_ == b.name_ && !a.receiver_.owner_before(b.receiver_) && !b.receiver_.owner_before(a.receiver_);
  }

private:
  std::weak_ptr<const void> receiver_;
  std::u16string name_;
  std::function<void(TObject*)> method_;
};

// The message of an exception, for the error boxes.
std::u16string ExceptionMessage(std::exception_ptr error);

// Where an exception that leaves a handler goes: the application object
// takes it while it lives (and shows it in the error box). Without one, its
// message goes to stderr. An empty function removes the one set.
void SetHandlerErrorSink(std::function<void(std::exception_ptr)> sink);

// Calls `handler`; an exception leaving it goes to the handler error sink
// instead of further up (nothing is thrown through a backend's event loop).
void CallHandler(const std::function<void()>& handler);

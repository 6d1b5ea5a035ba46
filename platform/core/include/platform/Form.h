#pragma once
// TForm: a top-level window whose layout comes from a stored description.

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Published.h"
#include "platform/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a form may be made with as its owner (the application object is the
// one there is): the owner keeps each form made so and destroys it, unless
// the form is deleted before. See Application.h for the rule.
class FormOwner {
public:
  FormOwner(const FormOwner&) = delete;
  FormOwner& operator=(const FormOwner&) = delete;
  virtual ~FormOwner() = default;

  // Takes `form` into the owner's keeping; a form already kept is kept once.
  virtual void AdoptForm(TForm* form) = 0;
  // The form is being destroyed: the owner forgets it.
  virtual void ForgetForm(TForm* form) = 0;

protected:
  FormOwner() = default;
};

// A top-level window whose layout comes from the stored description named
// after its class ("TForm1" -> the resource "TFORM1"). A derived form
// publishes its controls with T_FIELD and its handlers with T_HANDLER
// (Published.h); the loader fills the one and binds the other by name,
// compared exactly. Loading fails when a field gets no object of its name.
//
// Stored Left/Top are the outer (frame) position on the screen, Width/Height
// the outer size with frame and title bar; the window opens there. A client
// area smaller than the controls scrolls; an empty form never shows scroll
// bars.
class TForm : public TObject {
  T_CLASS

public:
  // `owner`, when given, must be a FormOwner (the application object), which
  // then destroys the form; without one the form is its maker's to destroy.
  // Any other owner throws std::invalid_argument.
  explicit TForm(TObject* owner = nullptr);
  ~TForm() override;

  // Reads the stored description of this form's class and applies it. Throws
  // EFormError naming the resource, line and what was expected when the
  // description is missing or malformed.
  void LoadFromResource();

  // Applies a description given as text; `resourceName` is used in messages.
  // The loader creates the controls and assigns the stored properties; then
  // the form lays itself out (Loaded).
  void LoadFromString(std::u16string_view description, const std::u16string& resourceName);

  // The name of the resource holding this form's description: "TFORM1".
  std::u16string ResourceName() const;

  // The stored outer bounds: screen position and size with the frame. The
  // window is placed there when loading ends.
  int Left() const { return storedBounds_.Left(); }
  void SetLeft(int value) { storedBounds_.MoveLeft(value); }
  int Top() const { return storedBounds_.Top(); }
  void SetTop(int value) { storedBounds_.MoveTop(value); }
  int Width() const { return storedBounds_.Width(); }
  void SetWidth(int value) { storedBounds_.SetWidth(value); }
  int Height() const { return storedBounds_.Height(); }
  void SetHeight(int value) { storedBounds_.SetHeight(value); }
  const Rect& StoredBounds() const { return storedBounds_; }

  // The title bar shows the caption exactly as given.
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(const std::u16string& value);

  // The client area's colour.
  TColor Color() const { return color_; }
  void SetColor(TColor value);

  // The form font as stored, which the controls take unless they have their
  // own. Scaled to the screen's density (the screen's over PixelsPerInch), it
  // is applied once the first control is made, and as it is set after that; a
  // form without controls never applies it.
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& value);

  // Creation and destruction order of handlers; no such handlers exist, so it
  // is kept and has no effect.
  bool OldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }

  // The screen density and the form font's text height at design time; the
  // form scales its font and controls by them once it is loaded.
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int value);
  int TextHeight() const { return textHeight_; }  // 0 when none was stored
  void SetTextHeight(int value) { textHeight_ = value; }

  // The controls on the form, in the order they were made (a description's
  // order), and the one of that name.
  const std::vector<TControl*>& Controls() const { return controls_; }
  TControl* FindControl(std::u16string_view name) const;

  // Shows the window (the application object shows the main form as it runs).
  void Show();
  void Close();
  bool Visible() const;

  backend::FormPeer& Peer() const { return *peer_; }

  // From the peer: the window was closed (closing asks nothing).
  void NotifyClosed();
  // Called once the form's window is closed: the application object's, for
  // its main form.
  void SetClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

  // ---- what a derived class publishes (T_FIELD, T_HANDLER; Published.h)
  struct PublishedField {
    std::u16string name;
    const published::Class& (*type)();
    void* slot;                                     // the field, a T*
    bool (*accepts)(const TControl&);               // whether the control is a T
    void (*assign)(void* slot, TControl* control);  // stores it there
    TControl* (*get)(const void* slot);             // what the field holds
  };
  struct PublishedHandler {
    std::u16string name;
    std::function<void(TObject*)> method;
  };
  const std::vector<PublishedField>& Fields() const { return fields_; }
  const std::vector<PublishedHandler>& Handlers() const { return handlers_; }
  // The published handler of exactly that name bound to this form; unbound
  // when there is none.
  TNotifyEvent FindHandler(std::u16string_view name) const;
  void PublishField(PublishedField field) { fields_.push_back(std::move(field)); }
  void PublishHandler(PublishedHandler handler) { handlers_.push_back(std::move(handler)); }

private:
  friend class TControl;
  // A control made on this form: the first readies the client area.
  void PrepareForControl();
  void AdoptControl(TControl* control);
  void ForgetControl(TControl* control);

  // What follows once every stored property is assigned: the controls are
  // scaled by the form font's measured text height over the stored one and
  // take their own fonts; labels and bevels paint in stored order below the
  // controls that take the focus; tab order follows TabOrder; the window is
  // placed at its stored bounds; and which label captions which edit, and
  // which label reads out a result, is read off the layout.
  void Loaded();
  void applyFont();

  std::unique_ptr<backend::FormPeer> peer_;
  FormOwner* owner_ = nullptr;
  std::vector<TControl*> controls_;
  bool preparedForControls_ = false;
  Rect storedBounds_;
  std::u16string caption_;
  TColor color_ = Graphics::clBtnFace;
  TFont font_;
  bool oldCreateOrder_ = false;
  int pixelsPerInch_ = 96;
  int textHeight_ = 0;
  std::vector<PublishedField> fields_;
  std::vector<PublishedHandler> handlers_;
  std::function<void()> closed_;
};

// ---------------------------------------------------------------- T_FIELD, T_HANDLER

template <class T, class F>
T* published::Field(F* form, const char* name, T** slot) {
  static_assert(std::is_base_of_v<TControl, T>, "a published field holds a control");
  static_assert(std::is_base_of_v<TForm, F>, "fields are published by form classes");
  form->PublishField(
      TForm::PublishedField{text::FromAscii(name), &T::StaticClass, slot,
                            [](const TControl& control) { return dynamic_cast<const T*>(&control) != nullptr; },
                            [](void* field, TControl* control) { *static_cast<T**>(field) = static_cast<T*>(control); },
                            [](const void* field) -> TControl* { return *static_cast<T* const*>(field); }});
  return nullptr;
}

template <class F>
published::Handler published::PublishHandler(F* form, const char* name, void (F::*method)(TObject*)) {
  static_assert(std::is_base_of_v<TForm, F>, "handlers are published by form classes");
  form->PublishHandler(
      TForm::PublishedHandler{text::FromAscii(name), [form, method](TObject* sender) { (form->*method)(sender); }});
  return {};
}

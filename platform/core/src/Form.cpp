#include "platform/Form.h"

#include "FormLoader.h"
#include "Layout.h"
#include "platform/FormError.h"
#include "platform/FormReader.h"
#include "platform/Text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

T_PUBLISHED(TForm, TObject, T_LIMITED(Left, position), T_LIMITED(Top, position), T_LIMITED(Width, size),
            T_LIMITED(Height, size), T_PROPERTY(Caption), T_PROPERTY(Color), T_PROPERTY(Font),
            T_PROPERTY(OldCreateOrder), T_LIMITED(PixelsPerInch, density), T_LIMITED(TextHeight, textHeight))

TForm::TForm(TObject* owner) {
  // An owner keeps the form and destroys it while the backend still runs. Any
  // other object could only delete it as it is itself destroyed, which may be
  // after the backend is gone: such an owner is refused.
  if (owner) {
    owner_ = dynamic_cast<FormOwner*>(owner);
    if (!owner_)
      throw std::invalid_argument("a form's owner must be the application object or none, not a " + owner->ClassName() +
                                  "; make the form with Application as owner, or with none and destroy it before "
                                  "the application object");
  }
  peer_ = backend::Current().CreateForm(*this);
  peer_->SetColor(color_);
  if (owner_) owner_->AdoptForm(this);
}

void TForm::KeepIn(FormOwner& owner) {
  if (owner_ == &owner) return;
  if (owner_)
    throw std::logic_error("the form " + ClassName() +
                           " is kept by another owner already; make each form with one owner only");
  owner_ = &owner;
  owner.AdoptForm(this);
}

TForm::~TForm() {
  if (owner_) owner_->ForgetForm(this);
  // The controls go before the window they are shown in, latest first.
  while (!controls_.empty()) delete controls_.back();
  peer_.reset();
}

void TForm::SetName(std::u16string name) {
  TObject::SetName(std::move(name));
  peer_->SetName(Name());
}

std::u16string TForm::ResourceName() const { return text::AsciiUpper(text::FromUtf8(ClassName())); }

void TForm::LoadFromResource() {
  const std::string className = ClassName();
  const std::u16string resource = ResourceName();
  const std::string name = text::ToUtf8(resource);
  const backend::StoredDescription stored = backend::Current().FindDescription(resource);
  switch (stored.status) {
    case backend::StoredDescription::Status::Missing:
      throw EFormError(resource, 0,
                       "Resource " + className + " not found. The program was built without the description of " +
                           "its window (resource " + name + "); rebuild or reinstall the program.");
    case backend::StoredDescription::Status::Unreadable:
      throw EFormError(resource, 0, "Resource " + name + " cannot be unpacked; rebuild or reinstall the program.");
    case backend::StoredDescription::Status::Found:
      break;
  }
  const std::optional<std::u16string> text = text::DecodeUtf8(stored.bytes);
  if (!text)
    throw EFormError(resource, 0,
                     "Resource " + name +
                         " cannot be read: it is not UTF-8 text; rebuild or reinstall the program with a valid "
                         "description.");
  LoadFromString(*text, resource);
}

void TForm::LoadFromString(std::u16string_view description, const std::u16string& resourceName) {
  const FormObject root = ReadFormDescription(description, resourceName);
  FormLoader loader(*this, resourceName);
  loader.Load(root);
  Loaded();
}

void TForm::SetCaption(const std::u16string& value) {
  caption_ = value;
  peer_->SetCaption(caption_);
}

void TForm::SetColor(TColor value) {
  color_ = value;
  peer_->SetColor(color_);
}

void TForm::SetFont(const TFont& value) {
  font_ = value;
  applyFont();
}

void TForm::SetPixelsPerInch(int value) {
  pixelsPerInch_ = value;
  applyFont();
}

void TForm::applyFont() {
  // For the controls, which show it: until the first is made there is
  // nothing to apply it to. Heights are pixels at the stored density: scaled
  // to the screen's.
  if (!preparedForControls_) return;
  peer_->SetFont(font_, peer_->ScreenDensity() / pixelsPerInch_);
}

void TForm::PrepareForControl() {
  if (preparedForControls_) return;
  peer_->PrepareForControls();
  preparedForControls_ = true;
  applyFont();
}

void TForm::AdoptControl(TControl* control) { controls_.push_back(control); }

void TForm::ForgetControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  for (const PublishedField& field : fields_)
    if (field.get(field.slot) == control) field.assign(field.slot, nullptr);
}

TControl* TForm::FindControl(std::u16string_view name) const {
  for (TControl* control : controls_)
    if (control->Name() == name) return control;
  return nullptr;
}

TNotifyEvent TForm::FindHandler(std::u16string_view name) const {
  for (const PublishedHandler& handler : handlers_)
    if (handler.name == name) return TNotifyEvent(*this, handler.name, handler.method);
  return {};
}

void TForm::Show() { peer_->Show(caption_); }

void TForm::Close() { peer_->Close(); }

bool TForm::Visible() const { return peer_->IsVisible(); }

void TForm::NotifyClosed() {
  if (closed_) closed_();
}

void TForm::Loaded() {
  const std::vector<TControl*> laidOut = controls_;

  // When the form font measures otherwise than at design time, the children
  // grow or shrink with it. A form without children has nothing to scale
  // and measures nothing: a measurement is what starts a backend's font
  // set-up.
  int numerator = 1;
  int denominator = 1;
  if (textHeight_ > 0 && !laidOut.empty()) {
    const int measured = peer_->TextHeight();
    if (measured != textHeight_) {
      numerator = measured;
      denominator = textHeight_;
    }
  }

  for (TControl* control : laidOut) {
    Rect b = control->BoundsRect();
    if (numerator != denominator) b = geometry::scaled(b, numerator, denominator);
    control->SetBoundsRect(b);
    // Only the form font follows the density; the children's own fonts
    // follow the form font's measured height, like their places.
    if (!control->ParentFont())
      control->Peer().SetOwnFont(control->Font(), static_cast<double>(numerator) / denominator);
    control->Fit();
  }

  // Labels and bevels paint in stored order; the controls that take the focus
  // (edits, buttons) lie above them all.
  std::vector<TControl*> focusable;
  for (TControl* control : laidOut) {
    if (!control->TakesFocus()) continue;
    control->Peer().Raise();
    focusable.push_back(control);
  }

  // Tab order: by stored TabOrder, then by creation. An insertion sort, which
  // keeps equal places in creation order as std::stable_sort does, without the
  // merging machinery that adds 3 KB to a statically linked program: a form
  // has a few such controls.
  const auto place = [](const TControl* control) {
    return control->TabOrder() < 0 ? std::numeric_limits<int>::max() : control->TabOrder();
  };
  for (std::size_t i = 1; i < focusable.size(); ++i)
    for (std::size_t j = i; j > 0 && place(focusable[j]) < place(focusable[j - 1]); --j)
      std::swap(focusable[j], focusable[j - 1]);
  std::vector<backend::ControlPeer*> order;
  for (TControl* control : focusable) order.push_back(&control->Peer());
  peer_->SetTabOrder(order);

  peer_->PlaceAt(storedBounds_);

  // With every place final, name the edits by their captions.
  if (!laidOut.empty()) DescribeLayout(laidOut);
}

/*
 * Stands in for a real toolkit backend in tests: text sizes come from arithmetic on the font
 * instead of a font engine, and showing or closing a form only changes recorded state.
 * backend::Start supplies the services, whose Create functions make the peers that toolkit objects
 * talk to. Tests go the other way, from a toolkit object to its peer through PeerOf, and to the
 * services through Services.
 */
#include "TestBackend.h"

#include "platform/Controls.h"
#include "platform/Form.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace test_backend {

namespace {

double pixelsOf(const TFont& font, double scale) {
  return std::clamp(std::abs(font.Height) * scale, 1.0, double{geometry::largestFontPixels});
}

}  // namespace

int TextHeightFor(const TFont& font, double scale) {
  const double pixels = pixelsOf(font, scale);
  // A negative Height measures the characters without the cell's extra space, a positive one the
  // whole cell: at scale 1, -11 gives 11 * 13 / 11 = 13 pixels, the same as +13.
  const double cell = font.Height < 0 ? pixels * 13.0 / 11.0 : pixels;
  // The small subtraction keeps a rounding error just above a whole number from adding a pixel.
  return std::max(1, static_cast<int>(std::ceil(cell - 1e-3)));
}

// Each UTF-16 unit has the same width, half the font's pixels rounded up: at Height -11 and scale
// 1, five units take 5 * 6 = 30. A surrogate pair counts as two.
double TextWidthFor(const TFont& font, double scale, std::u16string_view text) {
  return static_cast<double>(text.size()) * std::ceil(pixelsOf(font, scale) / 2);
}

// ---------------------------------------------------------------- peers

void Control::SetOwnFont(const TFont& font, double scale) {
  hasOwnFont_ = true;
  ownFont_ = font;
  ownScale_ = scale;
}

// The control's own font wins, then the form's, then a default TFont at scale 1; TextWidth must
// keep the same order so that both measure one font.
int Control::TextHeight() const {
  if (hasOwnFont_) return TextHeightFor(ownFont_, ownScale_);
  if (form_ && form_->HasFont()) return TextHeightFor(form_->FormFont(), form_->FontScale());
  return TextHeightFor(TFont{}, 1.0);
}

double Control::TextWidth(std::u16string_view line) const {
  if (hasOwnFont_) return TextWidthFor(ownFont_, ownScale_, line);
  if (form_ && form_->HasFont()) return TextWidthFor(form_->FormFont(), form_->FontScale(), line);
  return TextWidthFor(TFont{}, 1.0, line);
}

void Control::Raise() { raisedAt_ = Services().NextRaise(); }

void Form::SetFont(const TFont& font, double scale) {
  hasFont_ = true;
  font_ = font;
  scale_ = scale;
}

double Form::ScreenDensity() const { return Services().ScreenDensity(); }

void Form::Show(const std::u16string& applicationTitle) {
  shown_ = true;
  shownAs_ = applicationTitle;
}

void Form::Close() {
  if (!shown_) return;
  // Cleared before the notification, so that a Close made from within it returns at once and the
  // form is notified once per showing.
  shown_ = false;
  form_.NotifyClosed();
}

// ---------------------------------------------------------------- services

std::unique_ptr<backend::FormPeer> TestServices::CreateForm(TForm& form) { return std::make_unique<Form>(form); }

std::unique_ptr<backend::EditPeer> TestServices::CreateEdit(TEdit&, backend::FormPeer* form) {
  // The cast is unchecked: a non-null form must be a peer made by CreateForm.
  return std::make_unique<Edit>(static_cast<Form*>(form));
}

std::unique_ptr<backend::LabelPeer> TestServices::CreateLabel(TLabel&, backend::FormPeer* form) {
  return std::make_unique<Label>(static_cast<Form*>(form));
}

std::unique_ptr<backend::ButtonPeer> TestServices::CreateButton(TButton&, backend::FormPeer* form) {
  return std::make_unique<Button>(static_cast<Form*>(form));
}

std::unique_ptr<backend::BevelPeer> TestServices::CreateBevel(TBevel&, backend::FormPeer* form) {
  return std::make_unique<Bevel>(static_cast<Form*>(form));
}

backend::StoredDescription TestServices::FindDescription(const std::u16string& resource) const {
  const auto found = descriptions_.find(resource);
  return found == descriptions_.end() ? backend::StoredDescription{} : found->second;
}

void TestServices::Run(TForm& main, const std::u16string& applicationTitle) {
  main.Peer().Show(applicationTitle);
  // Without a loop set, Run returns at once and leaves the form shown.
  if (loop_) loop_(main);
}

TestServices& Services() {
  auto* services = dynamic_cast<TestServices*>(&backend::Current());
  if (!services) throw std::logic_error("the backend in use is not the test backend");
  return *services;
}

// A peer of another type makes these reference casts throw std::bad_cast.
Form& PeerOf(const TForm& form) { return dynamic_cast<Form&>(form.Peer()); }
Control& PeerOf(const TControl& control) { return dynamic_cast<Control&>(control.Peer()); }
Edit& PeerOf(const TEdit& edit) { return dynamic_cast<Edit&>(edit.Peer()); }
Label& PeerOf(const TLabel& label) { return dynamic_cast<Label&>(label.Peer()); }
Button& PeerOf(const TButton& button) { return dynamic_cast<Button&>(button.Peer()); }

}  // namespace test_backend

std::unique_ptr<backend::Services> backend::Start(int&, char**) {
  return std::make_unique<test_backend::TestServices>();
}

#include "platform/Controls.h"

#include "platform/Form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------- TControl

T_PUBLISHED(TControl, TObject, T_LIMITED(Left, position), T_LIMITED(Top, position), T_LIMITED(Width, size),
            T_LIMITED(Height, size))

TControl::TControl(TForm* form) : form_(form) {
  if (form_) form_->PrepareForControl();
}

TControl::~TControl() {
  if (form_) form_->ForgetControl(this);
}

void TControl::Attach(std::unique_ptr<backend::ControlPeer> peer) {
  peer_ = std::move(peer);
  if (form_) form_->AdoptControl(this);
}

backend::FormPeer* TControl::FormPeer() const { return form_ ? &form_->Peer() : nullptr; }

void TControl::SetLeft(int value) {
  bounds_.MoveLeft(value);
  peer_->SetBounds(bounds_);
}

void TControl::SetTop(int value) {
  bounds_.MoveTop(value);
  peer_->SetBounds(bounds_);
}

void TControl::SetWidth(int value) {
  bounds_.SetWidth(value);
  peer_->SetBounds(bounds_);
}

void TControl::SetHeight(int value) {
  bounds_.SetHeight(value);
  peer_->SetBounds(bounds_);
}

void TControl::SetBoundsRect(const Rect& value) {
  bounds_ = value;
  peer_->SetBounds(bounds_);
}

void TControl::FitTo(const Size& size) {
  bounds_.SetSize(size);
  peer_->SetBounds(bounds_);
}

TFont TControl::Font() const {
  if (!parentFont_) return font_;
  // The font of the form the control is on. A control made without a form is
  // a window of its own: its font is its own.
  return form_ ? form_->Font() : font_;
}

void TControl::SetFont(const TFont& value) {
  font_ = value;
  parentFont_ = false;
}

void TControl::SetParentFont(bool value) {
  font_ = Font();
  parentFont_ = value;
}

// ---------------------------------------------------------------- TEdit

T_PUBLISHED(TEdit, TControl, T_PROPERTY(Text), T_PROPERTY(Font), T_PROPERTY(ParentFont), T_LIMITED(TabOrder, tabOrder),
            T_PROPERTY(OnChange))

TEdit::TEdit(TForm* form) : TControl(form) {
  auto peer = backend::Current().CreateEdit(*this, FormPeer());
  peer_ = peer.get();
  Attach(std::move(peer));
}

std::u16string TEdit::Text() const { return peer_->Text(); }

void TEdit::SetText(const std::u16string& value) { peer_->SetText(value); }

void TEdit::Fit() {
  // One line of text plus a two-pixel sunken frame and a two-pixel margin on
  // each side: 13 pixels of text give the classic 21-pixel edit.
  FitTo(Size{Width(), peer_->TextHeight() + 8});
}

void TEdit::NotifyUserEdit() { onChange_(this); }

// ---------------------------------------------------------------- TLabel

T_PUBLISHED(TLabel, TControl, T_PROPERTY(Caption), T_PROPERTY(Font), T_PROPERTY(ParentFont))

TLabel::TLabel(TForm* form) : TControl(form) {
  auto peer = backend::Current().CreateLabel(*this, FormPeer());
  peer_ = peer.get();
  Attach(std::move(peer));
}

void TLabel::SetCaption(const std::u16string& value) {
  if (value != caption_) {
    caption_ = value;
    peer_->SetCaption(caption_);
    Fit();
  }
  // The outcome of a command, even when it is the caption shown already.
  if (readout_ && TButton::ClickInProgress()) peer_->Announce(caption_);
}

void TLabel::SetAutoSize(bool value) {
  autoSize_ = value;
  Fit();
}

void TLabel::SetCaptionFor(TControl* control) {
  captionFor_ = control;
  peer_->SetCaptionFor(control ? &control->Peer() : nullptr);
}

void TLabel::SetReadout(bool value) {
  readout_ = value;
  peer_->SetReadout(value);
}

void TLabel::Fit() {
  if (!autoSize_) return;
  double widest = 0;
  std::int64_t lines = 0;
  for (std::size_t start = 0;; ++lines) {
    const std::size_t end = caption_.find(u'\n', start);
    const std::u16string_view line = std::u16string_view(caption_).substr(start, end - start);
    widest = std::max(widest, peer_->TextWidth(line));
    if (end == std::u16string::npos) {
      ++lines;
      break;
    }
    start = end + 1;
  }
  const std::int64_t height = std::int64_t{peer_->TextHeight()} * lines;
  // A long caption in a large font can be wider than any control may be (and
  // than an int holds): the label stops at the largest width.
  const double width = std::min(std::ceil(widest), static_cast<double>(geometry::largestExtent));
  FitTo(Size{static_cast<int>(width), geometry::clampTo(height, 0, geometry::largestExtent)});
}

// ---------------------------------------------------------------- TButton

T_PUBLISHED(TButton, TControl, T_PROPERTY(Caption), T_PROPERTY(Font), T_PROPERTY(ParentFont),
            T_LIMITED(TabOrder, tabOrder), T_PROPERTY(OnClick))

namespace {
// How many buttons' OnClick handlers are running on this thread (a handler
// may click another button).
thread_local int clicksInProgress = 0;
}  // namespace

TButton::TButton(TForm* form) : TControl(form) {
  auto peer = backend::Current().CreateButton(*this, FormPeer());
  peer_ = peer.get();
  Attach(std::move(peer));
}

void TButton::SetCaption(const std::u16string& value) {
  caption_ = value;
  peer_->SetCaption(caption_);
}

void TButton::Click() {
  struct InProgress {
    InProgress() { ++clicksInProgress; }
    ~InProgress() { --clicksInProgress; }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;
  } inProgress;
  // The handler reports its own exceptions; nothing leaves it.
  onClick_(this);
}

bool TButton::ClickInProgress() { return clicksInProgress > 0; }

// ---------------------------------------------------------------- TBevel

T_PUBLISHED(TBevel, TControl)

TBevel::TBevel(TForm* form) : TControl(form) {
  auto peer = backend::Current().CreateBevel(*this, FormPeer());
  Attach(std::move(peer));
}

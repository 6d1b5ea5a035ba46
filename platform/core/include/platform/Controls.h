#pragma once
// The controls a form description may create: what each stores and does. A
// backend's peer shows each (Backend.h); the control keeps its stored
// properties and applies them through the peer.

#include "platform/Backend.h"
#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Published.h"

#include <memory>
#include <string>

class TForm;

// What every control stores besides its own properties: its place and size in
// the form's client area, its font, whether that font is the form's, and its
// place in tab order. A control is made on a form, which owns it from then on
// and destroys it with itself, or with none, as a window of its own that its
// maker destroys.
class TControl : public TObject {
  T_CLASS

public:
  ~TControl() override;

  // Place and size in the client area: what the control shows. Setting one
  // moves or resizes the control; a control that fits itself to its content
  // (Fit) keeps them in step.
  int Left() const { return bounds_.Left(); }
  void SetLeft(int value);
  int Top() const { return bounds_.Top(); }
  void SetTop(int value);
  int Width() const { return bounds_.Width(); }
  void SetWidth(int value);
  int Height() const { return bounds_.Height(); }
  void SetHeight(int value);
  const Rect& BoundsRect() const { return bounds_; }
  void SetBoundsRect(const Rect& value);

  // The font as a description stores it: the form's while ParentFont is on (a
  // control made without a form answers its own). Setting it turns ParentFont
  // off; turning ParentFont on takes the form's font again.
  TFont Font() const;
  void SetFont(const TFont& value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  // Place in tab order; -1 when none was stored.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int value) { tabOrder_ = value; }

  // The form the control is on; null for a control made without one.
  TForm* Form() const { return form_; }

  // Whether the control takes the keyboard focus (and so has a place in tab
  // order): edits and buttons do.
  virtual bool TakesFocus() const { return false; }

  // Fits the control to what it shows, for a control that sizes itself (a
  // label to its caption, an edit's height to its font). The form calls it
  // once the control's place and font are settled; the control calls it when
  // its caption or font changes.
  virtual void Fit() {}

  backend::ControlPeer& Peer() const { return *peer_; }

  // From the peer: the font the control shows changed (the form's font, which
  // it shows, was set again).
  void NotifyFontChanged() { Fit(); }

protected:
  // Made on `form` (or none): the control's peer comes from the backend.
  explicit TControl(TForm* form);
  // Takes the peer the derived class made; called once by its constructor.
  void Attach(std::unique_ptr<backend::ControlPeer> peer);
  backend::FormPeer* FormPeer() const;

  // Resizes the control to `size` from its top left corner, bounds included.
  void FitTo(const Size& size);

private:
  TForm* form_;
  std::unique_ptr<backend::ControlPeer> peer_;
  Rect bounds_;
  TFont font_;
  bool parentFont_ = true;
  int tabOrder_ = -1;
};

// Single-line edit. OnChange fires for every change made by the user
// (typing, deleting, cut, paste, undo/redo, from keys or the context menu),
// never for a change made by the program or while the form loads. No length
// limit; entering it by keyboard selects its whole text; its height follows
// its font.
class TEdit : public TControl {
  T_CLASS

public:
  explicit TEdit(TForm* form = nullptr);

  std::u16string Text() const;
  // Replaces the text and puts the caret at its start, so the start shows.
  void SetText(const std::u16string& value);

  TNotifyEvent OnChange() const { return onChange_; }
  void SetOnChange(const TNotifyEvent& value) { onChange_ = value; }

  bool TakesFocus() const override { return true; }
  // Fits the height to the font: one line of text plus the frame.
  void Fit() override;

  // From the peer: the user changed the text.
  void NotifyUserEdit();

private:
  backend::EditPeer* peer_ = nullptr;
  TNotifyEvent onChange_;
};

// Static caption, opaque in its parent's colour, text at the top left, no
// word wrap. AutoSize keeps the top-left corner and fits the caption.
class TLabel : public TControl {
  T_CLASS

public:
  explicit TLabel(TForm* form = nullptr);

  const std::u16string& Caption() const { return caption_; }
  void SetCaption(const std::u16string& value);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  // The control this label captions for assistive technology, which names it
  // by the caption; nothing else changes (an '&' is a character, never a
  // mnemonic). The form sets it from the layout once loaded.
  TControl* CaptionFor() const { return captionFor_; }
  void SetCaptionFor(TControl* control);

  // Whether the label reads out a result (a status display): the form decides
  // from the layout once loaded. A readout's caption set by a button's
  // OnClick handler, changed or not, is announced.
  bool IsReadout() const { return readout_; }
  void SetReadout(bool value);

  // Resizes the label to its caption when AutoSize is on.
  void Fit() override;

private:
  backend::LabelPeer* peer_ = nullptr;
  std::u16string caption_;
  bool autoSize_ = true;
  TControl* captionFor_ = nullptr;
  bool readout_ = false;
};

// Push button. OnClick fires on a mouse click, and on Space or Enter while it
// has the keyboard focus. Never a default or cancel button.
class TButton : public TControl {
  T_CLASS

public:
  explicit TButton(TForm* form = nullptr);

  const std::u16string& Caption() const { return caption_; }
  void SetCaption(const std::u16string& value);

  TNotifyEvent OnClick() const { return onClick_; }
  void SetOnClick(const TNotifyEvent& value) { onClick_ = value; }

  bool TakesFocus() const override { return true; }

  // Runs OnClick, as the user's click does (the peer calls it then).
  void Click();

  // Whether a button's OnClick handler is running (on this thread).
  static bool ClickInProgress();

private:
  backend::ButtonPeer* peer_ = nullptr;
  std::u16string caption_;
  TNotifyEvent onClick_;
};

// A one-pixel sunken box that paints nothing inside: shadow along the top and
// left edges, highlight along the bottom and right edges.
class TBevel : public TControl {
  T_CLASS

public:
  explicit TBevel(TForm* form = nullptr);
};

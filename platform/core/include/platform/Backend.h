#pragma once
// What a backend does for the core: it draws, takes input and talks to the
// desktop. The core (forms, controls, the application object) keeps what a
// description stores and the rules; each object has a peer of the backend's,
// made through Services, that shows it. A peer calls back into its object
// when the user acts: an edit's text edited (TEdit::NotifyUserEdit), a button
// clicked (TButton::Click), a window closed (TForm::NotifyClosed), a
// control's font changed by the desktop (TControl::NotifyFontChanged).
//
// A program links exactly one backend (the Qt one on Linux, the Win32 one on
// Windows); tests may install one of their own.

#include "platform/Geometry.h"
#include "platform/Graphics.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TButton;
class TBevel;
class TEdit;
class TForm;
class TLabel;

namespace backend {

// What shows one control. The peers of the kinds of control derive from it
// virtually, so that a backend's own base class for its peers can implement
// it once for all of them.
class ControlPeer {
public:
  ControlPeer() = default;
  ControlPeer(const ControlPeer&) = delete;
  ControlPeer& operator=(const ControlPeer&) = delete;
  virtual ~ControlPeer() = default;

  // Place and size in the form's client area.
  virtual void SetBounds(const Rect& bounds) = 0;
  // The control's own font (its ParentFont off), its height scaled by
  // `scale`, and its colour. Otherwise it shows the form's font.
  virtual void SetOwnFont(const TFont& font, double scale) = 0;
  // The height of a line of text in the font the control shows: whole pixels
  // covering the face's cell, as the stored layouts were measured.
  virtual int TextHeight() const = 0;
  // How wide `line` is in that font, in pixels.
  virtual double TextWidth(std::u16string_view line) const = 0;
  // Paints above the controls made before it.
  virtual void Raise() = 0;
};

class EditPeer : public virtual ControlPeer {
public:
  virtual std::u16string Text() const = 0;
  // Replaces the text, caret at its start; tells no one (no OnChange).
  virtual void SetText(const std::u16string& text) = 0;
};

class LabelPeer : public virtual ControlPeer {
public:
  virtual void SetCaption(const std::u16string& caption) = 0;
  // Assistive technology names `control` by this label's caption (null: none).
  virtual void SetCaptionFor(ControlPeer* control) = 0;
  // The label reads out a result: a status display for assistive technology.
  virtual void SetReadout(bool readout) = 0;
  // A readout's caption set by a command (a button's click): announced where
  // the platform can announce.
  virtual void Announce(const std::u16string& caption) = 0;
};

class ButtonPeer : public virtual ControlPeer {
public:
  virtual void SetCaption(const std::u16string& caption) = 0;
};

class BevelPeer : public virtual ControlPeer {};

// What shows one form: a top-level window.
class FormPeer {
public:
  FormPeer() = default;
  FormPeer(const FormPeer&) = delete;
  FormPeer& operator=(const FormPeer&) = delete;
  virtual ~FormPeer() = default;

  virtual void SetCaption(const std::u16string& caption) = 0;
  virtual void SetColor(TColor color) = 0;
  // Readies the client area for controls; called once, before the first.
  virtual void PrepareForControls() = 0;
  // The form font, its height scaled by `scale`, which the controls show
  // unless they have their own; called only once the client area is ready.
  virtual void SetFont(const TFont& font, double scale) = 0;
  // The density of the screen the form opens on, in logical pixels per inch.
  virtual double ScreenDensity() const = 0;
  // The height of a line of text in the form font as set (TextHeight of a
  // ControlPeer).
  virtual int TextHeight() const = 0;
  // The controls that take the focus, in tab order.
  virtual void SetTabOrder(const std::vector<ControlPeer*>& order) = 0;
  // The stored outer bounds, frame and title bar included: the window opens
  // there.
  virtual void PlaceAt(const Rect& outer) = 0;
  // Shows the window; `applicationTitle` names the program while the window
  // is minimised.
  virtual void Show(const std::u16string& applicationTitle) = 0;
  virtual void Close() = 0;
  virtual bool IsVisible() const = 0;
};

// A form's stored description as the executable holds it.
struct StoredDescription {
  enum class Status { Found, Missing, Unreadable };
  Status status = Status::Missing;
  std::string bytes;
};

// The backend's services to the core.
class Services {
public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  virtual ~Services() = default;

  virtual std::unique_ptr<FormPeer> CreateForm(TForm& form) = 0;
  // A control on `form`, or a window of its own where `form` is null.
  virtual std::unique_ptr<EditPeer> CreateEdit(TEdit& edit, FormPeer* form) = 0;
  virtual std::unique_ptr<LabelPeer> CreateLabel(TLabel& label, FormPeer* form) = 0;
  virtual std::unique_ptr<ButtonPeer> CreateButton(TButton& button, FormPeer* form) = 0;
  virtual std::unique_ptr<BevelPeer> CreateBevel(TBevel& bevel, FormPeer* form) = 0;

  // The description compiled in under `resource` ("TFORM1").
  virtual StoredDescription FindDescription(const std::u16string& resource) const = 0;
  // The running executable's path, as the system gives it.
  virtual std::u16string ExecutablePath() const = 0;

  // Shows `main` and processes events until Quit.
  virtual void Run(TForm& main, const std::u16string& applicationTitle) = 0;
  virtual void Quit() = 0;
  // The standard error box: `caption`, the error icon, `message` and OK; over
  // the active window, or over `main` while it is shown.
  virtual void ShowErrorBox(const std::u16string& caption, const std::u16string& message, TForm* main) = 0;
  // The application object is going: the last forms are gone.
  virtual void Finish() {}
};

// The backend in use: the one installed, or else the one the program links,
// started with no arguments.
Services& Current();
// Makes `services` the backend in use (the application object does, and
// tests); returns the one it replaces.
std::unique_ptr<Services> Install(std::unique_ptr<Services> services);
bool IsInstalled();

// Starts the backend the program links with the program's arguments. Defined
// by that backend's library. A backend that cannot start (no display) says so
// and ends the process with exit code 1.
std::unique_ptr<Services> Start(int& argc, char** argv);

}  // namespace backend

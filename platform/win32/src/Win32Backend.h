#pragma once
// The Win32 backend: forms are top-level windows of a class named after the
// form class ("TForm1"), owned by the application's hidden window (class
// "TApplication"), which holds the program's one taskbar button. Edits and
// buttons are Windows' EDIT and BUTTON controls, labels STATIC controls that
// paint themselves, bevels lines the form paints beneath its controls.

#include "SystemHeaders.h"

#include "Fonts.h"
#include "Rules.h"
#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

class FormWindow;
class Services;

// Windows' UTF-16 and the toolkit's: the same code units.
std::wstring Wide(std::u16string_view text);
std::u16string Utf16(std::wstring_view text);

// The colour a stored colour constant names, as a GDI colour and a brush the
// system owns (never deleted).
COLORREF ColorOf(TColor color);
HBRUSH BrushOf(TColor color);

// What every control's peer does: keeps its bounds in the client area, its
// own font if it has one, and the window that shows it (none for a bevel,
// which the form paints). Bounds and fonts are logical pixels; the window
// shows them at the form's density, and text measured there is told in
// logical pixels.
class ControlWindow : public virtual backend::ControlPeer {
public:
  ~ControlWindow() override;

  void SetBounds(const Rect& bounds) override;
  void SetOwnFont(const TFont& font, double scale) override;
  int TextHeight() const override;
  double TextWidth(std::u16string_view line) const override;
  void Raise() override;

  // The window; none before its form first shows (MakeWindow).
  HWND Handle() const { return hwnd_; }
  const Rect& Bounds() const { return bounds_; }
  TControl& Control() const { return control_; }
  FormWindow* Form() const { return form_; }
  // The font shown, at the form's density: the control's own, else the
  // form's (null: the system's).
  HFONT ShownFont() const;
  TColor ShownTextColor() const;
  bool HasOwnFont() const { return ownFont_.Get() != nullptr; }

  // The form's font changed: a control that shows it takes it again.
  void TakeFormFont();
  // The form moved to a monitor of another density: fonts and place follow.
  void DpiChanged();
  // A WM_COMMAND notification from the control's window.
  virtual void Command(int /*code*/) {}
  // Whether the form paints this control (a bevel) rather than a window.
  virtual bool PaintedByForm() const { return false; }
  // Paints what the form draws of this control, at `offset` from its place.
  virtual void PaintOn(HDC /*dc*/, POINT /*offset*/) const {}

  // Makes the control's window where it goes, with what it shows; a form
  // makes its controls' windows as it first shows, each once (nothing for
  // a control the form paints).
  virtual void MakeWindow() {}
  // Every window of the form has been made.
  virtual void WindowsMade() {}
  // Another control of the form goes.
  virtual void Forgotten(ControlWindow* /*gone*/) {}
  // The screen readers' service has started: the window's annotations reach it.
  virtual void Annotate() {}

protected:
  ControlWindow(TControl& control, FormWindow* form);
  // The window made now, or by the form as it first shows.
  void MakeWindowWhenDue();
  // Makes the window of a system class; the control's peer from then on.
  void CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle, const std::u16string& text);
  // Where the window goes: its bounds at the form's density less the form's
  // scroll position.
  void PlaceWindow();
  // The form's density (the logical one without a form).
  int Dpi() const;
  // Makes the control's own font from ownSpec_ and ownScale_.
  virtual void MakeOwnFonts();

  TControl& control_;
  FormWindow* form_;
  HWND hwnd_ = nullptr;
  Rect bounds_;
  std::optional<TFont> ownSpec_;
  double ownScale_ = 1;
  Font ownFont_;
  TColor ownColor_ = Graphics::clWindowText;
};

class EditWindow final : public ControlWindow, public backend::EditPeer {
public:
  EditWindow(TEdit& edit, FormWindow* form);
  ~EditWindow() override;
  std::u16string Text() const override;
  void SetText(const std::u16string& text) override;
  void Command(int code) override;
  void MakeWindow() override;

  // Gives the edit the focus as the keyboard does: its whole text selected.
  void FocusSelectingAll();

private:
  static LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  TEdit& edit_;
  std::u16string text_;  // until the window is made
  bool settingText_ = false;
};

class LabelWindow final : public ControlWindow, public backend::LabelPeer {
public:
  LabelWindow(TLabel& label, FormWindow* form);
  ~LabelWindow() override;
  void SetCaption(const std::u16string& caption) override;
  void SetCaptionFor(backend::ControlPeer* control) override;
  void SetReadout(bool readout) override;
  void Announce(const std::u16string& caption) override;
  void MakeWindow() override;
  void WindowsMade() override;
  void Forgotten(ControlWindow* gone) override;
  void Annotate() override;

  const std::u16string& Caption() const { return caption_; }
  void Paint(HDC dc) const;

private:
  static LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  // Screen readers name the control this label captions by its caption.
  void NameCaptioned() const;
  void MakeOwnFonts() override;
  // A stand-in for the label's face at `scale`, sized to `place`.
  Font FittedStandIn(double scale, const Size& place) const;
  TLabel& label_;
  std::u16string caption_;
  bool captionSet_ = false;
  Size laidOut_;
  ControlWindow* captionFor_ = nullptr;
  bool readout_ = false;
};

class ButtonWindow final : public ControlWindow, public backend::ButtonPeer {
public:
  ButtonWindow(TButton& button, FormWindow* form);
  ~ButtonWindow() override;
  void SetCaption(const std::u16string& caption) override;
  void Command(int code) override;
  void MakeWindow() override;

private:
  static LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  TButton& button_;
  std::u16string caption_;
};

class BevelPainter final : public ControlWindow, public backend::BevelPeer {
public:
  BevelPainter(TBevel& bevel, FormWindow* form);
  bool PaintedByForm() const override { return true; }
  void PaintOn(HDC dc, POINT offset) const override;
};

// A form: a top-level window owned by the application window.
class FormWindow final : public backend::FormPeer {
public:
  FormWindow(TForm& form, Services& services);
  ~FormWindow() override;

  void SetCaption(const std::u16string& caption) override;
  void SetColor(TColor color) override;
  void PrepareForControls() override;
  void SetFont(const TFont& font, double scale) override;
  double ScreenDensity() const override;
  int TextHeight() const override;
  void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override;
  void PlaceAt(const Rect& outer) override;
  void Show(const std::u16string& applicationTitle) override;
  void Close() override;
  bool IsVisible() const override { return shown_; }

  // The window, made when first asked for.
  HWND Handle() const;
  TForm& Core() const { return form_; }
  HFONT FormFont() const { return font_.Get(); }
  // The density the window shows at: logical pixels times Dpi() / 96.
  int Dpi() const { return dpi_; }
  TColor FormTextColor() const { return fontColor_; }
  TColor Color() const { return color_; }
  POINT ScrollOffset() const { return scroll_; }

  // The peers on the form, in the order they were made; all of them in the
  // order they stack, the lowest first: the windows' stacking and the order
  // the painted ones paint in.
  void Adopt(ControlWindow* control);
  void Forget(ControlWindow* control);
  const std::vector<ControlWindow*>& StackingOrder() const { return stack_; }
  // The control goes above all the others on the form.
  void Raise(ControlWindow* control);
  // A control moved or resized: what scrolls and what the form paints follow.
  void ControlMoved(ControlWindow* control, const Rect& before);
  // The screen readers' service has started: the controls annotate their windows.
  void Annotate();
  // Until the window first shows, its controls have no windows: where they
  // go, how they stack and what they show is noted, and each window is made
  // once, where it goes, as the form shows. A window made while the form
  // loads would be placed again for every bound the description sets and
  // every step of the loading.
  bool PlacingLater() const { return !placedAll_; }
  // The form is making its controls' windows, top first.
  bool MakingWindows() const { return makingWindows_; }

  // Shows the window as the program starts (Services::Run).
  void ShowAtStart(rules::StartState state);
  // The window was hidden while the program was minimised: it shows again.
  void ShowAfterRestore();
  bool HiddenByMinimise() const { return hiddenByMinimise_; }
  void HideForMinimise();
  // Tab or Shift+Tab pressed on the form.
  void CycleFocus(bool backwards);
  // The form showing `hwnd` (the form's window or one of its controls).
  static FormWindow* Containing(HWND hwnd);

private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void CreateHandle();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void UpdateScrollBars();
  void Scroll(int bar, int request);
  void RestoreFocus();
  void FocusControl(HWND control, bool selectAll);
  void RequestClose();
  // Makes the controls' windows and places the form's where the loading
  // left them.
  void PlaceAll();
  void MakeFonts();
  // WM_DPICHANGED: the layout at the new density, in the rectangle Windows
  // suggests.
  void DpiChanged(int dpi, const RECT& suggested);

  TForm& form_;
  Services& services_;
  HWND hwnd_ = nullptr;
  std::u16string caption_;
  TColor color_ = Graphics::clBtnFace;
  int dpi_ = rules::logicalDpi;
  std::optional<TFont> fontSpec_;
  double fontScale_ = 1;
  Font font_;
  TColor fontColor_ = Graphics::clWindowText;
  bool prepared_ = false;
  std::vector<ControlWindow*> controls_;
  std::vector<ControlWindow*> stack_;
  bool placedAll_ = false;
  bool makingWindows_ = false;
  std::optional<Rect> outer_;
  std::vector<ControlWindow*> tabOrder_;
  HWND lastFocus_ = nullptr;
  bool focusedOnce_ = false;
  bool shown_ = false;
  bool hiddenByMinimise_ = false;
  bool pendingFirstShow_ = false;
  bool updatingScroll_ = false;
  POINT scroll_{0, 0};
};

// The backend's services: the application window, the message loop, the
// resources, the error box.
class Services final : public backend::Services {
public:
  Services();
  ~Services() override;

  std::unique_ptr<backend::FormPeer> CreateForm(TForm& form) override;
  std::unique_ptr<backend::EditPeer> CreateEdit(TEdit& edit, backend::FormPeer* form) override;
  std::unique_ptr<backend::LabelPeer> CreateLabel(TLabel& label, backend::FormPeer* form) override;
  std::unique_ptr<backend::ButtonPeer> CreateButton(TButton& button, backend::FormPeer* form) override;
  std::unique_ptr<backend::BevelPeer> CreateBevel(TBevel& bevel, backend::FormPeer* form) override;
  backend::StoredDescription FindDescription(const std::u16string& resource) const override;
  std::u16string ExecutablePath() const override;
  void Run(TForm& main, const std::u16string& applicationTitle) override;
  void Quit() override;
  void ShowErrorBox(const std::u16string& caption, const std::u16string& message, TForm* main) override;
  void Finish() override;

  HWND ApplicationWindow() const { return application_; }
  HINSTANCE Instance() const { return instance_; }
  // Registers the window class of a form class, named after it, once.
  bool RegisterFormClass(const std::wstring& name, WNDPROC procedure);
  // The program goes to its taskbar button, and comes back from it.
  void Minimise();
  void Restored();
  FormWindow* MainWindow() const { return main_; }

private:
  static LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleApplication(UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_ = nullptr;
  HWND application_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  FormWindow* main_ = nullptr;
  bool minimised_ = false;
};

Services& Current();

// A client asked one of the program's windows for its accessible object
// (WM_GETOBJECT): the first time, the screen readers' service starts and
// every form's controls annotate their windows, before the client gets its
// answer.
void ScreenReaderAsked();

}  // namespace win32

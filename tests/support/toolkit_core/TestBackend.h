#pragma once
// A backend for the tests of the toolkit's core: it shows nothing and keeps
// what the core asked of it, so that a test can read what a form and its
// controls were told (places, fonts, captions, tab order, what assistive
// technology would hear) on any platform, Windows under Wine included. Text
// is measured by a fixed rule (TextHeightFor, TextWidthFor), so layouts come
// out the same everywhere.
//
// A test executable linking this library gets it as the backend a program
// starts (backend::Start); test_backend::Services() is the one in use.

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_backend {

// The height of a line in `font` scaled by `scale`: a character height (a
// negative Height) is 11/13 of its cell, as MS Sans Serif's 11 pixels are of
// its 13; a positive Height is the cell. Whole pixels, at least 1.
int TextHeightFor(const TFont& font, double scale);
// How wide a text is: half the font's pixel height a character (a code unit),
// rounded up.
double TextWidthFor(const TFont& font, double scale, std::u16string_view text);

class Form;

// What every control's peer keeps.
class Control : public virtual backend::ControlPeer {
public:
  explicit Control(Form* form) : form_(form) {}
  void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
  void SetOwnFont(const TFont& font, double scale) override;
  int TextHeight() const override;
  double TextWidth(std::u16string_view line) const override;
  void Raise() override;

  const Rect& Bounds() const { return bounds_; }
  bool HasOwnFont() const { return hasOwnFont_; }
  const TFont& OwnFont() const { return ownFont_; }
  double OwnFontScale() const { return ownScale_; }
  // When Raise was last called, counted across all peers (0: never).
  int RaisedAt() const { return raisedAt_; }
  Form* OnForm() const { return form_; }

private:
  Form* form_;
  Rect bounds_;
  bool hasOwnFont_ = false;
  TFont ownFont_;
  double ownScale_ = 1.0;
  int raisedAt_ = 0;
};

class Edit : public Control, public backend::EditPeer {
public:
  using Control::Control;
  std::u16string Text() const override { return text_; }
  void SetText(const std::u16string& text) override { text_ = text; }

private:
  std::u16string text_;
};

class Label : public Control, public backend::LabelPeer {
public:
  using Control::Control;
  void SetCaption(const std::u16string& caption) override { caption_ = caption; }
  void SetCaptionFor(backend::ControlPeer* control) override { captionFor_ = control; }
  void SetReadout(bool readout) override { readout_ = readout; }
  void Announce(const std::u16string& caption) override { announced_.push_back(caption); }

  const std::u16string& Caption() const { return caption_; }
  backend::ControlPeer* CaptionFor() const { return captionFor_; }
  bool Readout() const { return readout_; }
  const std::vector<std::u16string>& Announced() const { return announced_; }

private:
  std::u16string caption_;
  backend::ControlPeer* captionFor_ = nullptr;
  bool readout_ = false;
  std::vector<std::u16string> announced_;
};

class Button : public Control, public backend::ButtonPeer {
public:
  using Control::Control;
  void SetCaption(const std::u16string& caption) override { caption_ = caption; }
  const std::u16string& Caption() const { return caption_; }

private:
  std::u16string caption_;
};

class Bevel : public Control, public backend::BevelPeer {
public:
  using Control::Control;
};

class Form : public backend::FormPeer {
public:
  explicit Form(TForm& form) : form_(form) {}
  void SetCaption(const std::u16string& caption) override { caption_ = caption; }
  void SetColor(TColor color) override { color_ = color; }
  void PrepareForControls() override { ++preparations_; }
  void SetFont(const TFont& font, double scale) override;
  double ScreenDensity() const override;
  int TextHeight() const override { return TextHeightFor(font_, scale_); }
  void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override { tabOrder_ = order; }
  void PlaceAt(const Rect& outer) override { placedAt_ = outer; }
  void Show(const std::u16string& applicationTitle) override;
  void Close() override;
  bool IsVisible() const override { return shown_; }

  TForm& Core() const { return form_; }
  const std::u16string& Caption() const { return caption_; }
  TColor Color() const { return color_; }
  int Preparations() const { return preparations_; }
  bool HasFont() const { return hasFont_; }
  const TFont& FormFont() const { return font_; }
  double FontScale() const { return scale_; }
  const std::vector<backend::ControlPeer*>& TabOrder() const { return tabOrder_; }
  const Rect& PlacedAt() const { return placedAt_; }
  const std::u16string& ShownAs() const { return shownAs_; }

private:
  TForm& form_;
  std::u16string caption_;
  TColor color_ = Graphics::clBtnFace;
  int preparations_ = 0;
  bool hasFont_ = false;
  TFont font_;
  double scale_ = 1.0;
  std::vector<backend::ControlPeer*> tabOrder_;
  Rect placedAt_;
  bool shown_ = false;
  std::u16string shownAs_;
};

// An error box the core asked for.
struct ErrorBox {
  std::u16string caption;
  std::u16string message;
  TForm* over;
};

class TestServices : public backend::Services {
public:
  std::unique_ptr<backend::FormPeer> CreateForm(TForm& form) override;
  std::unique_ptr<backend::EditPeer> CreateEdit(TEdit& edit, backend::FormPeer* form) override;
  std::unique_ptr<backend::LabelPeer> CreateLabel(TLabel& label, backend::FormPeer* form) override;
  std::unique_ptr<backend::ButtonPeer> CreateButton(TButton& button, backend::FormPeer* form) override;
  std::unique_ptr<backend::BevelPeer> CreateBevel(TBevel& bevel, backend::FormPeer* form) override;
  backend::StoredDescription FindDescription(const std::u16string& resource) const override;
  std::u16string ExecutablePath() const override { return executablePath_; }
  void Run(TForm& main, const std::u16string& applicationTitle) override;
  void Quit() override { ++quits_; }
  void ShowErrorBox(const std::u16string& caption, const std::u16string& message, TForm* main) override {
    errorBoxes_.push_back({caption, message, main});
  }

  // What the executable holds under a resource name.
  void SetDescription(const std::u16string& resource, backend::StoredDescription description) {
    descriptions_[resource] = std::move(description);
  }
  void SetExecutablePath(std::u16string path) { executablePath_ = std::move(path); }
  // The density of the screen forms open on (96 unless set).
  void SetScreenDensity(double density) { density_ = density; }
  double ScreenDensity() const { return density_; }
  // What Run does with the main form once it has shown it: the test's part
  // of the message loop (close the form, click a button ...).
  void SetMessageLoop(std::function<void(TForm&)> loop) { loop_ = std::move(loop); }

  const std::vector<ErrorBox>& ErrorBoxes() const { return errorBoxes_; }
  void ClearErrorBoxes() { errorBoxes_.clear(); }
  int Quits() const { return quits_; }
  int NextRaise() { return ++raises_; }

private:
  std::map<std::u16string, backend::StoredDescription> descriptions_;
  std::u16string executablePath_ = u"/usr/bin/core_tests";
  double density_ = 96;
  std::function<void(TForm&)> loop_;
  std::vector<ErrorBox> errorBoxes_;
  int quits_ = 0;
  int raises_ = 0;
};

// The backend in use, which must be this one.
TestServices& Services();

// The peers of a form and of a control, as this backend made them.
Form& PeerOf(const TForm& form);
Control& PeerOf(const TControl& control);
Edit& PeerOf(const TEdit& edit);
Label& PeerOf(const TLabel& label);
Button& PeerOf(const TButton& button);

}  // namespace test_backend

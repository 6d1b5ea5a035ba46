#include "ScreenReaders.h"
#include "Win32Backend.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace win32 {

// ---------------------------------------------------------------- ControlWindow

ControlWindow::ControlWindow(TControl& control, FormWindow* form) : control_(control), form_(form) {
  if (form_) form_->Adopt(this);
}

ControlWindow::~ControlWindow() {
  if (form_) form_->Forget(this);
  if (hwnd_) {
    screenreaders::Forget(hwnd_);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void ControlWindow::MakeWindowWhenDue() {
  if (!form_ || !form_->PlacingLater()) MakeWindow();
}

void ControlWindow::CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle, const std::u16string& text) {
  // On a form, a child window clipped by its siblings, so that what lies
  // above it paints over it; without one, a window of its own. Made where
  // it goes, with its text.
  HWND parent = form_ ? form_->Handle() : nullptr;
  const DWORD kind = parent ? (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS) : WS_POPUP;
  const POINT scroll = form_ ? form_->ScrollOffset() : POINT{0, 0};
  const Rect shown = rules::ToPhysical(bounds_, Dpi());
  hwnd_ = CreateWindowExW(exStyle, windowClass, Wide(text).c_str(), kind | style, shown.Left() - scroll.x,
                          shown.Top() - scroll.y, std::max(0, shown.Width()), std::max(0, shown.Height()), parent,
                          nullptr, Current().Instance(), nullptr);
  if (!hwnd_) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Windows puts a new child below its siblings: one made after its form
  // has shown goes above those made before it. The form's first windows
  // are made top first (FormWindow::PlaceAll).
  if (!form_ || !form_->MakingWindows())
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Its own font or the form's, whichever it shows.
  if (HFONT font = ShownFont()) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

int ControlWindow::Dpi() const { return form_ ? form_->Dpi() : rules::logicalDpi; }

void ControlWindow::PlaceWindow() {
  if (!hwnd_ || (form_ && form_->PlacingLater())) return;
  const POINT scroll = form_ ? form_->ScrollOffset() : POINT{0, 0};
  const Rect shown = rules::ToPhysical(bounds_, Dpi());
  SetWindowPos(hwnd_, nullptr, shown.Left() - scroll.x, shown.Top() - scroll.y, std::max(0, shown.Width()),
               std::max(0, shown.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlWindow::SetBounds(const Rect& bounds) {
  const Rect before = bounds_;
  bounds_ = bounds;
  PlaceWindow();
  if (form_) form_->ControlMoved(this, before);
}

void ControlWindow::SetOwnFont(const TFont& font, double scale) {
  ownSpec_ = font;
  ownScale_ = scale;
  ownColor_ = font.Color;
  MakeOwnFonts();
  if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ShownFont()), TRUE);
}

void ControlWindow::MakeOwnFonts() {
  if (!ownSpec_) return;
  ownFont_ = MakeFont(*ownSpec_, ownScale_ * Dpi() / rules::logicalDpi, std::nullopt, 0, Dpi() != rules::logicalDpi);
}

void ControlWindow::DpiChanged() {
  MakeOwnFonts();
  if (hwnd_ && ShownFont()) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ShownFont()), TRUE);
  PlaceWindow();
}

HFONT ControlWindow::ShownFont() const {
  if (ownFont_.Get()) return ownFont_.Get();
  return form_ ? form_->FormFont() : nullptr;
}

TColor ControlWindow::ShownTextColor() const {
  if (ownFont_.Get()) return ownColor_;
  return form_ ? form_->FormTextColor() : Graphics::clWindowText;
}

void ControlWindow::TakeFormFont() {
  if (HasOwnFont()) return;
  if (hwnd_ && ShownFont()) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ShownFont()), TRUE);
}

int ControlWindow::TextHeight() const { return rules::ToLogical(CellHeightOf(ShownFont()), Dpi()); }

double ControlWindow::TextWidth(std::u16string_view line) const {
  return TextWidthOf(ShownFont(), line) * rules::logicalDpi / Dpi();
}

void ControlWindow::Raise() {
  if (form_)
    form_->Raise(this);
  else if (hwnd_)
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- EditWindow

EditWindow::EditWindow(TEdit& edit, FormWindow* form) : ControlWindow(edit, form), edit_(edit) { MakeWindowWhenDue(); }

void EditWindow::MakeWindow() {
  // The text it is made with is no user's edit.
  settingText_ = true;
  CreateHandle(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, text_);
  settingText_ = false;
  text_.clear();
  if (!hwnd_) return;
  // No limit on the length (EM_SETLIMITTEXT's 0 is the largest there is).
  SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(hwnd_, Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
}

EditWindow::~EditWindow() {
  if (hwnd_) RemoveWindowSubclass(hwnd_, Subclass, 0);
}

std::u16string EditWindow::Text() const {
  if (!hwnd_) return text_;
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return Utf16(text);
}

void EditWindow::SetText(const std::u16string& text) {
  if (!hwnd_) {
    text_ = text;
    return;
  }
  // The edit tells of every change (EN_CHANGE); one the program makes is no
  // user's edit.
  settingText_ = true;
  SetWindowTextW(hwnd_, Wide(text).c_str());
  SendMessageW(hwnd_, EM_SETSEL, 0, 0);
  SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
  settingText_ = false;
}

void EditWindow::Command(int code) {
  if (code == EN_CHANGE && !settingText_) edit_.NotifyUserEdit();
}

void EditWindow::FocusSelectingAll() {
  if (!hwnd_) return;
  SetFocus(hwnd_);
  SendMessageW(hwnd_, EM_SETSEL, 0, -1);
}

LRESULT CALLBACK EditWindow::Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_GETOBJECT:
      ScreenReaderAsked();
      break;
    case WM_KEYDOWN:
      // Ctrl+A selects all (Windows' own edit does since Vista, Wine's not).
      if (wParam == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // Ctrl+A's character, Enter and Esc: nothing happens, not even a beep
      // (the form has no default and no cancel button).
      if (wParam == 0x01 || wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) return 0;
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- LabelWindow

LabelWindow::LabelWindow(TLabel& label, FormWindow* form) : ControlWindow(label, form), label_(label) {
  MakeWindowWhenDue();
}

void LabelWindow::MakeWindow() {
  // A STATIC, so that screen readers meet static text named by its caption;
  // it paints itself (Paint). No '&' is a mnemonic.
  CreateHandle(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, caption_);
  if (!hwnd_) return;
  SetWindowSubclass(hwnd_, Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
  if (readout_) screenreaders::SetReadout(hwnd_, true);
}

void LabelWindow::WindowsMade() { NameCaptioned(); }

void LabelWindow::Annotate() {
  NameCaptioned();
  if (hwnd_ && readout_) screenreaders::SetReadout(hwnd_, true);
}

void LabelWindow::Forgotten(ControlWindow* gone) {
  if (captionFor_ == gone) captionFor_ = nullptr;
}

void LabelWindow::NameCaptioned() const {
  if (captionFor_ && captionFor_->Handle()) screenreaders::SetName(captionFor_->Handle(), caption_);
}

LabelWindow::~LabelWindow() {
  if (hwnd_) RemoveWindowSubclass(hwnd_, Subclass, 0);
}

void LabelWindow::MakeOwnFonts() {
  ControlWindow::MakeOwnFonts();
  // A face the system lacks is drawn in a stand-in sized to where the label
  // was laid out with the face it replaces: a label fitted to its caption
  // was stored as wide and as high as the caption measured in that face
  // (laidOut_, scaled as the form scales its controls), at the form's
  // density.
  if (!ownSpec_ || !label_.AutoSize() || caption_.empty() || !FaceFor(ownSpec_->Name).standIn) return;
  const Size place{static_cast<int>(std::lround(laidOut_.width * ownScale_)),
                   static_cast<int>(std::lround(laidOut_.height * ownScale_))};
  const Size shown = rules::ToPhysical(Rect(0, 0, place.width, place.height), Dpi()).GetSize();
  Font fitted = FittedStandIn(ownScale_ * Dpi() / rules::logicalDpi, shown);
  if (fitted.Get()) ownFont_ = std::move(fitted);
}

Font LabelWindow::FittedStandIn(double scale, const Size& place) const {
  int lines = 1;
  for (char16_t c : caption_) lines += c == u'\n' ? 1 : 0;
  const auto widestIn = [this](HFONT shown) {
    double widest = 0;
    for (std::size_t start = 0;;) {
      const std::size_t end = caption_.find(u'\n', start);
      widest = std::max(widest, TextWidthOf(shown, std::u16string_view(caption_).substr(start, end - start)));
      if (end == std::u16string::npos) return widest;
      start = end + 1;
    }
  };
  // The cell first, then the width at that cell. How an average width
  // condenses a face is GDI's (and differs between Windows and Wine): the
  // width is measured and corrected until the caption fills its place.
  if (place.height < lines) return Font();
  const int cellHeight = place.height / lines;
  Font fitted = MakeFont(*ownSpec_, scale, cellHeight);
  int average = AverageWidthOf(fitted.Get());
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::optional<rules::StandInSize> size = rules::StandInSizeFor(place, lines, widestIn(fitted.Get()), average);
    if (!size || size->averageWidth == average) break;
    average = size->averageWidth;
    fitted = MakeFont(*ownSpec_, scale, cellHeight, average);
  }
  return fitted;
}

void LabelWindow::SetCaption(const std::u16string& caption) {
  // The size the description stored, before the label first fits itself to
  // its caption (a description stores the caption after the size).
  if (!captionSet_) laidOut_ = bounds_.GetSize();
  captionSet_ = true;
  caption_ = caption;
  if (hwnd_) {
    SetWindowTextW(hwnd_, Wide(caption_).c_str());
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  NameCaptioned();
}

void LabelWindow::SetCaptionFor(backend::ControlPeer* control) {
  if (captionFor_ && captionFor_->Handle()) screenreaders::SetName(captionFor_->Handle(), {});
  // A control that goes is forgotten (Forgotten), so this never outlives it.
  captionFor_ = dynamic_cast<ControlWindow*>(control);
  NameCaptioned();
}

void LabelWindow::SetReadout(bool readout) {
  readout_ = readout;
  if (hwnd_) screenreaders::SetReadout(hwnd_, readout);
}

void LabelWindow::Announce(const std::u16string& caption) { screenreaders::Announce(hwnd_, caption); }

void LabelWindow::Paint(HDC dc) const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const TColor background = form_ ? form_->Color() : Graphics::clBtnFace;
  // Opaque in the form's colour.
  FillRect(dc, &client, BrushOf(background));
  HGDIOBJ old = SelectObject(dc, ShownFont() ? static_cast<HGDIOBJ>(ShownFont()) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorOf(ShownTextColor()));
  // Line by line from the top left, one (logical) text height apart; an '&'
  // is a character like any other.
  const int lineHeight = TextHeight();
  std::int64_t top = 0;
  for (std::size_t start = 0;; top += lineHeight) {
    const int y = rules::ToPhysical(geometry::clampTo(top, 0, geometry::largestExtent), Dpi());
    const std::size_t end = caption_.find(u'\n', start);
    const std::u16string_view line = std::u16string_view(caption_).substr(start, end - start);
    if (!line.empty())
      ExtTextOutW(dc, 0, y, ETO_CLIPPED, &client, reinterpret_cast<const wchar_t*>(line.data()),
                  static_cast<UINT>(line.size()), nullptr);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  SelectObject(dc, old);
  // What the form paints after this label in stored order lies over it.
  if (!form_) return;
  const std::vector<ControlWindow*>& order = form_->StackingOrder();
  const auto self = std::find(order.begin(), order.end(), this);
  for (auto later = self == order.end() ? order.end() : self + 1; later != order.end(); ++later) {
    if (!(*later)->PaintedByForm() || !(*later)->Bounds().Intersects(bounds_)) continue;
    const Rect shown = rules::ToPhysical(bounds_, Dpi());
    (*later)->PaintOn(dc, POINT{-shown.Left(), -shown.Top()});
  }
}

LRESULT CALLBACK LabelWindow::Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self) {
  auto* label = reinterpret_cast<LabelWindow*>(self);
  switch (message) {
    case WM_GETOBJECT:
      ScreenReaderAsked();
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      label->Paint(dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      label->Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- ButtonWindow

ButtonWindow::ButtonWindow(TButton& button, FormWindow* form) : ControlWindow(button, form), button_(button) {
  MakeWindowWhenDue();
}

void ButtonWindow::MakeWindow() {
  CreateHandle(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, caption_);
  if (hwnd_) SetWindowSubclass(hwnd_, Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
}

ButtonWindow::~ButtonWindow() {
  if (hwnd_) RemoveWindowSubclass(hwnd_, Subclass, 0);
}

void ButtonWindow::SetCaption(const std::u16string& caption) {
  caption_ = caption;
  if (hwnd_) SetWindowTextW(hwnd_, Wide(caption_).c_str());
}

void ButtonWindow::Command(int code) {
  if (code == BN_CLICKED) button_.Click();
}

LRESULT CALLBACK ButtonWindow::Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
  auto* button = reinterpret_cast<ButtonWindow*>(self);
  switch (message) {
    case WM_GETOBJECT:
      ScreenReaderAsked();
      break;
    case WM_KEYDOWN:
      // Enter clicks the focused button, as Space does (Windows' button
      // only clicks on Enter in a dialog); held down, it clicks once.
      if (wParam == VK_RETURN) {
        if (!(lParam & (1 << 30))) button->button_.Click();
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) return 0;
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- BevelPainter

BevelPainter::BevelPainter(TBevel& bevel, FormWindow* form) : ControlWindow(bevel, form) {}

void BevelPainter::PaintOn(HDC dc, POINT offset) const {
  const rules::BevelLines lines = rules::BevelLinesFor(bounds_);
  if (!lines.visible) return;
  // Lines one logical pixel wide, as wide as the window's scale makes them.
  const auto fill = [&](const Rect& logical, int colour) {
    if (logical.IsEmpty()) return;
    const Rect r = rules::ToPhysical(logical, Dpi());
    RECT box{r.Left() + offset.x, r.Top() + offset.y, r.Right() + 1 + offset.x, r.Bottom() + 1 + offset.y};
    FillRect(dc, &box, GetSysColorBrush(colour));
  };
  for (const Rect& r : lines.shadow) fill(r, COLOR_BTNSHADOW);
  for (const Rect& r : lines.highlight) fill(r, COLOR_BTNHIGHLIGHT);
}

}  // namespace win32

#include "ScreenReaders.h"
#include "Win32Backend.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace win32 {

namespace {

// Windows 7's headers lack it.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// A function of a system DLL that older Windows lack (null there). The DLL
// is loaded from the system folder only, never from the program's.
template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The density of the monitor a window is on: GetDpiForWindow where the system
// has it (Windows 10 1607 and later), else GetDpiForMonitor (8.1), else the
// system's (Windows 7, where every monitor has it).
int DpiOf(HWND hwnd) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto dpiForWindow = SystemFunction<DpiForWindow>(L"user32.dll", "GetDpiForWindow");
  static const auto dpiForMonitor = SystemFunction<DpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  if (hwnd && dpiForWindow) {
    if (const UINT dpi = dpiForWindow(hwnd); dpi > 0) return rules::UsableDpi(static_cast<int>(dpi));
  }
  if (hwnd && dpiForMonitor) {
    UINT x = 0, y = 0;
    // MDT_EFFECTIVE_DPI
    if (SUCCEEDED(dpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && x > 0)
      return rules::UsableDpi(static_cast<int>(x));
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return rules::UsableDpi(dpi);
}

BOOL CALLBACK AnnotateForm(HWND hwnd, LPARAM) {
  if (FormWindow* form = FormWindow::Containing(hwnd)) form->Annotate();
  return TRUE;
}

}  // namespace

void ScreenReaderAsked() {
  if (screenreaders::Start()) EnumThreadWindows(GetCurrentThreadId(), AnnotateForm, 0);
}

FormWindow::FormWindow(TForm& form, Services& services) : form_(form), services_(services) {}

HWND FormWindow::Handle() const {
  if (!hwnd_) const_cast<FormWindow*>(this)->CreateHandle();
  return hwnd_;
}

void FormWindow::CreateHandle() {
  // Made when first needed rather than with the peer: the peer is made while
  // TForm is constructed, when the form's class is not yet the derived one
  // whose name the window class bears.
  const std::string name = form_.ClassName();
  const std::wstring windowClass(name.begin(), name.end());
  if (!services_.RegisterFormClass(windowClass, WindowProc))
    throw std::runtime_error("The window class " + name + " could not be registered (Windows error " +
                             std::to_string(GetLastError()) +
                             "); Windows may be short of resources: close other programs and start this one again.");
  // Owned by the application window, which holds the taskbar button; the
  // scroll bars show only when the controls need them.
  CreateWindowExW(0, windowClass.c_str(), Wide(caption_).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, services_.ApplicationWindow(), nullptr,
                  services_.Instance(), this);
  if (!hwnd_)
    throw std::runtime_error("The window of " + name + " could not be made (Windows error " +
                             std::to_string(GetLastError()) +
                             "); Windows may be short of resources: close other programs and start this one again.");
  dpi_ = DpiOf(hwnd_);
}

FormWindow::~FormWindow() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

FormWindow* FormWindow::Containing(HWND hwnd) {
  if (!hwnd) return nullptr;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) return nullptr;
  // Only the windows this backend made carry it, and only forms' windows
  // have this procedure.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(root, GWLP_WNDPROC)) != WindowProc) return nullptr;
  return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

void FormWindow::SetCaption(const std::u16string& caption) {
  caption_ = caption;
  SetWindowTextW(Handle(), Wide(caption_).c_str());
}

void FormWindow::SetColor(TColor color) {
  color_ = color;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void FormWindow::PrepareForControls() {
  prepared_ = true;
  Handle();
}

void FormWindow::SetFont(const TFont& font, double scale) {
  fontSpec_ = font;
  fontScale_ = scale;
  MakeFonts();
  fontColor_ = font.Color;
  for (ControlWindow* control : controls_) {
    if (control->HasOwnFont()) continue;
    control->TakeFormFont();
    control->Control().NotifyFontChanged();
  }
}

void FormWindow::MakeFonts() {
  if (!fontSpec_) return;
  font_ = MakeFont(*fontSpec_, fontScale_ * dpi_ / rules::logicalDpi, std::nullopt, 0, dpi_ != rules::logicalDpi);
}

// The layout is in logical pixels at any desktop scale: the window scales it.
double FormWindow::ScreenDensity() const { return rules::logicalDpi; }

int FormWindow::TextHeight() const { return rules::ToLogical(CellHeightOf(font_.Get()), dpi_); }

void FormWindow::DpiChanged(int dpi, const RECT& suggested) {
  const int before = dpi_;
  dpi_ = rules::UsableDpi(dpi);
  if (dpi_ != before) {
    // The same logical layout at the new density: the fonts made again, the
    // controls placed again, the scroll position kept in proportion.
    MakeFonts();
    scroll_ = POINT{MulDiv(scroll_.x, dpi_, before), MulDiv(scroll_.y, dpi_, before)};
    for (ControlWindow* control : controls_) control->DpiChanged();
  }
  // Where Windows puts the window at the new density.
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateScrollBars();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void FormWindow::SetTabOrder(const std::vector<backend::ControlPeer*>& order) {
  tabOrder_.clear();
  for (backend::ControlPeer* peer : order)
    if (auto* control = dynamic_cast<ControlWindow*>(peer)) tabOrder_.push_back(control);
}

void FormWindow::PlaceAt(const Rect& outer) {
  Handle();
  outer_ = outer;
  if (PlacingLater()) return;
  // The stored bounds are the outer ones, frame and title bar included, as
  // Windows places a window; logical, like the rest of the layout, so scaled
  // to the density of the monitor the window is on. A window that lands on a
  // monitor of another density is told (WM_DPICHANGED).
  const Rect physical = rules::ToPhysical(outer, dpi_);
  SetWindowPos(hwnd_, nullptr, physical.Left(), physical.Top(), std::max(0, physical.Width()),
               std::max(0, physical.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateScrollBars();
}

void FormWindow::PlaceAll() {
  if (placedAll_) return;
  placedAll_ = true;
  // Windows puts each new child below the others: made from the top down,
  // the windows stack as the controls do.
  makingWindows_ = true;
  for (auto control = stack_.rbegin(); control != stack_.rend(); ++control) (*control)->MakeWindow();
  makingWindows_ = false;
  for (ControlWindow* control : controls_) control->WindowsMade();
  if (outer_)
    PlaceAt(*outer_);
  else
    UpdateScrollBars();
}

void FormWindow::Show(const std::u16string&) {
  Handle();
  PlaceAll();
  shown_ = true;
  ShowWindow(hwnd_, SW_SHOW);
}

void FormWindow::ShowAtStart(rules::StartState state) {
  Handle();
  PlaceAll();
  shown_ = true;
  switch (state) {
    case rules::StartState::Maximized:
      ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
      break;
    case rules::StartState::Minimized:
      // Shown once the program is restored from its taskbar button.
      hiddenByMinimise_ = true;
      pendingFirstShow_ = true;
      break;
    case rules::StartState::Normal:
      ShowWindow(hwnd_, SW_SHOWNORMAL);
      break;
  }
}

void FormWindow::HideForMinimise() {
  if (!hwnd_ || !shown_ || hiddenByMinimise_) return;
  hiddenByMinimise_ = true;
  ShowWindow(hwnd_, SW_HIDE);
}

void FormWindow::ShowAfterRestore() {
  if (!hwnd_ || !hiddenByMinimise_) return;
  hiddenByMinimise_ = false;
  // Back as it was, maximised or at its place and size; a window never shown
  // yet opens at its stored place.
  ShowWindow(hwnd_, pendingFirstShow_ ? SW_SHOWNORMAL : SW_SHOW);
  pendingFirstShow_ = false;
  SetForegroundWindow(hwnd_);
}

void FormWindow::Close() { RequestClose(); }

void FormWindow::RequestClose() {
  // Closing asks nothing: the window goes, and the form is told.
  if (!shown_) return;
  shown_ = false;
  hiddenByMinimise_ = false;
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  form_.NotifyClosed();
}

void FormWindow::Annotate() {
  for (ControlWindow* control : controls_) control->Annotate();
}

void FormWindow::Adopt(ControlWindow* control) {
  controls_.push_back(control);
  stack_.push_back(control);
}

void FormWindow::Forget(ControlWindow* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  stack_.erase(std::remove(stack_.begin(), stack_.end(), control), stack_.end());
  if (control->PaintedByForm() && hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
  if (control->Handle() && control->Handle() == lastFocus_) lastFocus_ = nullptr;
  tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), control), tabOrder_.end());
  for (ControlWindow* other : controls_) other->Forgotten(control);
}

void FormWindow::Raise(ControlWindow* control) {
  stack_.erase(std::remove(stack_.begin(), stack_.end(), control), stack_.end());
  stack_.push_back(control);
  if (PlacingLater()) return;
  if (control->Handle())
    SetWindowPos(control->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else if (hwnd_)
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void FormWindow::ControlMoved(ControlWindow* control, const Rect& before) {
  if (!hwnd_ || PlacingLater()) return;
  if (control->PaintedByForm()) {
    // Both where it was and where it is now are painted again, and the
    // labels it lies over.
    for (const Rect& logical : {before, control->Bounds()}) {
      if (logical.IsEmpty()) continue;
      const Rect box = rules::ToPhysical(logical, dpi_);
      RECT area{box.Left() - scroll_.x, box.Top() - scroll_.y, box.Right() + 1 - scroll_.x,
                box.Bottom() + 1 - scroll_.y};
      RedrawWindow(hwnd_, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }
  UpdateScrollBars();
}

// ---------------------------------------------------------------- painting, scrolling

void FormWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  for (const ControlWindow* control : stack_)
    if (control->PaintedByForm()) control->PaintOn(dc, POINT{-scroll_.x, -scroll_.y});
  EndPaint(hwnd_, &paint);
}

void FormWindow::UpdateScrollBars() {
  // A form without controls never scrolls.
  if (!hwnd_ || controls_.empty() || updatingScroll_) return;
  updatingScroll_ = true;
  // In the window's pixels, as the client area and the scroll position are.
  Size reach;
  for (const ControlWindow* control : controls_) {
    const Size r = geometry::reach(rules::ToPhysical(control->Bounds(), dpi_));
    reach.width = std::max(reach.width, r.width);
    reach.height = std::max(reach.height, r.height);
  }
  // Twice: a bar that appears narrows what the other shows.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int visible[2] = {client.right - client.left, client.bottom - client.top};
    const int content[2] = {reach.width, reach.height};
    const int bars[2] = {SB_HORZ, SB_VERT};
    for (int i = 0; i < 2; ++i) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      info.nMin = 0;
      info.nMax = std::max(0, content[i] - 1);
      info.nPage = static_cast<UINT>(std::max(0, visible[i]));
      info.nPos = rules::ClampScroll(i == 0 ? scroll_.x : scroll_.y, content[i], visible[i]);
      SetScrollInfo(hwnd_, bars[i], &info, TRUE);
    }
  }
  // What the bars allow now: the controls follow a position that had to move.
  RECT client{};
  GetClientRect(hwnd_, &client);
  const POINT wanted{rules::ClampScroll(scroll_.x, reach.width, client.right),
                     rules::ClampScroll(scroll_.y, reach.height, client.bottom)};
  if (wanted.x != scroll_.x || wanted.y != scroll_.y) {
    ScrollWindowEx(hwnd_, scroll_.x - wanted.x, scroll_.y - wanted.y, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    scroll_ = wanted;
  }
  updatingScroll_ = false;
}

void FormWindow::Scroll(int bar, int request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(hwnd_, bar, &info);
  int position = info.nPos;
  const int page = static_cast<int>(info.nPage);
  switch (request) {
    case SB_LINEUP:
      position -= 16;
      break;
    case SB_LINEDOWN:
      position += 16;
      break;
    case SB_PAGEUP:
      position -= page;
      break;
    case SB_PAGEDOWN:
      position += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = 0;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      return;
  }
  position = rules::ClampScroll(position, info.nMax + 1, page);
  LONG& current = bar == SB_HORZ ? scroll_.x : scroll_.y;
  const int delta = current - position;
  if (delta == 0) return;
  current = position;
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(hwnd_, bar, &info, TRUE);
  ScrollWindowEx(hwnd_, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

// ---------------------------------------------------------------- focus

void FormWindow::FocusControl(HWND control, bool selectAll) {
  if (!control) return;
  auto* peer = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(control, GWLP_USERDATA));
  if (auto* edit = dynamic_cast<EditWindow*>(peer); edit && selectAll) {
    edit->FocusSelectingAll();
    return;
  }
  SetFocus(control);
}

void FormWindow::RestoreFocus() {
  if (lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_) && IsWindowEnabled(lastFocus_)) {
    SetFocus(lastFocus_);
    return;
  }
  // The first time the window activates, the first control in tab order
  // takes the focus, its text selected as if entered with Tab.
  for (const ControlWindow* peer : tabOrder_) {
    HWND control = peer->Handle();
    if (!control || !IsWindowVisible(control) || !IsWindowEnabled(control)) continue;
    FocusControl(control, true);
    focusedOnce_ = true;
    return;
  }
}

void FormWindow::CycleFocus(bool backwards) {
  std::vector<HWND> candidates;
  for (const ControlWindow* peer : tabOrder_)
    if (HWND control = peer->Handle(); control && IsWindowVisible(control) && IsWindowEnabled(control))
      candidates.push_back(control);
  HWND focus = GetFocus();
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (candidates[i] == focus || IsChild(candidates[i], focus)) current = i;
  const std::optional<std::size_t> next = rules::NextInTabOrder(candidates.size(), current, backwards);
  if (!next) return;
  // Entered by the keyboard: an edit's whole text is selected.
  FocusControl(candidates[*next], true);
}

// ---------------------------------------------------------------- messages

LRESULT CALLBACK FormWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT FormWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(hwnd_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, BrushOf(color_));
      return 1;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLOREDIT: {
      // The edits' text in their font's colour, on the window colour.
      HDC dc = reinterpret_cast<HDC>(wParam);
      auto* peer = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
      SetTextColor(dc, ColorOf(peer ? peer->ShownTextColor() : Graphics::clWindowText));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      // A button's corners, and anything else drawn on the form, in the
      // form's colour.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, ColorOf(color_));
      return reinterpret_cast<LRESULT>(BrushOf(color_));
    }
    case WM_COMMAND:
      if (lParam) {
        if (auto* peer =
                reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_USERDATA)))
          peer->Command(HIWORD(wParam));
      }
      return 0;
    case WM_SIZE:
      UpdateScrollBars();
      break;
    case WM_DPICHANGED:
      DpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_HSCROLL:
      Scroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      Scroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      Scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
      } else if (!HIWORD(wParam)) {
        RestoreFocus();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_SYSCOMMAND:
      // Minimising the main form minimises the program to its taskbar
      // button, which the application window holds.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && services_.MainWindow() == this) {
        services_.Minimise();
        return 0;
      }
      break;
    case WM_CLOSE:
      RequestClose();
      return 0;
    case WM_GETOBJECT:
      // A screen reader (or another client) asks: the controls' annotations
      // reach Windows before it gets its answer.
      ScreenReaderAsked();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace win32

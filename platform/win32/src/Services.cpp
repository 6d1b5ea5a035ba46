/*
 * Makes the hidden application window, runs the message loop, and gives the toolkit its peers,
 * stored resources and error box on Windows. The constructor records the object for Current(),
 * loads the icons and creates the application window, so it has to run before anything calls
 * Current(). While Run's loop turns, main_ points to the main form; messages to the application
 * window pass through ApplicationProc to HandleApplication, which turns taskbar commands into
 * Minimise, Restored or the closing of that form. The flag minimised_ keeps those two paired
 * however often Windows reports a change. Finish destroys the application window, then ends the
 * screen readers' service.
 */
#include "ScreenReaders.h"
#include "Win32Backend.h"
#include "platform/Application.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace win32 {

namespace {

Services* current = nullptr;

constexpr int iconResource = 1;

// The show command the program was started with, if its starter gave one.
std::optional<int> StartingShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  // Without this flag wShowWindow means nothing: its zero would read as SW_HIDE, a request to
  // start hidden.
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return std::nullopt;
  return startup.wShowWindow;
}

// Ends the process from inside the constructor, without unwinding. The box has no owner, as no
// window exists yet, and takes the program's path as its title.
[[noreturn]] void CannotStart(const wchar_t* what) {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring message = std::wstring(L"The program cannot start: ") + what +
                         L". Windows may be short of memory or resources; close other programs and start it again.";
  MessageBoxW(nullptr, message.c_str(), path, MB_OK | MB_ICONERROR);
  ExitProcess(1);
}

// Gives the next message box this thread shows the program's icons: the
// small one for its title bar, the big one for Alt+Tab. MessageBoxW takes no
// icon for its window, so a CBT hook on this thread alone meets the box as it
// is first activated, made and about to be seen, and then unhooks. A box
// shown while another is up (from a handler run by the first one's loop)
// waits for its own.
class ProgramIconsForBox {
public:
  // Remembers the object waiting before this one, so that nested boxes form a stack. If the hook
  // cannot be set, waiting stays as it was and the box simply shows without the icons.
  ProgramIconsForBox(HICON big, HICON small) : big_(big), small_(small), outer_(waiting) {
    if (!big_ && !small_) return;
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    if (hook_) waiting = this;
  }
  ~ProgramIconsForBox() {
    Unhook();
    // Example: box A has its icons and its hook is gone when a handler shows box B. B's object
    // sets waiting to itself, and here puts A back, whose null hook_ makes Hook pass it by.
    if (waiting == this) waiting = outer_;
  }
  ProgramIconsForBox(const ProgramIconsForBox&) = delete;
  ProgramIconsForBox& operator=(const ProgramIconsForBox&) = delete;

private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    ProgramIconsForBox* self = waiting;
    if (code == HCBT_ACTIVATE && self && self->hook_) {
      HWND box = reinterpret_cast<HWND>(wParam);
      wchar_t name[16] = L"";
      GetClassNameW(box, name, 16);
      // #32770 is the class Windows gives dialog boxes, message boxes among them. A window of
      // another class activated first leaves the hook in place for the box.
      if (std::wcscmp(name, L"#32770") == 0) {
        self->GiveTo(box);
        self->Unhook();
      }
    }
    // The call goes on to other hooks in every case, so activation is never refused here. The null
    // handle is allowed: CallNextHookEx ignores that parameter.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  void GiveTo(HWND box) const {
    if (small_) SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
    if (big_) SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
    // Windows draws no icon in the title bar of a window with a modal frame.
    // The box stays modal without it: MessageBoxW disables its owner.
    const LONG_PTR exStyle = GetWindowLongPtrW(box, GWL_EXSTYLE);
    if (exStyle & WS_EX_DLGMODALFRAME) {
      SetWindowLongPtrW(box, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME));
      // Windows caches the frame, so the changed style shows only after SWP_FRAMECHANGED makes it
      // work the frame out again; the other flags keep place, size, stacking and activation.
      SetWindowPos(box, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
  }

  void Unhook() {
    if (hook_) UnhookWindowsHookEx(hook_);
    // Null marks the box as served: the destructor's second Unhook does nothing, and Hook ignores
    // this object from here on.
    hook_ = nullptr;
  }

  // A hook procedure receives no pointer of the caller's, so it finds its object here; one per
  // thread, as the hook is.
  static thread_local ProgramIconsForBox* waiting;
  HICON big_;
  HICON small_;
  HHOOK hook_ = nullptr;
  ProgramIconsForBox* outer_;
};

thread_local ProgramIconsForBox* ProgramIconsForBox::waiting = nullptr;

}  // namespace

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string Utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

COLORREF ColorOf(TColor color) {
  switch (color) {
    case Graphics::clBtnFace:
      return GetSysColor(COLOR_BTNFACE);
    case Graphics::clWindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case Graphics::clWindow:
      return GetSysColor(COLOR_WINDOW);
    case Graphics::clBtnText:
      return GetSysColor(COLOR_BTNTEXT);
    case Graphics::clBlack:
      return RGB(0, 0, 0);
    case Graphics::clWhite:
      return RGB(255, 255, 255);
  }
  // A value that is none of the constants above is shown as window text; BrushOf falls back to the
  // button face instead.
  return GetSysColor(COLOR_WINDOWTEXT);
}

HBRUSH BrushOf(TColor color) {
  switch (color) {
    case Graphics::clBtnFace:
      return GetSysColorBrush(COLOR_BTNFACE);
    case Graphics::clWindowText:
      return GetSysColorBrush(COLOR_WINDOWTEXT);
    case Graphics::clWindow:
      return GetSysColorBrush(COLOR_WINDOW);
    case Graphics::clBtnText:
      return GetSysColorBrush(COLOR_BTNTEXT);
    case Graphics::clBlack:
      return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    case Graphics::clWhite:
      return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
  return GetSysColorBrush(COLOR_BTNFACE);
}

Services& Current() { return *current; }

Services::Services() {
  current = this;
  instance_ = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // A failed load leaves a null handle, which does not stop the start: the window classes accept
  // it and ProgramIconsForBox skips it.
  icon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(iconResource), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  smallIcon_ =
      static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(iconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));

  WNDCLASSEXW application{};
  application.cbSize = sizeof application;
  application.lpfnWndProc = ApplicationProc;
  application.hInstance = instance_;
  application.hIcon = icon_;
  application.hIconSm = smallIcon_;
  application.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  application.lpszClassName = L"TApplication";
  if (!RegisterClassExW(&application)) CannotStart(L"its application window class could not be registered");

  // The application window: never seen (no size), it holds the program's
  // one taskbar button, whose title is the application title and whose
  // window menu offers Restore, Minimize and Close.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  // The last argument hands this object to ApplicationProc, which stores it with the window at
  // WM_NCCREATE.
  application_ = CreateWindowExW(0, L"TApplication", Wide(TApplication::DefaultTitle(ExecutablePath())).c_str(),
                                 WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                 nullptr, nullptr, instance_, this);
  if (!application_) CannotStart(L"its application window could not be made");
  if (HMENU menu = GetSystemMenu(application_, FALSE)) {
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
  }
}

Services::~Services() { Finish(); }

void Services::Finish() {
  if (application_) {
    // Cleared first, so that the messages DestroyWindow sends go to DefWindowProcW and no longer
    // reach this object.
    SetWindowLongPtrW(application_, GWLP_USERDATA, 0);
    DestroyWindow(application_);
    application_ = nullptr;
  }
  screenreaders::Finish();
}

bool Services::RegisterFormClass(const std::wstring& name, WNDPROC procedure) {
  // Once per class: Windows knows which the program has registered.
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  // A class already registered keeps its first window procedure; the one passed now is not used.
  if (GetClassInfoExW(instance_, name.c_str(), &form)) return true;
  form = WNDCLASSEXW{};
  form.cbSize = sizeof form;
  // Without CS_DBLCLKS the form's window would get no double-click messages.
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = procedure;
  form.hInstance = instance_;
  form.hIcon = icon_;
  form.hIconSm = smallIcon_;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = name.c_str();
  return RegisterClassExW(&form) != 0;
}

std::unique_ptr<backend::FormPeer> Services::CreateForm(TForm& form) {
  return std::make_unique<FormWindow>(form, *this);
}

// Here and in the three methods below, the form must be a peer CreateForm made, since static_cast
// checks nothing; a null form stays null.
std::unique_ptr<backend::EditPeer> Services::CreateEdit(TEdit& edit, backend::FormPeer* form) {
  return std::make_unique<EditWindow>(edit, static_cast<FormWindow*>(form));
}

std::unique_ptr<backend::LabelPeer> Services::CreateLabel(TLabel& label, backend::FormPeer* form) {
  return std::make_unique<LabelWindow>(label, static_cast<FormWindow*>(form));
}

std::unique_ptr<backend::ButtonPeer> Services::CreateButton(TButton& button, backend::FormPeer* form) {
  return std::make_unique<ButtonWindow>(button, static_cast<FormWindow*>(form));
}

std::unique_ptr<backend::BevelPeer> Services::CreateBevel(TBevel& bevel, backend::FormPeer* form) {
  return std::make_unique<BevelPainter>(bevel, static_cast<FormWindow*>(form));
}

// Three outcomes: no such resource leaves the default status, one that cannot be loaded is
// Unreadable, and otherwise the bytes are copied with their exact size, zeros included. The
// resource memory belongs to the module and is not freed.
backend::StoredDescription Services::FindDescription(const std::u16string& resource) const {
  backend::StoredDescription stored;
  HRSRC found = FindResourceW(instance_, Wide(resource).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return stored;
  HGLOBAL loaded = LoadResource(instance_, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) {
    stored.status = backend::StoredDescription::Status::Unreadable;
    return stored;
  }
  stored.status = backend::StoredDescription::Status::Found;
  stored.bytes.assign(static_cast<const char*>(bytes), SizeofResource(instance_, found));
  return stored;
}

std::u16string Services::ExecutablePath() const {
  // Long paths need more than MAX_PATH: the buffer grows until it holds it.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and the buffer's size returned, so only a smaller length is
    // a whole path. A path of 300 units returns 260 at first, then 300 in a buffer of 520. A
    // failure returns 0 and gives an empty string.
    if (length < path.size()) {
      path.resize(length);
      return Utf16(path);
    }
    // Doubling from 260 reaches 33280 after seven steps, beyond the longest path Windows allows,
    // so the loop ends here at the latest.
    if (path.size() >= 32768) return Utf16(path);
    path.resize(path.size() * 2);
  }
}

void Services::Run(TForm& main, const std::u16string& applicationTitle) {
  // Set only while the loop runs. A form whose peer is not a FormWindow makes Run return at once.
  main_ = dynamic_cast<FormWindow*>(&main.Peer());
  if (!main_) return;
  SetWindowTextW(application_, Wide(applicationTitle).c_str());
  // The taskbar button appears; the window itself has no size to show.
  SetWindowPos(application_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const rules::StartState state = rules::StartStateFor(StartingShowCommand());
  if (state == rules::StartState::Minimized) {
    // Set by hand, as Minimise is not called here; without it Restored would return early and
    // never show the form.
    minimised_ = true;
    ShowWindow(application_, SW_SHOWMINNOACTIVE);
  }
  main_->ShowAtStart(state);

  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab and Shift+Tab move through the form's controls in tab order.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_MENU) >= 0) {
      if (FormWindow* form = FormWindow::Containing(message.hwnd)) {
        form->CycleFocus(GetKeyState(VK_SHIFT) < 0);
        // The key press is used up: no control sees it and TranslateMessage makes no tab character
        // of it.
        continue;
      }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  main_ = nullptr;
}

void Services::Quit() { PostQuitMessage(0); }

void Services::ShowErrorBox(const std::u16string& caption, const std::u16string& message, TForm* main) {
  HWND owner = nullptr;
  if (main) {
    auto* form = dynamic_cast<FormWindow*>(&main->Peer());
    // IsVisible is asked first because Handle() makes the window if there is none yet.
    if (form && form->IsVisible() && IsWindowVisible(form->Handle())) owner = form->Handle();
  }
  if (!owner) owner = GetActiveWindow();
  // Has to live until MessageBoxW returns, since the hook fires inside that call.
  ProgramIconsForBox icons(icon_, smallIcon_);
  MessageBoxW(owner, Wide(message).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

void Services::Minimise() {
  if (minimised_) return;
  minimised_ = true;
  if (main_) main_->HideForMinimise();
  ShowWindow(application_, SW_MINIMIZE);
}

void Services::Restored() {
  // One restore can arrive twice: DefWindowProcW restores the window, whose WM_SIZE calls this,
  // and then the SC_RESTORE case calls it again. The second call ends here.
  if (!minimised_) return;
  minimised_ = false;
  if (main_) main_->ShowAfterRestore();
}

LRESULT CALLBACK Services::ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Services*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages sent before CreateWindowExW returns find application_ still null and get the default
  // handling, as do those before WM_NCCREATE, which find no object.
  if (!self || hwnd != self->application_) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->HandleApplication(message, wParam, lParam);
}

LRESULT Services::HandleApplication(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits itself: 0xF122, for instance, becomes 0xF120, SC_RESTORE.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          Minimise();
          return 0;
        case SC_RESTORE: {
          const LRESULT result = DefWindowProcW(application_, message, wParam, lParam);
          Restored();
          return result;
        }
        default:
          break;
      }
      break;
    case WM_SIZE:
      // Catches a restore that did not come as SC_RESTORE, such as one by ShowWindow.
      if (wParam == SIZE_RESTORED) Restored();
      break;
    case WM_SETFOCUS:
      // The taskbar button was chosen: the main form takes the activation,
      // or the box it shows over itself.
      if (main_ && main_->IsVisible() && !main_->HiddenByMinimise()) {
        // Gives the form itself when it has no popup. With an error box up, the form is disabled
        // and the box takes the activation.
        HWND target = GetLastActivePopup(main_->Handle());
        SetActiveWindow(target && IsWindowEnabled(target) ? target : main_->Handle());
        return 0;
      }
      break;
    case WM_CLOSE:
      // Close from the taskbar button's menu closes the main form.
      if (main_)
        main_->Close();
      else
        Quit();
      return 0;
    case WM_QUERYOPEN:
      return TRUE;
    default:
      break;
  }
  return DefWindowProcW(application_, message, wParam, lParam);
}

}  // namespace win32

// What the end-to-end tests under Wine cannot see from X11: the programs'
// windows as Windows knows them. Prints one JSON document on stdout.
//
//   probe windows CLASS        the top-level windows of a class: caption,
//                              owner, outer and client rectangles, state,
//                              and every child with its class, place, text,
//                              style
//   probe accessible CLASS     the same with each child's accessible name and role
//   probe focus                the window with the keyboard focus, and an
//                              edit's selection
//   probe syscommand CLASS minimize|restore|close
//                              sends WM_SYSCOMMAND to the first window of CLASS
//   probe boxes                the message boxes shown: caption, text, buttons,
//                              outer and client rectangles, extended style,
//                              whether active in their thread (shown in full)
//   probe press-ok             clicks OK in the first message box
//   probe icon CLASS           the sizes of the icons of the first window of CLASS
//   probe resize CLASS W H     gives the first window of CLASS that outer size
//   probe listen MS            the accessibility events raised in the next MS
//                              milliseconds (a line when it starts listening)
//   probe launch SHOW PATH     starts PATH with the show command SHOW, waits for
//                              it and ends with its exit code
//   probe dpi CLASS            the density of the first window of CLASS
//                              (GetDpiForWindow), its DPI awareness, the
//                              effective and raw densities of its monitor, the
//                              system's, and each edit's formatting rectangle
//                              (its height is the line height of the font the
//                              edit shows)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : Utf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A window's text; a program that does not answer within two seconds gives
// none, rather than holding the probe up.
std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied))
    return {};
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = L"";
  GetClassNameW(hwnd, name, 256);
  return name;
}

std::string RectJson(const RECT& r) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "[%ld, %ld, %ld, %ld]", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
  return buffer;
}

struct Accessible {
  std::wstring name;
  long role = 0;
  bool found = false;
};
Accessible AccessibleOf(HWND hwnd) {
  Accessible result;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      !object)
    return result;
  result.found = true;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (SUCCEEDED(object->get_accName(self, &name)) && name) {
    result.name = name;
    SysFreeString(name);
  }
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) result.role = role.lVal;
  object->Release();
  return result;
}

std::vector<HWND> TopLevel(const std::wstring& windowClass) {
  std::vector<HWND> found;
  HWND hwnd = nullptr;
  while ((hwnd = FindWindowExW(nullptr, hwnd, windowClass.c_str(), nullptr))) found.push_back(hwnd);
  return found;
}

// A window's outer rectangle and its client area's, both on the screen.
std::pair<RECT, RECT> ScreenRects(HWND hwnd) {
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return {outer, client};
}

void Windows(const std::wstring& windowClass, bool accessible) {
  std::printf("[");
  bool firstWindow = true;
  for (HWND hwnd : TopLevel(windowClass)) {
    const auto [outer, client] = ScreenRects(hwnd);
    HWND owner = GetWindow(hwnd, GW_OWNER);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    std::printf(
        "%s{\"caption\": %s, \"owner_class\": %s, \"owner_caption\": %s, \"owner_visible\": %s, "
        "\"owner_iconic\": %s, \"outer\": %s, \"client\": %s, \"visible\": %s, \"iconic\": %s, "
        "\"zoomed\": %s, \"style\": %lld, \"exstyle\": %lld, \"hscroll\": %s, \"vscroll\": %s, "
        "\"foreground\": %s, \"children\": [",
        firstWindow ? "" : ", ", Json(TextOf(hwnd)).c_str(), Json(owner ? ClassOf(owner) : L"").c_str(),
        Json(owner ? TextOf(owner) : L"").c_str(), owner && IsWindowVisible(owner) ? "true" : "false",
        owner && IsIconic(owner) ? "true" : "false", RectJson(outer).c_str(), RectJson(client).c_str(),
        IsWindowVisible(hwnd) ? "true" : "false", IsIconic(hwnd) ? "true" : "false", IsZoomed(hwnd) ? "true" : "false",
        static_cast<long long>(style), static_cast<long long>(exStyle), (style & WS_HSCROLL) ? "true" : "false",
        (style & WS_VSCROLL) ? "true" : "false", GetForegroundWindow() == hwnd ? "true" : "false");
    firstWindow = false;
    bool firstChild = true;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT box{};
      GetWindowRect(child, &box);
      POINT topLeft{box.left, box.top};
      ScreenToClient(hwnd, &topLeft);
      OffsetRect(&box, topLeft.x - box.left, topLeft.y - box.top);
      // Asked for only on request: Wine (8) hands no accessible object to
      // another process, and asking may wait for COM's services to start.
      const Accessible object = accessible ? AccessibleOf(child) : Accessible{};
      std::printf("%s{\"class\": %s, \"rect\": %s, \"text\": %s, \"style\": %lld, \"name\": %s, \"role\": %ld}",
                  firstChild ? "" : ", ", Json(ClassOf(child)).c_str(), RectJson(box).c_str(),
                  Json(TextOf(child)).c_str(), static_cast<long long>(GetWindowLongPtrW(child, GWL_STYLE)),
                  Json(object.name).c_str(), object.role);
      firstChild = false;
    }
    std::printf("]}");
  }
  std::printf("]\n");
}

void Focus() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND foreground = GetForegroundWindow();
  GetGUIThreadInfo(foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0, &info);
  HWND focus = info.hwndFocus;
  DWORD start = 0, end = 0;
  if (focus && ClassOf(focus) == L"Edit")
    SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::printf(
      "{\"class\": %s, \"text\": %s, \"selection\": [%lu, %lu], \"foreground_class\": %s, \"active_class\": %s}\n",
      Json(focus ? ClassOf(focus) : L"").c_str(), Json(focus ? TextOf(focus) : L"").c_str(),
      static_cast<unsigned long>(start), static_cast<unsigned long>(end),
      Json(foreground ? ClassOf(foreground) : L"").c_str(),
      Json(info.hwndActive ? ClassOf(info.hwndActive) : L"").c_str());
}

std::vector<HWND> Boxes() {
  std::vector<HWND> boxes;
  for (HWND hwnd : TopLevel(L"#32770"))
    if (IsWindowVisible(hwnd)) boxes.push_back(hwnd);
  return boxes;
}

void ListBoxes() {
  std::printf("[");
  bool first = true;
  for (HWND box : Boxes()) {
    std::wstring text;
    std::vector<std::wstring> buttons;
    bool icon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::wstring kind = ClassOf(child);
      if (kind == L"Button") buttons.push_back(TextOf(child));
      if (kind == L"Static") {
        if (GetWindowLongPtrW(child, GWL_STYLE) & SS_ICON)
          icon = true;
        else if (!TextOf(child).empty())
          text = TextOf(child);
      }
    }
    HWND owner = GetWindow(box, GW_OWNER);
    const auto [outer, client] = ScreenRects(box);
    // Showing a box ends with activating it: once active, it is shown in full.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &thread);
    std::printf(
        "%s{\"caption\": %s, \"text\": %s, \"icon\": %s, \"owner_class\": %s, \"outer\": %s, "
        "\"client\": %s, \"exstyle\": %lld, \"active\": %s, \"buttons\": [",
        first ? "" : ", ", Json(TextOf(box)).c_str(), Json(text).c_str(), icon ? "true" : "false",
        Json(owner ? ClassOf(owner) : L"").c_str(), RectJson(outer).c_str(), RectJson(client).c_str(),
        static_cast<long long>(GetWindowLongPtrW(box, GWL_EXSTYLE)), thread.hwndActive == box ? "true" : "false");
    for (std::size_t i = 0; i < buttons.size(); ++i) std::printf("%s%s", i ? ", " : "", Json(buttons[i]).c_str());
    std::printf("]}");
    first = false;
  }
  std::printf("]\n");
}

int PressOk() {
  for (HWND box : Boxes()) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    std::printf("{\"pressed\": true}\n");
    return 0;
  }
  std::printf("{\"pressed\": false}\n");
  return 1;
}

int SysCommand(const std::wstring& windowClass, const std::wstring& command) {
  const std::vector<HWND> windows = TopLevel(windowClass);
  if (windows.empty()) return 1;
  const WPARAM code = command == L"minimize" ? SC_MINIMIZE : command == L"restore" ? SC_RESTORE : SC_CLOSE;
  PostMessageW(windows.front(), WM_SYSCOMMAND, code, 0);
  std::printf("{\"sent\": true}\n");
  return 0;
}

// The accessibility events the programs raise while the probe listens, as a
// screen reader hears them: out of context, for `milliseconds`.
struct Heard {
  DWORD event;
  std::wstring windowClass;
  std::wstring text;
  LONG object;
};
std::vector<Heard>& heard() {
  static std::vector<Heard> events;
  return events;
}
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
  if (!hwnd) return;
  heard().push_back({event, ClassOf(hwnd), TextOf(hwnd), object});
}
int Listen(int milliseconds) {
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, 0x80FF, nullptr, Hear, 0, 0,
                                       WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  std::printf("{\"listening\": %s}\n", hook ? "true" : "false");
  std::fflush(stdout);
  const DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  if (hook) UnhookWinEvent(hook);
  std::printf("[");
  for (std::size_t i = 0; i < heard().size(); ++i)
    std::printf("%s{\"event\": %lu, \"class\": %s, \"text\": %s, \"object\": %ld}", i ? ", " : "",
                static_cast<unsigned long>(heard()[i].event), Json(heard()[i].windowClass).c_str(),
                Json(heard()[i].text).c_str(), static_cast<long>(heard()[i].object));
  std::printf("]\n");
  return 0;
}

// Starts `path` as a shell starts a program with a show command, waits for
// it and ends with its exit code.
int Launch(int show, const std::wstring& path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process{};
  std::wstring line = L"\"" + path + L"\"";
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "probe: cannot start the program (Windows error %lu)\n", GetLastError());
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

int Resize(const std::wstring& windowClass, int width, int height) {
  const std::vector<HWND> windows = TopLevel(windowClass);
  if (windows.empty()) return 1;
  SetWindowPos(windows.front(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  std::printf("{\"resized\": true}\n");
  return 0;
}

int Icon(const std::wstring& windowClass) {
  const std::vector<HWND> windows = TopLevel(windowClass);
  if (windows.empty()) return 1;
  const auto sizeOf = [](HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0L;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return static_cast<long>(bitmap.bmWidth);
  };
  HICON big = reinterpret_cast<HICON>(GetClassLongPtrW(windows.front(), GCLP_HICON));
  HICON small = reinterpret_cast<HICON>(GetClassLongPtrW(windows.front(), GCLP_HICONSM));
  std::printf("{\"big\": %ld, \"small\": %ld}\n", sizeOf(big), sizeOf(small));
  return 0;
}

// A function of a system DLL that older Windows (and Wines) lack: null there.
template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Per-monitor aware where the system knows it (else aware of the system's
// density), so that it reads the programs' windows in the pixels they are
// shown in on a scaled desktop, not in those of a 96-dpi program.
void BeDpiAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (const auto set = SystemFunction<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext"))
    if (set(reinterpret_cast<HANDLE>(-4)))  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
      return;
  SetProcessDPIAware();
}

int Dpi(const std::wstring& windowClass) {
  const std::vector<HWND> windows = TopLevel(windowClass);
  if (windows.empty()) return 1;
  HWND hwnd = windows.front();
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using WindowContext = HANDLE(WINAPI*)(HWND);
  using AwarenessOf = int(WINAPI*)(HANDLE);
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  const auto dpiForWindow = SystemFunction<DpiForWindow>(L"user32.dll", "GetDpiForWindow");
  const auto windowContext = SystemFunction<WindowContext>(L"user32.dll", "GetWindowDpiAwarenessContext");
  const auto awarenessOf = SystemFunction<AwarenessOf>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
  const auto dpiForMonitor = SystemFunction<DpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  UINT effective = 0, raw = 0, y = 0;
  if (dpiForMonitor) {
    if (FAILED(dpiForMonitor(monitor, 0, &effective, &y))) effective = 0;  // MDT_EFFECTIVE_DPI
    if (FAILED(dpiForMonitor(monitor, 2, &raw, &y))) raw = 0;              // MDT_RAW_DPI
  }
  HDC screen = GetDC(nullptr);
  const int system = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // -1: the system cannot tell (DPI_AWARENESS_INVALID); 0 unaware, 1 system, 2 per monitor.
  const int awareness = windowContext && awarenessOf ? awarenessOf(windowContext(hwnd)) : -1;
  std::printf(
      "{\"window\": %u, \"awareness\": %d, \"monitor_effective\": %u, \"monitor_raw\": %u, \"system\": %d, "
      "\"edit_lines\": [",
      dpiForWindow ? dpiForWindow(hwnd) : 0u, awareness, effective, raw, system);
  bool first = true;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) != L"Edit") continue;
    RECT format{};
    SendMessageW(child, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    std::printf("%s%s", first ? "" : ", ", RectJson(format).c_str());
    first = false;
  }
  std::printf("]}\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  BeDpiAware();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if ((command == L"windows" || command == L"accessible") && argc > 2) {
    Windows(argv[2], command == L"accessible");
    return 0;
  }
  if (command == L"focus") {
    Focus();
    return 0;
  }
  if (command == L"boxes") {
    ListBoxes();
    return 0;
  }
  if (command == L"press-ok") return PressOk();
  if (command == L"syscommand" && argc > 3) return SysCommand(argv[2], argv[3]);
  if (command == L"icon" && argc > 2) return Icon(argv[2]);
  if (command == L"listen" && argc > 2) return Listen(_wtoi(argv[2]));
  if (command == L"launch" && argc > 3) return Launch(_wtoi(argv[2]), argv[3]);
  if (command == L"resize" && argc > 4) return Resize(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
  if (command == L"dpi" && argc > 2) return Dpi(argv[2]);
  std::fprintf(stderr,
               "usage: probe windows CLASS | accessible CLASS | focus | boxes | press-ok | syscommand CLASS "
               "minimize|restore|close | "
               "icon CLASS | resize CLASS W H | listen MS | launch SHOW PATH | dpi CLASS\n");
  return 2;
}

// plain_quorrin.exe: Quorrin's window written directly against Win32, with no
// toolkit under it, as the yardstick of bench/startup-windows.sh. The same
// window as Quorrin.exe shows: "Form1", a WS_OVERLAPPEDWINDOW at 334,136 of
// 428x281 outer pixels, the two labels, the two edits, the button and the
// verdict label at the stored places, the first edit focused with its text
// selected, in an 8-point MS Sans Serif (the button's bold at 13 px, the
// verdict's bold at 23 px). It evaluates nothing: what it measures is the cost
// of showing the window. Closing it ends the program.

#include <windows.h>

namespace {

struct Child {
  const wchar_t* cls;
  const wchar_t* text;
  DWORD style;
  int x, y, width, height;
  int font;  // 0: the form's, 1: the button's, 2: the verdict's
};

// The client-area boxes of Quorrin's stored form.
constexpr Child children[] = {
    {L"STATIC", L"Input", SS_LEFT, 202, 32, 24, 13, 0},
    {L"STATIC", L"Expression", SS_LEFT, 190, 75, 51, 13, 0},
    {L"STATIC", L"    result", SS_LEFT, 155, 192, 80, 26, 2},
    {L"EDIT", L"android", WS_TABSTOP | ES_AUTOHSCROLL, 53, 48, 313, 21, 0},
    {L"EDIT", L"a*o?d", WS_TABSTOP | ES_AUTOHSCROLL, 53, 90, 313, 21, 0},
    {L"BUTTON", L"Evaluate", WS_TABSTOP | BS_PUSHBUTTON, 181, 120, 73, 33, 1},
};

HFONT fonts[3];
HWND first_edit;

HFONT make_font(int height, int weight, BYTE charset, const wchar_t* face) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      for (const Child& child : children) {
        DWORD extended = lstrcmpW(child.cls, L"EDIT") == 0 ? WS_EX_CLIENTEDGE : 0;
        HWND control = CreateWindowExW(extended, child.cls, child.text, WS_CHILD | WS_VISIBLE | child.style, child.x,
                                       child.y, child.width, child.height, window, nullptr, create->hInstance, nullptr);
        if (control == nullptr) {
          return -1;
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[child.font]), FALSE);
        if (first_edit == nullptr && lstrcmpW(child.cls, L"EDIT") == 0) {
          first_edit = control;
        }
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  fonts[0] = make_font(-11, FW_NORMAL, DEFAULT_CHARSET, L"MS Sans Serif");
  fonts[1] = make_font(-13, FW_BOLD, DEFAULT_CHARSET, L"MS Sans Serif");
  fonts[2] = make_font(-23, FW_BOLD, EASTEUROPE_CHARSET, L"Myriad Web");

  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = window_procedure;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = L"TForm1";
  if (RegisterClassExW(&form) == 0) {
    MessageBoxW(nullptr,
                L"Could not register the window class; Windows is out of resources. Close other programs "
                L"and start this one again.",
                L"plain_quorrin", MB_ICONERROR);
    return 1;
  }
  HWND window = CreateWindowExW(0, L"TForm1", L"Form1", WS_OVERLAPPEDWINDOW, 334, 136, 428, 281, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) {
    MessageBoxW(nullptr,
                L"Could not create the window; Windows is out of resources. Close other programs and start "
                L"this one again.",
                L"plain_quorrin", MB_ICONERROR);
    return 1;
  }
  ShowWindow(window, show);
  // The first edit holds the focus with its text selected, as in Quorrin.
  SetFocus(first_edit);
  SendMessageW(first_edit, EM_SETSEL, 0, -1);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  for (HFONT font : fonts) {
    DeleteObject(font);
  }
  return static_cast<int>(message.wParam);
}

#include "ScreenReaders.h"

#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>

namespace win32::screenreaders {

namespace {

// Windows 8's, named here for a build that targets Windows 7 and on.
#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#endif

bool comStarted = false;
bool started = false;

// A DLL of the system's, from the system folder only (never the program's),
// loaded when first needed.
HMODULE SystemLibrary(const wchar_t* name) {
  if (HMODULE loaded = GetModuleHandleW(name)) return loaded;
  wchar_t path[MAX_PATH + 32];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || lstrlenW(name) > 30) return nullptr;
  path[length] = L'\\';
  lstrcpyW(path + length + 1, name);
  return LoadLibraryW(path);
}

void* FunctionOf(HMODULE module, const char* name) {
  return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

// COM's and OLE Automation's functions, looked up as the service starts: a
// program that imported them would load COM's DLLs as it starts, screen
// reader or not.
struct Com {
  HRESULT(WINAPI* initialize)(void*, DWORD) = nullptr;
  void(WINAPI* uninitialize)() = nullptr;
  HRESULT(WINAPI* createInstance)(REFCLSID, IUnknown*, DWORD, REFIID, void**) = nullptr;
  BSTR(WINAPI* allocStringLen)(const OLECHAR*, UINT) = nullptr;
  void(WINAPI* freeString)(BSTR) = nullptr;
};
Com com;

void LoadCom() {
  HMODULE ole = SystemLibrary(L"ole32.dll");
  HMODULE automation = SystemLibrary(L"oleaut32.dll");
  com.initialize = reinterpret_cast<decltype(com.initialize)>(FunctionOf(ole, "CoInitializeEx"));
  com.uninitialize = reinterpret_cast<decltype(com.uninitialize)>(FunctionOf(ole, "CoUninitialize"));
  com.createInstance = reinterpret_cast<decltype(com.createInstance)>(FunctionOf(ole, "CoCreateInstance"));
  com.allocStringLen = reinterpret_cast<decltype(com.allocStringLen)>(FunctionOf(automation, "SysAllocStringLen"));
  com.freeString = reinterpret_cast<decltype(com.freeString)>(FunctionOf(automation, "SysFreeString"));
}

// The annotation service and the properties annotated, named here rather
// than taken from mingw-w64's libuuid, whose one object holds every GUID
// Windows has (40 KB in each program).
constexpr GUID accPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID accPropServicesInterface = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID nameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID roleProperty = {0xcb905ff2, 0x7bd1, 0x4c05, {0xb3, 0xc8, 0xe6, 0xc2, 0x41, 0x36, 0x4d, 0x70}};

// UI Automation's LiveSetting property, which its proxy reads from an
// annotation ({c12bcd8e-2a8e-4950-8ae7-3625111d58eb}); Polite is 1.
constexpr GUID liveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr long livePolite = 1;

IAccPropServices*& services() {
  static IAccPropServices* instance = nullptr;
  return instance;
}

// The annotation service, once started (null before, or when it cannot be
// had).
IAccPropServices* Services() {
  if (!started) return nullptr;
  if (!services() && comStarted && com.createInstance)
    com.createInstance(accPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, accPropServicesInterface,
                       reinterpret_cast<void**>(&services()));
  return services();
}

void AnnotateName(HWND control, const std::u16string& name) {
  IAccPropServices* annotations = Services();
  if (!annotations || !IsWindow(control)) return;
  if (name.empty()) {
    MSAAPROPID props[] = {nameProperty};
    annotations->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 1);
    return;
  }
  const std::wstring text(name.begin(), name.end());
  annotations->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, nameProperty, text.c_str());
}

void AnnotateReadout(HWND label, bool readout) {
  IAccPropServices* annotations = Services();
  if (!annotations || !IsWindow(label)) return;
  if (!readout) {
    MSAAPROPID props[] = {roleProperty, liveSettingProperty};
    annotations->ClearHwndProps(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 2);
    return;
  }
  VARIANT role{};
  role.vt = VT_I4;
  role.lVal = ROLE_SYSTEM_STATUSBAR;
  annotations->SetHwndProp(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, roleProperty, role);
  VARIANT live{};
  live.vt = VT_I4;
  live.lVal = livePolite;
  annotations->SetHwndProp(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, liveSettingProperty, live);
}

// UI Automation's notification event, looked up at run time: Windows before
// 10 (1709) has no such function, and a program that imported it would not
// start there.
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IUnknown*, int kind, int processing, BSTR text, BSTR activity);
constexpr int notificationActionCompleted = 2;  // NotificationKind_ActionCompleted
constexpr int processingMostRecent = 1;         // NotificationProcessing_ImportantMostRecent

struct Automation {
  HostProviderFromHwnd hostProvider = nullptr;
  RaiseNotificationEvent raise = nullptr;
};
const Automation& AutomationFunctions() {
  static const Automation functions = [] {
    Automation found;
    if (HMODULE core = SystemLibrary(L"uiautomationcore.dll")) {
      found.hostProvider = reinterpret_cast<HostProviderFromHwnd>(FunctionOf(core, "UiaHostProviderFromHwnd"));
      found.raise = reinterpret_cast<RaiseNotificationEvent>(FunctionOf(core, "UiaRaiseNotificationEvent"));
    }
    return found;
  }();
  return functions;
}

}  // namespace

bool Start() {
  if (started) return false;
  started = true;
  LoadCom();
  comStarted = com.initialize && SUCCEEDED(com.initialize(nullptr, COINIT_APARTMENTTHREADED));
  return true;
}

void Finish() {
  if (services()) {
    services()->Release();
    services() = nullptr;
  }
  if (comStarted) {
    com.uninitialize();
    comStarted = false;
  }
  started = false;
}

void SetName(HWND control, const std::u16string& name) {
  if (control) AnnotateName(control, name);
}

void SetReadout(HWND label, bool readout) {
  if (label) AnnotateReadout(label, readout);
}

void Announce(HWND label, const std::u16string& text) {
  if (!label) return;
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, label, OBJID_CLIENT, CHILDID_SELF);
  // A UI Automation client has asked for the program's windows before it
  // hears of them (it does as the window takes the focus); until one has,
  // nobody listens for the notification.
  if (!started) return;
  const Automation& automation = AutomationFunctions();
  if (!automation.hostProvider || !automation.raise || !com.allocStringLen || !com.freeString) return;
  IUnknown* provider = nullptr;
  if (FAILED(automation.hostProvider(label, &provider)) || !provider) return;
  const std::wstring wide(text.begin(), text.end());
  BSTR spoken = com.allocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  BSTR activity = com.allocStringLen(L"Readout", 7);
  automation.raise(provider, notificationActionCompleted, processingMostRecent, spoken, activity);
  com.freeString(activity);
  com.freeString(spoken);
  provider->Release();
}

void Forget(HWND control) {
  IAccPropServices* annotations = services();
  if (!annotations || !control) return;
  MSAAPROPID props[] = {nameProperty, roleProperty, liveSettingProperty};
  annotations->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 3);
}

}  // namespace win32::screenreaders

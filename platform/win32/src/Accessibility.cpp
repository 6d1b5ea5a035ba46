/*
 * Tells screen readers what plain Windows controls do not say themselves: a control's name, a
 * label's role as a live readout, and text to speak at once. Names and roles are annotations on a
 * window's client object, written through one shared annotation service that is made on first use.
 * Start readies COM on the calling thread before that, and Finish releases the service before it
 * closes COM. Announcements bypass the service and go out as events.
 */
#include "Accessibility.h"

#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>

namespace win32::accessibility {

namespace {

// Windows 8's, named here for a build that targets Windows 7 and on.
#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#endif

// True only while a successful CoInitializeEx awaits its CoUninitialize. S_FALSE, for a thread
// already initialised, counts as success and needs that matching call too.
bool comStarted = false;

// UI Automation's LiveSetting property, which its proxy reads from an
// annotation ({c12bcd8e-2a8e-4950-8ae7-3625111d58eb}); Polite is 1.
constexpr GUID liveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr long livePolite = 1;

// A reference to the pointer itself, so that Services can fill it and Finish can null it; reading
// it creates nothing.
IAccPropServices*& services() {
  static IAccPropServices* instance = nullptr;
  return instance;
}

// When creation fails the pointer stays null, so callers test it, and the next call tries again.
IAccPropServices* Services() {
  if (!services())
    CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                     reinterpret_cast<void**>(&services()));
  return services();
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
// Looked up once, at the first announcement. The library is never freed, which keeps both pointers
// valid; either is null where its function is missing.
const Automation& AutomationFunctions() {
  static const Automation functions = [] {
    Automation found;
    if (HMODULE core = LoadLibraryW(L"uiautomationcore.dll")) {
      found.hostProvider = reinterpret_cast<HostProviderFromHwnd>(
          reinterpret_cast<void*>(GetProcAddress(core, "UiaHostProviderFromHwnd")));
      found.raise = reinterpret_cast<RaiseNotificationEvent>(
          reinterpret_cast<void*>(GetProcAddress(core, "UiaRaiseNotificationEvent")));
    }
    return found;
  }();
  return functions;
}

}  // namespace

bool Start() {
  comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  return comStarted;
}

void Finish() {
  // Released while COM is still running, since CoUninitialize may unload the code behind the
  // object.
  if (services()) {
    services()->Release();
    services() = nullptr;
  }
  if (comStarted) {
    CoUninitialize();
    comStarted = false;
  }
}

void SetName(HWND control, const std::u16string& name) {
  IAccPropServices* annotations = Services();
  if (!annotations || !control) return;
  // An empty name removes the annotation, so that the control's own name shows again instead of a
  // blank one.
  if (name.empty()) {
    MSAAPROPID props[] = {PROPID_ACC_NAME};
    annotations->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 1);
    return;
  }
  const std::wstring text(name.begin(), name.end());
  annotations->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, text.c_str());
}

void SetReadout(HWND label, bool readout) {
  IAccPropServices* annotations = Services();
  if (!annotations || !label) return;
  if (!readout) {
    MSAAPROPID props[] = {PROPID_ACC_ROLE, liveSettingProperty};
    annotations->ClearHwndProps(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 2);
    return;
  }
  VARIANT role;
  VariantInit(&role);
  role.vt = VT_I4;
  role.lVal = ROLE_SYSTEM_STATUSBAR;
  annotations->SetHwndProp(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE, role);
  VARIANT live;
  VariantInit(&live);
  live.vt = VT_I4;
  live.lVal = livePolite;
  annotations->SetHwndProp(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, liveSettingProperty, live);
}

// The WinEvent carries no text, only which window changed; the notification that follows, where
// Windows has it, carries the words.
void Announce(HWND label, const std::u16string& text) {
  if (!label) return;
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, label, OBJID_CLIENT, CHILDID_SELF);
  const Automation& automation = AutomationFunctions();
  if (!automation.hostProvider || !automation.raise) return;
  IUnknown* provider = nullptr;
  if (FAILED(automation.hostProvider(label, &provider)) || !provider) return;
  const std::wstring wide(text.begin(), text.end());
  BSTR spoken = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  BSTR activity = SysAllocString(L"Readout");
  automation.raise(provider, notificationActionCompleted, processingMostRecent, spoken, activity);
  SysFreeString(activity);
  SysFreeString(spoken);
  provider->Release();
}

void Forget(HWND control) {
  // Reads the pointer without creating the service: if none exists, there is nothing to clear.
  // ControlWindow's destructor calls this before DestroyWindow, while the handle still names its
  // window.
  IAccPropServices* annotations = services();
  if (!annotations || !control) return;
  MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_ROLE, liveSettingProperty};
  annotations->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 3);
}

}  // namespace win32::accessibility

#include "WaylandConnection.h"

#include <qpa/qplatformnativeinterface.h>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>

#include <dlfcn.h>

#include <cstdint>

namespace {

// The few calls of libwayland-client a round trip needs, looked up in the copy
// that Qt's Wayland platform has loaded: the toolkit does not link it, and on
// any other platform it is not there.
class WaylandClient {
public:
  WaylandClient() : library_(dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
    if (!library_) return;
    lookUp(marshalConstructor, "wl_proxy_marshal_constructor");
    lookUp(addListener, "wl_proxy_add_listener");
    lookUp(destroy, "wl_proxy_destroy");
    lookUp(flush, "wl_display_flush");
    lookUp(dispatchPending, "wl_display_dispatch_pending");
    lookUp(error, "wl_display_get_error");
    callbackInterface = dlsym(library_, "wl_callback_interface");
  }
  ~WaylandClient() {
    if (library_) dlclose(library_);
  }
  WaylandClient(const WaylandClient&) = delete;
  WaylandClient& operator=(const WaylandClient&) = delete;

  bool usable() const {
    return marshalConstructor && addListener && destroy && flush && dispatchPending && error && callbackInterface;
  }

  void* (*marshalConstructor)(void* proxy, std::uint32_t opcode, const void* interface, ...) = nullptr;
  int (*addListener)(void* proxy, void (**implementation)(), void* data) = nullptr;
  void (*destroy)(void* proxy) = nullptr;
  int (*flush)(void* display) = nullptr;
  int (*dispatchPending)(void* display) = nullptr;
  int (*error)(void* display) = nullptr;
  const void* callbackInterface = nullptr;

private:
  template <class Function>
  void lookUp(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library_, name));
  }
  void* library_;
};

void roundTripDone(void* data, void* /*callback*/, std::uint32_t /*serial*/) { *static_cast<bool*>(data) = true; }

}  // namespace

bool IsWaylandPlatform(QStringView name) { return name.startsWith(QLatin1String("wayland")); }

bool SettleWaylandConnection(int timeoutMs) {
  if (!IsWaylandPlatform(QGuiApplication::platformName())) return true;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  void* display = native ? native->nativeResourceForIntegration("wl_display") : nullptr;
  const WaylandClient client;
  if (!display || !client.usable() || client.error(display) != 0) return true;
  constexpr std::uint32_t kDisplaySync = 0;  // wl_display.sync: answered once all before it are
  void* callback = client.marshalConstructor(display, kDisplaySync, client.callbackInterface, nullptr);
  if (!callback) return false;
  static void (*listener[])() = {reinterpret_cast<void (*)()>(&roundTripDone)};
  bool done = false;
  client.addListener(callback, listener, &done);
  client.flush(display);
  // Qt's reader threads read what arrives; the answer is handled here, on the
  // thread that owns the connection's main queue, as Qt itself does. No event
  // loop runs meanwhile, so Qt starts no read of its own.
  const QDeadlineTimer deadline(timeoutMs);
  while (client.dispatchPending(display) >= 0 && !done && !deadline.hasExpired()) QThread::msleep(1);
  client.destroy(callback);
  return done;
}

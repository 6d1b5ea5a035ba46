#include "WaylandConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/qguiapplication_platform.h>
#else
// Before Qt 6.5 only Qt's platform interface hands out the connection.
#include <qpa/qplatformnativeinterface.h>
#endif

#include <dlfcn.h>

#include <atomic>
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

// wl_display.sync sent on Qt's connection; its wl_callback.done is the answer.
class DisplaySync final : public RoundTrip {
public:
  DisplaySync(const WaylandClient& client, void* display) : client_(client), display_(display) {
    constexpr std::uint32_t kDisplaySync = 0;  // answered once all requests before it are
    callback_ = client_.marshalConstructor(display_, kDisplaySync, client_.callbackInterface, nullptr);
    if (!callback_) return;
    static void (*listener[])() = {reinterpret_cast<void (*)()>(&done)};
    client_.addListener(callback_, listener, &answered_);
    client_.flush(display_);
  }
  ~DisplaySync() override {
    if (callback_) client_.destroy(callback_);
  }
  DisplaySync(const DisplaySync&) = delete;
  DisplaySync& operator=(const DisplaySync&) = delete;

  bool sent() const { return callback_ != nullptr; }

  // Qt's reader threads read what arrives; the answer is handled here, on the
  // thread that owns the connection's main queue, as Qt itself does. No event
  // loop runs meanwhile, so Qt starts no read of its own.
  State Poll() override {
    if (client_.dispatchPending(display_) < 0) return State::ConnectionLost;
    return answered_ ? State::Answered : State::Waiting;
  }

private:
  static void done(void* data, void* /*callback*/, std::uint32_t /*serial*/) { *static_cast<bool*>(data) = true; }

  const WaylandClient& client_;
  void* display_;
  void* callback_ = nullptr;
  bool answered_ = false;
};

// The wl_display of Qt's Wayland connection; null on any other platform.
void* qtWaylandDisplay() {
  if (!IsWaylandPlatform(QGuiApplication::platformName())) return nullptr;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#if QT_CONFIG(wayland)
  const auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
  return wayland ? static_cast<void*>(wayland->display()) : nullptr;
#else
  return nullptr;  // a Qt built without Wayland
#endif
#else
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native ? native->nativeResourceForIntegration("wl_display") : nullptr;
#endif
}

}  // namespace

bool IsWaylandPlatform(QStringView name) { return name.startsWith(QLatin1String("wayland")); }

SettleResult AwaitRoundTrip(RoundTrip& roundTrip, int timeoutMs, const QString& program) {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    switch (roundTrip.Poll()) {
      case RoundTrip::State::Answered:
        return SettleResult::Answered;
      case RoundTrip::State::ConnectionLost:
        return SettleResult::ConnectionLost;
      case RoundTrip::State::Waiting:
        break;
    }
    if (deadline.hasExpired()) break;
    QThread::msleep(1);
  }
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    qWarning(
        "%s: the Wayland compositor did not confirm within %d ms that it had handled the closing of the "
        "program's windows; closing the connection to it anyway. Should the program not end now, the "
        "compositor has stopped responding: end the program, and restart the compositor or run the program "
        "on X11 (QT_QPA_PLATFORM=xcb).",
        qUtf8Printable(program), timeoutMs);
  return SettleResult::TimedOut;
}

SettleResult SettleWaylandConnection(int timeoutMs) {
  void* display = qtWaylandDisplay();
  if (!display) return SettleResult::Answered;
  const WaylandClient client;
  if (!client.usable()) return SettleResult::Answered;  // nothing to send the round trip with
  if (client.error(display) != 0) return SettleResult::ConnectionLost;
  DisplaySync sync(client, display);
  if (!sync.sent()) return SettleResult::ConnectionLost;
  return AwaitRoundTrip(sync, timeoutMs, QCoreApplication::applicationName());
}

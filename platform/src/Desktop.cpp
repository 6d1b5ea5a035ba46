#include "platform/Desktop.h"

#include <qpa/qplatformnativeinterface.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QIconEngine>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QResource>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QTranslator>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

PlatformEnvironment CurrentPlatformEnvironment(int argc, const char* const* argv) {
  PlatformEnvironment environment;
  environment.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
  environment.display = qgetenv("DISPLAY");
  environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
  environment.sessionType = qgetenv("XDG_SESSION_TYPE");
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      environment.platformArgument = true;
  }
  return environment;
}

QByteArray PreferredPlatform(const PlatformEnvironment& environment) {
  if (environment.platformArgument || !environment.qpaPlatform.trimmed().isEmpty()) return {};
  if (environment.display.isEmpty()) return {};
  const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
  if (!wayland) return {};
  // Wayland stays the fallback should the X display not answer.
  return QByteArrayLiteral("xcb;wayland");
}

namespace {

// What Qt logs while the QApplication is being made, kept until it is known
// whether the platform started.
struct StartupLog {
  struct Entry {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString message;
  };
  QtMessageHandler previous = nullptr;
  QString program;
  PlatformEnvironment environment;
  std::vector<Entry> entries;
};

StartupLog* startupLog = nullptr;

void logDuringStartup(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  StartupLog& log = *startupLog;
  log.entries.push_back({type, context.category, context.file, context.function, context.line, message});
  if (type != QtFatalMsg) return;
  // Qt gives up on the platform and is about to abort. Say what failed in one
  // line and end here, as any other failed start does.
  QStringList messages;
  for (const StartupLog::Entry& entry : log.entries) messages << entry.message;
  const QByteArray line = PlatformFailureMessage(log.program, log.environment, messages).toLocal8Bit();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
  std::_Exit(1);
}

QString quoted(const QByteArray& value) { return QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(value)); }

}  // namespace

std::unique_ptr<QApplication> StartGuiApplication(int& argc, char** argv, const PlatformEnvironment& environment) {
  StartupLog log;
  log.environment = environment;
  const QString path = argc > 0 && argv[0] ? QString::fromLocal8Bit(argv[0]) : QString();
  log.program = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (log.program.isEmpty()) log.program = QStringLiteral("the program");
  startupLog = &log;
  log.previous = qInstallMessageHandler(logDuringStartup);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(log.previous);
  startupLog = nullptr;
  for (const StartupLog::Entry& entry : log.entries) {
    const QMessageLogContext context(entry.file.isNull() ? nullptr : entry.file.constData(), entry.line,
                                     entry.function.isNull() ? nullptr : entry.function.constData(),
                                     entry.category.isNull() ? nullptr : entry.category.constData());
    log.previous(entry.type, context, entry.message);
  }
  return application;
}

QString PlatformFailureMessage(const QString& program, const PlatformEnvironment& environment,
                               const QStringList& qtMessages) {
  // Qt names the platform it tried in quotes: "Could not find the Qt platform
  // plugin "x"" when no such platform is installed, "Could not load the Qt
  // platform plugin "x" ... even though it was found" when it failed to start.
  static const QRegularExpression missing(QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
  static const QRegularExpression failed(QStringLiteral("Could not load the Qt platform plugin \"([^\"]*)\""));
  static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\n]*?)\\.?\\s*$"));
  QString missingName, failedName, installed;
  for (const QString& message : qtMessages) {
    if (const auto match = missing.match(message); match.hasMatch() && missingName.isNull())
      missingName = match.captured(1);
    if (const auto match = failed.match(message); match.hasMatch() && failedName.isNull())
      failedName = match.captured(1);
    if (const auto match = available.match(message); match.hasMatch()) installed = match.captured(1).trimmed();
  }
  const QString start = program + QStringLiteral(": cannot start: ");
  const QString displayAdvice = QStringLiteral(
      "; run it in a desktop session, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to name a running display.");

  if (!missingName.isNull() && failedName.isNull()) {
    const QString chosenBy =
        environment.platformArgument ? QStringLiteral("the -platform option") : QStringLiteral("QT_QPA_PLATFORM");
    const QString choice = environment.platformArgument ? QStringLiteral("use another -platform")
                                                        : QStringLiteral("set QT_QPA_PLATFORM to another, or unset it");
    const QString install = missingName.startsWith(QLatin1String("wayland"))
                                ? QStringLiteral("install it (the package qt6-wayland)")
                                : QStringLiteral("install it");
    return start + QStringLiteral("there is no Qt platform \"%1\", which %2 asks for; ").arg(missingName, chosenBy) +
           (installed.isEmpty() ? QStringLiteral("%1, or %2.").arg(install, choice)
                                : QStringLiteral("%1, or %2 (installed: %3).").arg(install, choice, installed));
  }

  if (failedName.isNull())  // Qt gave up without naming a platform.
    return start + QStringLiteral("no Qt platform could be started") + displayAdvice;

  const bool x11 = failedName == QLatin1String("xcb");
  const bool wayland = failedName.startsWith(QLatin1String("wayland"));
  // Without an X display Qt turns to its Wayland platform, which is a package
  // of its own: when it is not installed, only X11 was tried.
  bool waylandInstalled = installed.isEmpty();  // unknown: assume it is
  for (const QString& name : installed.split(QLatin1Char(',')))
    waylandInstalled = waylandInstalled || name.trimmed().startsWith(QLatin1String("wayland"));
  if (x11 && environment.display.isEmpty() && !environment.waylandDisplay.isEmpty() && !waylandInstalled)
    return start + QStringLiteral(
                       "WAYLAND_DISPLAY names the Wayland display %1, but Qt's Wayland platform is not installed; "
                       "install it (the package qt6-wayland), or set DISPLAY to name a running X display.")
                       .arg(quoted(environment.waylandDisplay));
  if (x11 && !environment.display.isEmpty())
    return start + QStringLiteral("the X display %1 (DISPLAY) could not be opened").arg(quoted(environment.display)) +
           displayAdvice;
  if (wayland && !environment.waylandDisplay.isEmpty())
    return start +
           QStringLiteral("the Wayland display %1 (WAYLAND_DISPLAY) could not be opened")
               .arg(quoted(environment.waylandDisplay)) +
           displayAdvice;
  if (x11 || wayland) {
    if (environment.display.isEmpty() && environment.waylandDisplay.isEmpty())
      return start + QStringLiteral("no display could be opened, as neither DISPLAY nor WAYLAND_DISPLAY is set") +
             displayAdvice;
    return start +
           QStringLiteral("no display could be opened on the Qt platform \"%1\", as %2 is not set")
               .arg(failedName, x11 ? QStringLiteral("DISPLAY") : QStringLiteral("WAYLAND_DISPLAY")) +
           displayAdvice;
  }
  return start +
         QStringLiteral(
             "the Qt platform \"%1\" could not be started; set QT_QPA_PLATFORM to another "
             "platform%2, or unset it.")
             .arg(failedName, installed.isEmpty() ? QString() : QStringLiteral(" (installed: %1)").arg(installed));
}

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

bool SettleWaylandConnection(int timeoutMs) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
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

bool InstallQtTranslations(const QLocale& locale) {
  static QPointer<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed.data();
  }
  // The C locale asks for Qt's texts as they are written: nothing to look for.
  if (locale.language() == QLocale::C) return false;
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return true;
}

namespace {

// Serves an icon from pixels laid out as a window's icon property (see
// IconFromWindowPixels). Nothing is decoded, converted or copied when it is
// made: a pixmap is made when a window asks for one (its icon property, when
// the window is made), and its pixels are the property's as they stand.
class WindowPixelsIconEngine final : public QIconEngine {
public:
  // A damaged `data` yields fewer sizes, never a read outside it.
  explicit WindowPixelsIconEngine(const QByteArray& data) : data_(data) {
    constexpr qsizetype kNumber = sizeof(quint32);
    for (qsizetype at = 0; data.size() - at >= 2 * kNumber;) {
      quint32 width = 0;
      quint32 height = 0;
      std::memcpy(&width, data.constData() + at, kNumber);
      std::memcpy(&height, data.constData() + at + kNumber, kNumber);
      if (width != height || width == 0 || width > 1024) break;
      const qsizetype bytes = qsizetype{width} * height * kNumber;
      at += 2 * kNumber;
      if (data.size() - at < bytes) break;
      sizes_.push_back({static_cast<int>(width), at});
      at += bytes;
    }
  }

  QIconEngine* clone() const override { return new WindowPixelsIconEngine(*this); }
  QString key() const override { return QStringLiteral("WindowPixelsIconEngine"); }
  bool isNull() override { return sizes_.empty(); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const Size& size : sizes_) sizes << QSize(size.side, size.side);
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const Size* best = bestFor(size);
    return best ? fitted(*best, size) : QSize();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const Size* best = bestFor(size);
    if (!best) return {};
    QImage image(best->side, best->side, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    std::memcpy(image.bits(), data_.constData() + best->offset, static_cast<std::size_t>(image.sizeInBytes()));
    const QSize actual = fitted(*best, size);
    if (actual != image.size()) image = image.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Kept as it is, so the window's icon property takes the pixels without
    // converting them.
    QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
  }

private:
  struct Size {
    int side;
    qsizetype offset;  // of the first pixel in data_
  };

  // The stored size, scaled down (never up) to fit `size`.
  static QSize fitted(const Size& stored, const QSize& size) {
    QSize actual(stored.side, stored.side);
    if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }

  // The smallest size that covers `size`, or else the largest.
  const Size* bestFor(const QSize& size) const {
    if (sizes_.empty() || size.isEmpty()) return nullptr;
    const int wanted = std::max(size.width(), size.height());
    for (const Size& stored : sizes_)
      if (stored.side >= wanted) return &stored;
    return &sizes_.back();
  }

  QByteArray data_;
  std::vector<Size> sizes_;
};

}  // namespace

QIcon IconFromWindowPixels(const QByteArray& pixels) {
  auto engine = std::make_unique<WindowPixelsIconEngine>(pixels);
  if (engine->isNull()) return {};
  return QIcon(engine.release());
}

ApplicationIdentity CompiledIdentity() {
  ApplicationIdentity identity;
  // Stored uncompressed, so both are read where the executable holds them.
  const QResource id(QStringLiteral(":/application/id"));
  if (id.isValid()) identity.id = QString::fromUtf8(id.uncompressedData()).trimmed();
  const QResource icon(QStringLiteral(":/application/icon.argb"));
  if (icon.isValid()) identity.icon = IconFromWindowPixels(icon.uncompressedData());
  return identity;
}

void ApplyIdentity(const ApplicationIdentity& identity) {
  if (!identity.id.isEmpty()) QGuiApplication::setDesktopFileName(identity.id);
  if (!identity.icon.isNull()) QApplication::setWindowIcon(identity.icon);
}

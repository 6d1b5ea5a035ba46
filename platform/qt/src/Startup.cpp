#include "platform/qt/Startup.h"

#include "WaylandConnection.h"

#include <QApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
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

// What Qt logs while a StartupLogCapture is installed. Made once and never
// destroyed: Qt may still be calling the handler on another thread after the
// capture has ended, and even while the process exits.
struct StartupLog {
  struct Entry {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString message;
  };

  // Guards everything below; the handler holds it while it passes a message
  // on, so messages reach the handler before in the order they came in. The
  // handler before may log as it handles one that the capture's end passes
  // on, which comes back here on the same thread.
  std::recursive_mutex mutex;
  bool capturing = false;
  QtMessageHandler previous = nullptr;
  QString program;
  PlatformEnvironment environment;
  std::vector<Entry> entries;
};

StartupLog& startupLog() {
  static StartupLog* const log = new StartupLog;
  return *log;
}

void passOn(QtMessageHandler handler, const StartupLog::Entry& entry) {
  const QMessageLogContext context(entry.file.isNull() ? nullptr : entry.file.constData(), entry.line,
                                   entry.function.isNull() ? nullptr : entry.function.constData(),
                                   entry.category.isNull() ? nullptr : entry.category.constData());
  handler(entry.type, context, entry.message);
}

void logDuringStartup(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  StartupLog& log = startupLog();
  const std::lock_guard lock(log.mutex);
  if (!log.capturing) {
    // Qt called this handler just as the capture ended: after what was
    // captured, straight on to the handler before it.
    log.previous(type, context, message);
    return;
  }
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

StartupLogCapture::StartupLogCapture(const QString& program, const PlatformEnvironment& environment) {
  StartupLog& log = startupLog();
  const std::lock_guard lock(log.mutex);
  if (log.capturing)
    throw std::logic_error(
        "Qt's start-up log is already being captured; end that StartupLogCapture before making another.");
  log.program = program;
  log.environment = environment;
  log.entries.clear();
  // Installed under the lock: a message that comes in meanwhile waits until
  // the handler to pass it on to is known.
  log.previous = qInstallMessageHandler(logDuringStartup);
  log.capturing = true;
}

StartupLogCapture::~StartupLogCapture() {
  StartupLog& log = startupLog();
  const std::lock_guard lock(log.mutex);
  log.capturing = false;
  std::vector<StartupLog::Entry> entries;
  entries.swap(log.entries);
  for (const StartupLog::Entry& entry : entries) passOn(log.previous, entry);
  // A message already on its way into logDuringStartup finds the capture
  // ended and follows these.
  qInstallMessageHandler(log.previous);
}

std::unique_ptr<QApplication> StartGuiApplication(int& argc, char** argv) {
  const PlatformEnvironment environment = CurrentPlatformEnvironment(argc, argv);
  const QString path = argc > 0 && argv[0] ? QString::fromLocal8Bit(argv[0]) : QString();
  QString program = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (program.isEmpty()) program = QStringLiteral("the program");
  // On Wayland the program asks for XWayland unless the user chose a
  // platform; programs it might start choose for themselves.
  const QByteArray platform = PreferredPlatform(environment);
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
  std::unique_ptr<QApplication> application;
  {
    const StartupLogCapture capture(program, environment);
    application = std::make_unique<QApplication>(argc, argv);
  }
  if (!platform.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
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
    const QString install = IsWaylandPlatform(missingName) ? QStringLiteral("install it (the package qt6-wayland)")
                                                           : QStringLiteral("install it");
    return start + QStringLiteral("there is no Qt platform \"%1\", which %2 asks for; ").arg(missingName, chosenBy) +
           (installed.isEmpty() ? QStringLiteral("%1, or %2.").arg(install, choice)
                                : QStringLiteral("%1, or %2 (installed: %3).").arg(install, choice, installed));
  }

  if (failedName.isNull())  // Qt gave up without naming a platform.
    return start + QStringLiteral("no Qt platform could be started") + displayAdvice;

  const bool x11 = failedName == QLatin1String("xcb");
  const bool wayland = IsWaylandPlatform(failedName);
  // Without an X display Qt turns to its Wayland platform, which is a package
  // of its own: when it is not installed, only X11 was tried.
  bool waylandInstalled = installed.isEmpty();  // unknown: assume it is
  for (const QString& name : installed.split(QLatin1Char(',')))
    waylandInstalled = waylandInstalled || IsWaylandPlatform(name.trimmed());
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

#include "platform/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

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

ApplicationIdentity CompiledIdentity() {
  ApplicationIdentity identity;
  QFile id(QStringLiteral(":/application/id"));
  if (id.open(QIODevice::ReadOnly)) identity.id = QString::fromUtf8(id.readAll()).trimmed();
  // Smallest first, the order in which the window's icon property lists them.
  QFileInfoList icons = QDir(QStringLiteral(":/application/icons")).entryInfoList({QStringLiteral("*.png")}, QDir::Files);
  std::sort(icons.begin(), icons.end(), [](const QFileInfo& a, const QFileInfo& b) {
    return a.completeBaseName().toInt() < b.completeBaseName().toInt();
  });
  for (const QFileInfo& file : icons) identity.icon.addFile(file.filePath());
  return identity;
}

void ApplyIdentity(const ApplicationIdentity& identity) {
  if (!identity.id.isEmpty()) QGuiApplication::setDesktopFileName(identity.id);
  if (!identity.icon.isNull()) QApplication::setWindowIcon(identity.icon);
}

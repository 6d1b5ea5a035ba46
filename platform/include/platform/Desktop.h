#pragma once
// How a program meets the desktop it runs on: the Qt platform it starts on,
// and its identity (application id and icon) compiled into the executable by
// add_application_identity. TApplication uses both when it starts; they are
// here on their own so that they can be tested without starting anything.

#include <QByteArray>
#include <QIcon>
#include <QString>

// What decides the Qt platform, as found in the environment and the command
// line when the program starts.
struct PlatformEnvironment {
  QByteArray qpaPlatform;     // QT_QPA_PLATFORM
  QByteArray display;         // DISPLAY
  QByteArray waylandDisplay;  // WAYLAND_DISPLAY
  QByteArray sessionType;     // XDG_SESSION_TYPE
  bool platformArgument = false;  // -platform (or --platform) on the command line
};

PlatformEnvironment CurrentPlatformEnvironment(int argc, const char* const* argv);

// A form opens at its stored screen position, which only X11 lets a program
// choose: on a Wayland session that offers an X display (XWayland) the answer
// is "xcb". Empty means "leave Qt's own choice": the user chose a platform, or
// the session is not Wayland, or there is no X display to use.
QByteArray PreferredPlatform(const PlatformEnvironment& environment);

// The id names the program's desktop entry, icon and metainfo; the icon holds
// every size that was compiled in. Both are empty for a program built without
// an identity (the toolkit's tests).
struct ApplicationIdentity {
  QString id;
  QIcon icon;
};

// Reads the identity under ":/application/" ("id" and "icons/<size>.png").
ApplicationIdentity CompiledIdentity();

// Makes `identity` the running application's: desktop file name (so docks
// match windows to the entry) and window icon (every window and message box
// carries it). Leaves what `identity` lacks as it is.
void ApplyIdentity(const ApplicationIdentity& identity);

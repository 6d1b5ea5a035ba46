#pragma once
// How a program meets the desktop it runs on: the Qt platform it starts on
// (and what it says when none can start), Qt's own texts in the desktop's
// language, and its identity (application id and icon) compiled into the
// executable by add_application_identity. TApplication uses them when it
// starts; they are here on their own so that they can be tested without
// starting anything.

#include <QByteArray>
#include <QIcon>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

class QApplication;

// What decides the Qt platform, as found in the environment and the command
// line when the program starts.
struct PlatformEnvironment {
  QByteArray qpaPlatform;         // QT_QPA_PLATFORM
  QByteArray display;             // DISPLAY
  QByteArray waylandDisplay;      // WAYLAND_DISPLAY
  QByteArray sessionType;         // XDG_SESSION_TYPE
  bool platformArgument = false;  // -platform (or --platform) on the command line
};

PlatformEnvironment CurrentPlatformEnvironment(int argc, const char* const* argv);

// A form opens at its stored screen position, which only X11 lets a program
// choose: on a Wayland session that offers an X display (XWayland) the answer
// is "xcb". Empty means "leave Qt's own choice": the user chose a platform, or
// the session is not Wayland, or there is no X display to use.
QByteArray PreferredPlatform(const PlatformEnvironment& environment);

// Makes the QApplication, on the platform the environment chooses. When no
// platform can start (no display to open, a QT_QPA_PLATFORM naming a platform
// that does not exist), Qt would abort with its advice to reinstall; instead
// this prints one line on stderr, PlatformFailureMessage, and ends the process
// with exit code 1. What Qt logged while starting is passed on afterwards as
// usual when the start succeeds.
std::unique_ptr<QApplication> StartGuiApplication(int& argc, char** argv, const PlatformEnvironment& environment);

// The line printed when Qt's platform could not start: the program's name,
// what failed and what to do, read from `environment` (as it was before the
// program changed anything) and from what Qt logged on the way, oldest first.
QString PlatformFailureMessage(const QString& program, const PlatformEnvironment& environment,
                               const QStringList& qtMessages);

// On Qt's Wayland platform: sends the compositor a round trip and waits, at
// most `timeoutMs`, until it has answered every request sent before it, then
// handles what it sent back. Does nothing on any other platform. The
// application object calls it once its windows are gone and before Qt's
// Wayland connection is torn down: Qt 6.4 stops its two Wayland reader
// threads one after the other, and a read the main thread had started when
// the first one stopped makes the second wait for ever if the compositor
// still has something to send (the answers to the windows' destruction), so
// the program never ends. Returns false when no answer came in time.
bool SettleWaylandConnection(int timeoutMs);

// Installs Qt's own catalogue ("qtbase", from Qt's translations folder) for
// `locale`, so the texts Qt itself shows (an edit's context menu and its
// shortcuts, a message box's buttons) read in the desktop's language. Only
// the latest catalogue installed this way stays installed. Returns false,
// and leaves Qt's texts in English, when there is no catalogue for the locale.
bool InstallQtTranslations(const QLocale& locale);

// The id names the program's desktop entry, icon and metainfo; the icon holds
// every size that was compiled in. Both are empty for a program built without
// an identity (the toolkit's tests).
struct ApplicationIdentity {
  QString id;
  QIcon icon;
};

// Reads the identity under ":/application/" ("id" and "icon.argb").
ApplicationIdentity CompiledIdentity();

// An icon served from `pixels` laid out as a window's icon property, as
// icon_pixels writes them: for each size, smallest first, its width and
// height, then its straight-alpha ARGB pixels row by row, every number 32
// bits in the machine's byte order. `pixels` is read in place and nothing is
// converted: a stored size is handed out as stored, and a window's icon
// property takes it as it is; other sizes are scaled down from the nearest
// larger one. Sizes are taken while they are square, at most 1024 pixels
// and within `pixels`. The icon is null when none is.
QIcon IconFromWindowPixels(const QByteArray& pixels);

// Makes `identity` the running application's: desktop file name (so docks
// match windows to the entry) and window icon (every window and message box
// carries it). Leaves what `identity` lacks as it is.
void ApplyIdentity(const ApplicationIdentity& identity);

#pragma once
// How a program starts Qt: the Qt platform it starts on (and what it says when
// none can start) and what Qt logs meanwhile. The Qt backend uses them when
// it starts; they are here on their own so that they can be tested without
// starting anything.

#include <QByteArray>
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

// Makes the QApplication on the platform PreferredPlatform chooses from the
// environment and `argv`. The choice is this process's own: QT_QPA_PLATFORM
// is as it was once the QApplication is made, so programs this one starts
// choose for themselves. When no platform can start (no display to open, a
// QT_QPA_PLATFORM naming a platform that does not exist), Qt would abort with
// its advice to reinstall; instead this prints one line on stderr,
// PlatformFailureMessage, and ends the process with exit code 1. What Qt
// logged while starting (StartupLogCapture) is passed on as usual when the
// start succeeds.
std::unique_ptr<QApplication> StartGuiApplication(int& argc, char** argv);

// The line printed when Qt's platform could not start: the program's name,
// what failed and what to do, read from `environment` (as it was before the
// program changed anything) and from what Qt logged on the way, oldest first.
QString PlatformFailureMessage(const QString& program, const PlatformEnvironment& environment,
                               const QStringList& qtMessages);

// Holds what Qt logs while the QApplication is made, until it is known whether
// the platform started. Qt logs from more than one thread meanwhile (xcb's
// event reader starts inside the QApplication's constructor), and a message
// may still be on its way into the handler when the capture ends; both are
// safe: every message logged on any thread while the capture is installed, or
// on its way in as it ends, reaches the handler installed before it exactly
// once, in the order the messages came in (each thread's in the order it
// logged them).
//
// A fatal message while capturing means Qt is giving up on the platform: the
// process prints PlatformFailureMessage for `program` and `environment` with
// every message so far and ends with exit code 1.
//
// One capture at a time: making another while one is installed throws
// std::logic_error.
class StartupLogCapture {
public:
  // Installs the capture as Qt's message handler.
  StartupLogCapture(const QString& program, const PlatformEnvironment& environment);
  // Passes what was captured on to the handler installed before, oldest
  // first, and puts that handler back.
  ~StartupLogCapture();
  StartupLogCapture(const StartupLogCapture&) = delete;
  StartupLogCapture& operator=(const StartupLogCapture&) = delete;
};

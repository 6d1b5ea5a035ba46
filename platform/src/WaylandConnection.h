#pragma once
// Qt's Wayland connection brought to rest before Qt closes it: TApplication
// waits for it once its windows are gone, as the program ends.

#include <QStringView>

// Whether `name` names one of Qt's Wayland platforms ("wayland",
// "wayland-egl", ...), as QGuiApplication::platformName() or Qt's messages do.
bool IsWaylandPlatform(QStringView name);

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

#pragma once
// Qt's Wayland connection brought to rest before Qt closes it: the Qt backend
// waits for it once the program's windows are gone, as the program ends.
//
// Why: Qt's Wayland client (6.4 as much as 6.8) stops its two reader threads
// of the connection one after the other as the QGuiApplication goes. A read
// the main thread had started when the first one stopped makes the second
// wait for ever in wl_display_read_events if the compositor still has
// something to send (its answers to the windows' destruction), so the
// program never ends. Once a round trip sent after the windows' destruction
// has been answered, the compositor has nothing left to send.

#include <QString>
#include <QStringView>

// Whether `name` names one of Qt's Wayland platforms ("wayland",
// "wayland-egl", ...), as QGuiApplication::platformName() or Qt's messages do.
bool IsWaylandPlatform(QStringView name);

// One round trip to a display server, already sent: Poll handles what the
// server has sent meanwhile and says whether its answer was among it.
class RoundTrip {
public:
  enum class State { Waiting, Answered, ConnectionLost };
  virtual ~RoundTrip() = default;
  virtual State Poll() = 0;
};

enum class SettleResult {
  Answered,        // the compositor answered in time (or there is nothing to wait for)
  TimedOut,        // no answer within the time given; logged
  ConnectionLost,  // the connection broke, or the round trip could not be sent
};

// Polls `roundTrip` (at least once, then every millisecond) until it is
// answered, its connection is lost or `timeoutMs` has passed. A time-out is
// logged as a warning naming `program` and what was waited for, the first
// time only in the process: a compositor that never answers costs every end
// of the program the same wait, and once said is enough.
SettleResult AwaitRoundTrip(RoundTrip& roundTrip, int timeoutMs, const QString& program);

// On Qt's Wayland platform: sends the compositor a round trip (wl_display.sync)
// and waits, at most `timeoutMs`, until it has answered every request sent
// before it, handling what it sent back on the calling thread, the one that
// owns the connection's main queue (AwaitRoundTrip, which logs a time-out).
// Answered at once on any other platform. The backend calls it once the
// windows are gone and before Qt's Wayland connection is torn down.
SettleResult SettleWaylandConnection(int timeoutMs);

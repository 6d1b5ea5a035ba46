// The wait for the Wayland compositor as the program ends: what ends it, and
// what it says when the compositor never answers. The round trips here are
// scripted; the real one runs under Sway in tests/e2e/test_wayland.py (answered)
// and tests/e2e/test_wayland_unanswered.py (held back until the time-out).

#include "WaylandConnection.h"

#include <QtTest/QtTest>

#include <vector>

namespace {

// A round trip whose polls give `script` one after the other, then its last
// state for ever.
class ScriptedRoundTrip final : public RoundTrip {
public:
  explicit ScriptedRoundTrip(std::vector<State> script) : script_(std::move(script)) {}
  State Poll() override {
    const State state = script_[std::min(polls_, script_.size() - 1)];
    ++polls_;
    return state;
  }
  std::size_t polls() const { return polls_; }

private:
  std::vector<State> script_;
  std::size_t polls_ = 0;
};

// Keeps the warnings logged while it is installed.
class WarningRecorder {
public:
  WarningRecorder() {
    warnings().clear();
    previous_ = qInstallMessageHandler(&record);
  }
  ~WarningRecorder() { qInstallMessageHandler(previous_); }
  WarningRecorder(const WarningRecorder&) = delete;
  WarningRecorder& operator=(const WarningRecorder&) = delete;

  static QStringList& warnings() {
    static QStringList list;
    return list;
  }

private:
  static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) warnings() << message;
  }
  QtMessageHandler previous_;
};

using State = RoundTrip::State;

}  // namespace

Q_DECLARE_METATYPE(std::vector<RoundTrip::State>)
Q_DECLARE_METATYPE(SettleResult)

class WaylandConnectionTest : public QObject {
  Q_OBJECT

private slots:
  // The wait ends as soon as the round trip is answered or its connection
  // lost, however long it may still wait; neither is logged.
  void endsAtTheAnswerOrALostConnection_data() {
    QTest::addColumn<std::vector<State>>("script");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<SettleResult>("result");
    QTest::addColumn<int>("polls");
    QTest::newRow("answered at once") << std::vector{State::Answered} << 60000 << SettleResult::Answered << 1;
    QTest::newRow("answered on the third poll")
        << std::vector{State::Waiting, State::Waiting, State::Answered} << 60000 << SettleResult::Answered << 3;
    QTest::newRow("answered on the only poll a zero wait makes")
        << std::vector{State::Answered} << 0 << SettleResult::Answered << 1;
    QTest::newRow("connection lost at once")
        << std::vector{State::ConnectionLost} << 60000 << SettleResult::ConnectionLost << 1;
    QTest::newRow("connection lost while waiting")
        << std::vector{State::Waiting, State::ConnectionLost, State::Answered} << 60000 << SettleResult::ConnectionLost
        << 2;
  }
  void endsAtTheAnswerOrALostConnection() {
    QFETCH(std::vector<State>, script);
    QFETCH(int, timeoutMs);
    QFETCH(SettleResult, result);
    QFETCH(int, polls);
    const WarningRecorder recorder;
    ScriptedRoundTrip roundTrip(script);
    QCOMPARE(AwaitRoundTrip(roundTrip, timeoutMs, QStringLiteral("Quorrin")), result);
    QCOMPARE(roundTrip.polls(), std::size_t(polls));
    QCOMPARE(WarningRecorder::warnings(), QStringList());
  }

  // A compositor that never answers: the wait gives up at its time-out and
  // says so, naming the program and the time waited, the first time only.
  void aTimeOutIsLoggedOnce() {
    const WarningRecorder recorder;
    ScriptedRoundTrip first({State::Waiting});
    QCOMPARE(AwaitRoundTrip(first, 30, QStringLiteral("Quorrin")), SettleResult::TimedOut);
    QVERIFY2(first.polls() > 1, "the wait polls until its time-out, not once");
    QCOMPARE(WarningRecorder::warnings().size(), 1);
    const QString warning = WarningRecorder::warnings().front();
    QVERIFY2(warning.startsWith(QStringLiteral("Quorrin: the Wayland compositor did not confirm within 30 ms")),
             qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("closing the connection to it anyway")), qPrintable(warning));

    ScriptedRoundTrip second({State::Waiting, State::Waiting, State::Waiting});
    QCOMPARE(AwaitRoundTrip(second, 10, QStringLiteral("Quorrin")), SettleResult::TimedOut);
    QCOMPARE(WarningRecorder::warnings().size(), 1);
  }

  // Off Wayland there is no connection to wait for.
  void nothingToWaitForOffWayland() {
    const WarningRecorder recorder;
    QVERIFY(!IsWaylandPlatform(QGuiApplication::platformName()));
    QCOMPARE(SettleWaylandConnection(60000), SettleResult::Answered);
    QCOMPARE(WarningRecorder::warnings(), QStringList());
  }

  void waylandPlatformNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("wayland") << QStringLiteral("wayland") << true;
    QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << true;
    QTest::newRow("wayland-brcm") << QStringLiteral("wayland-brcm") << true;
    QTest::newRow("xcb") << QStringLiteral("xcb") << false;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << false;
    QTest::newRow("xcb;wayland, a list") << QStringLiteral("xcb;wayland") << false;
    QTest::newRow("empty") << QString() << false;
  }
  void waylandPlatformNames() {
    QFETCH(QString, name);
    QFETCH(bool, wayland);
    QCOMPARE(IsWaylandPlatform(name), wayland);
  }
};

QTEST_MAIN(WaylandConnectionTest)
#include "WaylandConnectionTest.moc"

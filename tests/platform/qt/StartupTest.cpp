// How a program starts Qt: the choice of Qt platform, the line it prints when
// none can start, and what Qt logs meanwhile, from any thread. This test's
// main starts Qt as a program does (StartGuiApplication), with other threads
// logging all the while, as Qt's own threads may.

#include "platform/qt/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(logFromThreads, "quorrin.startuptest")

// Set in the environment of a copy of this test that only starts Qt.
constexpr char kStartOnly[] = "STARTUP_TEST_START_ONLY";

// Sets or removes an environment variable for one test and puts it back after.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char* name, const QByteArray* value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnvironment() {
    if (wasSet_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

private:
  const char* name_;
  bool wasSet_;
  QByteArray old_;
};

// A message handler that keeps what reaches it, installed for its lifetime
// (it is what a program had installed before its start).
class Recorder {
public:
  struct Message {
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
  };

  Recorder() { previous_ = qInstallMessageHandler(record); }
  ~Recorder() { qInstallMessageHandler(previous_); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  static std::vector<Message> Take() {
    const std::lock_guard lock(mutex_);
    std::vector<Message> taken;
    taken.swap(messages_);
    return taken;
  }

private:
  static void record(QtMsgType, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard lock(mutex_);
    messages_.push_back({context.category, context.file, context.function, context.line, text});
  }

  QtMessageHandler previous_;
  static inline std::mutex mutex_;
  static inline std::vector<Message> messages_;
};

// Threads that log numbered messages ("3 17": thread 3's 18th) in a loop,
// each until it has logged `limit` or is stopped.
class LoggingThreads {
public:
  explicit LoggingThreads(int count, int limit = std::numeric_limits<int>::max())
      : counts_(static_cast<std::size_t>(count)) {
    for (std::size_t i = 0; i < counts_.size(); ++i)
      threads_.emplace_back([this, i, limit] {
        while (!stop_.load() && counts_[i] < limit) {
          qCWarning(logFromThreads, "%d %d", int(i), counts_[i]);
          ++counts_[i];
        }
        ++finished_;
      });
  }
  ~LoggingThreads() { Stop(); }
  LoggingThreads(const LoggingThreads&) = delete;
  LoggingThreads& operator=(const LoggingThreads&) = delete;

  bool Finished() const { return finished_.load() == threads_.size(); }

  // Stops the threads; returns how many messages each logged.
  std::vector<int> Stop() {
    stop_ = true;
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
    return counts_;
  }

private:
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> finished_{0};
  std::vector<int> counts_;  // each written by its own thread only, read once they have ended
  std::vector<std::thread> threads_;
};

// Empty when the messages of logFromThreads' category among `messages` are
// each thread's numbered messages, each once, in the order logged; otherwise
// what is wrong.
QString CheckThreadMessages(const std::vector<Recorder::Message>& messages, const std::vector<int>& counts) {
  std::vector<int> next(counts.size(), 0);
  for (const Recorder::Message& message : messages) {
    if (message.category != logFromThreads().categoryName()) continue;
    const QStringList numbers = message.text.split(QLatin1Char(' '));
    const std::size_t thread = numbers.value(0).toULong();
    if (numbers.size() != 2 || thread >= counts.size())
      return QStringLiteral("a message that no thread logged: \"%1\"").arg(message.text);
    if (numbers[1].toInt() != next[thread])
      return QStringLiteral("thread %1: message %2 where %3 was next").arg(thread).arg(numbers[1]).arg(next[thread]);
    ++next[thread];
  }
  for (std::size_t thread = 0; thread < counts.size(); ++thread)
    if (next[thread] != counts[thread])
      return QStringLiteral("thread %1: %2 of its %3 messages passed on")
          .arg(thread)
          .arg(next[thread])
          .arg(counts[thread]);
  return {};
}

// Set by main: what became of the messages logged while Qt started.
std::vector<Recorder::Message> startMessages;
std::vector<int> startCounts;

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

private slots:
  // A warning that no test here asks for fails the test it came up in; those
  // a test does ask for go to a handler of its own.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

  void preferredPlatform_data() {
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<QByteArray>("expected");
    // clang-format off
    const QByteArray xcb = "xcb;wayland";
    QTest::newRow("Wayland session with XWayland") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                                   << QByteArray("wayland") << false << xcb;
    QTest::newRow("Wayland display, session type unset")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << false << xcb;
    QTest::newRow("Wayland session type, WAYLAND_DISPLAY unset")
        << QByteArray() << QByteArray(":1") << QByteArray() << QByteArray("wayland") << false << xcb;
    QTest::newRow("empty QT_QPA_PLATFORM is no choice")
        << QByteArray("") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland") << false << xcb;
    QTest::newRow("Wayland without an X display")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("x11") << false
                                 << QByteArray();
    QTest::newRow("user chose wayland") << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0")
                                        << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("user chose offscreen") << QByteArray("offscreen") << QByteArray(":0") << QByteArray("wayland-0")
                                          << QByteArray("wayland") << false << QByteArray();
    QTest::newRow("user passed -platform") << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
                                           << QByteArray("wayland") << true << QByteArray();
    // clang-format on
  }
  void preferredPlatform() {
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, platformArgument);
    QFETCH(QByteArray, expected);
    const PlatformEnvironment environment{qpaPlatform, display, waylandDisplay, sessionType, platformArgument};
    QCOMPARE(PreferredPlatform(environment), expected);
  }

  void environmentIsReadFromVariablesAndCommandLine() {
    const QByteArray platform = "wayland", display = ":7", wayland = "wayland-1", session = "wayland";
    ScopedEnvironment a("QT_QPA_PLATFORM", &platform), b("DISPLAY", &display), c("WAYLAND_DISPLAY", &wayland),
        d("XDG_SESSION_TYPE", &session);
    const char* plain[] = {"Quorrin", nullptr};
    PlatformEnvironment read = CurrentPlatformEnvironment(1, plain);
    QCOMPARE(read.qpaPlatform, platform);
    QCOMPARE(read.display, display);
    QCOMPARE(read.waylandDisplay, wayland);
    QCOMPARE(read.sessionType, session);
    QVERIFY(!read.platformArgument);
    for (const char* option : {"-platform", "--platform"}) {
      const char* withOption[] = {"Quorrin", option, "xcb", nullptr};
      QVERIFY2(CurrentPlatformEnvironment(3, withOption).platformArgument, option);
    }
    // The option's value alone is not the option.
    const char* valueOnly[] = {"Quorrin", "xcb", nullptr};
    QVERIFY(!CurrentPlatformEnvironment(2, valueOnly).platformArgument);
  }

  void platformFailureMessage_data() {
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<QStringList>("qtMessages");
    QTest::addColumn<QStringList>("expected");
    // clang-format off
    const QString fatal = QStringLiteral(
        "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
        "application may fix this problem.\n\nAvailable platform plugins are: minimal, offscreen, xcb.\n");
    const auto failed = [](const char* name) {
      return QStringLiteral("Could not load the Qt platform plugin \"%1\" in \"\" even though it was found.")
          .arg(QLatin1String(name));
    };
    const auto missing = [](const char* name) {
      return QStringLiteral("Could not find the Qt platform plugin \"%1\" in \"\"").arg(QLatin1String(name));
    };
    QTest::newRow("no display at all")
        << QByteArray() << QByteArray() << false
        << QStringList{QStringLiteral("could not connect to display "), failed("xcb"), fatal}
        << QStringList{QStringLiteral("no display could be opened"), QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY")};
    QTest::newRow("an X display that does not answer")
        << QByteArray(":5") << QByteArray() << false << QStringList{failed("xcb"), fatal}
        << QStringList{QStringLiteral("the X display \":5\" (DISPLAY) could not be opened")};
    QTest::newRow("a Wayland display that does not answer")
        << QByteArray() << QByteArray("wayland-9") << false << QStringList{failed("wayland"), fatal}
        << QStringList{QStringLiteral("the Wayland display \"wayland-9\" (WAYLAND_DISPLAY) could not be opened")};
    const QString fatalWithWayland = QString(fatal).replace(QStringLiteral("xcb."), QStringLiteral("wayland, xcb."));
    QTest::newRow("a Wayland display without Qt's Wayland platform")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{failed("xcb"), fatal}
        << QStringList{QStringLiteral("WAYLAND_DISPLAY names the Wayland display \"wayland-0\""),
                       QStringLiteral("but Qt's Wayland platform is not installed"),
                       QStringLiteral("install it (the package qt6-wayland), or set DISPLAY")};
    QTest::newRow("X11 asked for on a Wayland-only session")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{failed("xcb"), fatalWithWayland}
        << QStringList{QStringLiteral("on the Qt platform \"xcb\", as DISPLAY is not set")};
    QTest::newRow("Wayland asked for, Qt's Wayland platform missing")
        << QByteArray() << QByteArray("wayland-0") << false << QStringList{missing("wayland"), fatal}
        << QStringList{QStringLiteral("there is no Qt platform \"wayland\", which QT_QPA_PLATFORM asks for"),
                       QStringLiteral("install it (the package qt6-wayland)")};
    QTest::newRow("an unknown platform in QT_QPA_PLATFORM")
        << QByteArray(":0") << QByteArray() << false << QStringList{missing("nonesuch"), fatal}
        << QStringList{QStringLiteral("there is no Qt platform \"nonesuch\", which QT_QPA_PLATFORM asks for"),
                       QStringLiteral("(installed: minimal, offscreen, xcb)")};
    QTest::newRow("an unknown platform after -platform")
        << QByteArray(":0") << QByteArray() << true << QStringList{missing("nonesuch"), fatal}
        << QStringList{QStringLiteral("which the -platform option asks for"), QStringLiteral("use another -platform")};
    QTest::newRow("a platform that failed for another reason")
        << QByteArray(":0") << QByteArray() << false << QStringList{failed("eglfs"), fatal}
        << QStringList{QStringLiteral("the Qt platform \"eglfs\" could not be started"),
                       QStringLiteral("set QT_QPA_PLATFORM to another platform (installed: minimal, offscreen, xcb)")};
    QTest::newRow("Qt named no platform") << QByteArray(":0") << QByteArray() << false << QStringList{fatal}
                                          << QStringList{QStringLiteral("no Qt platform could be started")};
    // clang-format on
  }
  void platformFailureMessage() {
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(bool, platformArgument);
    QFETCH(QStringList, qtMessages);
    QFETCH(QStringList, expected);
    const PlatformEnvironment environment{QByteArray(), display, waylandDisplay, QByteArray(), platformArgument};
    const QString line = PlatformFailureMessage(QStringLiteral("Quorrin"), environment, qtMessages);
    QVERIFY2(line.startsWith(QLatin1String("Quorrin: cannot start: ")), qPrintable(line));
    QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
    QVERIFY2(!line.contains(QLatin1String("einstall")), qPrintable(line));
    for (const QString& part : expected) QVERIFY2(line.contains(part), qPrintable(line));
  }

  // What Qt logs while the capture is installed waits for the start's outcome,
  // then reaches the handler before it as it was logged.
  void captureHoldsMessagesUntilItEnds() {
    const Recorder recorder;
    {
      const StartupLogCapture capture(QStringLiteral("Quorrin"), PlatformEnvironment{});
      // With its context spelled out: a release build of Qt's macros leaves it out.
      QMessageLogger("Startup.cpp", 42, "start()", "quorrin.startuptest").warning("held");
      QVERIFY(Recorder::Take().empty());
      QVERIFY_THROWS_EXCEPTION(std::logic_error, StartupLogCapture(QStringLiteral("Quorrin"), PlatformEnvironment{}));
    }
    const std::vector<Recorder::Message> passedOn = Recorder::Take();
    QCOMPARE(passedOn.size(), std::size_t{1});
    QCOMPARE(passedOn[0].text, QStringLiteral("held"));
    QCOMPARE(passedOn[0].category, QByteArray("quorrin.startuptest"));
    QCOMPARE(passedOn[0].file, QByteArray("Startup.cpp"));
    QCOMPARE(passedOn[0].function, QByteArray("start()"));
    QCOMPARE(passedOn[0].line, 42);
    // Ended: messages go straight on again.
    qCWarning(logFromThreads, "after");
    QCOMPARE(Recorder::Take().size(), std::size_t{1});
  }

  // The handler before the capture may log while it handles a message the
  // capture passes on: that message reaches it too, and the capture ends.
  void handlerBeforeMayLogItself() {
    static std::atomic<int> handled{0};
    handled = 0;
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
          ++handled;
          if (text == QLatin1String("held")) qCWarning(logFromThreads, "handling");
        });
    {
      const StartupLogCapture capture(QStringLiteral("Quorrin"), PlatformEnvironment{});
      qCWarning(logFromThreads, "held");
    }
    qInstallMessageHandler(before);
    QCOMPARE(handled.load(), 2);
  }

  // Captures installed and ended one after another while other threads log
  // without a pause: each message reaches the handler before the captures
  // once, in its thread's order, whether it came in while a capture held
  // messages, as one ended, or between two.
  void captureTakesMessagesFromSeveralThreads() {
    const Recorder recorder;
    LoggingThreads threads(4, 20000);
    int rounds = 0;
    for (; !threads.Finished(); ++rounds) {
      const StartupLogCapture capture(QStringLiteral("Quorrin"), PlatformEnvironment{});
      std::this_thread::sleep_for(std::chrono::microseconds(rounds % 5 * 20));
    }
    const std::vector<int> counts = threads.Stop();
    const QString wrong = CheckThreadMessages(Recorder::Take(), counts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY2(rounds > 1, "the threads ended before the captures could take turns with them");
  }

  // This test's own start, made by StartGuiApplication in main while threads
  // logged (see startWhileLogging): what the threads logged came through, and
  // Qt itself had nothing to say.
  void startPassesOnWhatWasLoggedMeanwhile() {
    QVERIFY2(!startCounts.empty(), "main did not start Qt while threads logged");
    const QString wrong = CheckThreadMessages(startMessages, startCounts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QStringList fromQt;
    for (const Recorder::Message& message : startMessages)
      if (message.category != logFromThreads().categoryName())
        fromQt << QStringLiteral("%1: %2").arg(QString::fromUtf8(message.category), message.text);
    QVERIFY2(fromQt.isEmpty(), qPrintable(QStringLiteral("Qt logged while it started: ") + fromQt.join(u"; ")));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  }

  // A platform that cannot start, while other threads log: the one line that
  // says what failed, exit code 1, and nothing else.
  void failedStartWhileLoggingPrintsOneLine() {
    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nonesuch"));
    environment.insert(QString::fromLatin1(kStartOnly), QStringLiteral("1"));
    start.setProcessEnvironment(environment);
    start.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(start.waitForFinished(60000), "the start with no platform did not end within a minute");
    const QString error = QString::fromLocal8Bit(start.readAllStandardError());
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QVERIFY2(start.exitCode() == 1,
             qPrintable(QStringLiteral("exit code %1; stderr: %2").arg(start.exitCode()).arg(error)));
    QVERIFY2(
        error.startsWith(QStringLiteral("platform_startup_tests: cannot start: there is no Qt platform \"nonesuch\"")),
        qPrintable(error));
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY(error.endsWith(QLatin1Char('\n')));
  }
};

namespace {

// Starts Qt as a program does, while threads log from before the start until
// after it; keeps what reached the handler installed before.
std::unique_ptr<QApplication> startWhileLogging(int& argc, char** argv) {
  const Recorder recorder;
  // Qt takes the first thread that asks which thread it is on for the main
  // thread. In a program that is main's: no thread logs through Qt before
  // main has called into Qt (any thread of Qt's own is started from there).
  // Asked here first, as it would be there; asked first by one of the threads
  // below, it makes Qt warn that the application is not made on the main
  // thread, and lose the main thread's data at exit.
  static_cast<void>(QThread::currentThread());
  LoggingThreads threads(4);
  // Let every thread get going before the start.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::unique_ptr<QApplication> application = StartGuiApplication(argc, argv);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  startCounts = threads.Stop();
  startMessages = Recorder::Take();
  return application;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt looks for the user's runtime folder as it starts and warns when there
  // is none; a desktop session sets one, a bare shell or container may not.
  // Then this test makes one of its own (QTemporaryDir makes it private).
  std::optional<QTemporaryDir> runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    runtime.emplace();
    if (!runtime->isValid()) {
      std::fprintf(stderr,
                   "platform_startup_tests: cannot make a runtime folder for Qt in %s: %s; set XDG_RUNTIME_DIR to a "
                   "private folder of yours.\n",
                   qPrintable(QDir::tempPath()), qPrintable(runtime->errorString()));
      return 1;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
  }
  const std::unique_ptr<QApplication> application = startWhileLogging(argc, argv);
  if (qEnvironmentVariableIsSet(kStartOnly)) return 0;
  StartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "StartupTest.moc"

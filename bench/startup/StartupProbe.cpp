// startup_probe: starts a program on the X display named by $DISPLAY, times it
// from just before exec to its top-level window becoming viewable, reads its
// memory once the window has been up for a moment, asks the window to close
// and waits for the program to end. One line of key=value results on stdout.
//
//   startup_probe [--settle-ms N] [--timeout-ms N] [--trace] [--] program [arguments...]
//
// --trace prints, on stderr, the window events heard while waiting, with the
// milliseconds since exec.
//
// The program inherits this process's environment (DISPLAY included) and its
// standard output and error; its standard input is /dev/null.
//
// Which window, and when: before the program starts, the probe selects
// SubstructureNotify on the root window, so it hears of every top-level window
// created, reparented or mapped from then on, a window manager's frames
// included. Each new top-level window is watched too (StructureNotify), so
// its own MapNotify arrives even after a window manager has reparented it into
// a frame. From these events, in the server's order, the probe follows which
// window holds which and which are mapped. The time is that of the map event
// after which one of the program's windows (its _NET_WM_PID is the program's
// process id) is mapped together with the frame holding it, if any: with a
// reparenting window manager (openbox) the later of the client window's and
// the frame's map, without one the client window's own. Windows the program
// creates but never maps (Qt's client leader) never count. Nothing is polled:
// the probe sleeps in poll() on the X connection and a pidfd of the program,
// and stamps each event with CLOCK_MONOTONIC as it takes it from the
// connection.
//
// --settle-ms: from the window shown to reading the memory (200). --timeout-ms:
// how long the program may take to show a window (20000).
//
// Output, e.g.
//   map_ms=99.793 rss_kib=29740 anon_kib=3224 file_kib=26516 pss_kib=23427
//   hwm_kib=29740 close_ms=11.4 exit=0 window=0x600006
// map_ms: exec to viewable. rss/anon/file: VmRSS, RssAnon, RssFile+RssShmem of
// /proc/<pid>/status and hwm: VmHWM, all read after the settle time (200 ms by
// default); pss: Pss of /proc/<pid>/smaps_rollup. close_ms: from sending
// WM_DELETE_WINDOW to the program's end. exit: its exit code, or -N when a
// signal N ended it. Exit code 0 when all went well; 1 when the program ended
// or failed before showing a window, or did not show one in time; 2 for bad
// arguments; 3 when it showed its window but had to be killed to end it.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void sleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

[[noreturn]] void fail(int code, const char* format, const char* detail = "") {
  std::fprintf(stderr, "startup_probe: ");
  std::fprintf(stderr, format, detail);
  std::fputc('\n', stderr);
  std::exit(code);
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) fail(1, "cannot intern the atom %s", name);
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// The process id a window's _NET_WM_PID names, if it has one yet.
std::optional<std::uint32_t> windowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmPid) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  std::optional<std::uint32_t> pid;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    pid = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return pid;
}

bool isMapped(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool result = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(reply);
  return result;
}

// The child of the root window that holds `window` (itself, if it is one).
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
  for (int depth = 0; depth < 16 && window != root; ++depth) {
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!reply) return window;
    const xcb_window_t parent = reply->parent;
    std::free(reply);
    if (parent == root) return window;
    window = parent;
  }
  return window;
}

// A top-level window as the events tell: what holds it, whether it is mapped,
// and the process id in its _NET_WM_PID once read.
struct Tracked {
  xcb_window_t parent;
  bool mapped;
  std::optional<std::uint32_t> pid;
};

// "VmRSS:     31304 kB" -> 31304 for key "VmRSS"; -1 when absent.
long statusField(const std::string& text, const char* key) {
  std::istringstream lines(text);
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long parseNumber(const char* text, const char* option) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 600000)
    fail(2, "%s takes a whole number of milliseconds from 0 to 600000", option);
  return value;
}

int pidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Waits up to `ms` for the process behind `pidfd` to end; true if it did.
bool waitEnd(int pidfd, long ms) {
  pollfd fd{pidfd, POLLIN, 0};
  const double deadline = nowMs() + static_cast<double>(ms);
  for (;;) {
    const double left = deadline - nowMs();
    if (left <= 0) return false;
    const int ready = poll(&fd, 1, static_cast<int>(left) + 1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

void traceEvent(const xcb_generic_event_t* event, double ms) {
  switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
      std::fprintf(stderr, "%9.3f ms  create  0x%x in 0x%x, %ux%u\n", ms, e->window, e->parent, e->width, e->height);
      break;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
      std::fprintf(stderr, "%9.3f ms  reparent 0x%x into 0x%x\n", ms, e->window, e->parent);
      break;
    }
    case XCB_MAP_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      std::fprintf(stderr, "%9.3f ms  map     0x%x (heard on 0x%x)\n", ms, e->window, e->event);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      std::fprintf(stderr, "%9.3f ms  destroy 0x%x\n", ms, e->window);
      break;
    }
    default:
      break;
  }
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  long settleMs = 200;
  long timeoutMs = 20000;
  bool trace = false;
  int first = 1;
  while (first < argc && argv[first][0] == '-') {
    const std::string option = argv[first];
    if (option == "--") {
      ++first;
      break;
    }
    if (option == "--trace") {
      trace = true;
      ++first;
      continue;
    }
    if ((option == "--settle-ms" || option == "--timeout-ms") && first + 1 < argc) {
      (option == "--settle-ms" ? settleMs : timeoutMs) = parseNumber(argv[first + 1], option.c_str());
      first += 2;
      continue;
    }
    fail(2,
         "unknown option %s; usage: startup_probe [--settle-ms N] [--timeout-ms N] [--trace] [--] program "
         "[arguments...]",
         option.c_str());
  }
  if (first >= argc)
    fail(2,
         "no program given; usage: startup_probe [--settle-ms N] [--timeout-ms N] [--trace] [--] program "
         "[arguments...]");

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c))
    fail(1, "cannot open the X display '%s'", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
  // The connection stays ours: the program must not inherit it.
  fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t netWmPid = internAtom(c, "_NET_WM_PID");
  const xcb_atom_t wmProtocols = internAtom(c, "WM_PROTOCOLS");
  const xcb_atom_t wmDeleteWindow = internAtom(c, "WM_DELETE_WINDOW");

  const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootMask);
  if (xcb_generic_error_t* error = xcb_request_check(c, selected)) {
    std::free(error);
    fail(1, "cannot watch the root window");
  }
  // In effect from here on: request_check waited for the server's answer.

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) fail(1, "pipe2: %s", std::strerror(errno));
  const pid_t parentPid = getpid();
  const pid_t child = fork();
  if (child < 0) fail(1, "fork: %s", std::strerror(errno));
  if (child == 0) {
    // Ends with the probe, however the probe ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parentPid) _exit(127);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    const double start = nowMs();
    if (write(pipeFds[1], &start, sizeof start) != sizeof start) _exit(127);
    execvp(argv[first], argv + first);
    const int error = errno;
    if (write(pipeFds[1], &error, sizeof error) < 0) _exit(127);
    _exit(127);
  }
  close(pipeFds[1]);
  double start = 0;
  if (read(pipeFds[0], &start, sizeof start) != sizeof start) fail(1, "the program's process did not start");
  int execError = 0;
  if (read(pipeFds[0], &execError, sizeof execError) == sizeof execError) {
    waitpid(child, nullptr, 0);
    fail(1, "cannot run the program: %s", std::strerror(execError));
  }
  close(pipeFds[0]);
  const int pidfd = pidfdOpen(child);
  if (pidfd < 0) fail(1, "pidfd_open: %s", std::strerror(errno));

  // Every top-level window created since the program started (the program's
  // and a window manager's frames), what it was reparented into and whether
  // it is mapped, as the events tell, in the server's order.
  std::map<xcb_window_t, Tracked> windows;
  const auto isProgramWindow = [&](xcb_window_t window, Tracked& tracked) {
    // Read until found: a window may get its _NET_WM_PID only after creation.
    if (!tracked.pid) tracked.pid = windowPid(c, window, netWmPid);
    return tracked.pid && *tracked.pid == static_cast<std::uint32_t>(child);
  };
  // Viewable: mapped, and so is everything it was reparented into, up to the
  // root window.
  const auto isViewable = [&](xcb_window_t window) {
    for (int depth = 0; depth < 8; ++depth) {
      const auto found = windows.find(window);
      if (found == windows.end() || !found->second.mapped) return false;
      if (found->second.parent == root) return true;
      window = found->second.parent;
    }
    return false;
  };
  // The program's window that has just become viewable, if any.
  const auto shownWindow = [&]() -> std::optional<xcb_window_t> {
    for (auto& [window, tracked] : windows) {
      if (isViewable(window) && isProgramWindow(window, tracked)) return window;
    }
    return std::nullopt;
  };
  // Starts tracking a top-level window: its map events from now on, even once
  // reparented, and its map state as of now.
  const auto track = [&](xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    windows[window] = Tracked{root, isMapped(c, window), std::nullopt};
  };

  std::optional<xcb_window_t> shown;
  double shownAt = 0;
  const double deadline = start + static_cast<double>(timeoutMs);
  while (!shown) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const double at = nowMs();
      const std::uint8_t type = event->response_type & 0x7f;
      if (trace) traceEvent(event, at - start);
      bool check = false;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (created->parent == root) {
          track(created->window);
          // Mapped already, before the selection took effect (and so its map
          // event perhaps missed)? Then look now.
          check = windows[created->window].mapped;
        }
      } else if (type == XCB_REPARENT_NOTIFY) {
        const auto* moved = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        const auto found = windows.find(moved->window);
        if (found != windows.end()) {
          // A frame nested deeper than one level counts as its top-level
          // window: the window manager maps its inner parts with it.
          const xcb_window_t frame = topLevelOf(c, root, moved->parent);
          found->second.parent = frame;
          if (frame != root && !windows.count(frame)) track(frame);
        }
      } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
        const xcb_window_t window = type == XCB_MAP_NOTIFY ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window
                                                           : reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
        const auto found = windows.find(window);
        if (found != windows.end()) {
          found->second.mapped = type == XCB_MAP_NOTIFY;
          check = found->second.mapped;
        }
      } else if (type == XCB_DESTROY_NOTIFY) {
        windows.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
      }
      std::free(event);  // errors (a window gone before it was asked about) end up here too
      if (check && !shown) {
        shown = shownWindow();
        shownAt = at;
      }
    }
    if (shown) break;
    if (xcb_connection_has_error(c)) fail(1, "the X connection broke");
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {pidfd, POLLIN, 0}};
    const double left = deadline - nowMs();
    if (left <= 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      fail(1, "no window of the program was shown within the time-out");
    }
    if (poll(fds, 2, static_cast<int>(left) + 1) < 0 && errno != EINTR) fail(1, "poll: %s", std::strerror(errno));
    if (fds[1].revents & POLLIN) {
      int status = 0;
      waitpid(child, &status, 0);
      std::fprintf(stderr, "startup_probe: the program ended (exit %d) before showing a window\n", exitCodeOf(status));
      return 1;
    }
  }
  const double mapMs = shownAt - start;

  sleepMs(settleMs);
  const std::string proc = "/proc/" + std::to_string(child);
  const std::string status = readFile(proc + "/status");
  const std::string rollup = readFile(proc + "/smaps_rollup");
  const long rss = statusField(status, "VmRSS");
  const long anon = statusField(status, "RssAnon");
  const long file = statusField(status, "RssFile") + statusField(status, "RssShmem");
  const long hwm = statusField(status, "VmHWM");
  const long pss = statusField(rollup, "Pss");

  // Closed as a window manager's close button closes it.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = *shown;
  message.type = wmProtocols;
  message.data.data32[0] = wmDeleteWindow;
  message.data.data32[1] = XCB_CURRENT_TIME;
  const double closeAt = nowMs();
  xcb_send_event(c, 0, *shown, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  bool killed = false;
  if (!waitEnd(pidfd, 10000)) {
    kill(child, SIGKILL);
    killed = true;
  }
  int childStatus = 0;
  waitpid(child, &childStatus, 0);
  const double closeMs = nowMs() - closeAt;
  xcb_disconnect(c);

  std::printf(
      "map_ms=%.3f rss_kib=%ld anon_kib=%ld file_kib=%ld pss_kib=%ld hwm_kib=%ld close_ms=%.1f exit=%d "
      "window=0x%x\n",
      mapMs, rss, anon, file, pss, hwm, closeMs, exitCodeOf(childStatus), *shown);
  if (killed) {
    std::fprintf(stderr, "startup_probe: the program did not end within 10 s of WM_DELETE_WINDOW and was killed\n");
    return 3;
  }
  return 0;
}

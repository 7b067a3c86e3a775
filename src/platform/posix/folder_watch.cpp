#include "platform/folder_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/language.h"
#include "platform/posix/system_text.h"

namespace scen {

namespace fs = std::filesystem;

// One inotify descriptor for every folder, and a pipe whose reading end wakes
// a wait when `stop` writes to it (write is safe in a signal handler).
struct folder_watch::state {
  struct watched {
    int folder = -1;   // the inotify watch of its folder
    std::string name;  // its name in the folder
  };
  std::vector<fs::path> files;
  std::vector<watched> names;
  int notify = -1;
  int wake[2] = {-1, -1};
  std::atomic<bool> stop{false};

  ~state() {
    for (const int fd : {notify, wake[0], wake[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

namespace {

// A name written and closed, created, or renamed onto. Removals and renames
// away are no change; a full queue may have dropped any change.
constexpr std::uint32_t watched_events = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;

fs::path folder_of(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Reads every event waiting on the descriptor and marks the files they name.
void drain(folder_watch::state& s, std::vector<bool>& changed) {
  alignas(inotify_event) char block[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t n = ::read(s.notify, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing more waits
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(block + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        std::fill(changed.begin(), changed.end(), true);
        continue;
      }
      if ((e->mask & watched_events) == 0 || (e->mask & IN_ISDIR) != 0 || e->len == 0) continue;
      const std::string_view name(e->name);
      for (std::size_t i = 0; i < s.names.size(); ++i) {
        if (s.names[i].folder == e->wd && s.names[i].name == name) changed[i] = true;
      }
    }
  }
}

}  // namespace

folder_watch::folder_watch(std::vector<fs::path> files) : state_(std::make_unique<state>()) {
  state& s = *state_;
  s.files = std::move(files);
  s.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s.notify < 0) {
    throw platform_error(folder_of(s.files.empty() ? fs::path() : s.files.front()), posix::reason(errno));
  }
  if (::pipe2(s.wake, O_NONBLOCK | O_CLOEXEC) != 0) throw platform_error(fs::path("."), posix::reason(errno));
  for (const fs::path& file : s.files) {
    const fs::path folder = folder_of(file);
    // The same folder under any spelling is one watch: inotify gives its
    // watch again.
    const int wd = ::inotify_add_watch(s.notify, folder.c_str(), watched_events | IN_ONLYDIR);
    if (wd < 0) throw platform_error(folder, trf("{}; the folder cannot be watched", posix::reason(errno)));
    s.names.push_back({wd, file.filename().native()});
  }
}

folder_watch::~folder_watch() = default;

watch_result folder_watch::wait(std::chrono::milliseconds timeout) {
  state& s = *state_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<bool> changed(s.files.size(), false);
  for (;;) {
    if (s.stop.load()) return {watch_outcome::stopped, {}};
    drain(s, changed);
    if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
      watch_result r{watch_outcome::changed, {}};
      for (std::size_t i = 0; i < s.files.size(); ++i) {
        // One file given twice is reported once.
        if (changed[i] && std::find(r.files.begin(), r.files.end(), s.files[i]) == r.files.end()) {
          r.files.push_back(s.files[i]);
        }
      }
      return r;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return {watch_outcome::timed_out, {}};
    pollfd fd[2] = {{s.notify, POLLIN, 0}, {s.wake[0], POLLIN, 0}};
    const int ready = ::poll(fd, 2, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready < 0 && errno != EINTR) {
      throw platform_error(s.files.empty() ? fs::path(".") : folder_of(s.files.front()), posix::reason(errno));
    }
  }
}

void folder_watch::stop() noexcept {
  state_->stop.store(true);
  const char byte = 1;
  // A full pipe already wakes the wait.
  [[maybe_unused]] const ssize_t n = ::write(state_->wake[1], &byte, 1);
}

bool folder_watch::stopped() const noexcept { return state_->stop.load(); }

namespace {

constexpr std::array<int, 3> ending_signals{SIGINT, SIGTERM, SIGHUP};

std::atomic<folder_watch*> interrupted_watch{nullptr};
std::array<struct sigaction, ending_signals.size()> actions_before{};

extern "C" void on_interrupt(int) {
  if (folder_watch* w = interrupted_watch.load()) w->stop();
}

}  // namespace

stop_on_interrupt::stop_on_interrupt(folder_watch& watch) {
  interrupted_watch.store(&watch);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    ::sigaction(ending_signals[i], nullptr, &actions_before[i]);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (actions_before[i].sa_handler == SIG_IGN) continue;
    ::sigaction(ending_signals[i], &action, nullptr);
  }
}

stop_on_interrupt::~stop_on_interrupt() {
  for (std::size_t i = 0; i < ending_signals.size(); ++i) ::sigaction(ending_signals[i], &actions_before[i], nullptr);
  interrupted_watch.store(nullptr);
}

}  // namespace scen

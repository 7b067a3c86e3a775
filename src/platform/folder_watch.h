// Waiting for files to change: the folders that hold them are watched through
// the system's notifications (inotify on Linux, ReadDirectoryChangesW on
// Windows), never by looking at the files again and again. A change of a
// watched file is its name written and closed, created, or renamed onto (as
// editors do that save a new file and rename it over the old one). A file
// removed or renamed away is no change: it may be back a moment later.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/platform_error.h"

namespace scen {

enum class watch_outcome : std::uint8_t {
  changed,    // some watched files changed
  timed_out,  // nothing changed within the wait
  stopped,    // `stop` was called (or an interrupt came, see stop_on_interrupt)
};

struct watch_result {
  watch_outcome outcome = watch_outcome::timed_out;
  // With `changed`: the watched files that changed, as they were given and
  // in their order, each once.
  std::vector<std::filesystem::path> files;
};

class folder_watch {
 public:
  // Watches `files`: each is a file's path whose folder exists; the file
  // itself need not. Files of several folders may be given. Throws
  // platform_error, naming the folder, when a folder cannot be watched.
  explicit folder_watch(std::vector<std::filesystem::path> files);
  ~folder_watch();
  folder_watch(const folder_watch&) = delete;
  folder_watch& operator=(const folder_watch&) = delete;

  // Waits at most `timeout` for a change of a watched file. A change made
  // since the watcher was built and not yet reported is reported at once;
  // all the changes that have come in when it returns are reported together.
  // Returns `stopped`, before any change, once `stop` has been called.
  watch_result wait(std::chrono::milliseconds timeout);

  // Ends the wait in progress, and every later one, with `stopped`. Safe
  // from any thread; on POSIX also from a signal handler.
  void stop() noexcept;
  bool stopped() const noexcept;

  struct state;  // each system's own: the notification handles and the names

 private:
  std::unique_ptr<state> state_;
};

// While it lives, an interrupt (Ctrl+C) or a termination request stops
// `watch` instead of ending the process as prepare_process has it do: on
// POSIX SIGINT, SIGTERM and SIGHUP; on Windows Ctrl+C and Ctrl+Break (a
// closed console still ends the process). One at a time in a process.
class stop_on_interrupt {
 public:
  explicit stop_on_interrupt(folder_watch& watch);
  ~stop_on_interrupt();
  stop_on_interrupt(const stop_on_interrupt&) = delete;
  stop_on_interrupt& operator=(const stop_on_interrupt&) = delete;
};

}  // namespace scen

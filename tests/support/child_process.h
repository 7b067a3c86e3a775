// Runs a program the way a user would: argv in a working folder with a given
// environment, standard input empty, standard output and standard error
// captured whole, and how it ended: its exit status or the signal that
// ended it, and the most memory it held; or one left running while the test
// reads its output as it comes and signals it. POSIX only; the Windows tests start
// their children through support/process_win32.h.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace scen::test_util {

struct process_result {
  int status = -1;      // exit status; 128 + the signal's number when a signal ended it
  int signal = 0;       // the signal that ended it, 0 when it exited
  long max_rss_kb = 0;  // the most resident memory it held, in KiB
  std::string out;      // standard output
  std::string err;      // standard error
};

// The current environment without the variables named in `names`.
inline std::vector<std::string> environment_without(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& n : names) drop = drop || name == n;
    if (!drop) out.push_back(entry);
  }
  return out;
}

// Without a display the programs write their texts to standard error
// instead of showing a window.
inline std::vector<std::string> environment_without_display() {
  return environment_without({"DISPLAY", "WAYLAND_DISPLAY"});
}

// A child started with its standard input empty and its standard output
// and error on pipes, whose reading ends are ours.
struct started_child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts argv[0] (a path) with `argv`; `folder` empty keeps the current
// folder, no `environment` keeps the current one. Throws when the program
// cannot be started at all.
inline started_child start_child(const std::vector<std::string>& argv, const std::filesystem::path& folder = {},
                                 const std::optional<std::vector<std::string>>& environment = std::nullopt) {
  if (argv.empty()) throw std::invalid_argument("no program to run");
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    throw std::runtime_error("pipe failed");
  }

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  if (environment) {
    for (const auto& e : *environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
  }

  // The pipes' write ends become the child's standard output and error (dup2
  // clears their close-on-exec); every other descriptor of ours closes at exec.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  const std::string dir = folder.string();
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment ? env.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (started != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(started));
  }
  return {pid, out_pipe[0], err_pipe[0]};
}

// Reads what is ready on the child's open pipes into `result`, waiting at
// most `timeout_ms` (-1: until something comes) for the first of it; a pipe
// at its end is closed and set to -1. False once both are closed.
inline bool read_child_output(started_child& c, process_result& result, int timeout_ms) {
  pollfd fd[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
  int* own[2] = {&c.out, &c.err};
  std::string* into[2] = {&result.out, &result.err};
  if (c.out < 0 && c.err < 0) return false;
  if (::poll(fd, 2, timeout_ms) < 0) return errno == EINTR;
  char block[1 << 16];
  for (int i = 0; i < 2; ++i) {
    if (fd[i].fd < 0 || fd[i].revents == 0) continue;
    const ssize_t n = ::read(fd[i].fd, block, sizeof block);
    if (n > 0) {
      into[i]->append(block, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(fd[i].fd);
      *own[i] = -1;
    }
  }
  return c.out >= 0 || c.err >= 0;
}

// Waits for the child's end, its pipes read to their ends first, and notes
// its status, signal and memory in `result`.
inline void finish_child(started_child& c, process_result& result) {
  // Both pipes drained together: a child that fills one while the test waits
  // on the other would never end.
  while (read_child_output(c, result, -1)) {
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(c.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  c.pid = -1;
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.status = 128 + result.signal;
  }
  result.max_rss_kb = usage.ru_maxrss;
}

// Runs argv[0] (a path) with `argv` to its end; `folder` empty keeps the
// current folder, no `environment` keeps the current one. Throws when the
// program cannot be started at all.
inline process_result run_process(const std::vector<std::string>& argv, const std::filesystem::path& folder = {},
                                  const std::optional<std::vector<std::string>>& environment = std::nullopt) {
  started_child c = start_child(argv, folder, environment);
  process_result result;
  finish_child(c, result);
  return result;
}

// A program that keeps running while the test talks to it (a watch): its
// output read as it comes, a signal sent, its end waited for. One left
// running when the test ends is killed.
class running_process {
 public:
  explicit running_process(const std::vector<std::string>& argv, const std::filesystem::path& folder = {})
      : child_(start_child(argv, folder)) {}
  ~running_process() {
    if (child_.pid > 0) {
      ::kill(child_.pid, SIGKILL);
      finish_child(child_, result_);
    }
  }
  running_process(const running_process&) = delete;
  running_process& operator=(const running_process&) = delete;

  // Reads its output until `holds(standard output)` is true, or `limit`
  // passes, or the output ends; whether it held.
  template <typename Predicate>
  bool wait_for_output(Predicate holds, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!holds(result_.out)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!read_child_output(child_, result_, static_cast<int>(left.count()))) return holds(result_.out);
    }
    return true;
  }

  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }

  void send(int signal_number) { ::kill(child_.pid, signal_number); }

  // Its output to the end and how it ended.
  const process_result& finish() {
    if (child_.pid > 0) finish_child(child_, result_);
    return result_;
  }

 private:
  started_child child_;
  process_result result_;
};

}  // namespace scen::test_util

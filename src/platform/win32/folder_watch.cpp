#include "platform/folder_watch.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/language.h"
#include "platform/win32/system_text.h"

namespace scen {

namespace fs = std::filesystem;

// One directory handle per folder, each with a read of its changes always
// outstanding (the system keeps the changes that come between two reads),
// and an event that `stop` sets to wake a wait.
struct folder_watch::state {
  struct folder {
    fs::path path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    // DWORD-aligned, as the records' offsets are; 64 KiB at most over a network.
    std::vector<DWORD> buffer = std::vector<DWORD>(16 * 1024);
    bool reading = false;
  };
  struct watched {
    std::size_t folder = 0;  // index into `folders`
    std::wstring name;       // its name in the folder
  };
  std::vector<fs::path> files;
  std::vector<watched> names;
  // Each where it was made: a read in progress writes into its OVERLAPPED
  // and its buffer.
  std::vector<std::unique_ptr<folder>> folders;
  HANDLE wake = nullptr;
  std::atomic<bool> stop{false};

  ~state() {
    for (const std::unique_ptr<folder>& f : folders) {
      if (f->reading) {
        ::CancelIoEx(f->handle, &f->overlapped);
        DWORD n = 0;
        ::GetOverlappedResult(f->handle, &f->overlapped, &n, TRUE);
      }
      if (f->handle != INVALID_HANDLE_VALUE) ::CloseHandle(f->handle);
      if (f->overlapped.hEvent != nullptr) ::CloseHandle(f->overlapped.hEvent);
    }
    if (wake != nullptr) ::CloseHandle(wake);
  }
};

namespace {

// A name written (its size or last write changed), created, or renamed onto.
constexpr DWORD watched_changes =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

fs::path folder_of(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Windows' names match whatever their case.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

void start_reading(folder_watch::state::folder& f) {
  ::ResetEvent(f.overlapped.hEvent);
  const DWORD size = static_cast<DWORD>(f.buffer.size() * sizeof(DWORD));
  if (!::ReadDirectoryChangesW(f.handle, f.buffer.data(), size, FALSE, watched_changes, nullptr, &f.overlapped,
                               nullptr)) {
    f.reading = false;
    throw platform_error(f.path, trf("{}; the folder cannot be watched", win32::reason(::GetLastError())));
  }
  f.reading = true;
}

// The changes a finished read of folder `k` holds, marked on the files they
// name; the next read started.
void take_changes(folder_watch::state& s, std::size_t k, std::vector<bool>& changed) {
  folder_watch::state::folder& f = *s.folders[k];
  DWORD bytes = 0;
  if (!::GetOverlappedResult(f.handle, &f.overlapped, &bytes, FALSE)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_IO_INCOMPLETE) return;
    f.reading = false;
    // More changes than the buffer holds: any watched file may have changed.
    if (code != ERROR_NOTIFY_ENUM_DIR) throw platform_error(f.path, win32::reason(code));
    bytes = 0;
  }
  f.reading = false;
  if (bytes == 0) {
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      if (s.names[i].folder == k) changed[i] = true;
    }
  } else {
    const auto* base = reinterpret_cast<const char*>(f.buffer.data());
    for (DWORD at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
      const bool change = info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_MODIFIED ||
                          info->Action == FILE_ACTION_RENAMED_NEW_NAME;
      if (change) {
        const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(WCHAR));
        for (std::size_t i = 0; i < s.names.size(); ++i) {
          if (s.names[i].folder == k && same_name(s.names[i].name, name)) changed[i] = true;
        }
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
  start_reading(f);
}

}  // namespace

folder_watch::folder_watch(std::vector<fs::path> files) : state_(std::make_unique<state>()) {
  state& s = *state_;
  s.files = std::move(files);
  s.wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (s.wake == nullptr) throw platform_error(fs::path("."), win32::reason(::GetLastError()));
  for (const fs::path& file : s.files) {
    const fs::path path = folder_of(file);
    std::error_code ec;
    const fs::path whole = fs::absolute(path, ec).lexically_normal();
    auto found = std::find_if(s.folders.begin(), s.folders.end(), [&](const std::unique_ptr<state::folder>& f) {
      return same_name(fs::absolute(f->path, ec).lexically_normal().native(), whole.native());
    });
    if (found == s.folders.end()) {
      // WaitForMultipleObjects takes the wake event and at most 63 folders.
      if (s.folders.size() + 1 >= MAXIMUM_WAIT_OBJECTS) throw platform_error(path, tr("too many folders to watch"));
      state::folder& f = *s.folders.emplace_back(std::make_unique<state::folder>());
      f.path = path;
      f.handle =
          ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
      if (f.handle == INVALID_HANDLE_VALUE) {
        throw platform_error(path, trf("{}; the folder cannot be watched", win32::reason(::GetLastError())));
      }
      f.overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (f.overlapped.hEvent == nullptr) throw platform_error(path, win32::reason(::GetLastError()));
      start_reading(f);
      found = s.folders.end() - 1;
    }
    s.names.push_back({static_cast<std::size_t>(found - s.folders.begin()), file.filename().native()});
  }
}

folder_watch::~folder_watch() = default;

watch_result folder_watch::wait(std::chrono::milliseconds timeout) {
  state& s = *state_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<bool> changed(s.files.size(), false);
  for (;;) {
    if (s.stop.load()) return {watch_outcome::stopped, {}};
    for (std::size_t k = 0; k < s.folders.size(); ++k) {
      if (s.folders[k]->reading && ::WaitForSingleObject(s.folders[k]->overlapped.hEvent, 0) == WAIT_OBJECT_0) {
        take_changes(s, k, changed);
      }
    }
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
    std::vector<HANDLE> handles{s.wake};
    for (const std::unique_ptr<state::folder>& f : s.folders) handles.push_back(f->overlapped.hEvent);
    const DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                             static_cast<DWORD>(std::min<long long>(left, INFINITE - 1)));
    if (r == WAIT_FAILED) throw platform_error(fs::path("."), win32::reason(::GetLastError()));
  }
}

void folder_watch::stop() noexcept {
  state_->stop.store(true);
  ::SetEvent(state_->wake);
}

bool folder_watch::stopped() const noexcept { return state_->stop.load(); }

namespace {

std::atomic<folder_watch*> interrupted_watch{nullptr};

// Runs on a thread of its own, before the handler prepare_process set (the
// last one added is asked first).
BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  folder_watch* w = interrupted_watch.load();
  if (w == nullptr) return FALSE;
  w->stop();
  return TRUE;
}

}  // namespace

stop_on_interrupt::stop_on_interrupt(folder_watch& watch) {
  interrupted_watch.store(&watch);
  ::SetConsoleCtrlHandler(on_interrupt, TRUE);
}

stop_on_interrupt::~stop_on_interrupt() {
  ::SetConsoleCtrlHandler(on_interrupt, FALSE);
  interrupted_watch.store(nullptr);
}

}  // namespace scen

#include "platform/text_sink.h"

#include <windows.h>

#include <string>

#include "platform/language.h"
#include "platform/platform_error.h"
#include "platform/win32/system_text.h"

namespace scen {
namespace {

// The piece written at once: WriteFile takes a 32-bit count.
DWORD piece_of(std::string_view text) {
  return text.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(text.size());
}

// A console takes text as UTF-16 (WriteConsoleW), whatever its code page:
// the UTF-8 of a message becomes the characters it spells. False when `h` is
// no console (a file, a pipe): those get the UTF-8 bytes themselves.
bool write_console(HANDLE h, std::string_view text) {
  DWORD mode = 0;
  if (!::GetConsoleMode(h, &mode)) return false;
  while (!text.empty()) {
    // A piece ends on a character's first byte, so no character is cut.
    std::size_t size = text.size() > 0x100000 ? 0x100000 : text.size();
    while (size < text.size() && size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    const int n = static_cast<int>(size);
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), n, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), n, w.data(), wide);
    for (const wchar_t* at = w.data(); at < w.data() + w.size();) {
      DWORD written = 0;
      const auto left = static_cast<DWORD>(w.data() + w.size() - at);
      if (!::WriteConsoleW(h, at, left, &written, nullptr) || written == 0) return true;
      at += written;
    }
    text.remove_prefix(size);
  }
  return true;
}

}  // namespace

// The program is a GUI-subsystem executable: standard error is a handle only
// when whoever started it gave one (a redirection, a test); otherwise there
// is none and the text is dropped, as the box has shown it.
void stderr_sink::write(std::string_view text) {
  const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  if (write_console(h, text)) return;
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(h, text.data(), piece_of(text), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void stdout_sink::write(std::string_view text) {
  const HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) {
    if (text.empty()) return;
    throw platform_error(tr("standard output"), tr("there is no standard output"));
  }
  if (write_console(h, text)) return;
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(h, text.data(), piece_of(text), &written, nullptr)) {
      throw platform_error(tr("standard output"), win32::reason(::GetLastError()));
    }
    text.remove_prefix(written);
  }
}

}  // namespace scen

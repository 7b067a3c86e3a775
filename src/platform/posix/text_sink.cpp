/*
 * Writes text to file descriptors 2 and 1 in a loop until every byte is out, retrying calls
 * interrupted by a signal; a failed error write stops quietly, while a failed output write throws.
 */
#include "platform/text_sink.h"

#include <unistd.h>

#include <cerrno>

#include "platform/language.h"
#include "platform/platform_error.h"
#include "platform/posix/system_text.h"

namespace scen {

void stderr_sink::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(2, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte or failed write ends the loop, and the rest of the text is dropped.
    if (n <= 0) return;
    // A write of 3 bytes out of 10 leaves the last 7 for the next pass.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void stdout_sink::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(1, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw platform_error(tr("standard output"), posix::reason(errno));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace scen

#include "platform/protocol_streams.h"

#include <csignal>

namespace scen {

// A write to a pipe whose reader has gone raises SIGPIPE, which ends the
// process without a word; ignored, the write fails with EPIPE and the
// server ends as it does on any lost channel.
void prepare_protocol_streams() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace scen

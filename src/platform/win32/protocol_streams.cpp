#include "platform/protocol_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace scen {

// The C runtime reads standard input as text by default, turning CR LF into
// LF: the protocol counts bytes, so it is read as they come.
void prepare_protocol_streams() { _setmode(_fileno(stdin), _O_BINARY); }

}  // namespace scen

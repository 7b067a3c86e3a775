// Standard input and output as the byte channel of a protocol spoken with
// another program (an editor talking to the language server): input read as
// bytes, never as text with its line ends translated, and a peer that goes
// away seen as a failed write, not as a signal that ends the process.
#pragma once

namespace scen {

void prepare_protocol_streams();

}  // namespace scen

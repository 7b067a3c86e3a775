// The framing of the language server protocol over a byte stream: each
// message is a header block ("Content-Length: N", other headers ignored, an
// empty line, all lines ended by CR LF) followed by N bytes of JSON.
//
//   Content-Length: 52\r\n
//   \r\n
//   {"jsonrpc":"2.0","id":1,"method":"initialize",...}
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace scen::tool::lsp {

// The largest message read; a longer one is skipped and answered with an
// error, so that a client cannot make the server hold any amount of memory.
inline constexpr std::size_t byte_massimi_messaggio = std::size_t{256} << 20;

struct messaggio_letto {
  enum class stato { ok, fine, intestazione_errata, troppo_grande };
  stato esito = stato::fine;
  std::string corpo;   // the JSON text, when ok
  std::string motivo;  // why the header block was refused
};

// Reads the next message from `in`. At the end of the stream: stato::fine.
// A header block without a usable Content-Length, or a body the stream ends
// inside, is refused with its reason; the stream then stands after the
// block, so the next call reads on.
messaggio_letto leggi_messaggio(std::istream& in, std::size_t massimo = byte_massimi_messaggio);

// Writes one message with its header and flushes it. False when the stream
// refused it (the client has gone).
bool scrivi_messaggio(std::ostream& out, const std::string& json);

}  // namespace scen::tool::lsp

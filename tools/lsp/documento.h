// An open source as the server holds it: the editor's text turned into the
// Windows-1252 bytes the file will hold, one byte for each UTF-16 unit, so
// that a protocol position (line, UTF-16 unit) is a byte of the text and the
// compile's columns are the editor's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/testo_utf8.h"

namespace scen::tool::lsp {

// A place in a text as the protocol gives it: line and character from 0.
struct posizione {
  std::int64_t riga = 0;
  std::int64_t carattere = 0;
};

class testo_sorgente {
 public:
  testo_sorgente() = default;
  explicit testo_sorgente(std::string_view utf8) { sostituisci(utf8); }

  void sostituisci(std::string_view utf8);
  // Replaces the text between `da` and `a` (positions past a line's end
  // stand at its end, past the last line at the text's end).
  void modifica(posizione da, posizione a, std::string_view utf8);

  const std::string& byte() const { return byte_; }
  std::string utf8() const { return utf8_da_1252(byte_); }
  // Where the characters the code page lacks stand, each with its code point.
  std::vector<std::pair<posizione, char32_t>> estranei() const;

  std::size_t offset(posizione p) const;
  posizione posizione_di(std::size_t offset) const;
  std::size_t righe() const { return inizi_.size(); }
  // The bytes of line `riga` (from 0) without its line end.
  std::string_view riga(std::size_t riga) const;

 private:
  void indicizza();

  std::string byte_;
  std::vector<carattere_estraneo> estranei_;  // offsets into byte_
  std::vector<std::size_t> inizi_;            // where each line begins
};

// The path a "file:" URI names; nothing for another scheme.
std::optional<std::filesystem::path> percorso_da_uri(std::string_view uri);
// The "file:" URI of a path, percent-encoded as editors write it.
std::string uri_da_percorso(const std::filesystem::path& p);

}  // namespace scen::tool::lsp

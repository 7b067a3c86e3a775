// A source cut into lines and comma-separated fields, for what an editor
// shows of it (outline, hover, completion). The compile reads a source as a
// stream of fields, not by lines; this view is only for showing, never for
// deciding what the compiled files hold.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/chiavi.h"
#include "lsp/documento.h"

namespace scen::tool::lsp {

struct campo_riga {
  std::size_t inizio = 0;  // columns (bytes) in the line
  std::size_t fine = 0;
  std::string testo;  // without the blanks around it and a quoted text's quotes
};

struct riga_sorgente {
  std::size_t numero = 0;  // from 0
  std::vector<campo_riga> campi;
  bool intestazione = false;
  std::optional<chiave> id;  // the key the line's first field is, when one
  // The field `i` as a number, when it is one.
  std::optional<long long> numero_campo(std::size_t i) const;
};

std::vector<riga_sorgente> leggi_righe(const testo_sorgente& t, bool treno);

// The names of the values after each key, as the formats name them, for
// completion snippets and hover.
std::span<const std::string_view> nomi_campi(chiave id);

}  // namespace scen::tool::lsp

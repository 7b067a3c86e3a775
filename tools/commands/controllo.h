// The check lint makes, for every tool that shows findings (lint, the
// language server): the sources compiled in the checking mode, then the code
// pass and the marker step on a result with no compile error, as a compile
// would run them. Nothing is written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compiler/avvisi.h"
#include "compiler/rilievi.h"
#include "model/modello.h"
#include "model/nomi_file.h"

namespace scen::tool {

struct esito_controllo {
  std::vector<rilievo> rilievi;
  oltre_limite non_detti;
  // The objects on the track by cell, and the line that placed each.
  std::map<std::int64_t, oggetto_posato> oggetti;
  // The model the check compiled into, completed when it had no error.
  modello m;
};

esito_controllo controlla_sorgenti(const identita& id, bool senza_linea, const selezione_avvisi& scelta,
                                   const std::optional<std::string>& linea, const std::optional<std::string>& treno);

}  // namespace scen::tool

// What compile and lint do, for the commands that run them again and again
// (watch): lint's findings told as lint tells them, and a compile into a
// folder with the same meaning as the compile command's, its findings told
// or not.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "commands/comandi.h"
#include "commands/sorgenti_date.h"
#include "compiler/rilievi.h"
#include "map/mappa.h"

namespace scen::tool {

struct opzioni_lint {
  std::string linea;
  std::string treno;
  opzioni_identita identita;
  bool senza_linea = false;
  bool json = false;
  opzioni_avvisi avvisi;
};

// lint on the sources' bytes: every finding and the count on `out`; the
// exit status lint gives.
int esegui_lint(const opzioni_lint& o, const sorgenti_lette& lette, std::ostream& out);

struct opzioni_compile {
  std::string linea;
  std::string treno;
  std::string dir = ".";
  opzioni_identita identita;
  bool senza_linea = false;
  bool json = false;
  opzioni_avvisi avvisi;
  std::string mappa;  // --map: draw the compiled result into this file
  // An HTML map that reloads itself when this stamp changes (watch).
  std::optional<ricarica_pagina> ricarica;
};

// What one compile did.
struct esito_compile {
  std::int32_t codice = 0;
  std::int32_t posizione = 0;
  std::int32_t origine = 0;  // where the code pass was when it recorded its error
  std::optional<std::string> fatale;
  std::vector<std::string> scritti;  // the binary files written, by their names in the folder
  std::vector<rilievo> rilievi;
  oltre_limite non_detti;
  bool respinto = false;       // the warnings failed the compile: no file written
  bool mappa_scritta = false;  // the --map file was drawn
  int stato = 0;               // the exit status compile gives
};

// Compiles the sources into o.dir as compile does: the three binary files
// replaced as one set, even when the compile records an error code; none
// when the warnings fail it or the run ends fatally; the map drawn when
// o.mappa is given. The findings are told on `err` when `racconta` is set;
// notes (a repaired set, no map drawn) always are.
esito_compile compila_in_cartella(const opzioni_compile& o, const sorgenti_lette& lette, bool racconta,
                                  std::ostream& err);

}  // namespace scen::tool

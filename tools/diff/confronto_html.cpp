/*
 * Writes the HTML page for one comparison. Each change becomes a marked stretch from its da to its
 * a, with its text made readable. The byte lines become a titled extra section, and the page shows
 * both scenarios under a title built from the after scenario's line and train names.
 */
#include "diff/confronto.h"
#include "map/mappa.h"
#include "platform/language.h"
#include "text/testo_utf8.h"

namespace scen::tool {

void scrivi_html_confronto(const scenario_decodificato& prima, const scenario_decodificato& dopo,
                           const std::vector<cambio>& cambi, const std::vector<std::string>& byte, byte_sink& out) {
  std::vector<tratto_marcato> tratti;
  tratti.reserve(cambi.size());
  for (const cambio& c : cambi) tratti.push_back({c.da, c.a, testo_leggibile(c.testo)});
  opzioni_mappa o;
  // An empty byte list gets a title saying nothing differs outside the changes, so the section
  // never stands untitled or ambiguous.
  o.titolo_sezione = byte.empty() ? tr("Bytes: none differs but in the changes above")
                                  : tr("Bytes that differ beyond the changes above");
  o.sezione = byte;
  // The separators are the middle dot: "route · train 123 · changes".
  scrivi_pagina_html(trf("{} {} train {} {} changes", leggibile_da_1252(dopo.id.nome_linea), "\xC2\xB7",
                         leggibile_da_1252(dopo.id.nome_treno), "\xC2\xB7"),
                     {&prima, &dopo}, tratti, o, out);
}

}  // namespace scen::tool

// lint: every error and warning of both sources in one pass. The sources are
// compiled in a checking mode that records an error, skips the rest of its
// line and reads on; nothing is written. When no error turned up, the code
// pass and the marker step run on the result too, as the compile would.
#include <fmt/format.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "commands/comandi.h"
#include "commands/compila_e_controlla.h"
#include "commands/controllo.h"
#include "commands/sorgenti_date.h"
#include "compiler/rilievi.h"
#include "text/rilievi_testo.h"

namespace scen::tool {

int esegui_lint(const opzioni_lint& o, const sorgenti_lette& lette, std::ostream& out) {
  const std::string& linea = lette.linea;
  const std::string& treno = lette.treno;
  const esito_controllo esito =
      controlla_sorgenti(identita_valida(o.identita), o.senza_linea, selezione_di(o.avvisi), linea, treno);
  const sorgenti_nominate nomi{o.linea, o.treno, linea, treno};
  const conteggio n = conta(esito.rilievi, esito.non_detti);
  if (o.json) {
    nlohmann::json j;
    j["findings"] = nlohmann::json::array();
    for (const rilievo& r : esito.rilievi) j["findings"].push_back(rilievo_json(r, nomi));
    conteggio_json(j, n);
    out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    const bool colore = colore_per(1);
    for (const rilievo& r : esito.rilievi) stampa_rilievo(out, r, nomi, colore);
    out << testo_conteggio(n) << '\n';
    if (const std::string resto = testo_non_detti(n); !resto.empty()) out << resto << '\n';
  }
  if (n.errori > 0) return exit_status::problem;
  return o.avvisi.werror && n.avvisi > 0 ? exit_status::problem : exit_status::clean;
}

comando registra_lint(CLI::App& app, const command_entry& entry) {
  auto o = std::make_shared<opzioni_lint>();
  CLI::App* sub = add_command(app, entry);
  bind_option(*sub, entry, "ROUTE_SOURCE", o->linea);
  bind_option(*sub, entry, "TRAIN_SOURCE", o->treno);
  aggiungi_identita(*sub, entry, o->identita);
  bind_option(*sub, entry, "--no-line-data", o->senza_linea);
  bind_option(*sub, entry, "--json", o->json);
  aggiungi_avvisi(*sub, entry, o->avvisi);
  return {sub, [o](std::ostream& out, std::ostream& err) {
            const sorgenti_lette lette = prepara_sorgenti(o->linea, o->treno, o->identita, err);
            return esegui_lint(*o, lette, out);
          }};
}

}  // namespace scen::tool

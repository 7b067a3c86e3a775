/*
 * Compiles the sources in checking mode into the result's own model, then moves the findings and
 * the count of those not reported out of the analysis. Only when no error was recorded and the
 * model has a percorso is the model completed, with the code pass's finding and any fatal one
 * appended. The placed objects are moved out last, after both finding helpers have been given the
 * analysis.
 */
#include "commands/controllo.h"

#include <algorithm>

#include "commands/comandi.h"
#include "model/codici_errore.h"
#include "passes/passi.h"

namespace scen::tool {

esito_controllo controlla_sorgenti(const identita& id, bool senza_linea, const selezione_avvisi& scelta,
                                   const std::optional<std::string>& linea, const std::optional<std::string>& treno) {
  esito_controllo esito;
  modello& m = esito.m;
  m.nome_linea = id.nome_linea;
  m.nome_treno = id.nome_treno;
  m.scrivi_linea = senza_linea ? 0 : 1;
  esito_analisi a = analizza_sorgenti(m, linea, treno, modo_analisi::verifica, scelta);
  esito.rilievi = std::move(a.rilievi);
  esito.non_detti = a.non_detti;
  std::vector<rilievo>& out = esito.rilievi;
  // The code pass runs on a compile that recorded no error; a warning made
  // an error is not one of the compile's.
  const bool errore_compilazione =
      a.non_detti.errori > 0 || std::any_of(out.begin(), out.end(), [](const rilievo& r) { return r.codice; });
  if (!errore_compilazione && m.percorso) {
    const std::optional<std::string> fatale = completa_modello(m);
    if (del_passo_codici(m.codice_errore))
      out.push_back(rilievo_passo_codici(m.codice_errore, m.posizione_errore, m.origine_errore, a));
    if (fatale) out.push_back(rilievo_del_fatale(*fatale, a));
  }
  esito.oggetti = std::move(a.oggetti);
  return esito;
}

}  // namespace scen::tool

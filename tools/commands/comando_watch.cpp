// watch: the two sources compiled again on every save of either, until
// Ctrl+C or a termination request, which end it with status 0. Each round
// tells lint's findings (every mistake at once), then compiles into the
// output folder exactly as compile does (the set replaced whole, written
// even when the compile records an error code), draws the map when asked,
// and ends with one line: the time, what started the round and its outcome.
//
// The sources' folders are watched through the system's notifications
// (platform/folder_watch.h). A save is often several events (a write and a
// close, a new file and a rename), so a round starts only once the sources
// have been quiet a moment. A source that is missing when a round starts
// (an editor between removing the old file and writing the new one) is said
// in the round's line and waited for; only at the start is it an error, as
// it is for compile.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "commands/comandi.h"
#include "commands/compila_e_controlla.h"
#include "commands/sorgenti_date.h"
#include "io/output_file.h"
#include "map/mappa.h"
#include "platform/folder.h"
#include "platform/folder_watch.h"
#include "platform/path_text.h"

namespace scen::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A round starts once no change has come for this long.
constexpr std::chrono::milliseconds quiete = 100ms;
// One wait for the next save; when it passes, the next begins.
constexpr std::chrono::milliseconds attesa = 1h;

struct opzioni_watch {
  std::string linea;
  std::string treno;
  std::string dir = ".";
  opzioni_identita identita;
  opzioni_avvisi avvisi;
  std::string mappa;
};

// The script beside an HTML map that tells the page its stamp.
fs::path script_ricarica(const fs::path& mappa) {
  fs::path script = mappa;
  script += ".reload.js";
  return script;
}

std::string ora() { return fmt::format("{:%H:%M:%S}", fmt::localtime(std::time(nullptr))); }

class sessione {
 public:
  sessione(const opzioni_watch& o, std::ostream& out, std::ostream& err) : o_(o), out_(out), err_(err) {
    identita_ = o.identita;
    html_ = !o.mappa.empty() && formato_del_file(path_from_utf8(o.mappa)) == formato_mappa::html;
  }

  // One round; `primo` lets its refusals end the command, as compile's end
  // compile. Later ones are told in the round's line and wait for the next save.
  void giro(const std::string& motivo, bool primo) {
    ++numero_;
    std::string esito;
    try {
      esito = compila();
    } catch (const std::exception& e) {
      if (primo) throw;
      esito = trf("not compiled: {}; waiting for the next save", e.what());
    }
    out_ << trf("{} round {} ({}): {}", ora(), numero_, motivo, esito) << '\n';
    out_.flush();
  }

  // What started a round: the sources among `file` that changed.
  std::string cambiati(const std::vector<fs::path>& file) const {
    std::vector<std::string> nomi;
    for (const std::string& s : {o_.linea, o_.treno}) {
      if (std::find(file.begin(), file.end(), path_from_utf8(s)) != file.end()) nomi.push_back(s);
    }
    if (nomi.size() == 2) return trf("{} and {} saved", nomi[0], nomi[1]);
    return trf("{} saved", nomi.empty() ? std::string() : nomi[0]);
  }

 private:
  std::string compila() {
    const sorgenti_lette lette = prepara_sorgenti(o_.linea, o_.treno, identita_, err_);
    opzioni_lint ol;
    ol.linea = o_.linea;
    ol.treno = o_.treno;
    ol.identita = identita_;
    ol.avvisi = o_.avvisi;
    esegui_lint(ol, lette, out_);

    opzioni_compile oc;
    oc.linea = o_.linea;
    oc.treno = o_.treno;
    oc.dir = o_.dir;
    oc.identita = identita_;
    oc.avvisi = o_.avvisi;
    oc.mappa = o_.mappa;
    const fs::path mappa = path_from_utf8(o_.mappa);
    // Every round's stamp differs, and so do those of two watches one after the other.
    const auto adesso = std::chrono::system_clock::now().time_since_epoch();
    const std::string stamp =
        fmt::format("{}-{}", std::chrono::duration_cast<std::chrono::milliseconds>(adesso).count(), numero_);
    if (html_) oc.ricarica = ricarica_pagina{utf8_of(script_ricarica(mappa).filename()), stamp};
    // The findings are lint's, told above; the compile's would repeat them.
    const esito_compile r = compila_in_cartella(oc, lette, false, err_);
    // The page first, then its new stamp: a page open in a browser reloads
    // only once the page it will load is the new one.
    if (html_ && r.mappa_scritta) {
      const std::string testo = testo_script_ricarica(stamp);
      write_output_file(script_ricarica(mappa), [&](byte_sink& s) { s.write(testo); });
    }
    return testo_esito(r);
  }

  std::string testo_esito(const esito_compile& r) const {
    std::string esito;
    if (r.fatale) {
      esito = trf("fatal error {}, no file written", *r.fatale);
    } else if (r.respinto) {
      esito = tr("the warnings fail the compile (--werror, -Werror=NAME), no file written");
    } else {
      const std::string dove = utf8_of(path_from_utf8(o_.dir).lexically_normal());
      const std::size_t n = r.scritti.size();
      esito = r.codice != 0
                  ? trf_n("error {} at {} m, {} file written all the same to {}",
                          "error {} at {} m, {} files written all the same to {}", n, r.codice, r.posizione, n, dove)
                  : trf_n("compiled, {} file written to {}", "compiled, {} files written to {}", n, n, dove);
    }
    if (r.mappa_scritta) esito += trf(", map drawn in {}", o_.mappa);
    return esito;
  }

  const opzioni_watch& o_;
  std::ostream& out_;
  std::ostream& err_;
  opzioni_identita identita_;
  bool html_ = false;
  int numero_ = 0;
};

int esegui_watch(const opzioni_watch& o, std::ostream& out, std::ostream& err) {
  // What compile refuses at its start ends watch at its start too: a source
  // missing or given wrongly, a map format this build cannot write.
  opzioni_identita identita = o.identita;
  prepara_sorgenti(o.linea, o.treno, identita, err);
  if (!o.mappa.empty()) {
    formato_del_file(path_from_utf8(o.mappa));
    rifiuta_uscita_su_ingressi(script_ricarica(path_from_utf8(o.mappa)),
                               {path_from_utf8(o.linea), path_from_utf8(o.treno)},
                               mark_tr("watch never overwrites its sources"));
  }
  opzioni_watch con_identita = o;
  con_identita.identita = identita;
  sessione s(con_identita, out, err);

  // Watched before the first round, so that a save during it starts the next.
  folder_watch w({path_from_utf8(o.linea), path_from_utf8(o.treno)});
  const stop_on_interrupt fermo(w);
  s.giro(tr("start"), true);
  for (;;) {
    watch_result r = w.wait(attesa);
    if (r.outcome == watch_outcome::timed_out) continue;
    if (r.outcome == watch_outcome::stopped) break;
    std::vector<fs::path> file = r.files;
    for (;;) {
      r = w.wait(quiete);
      if (r.outcome != watch_outcome::changed) break;
      file.insert(file.end(), r.files.begin(), r.files.end());
    }
    if (r.outcome == watch_outcome::stopped) break;
    s.giro(s.cambiati(file), false);
  }
  out << trf("{} stopped", ora()) << '\n';
  return exit_status::clean;
}

}  // namespace

comando registra_watch(CLI::App& app, const command_entry& entry) {
  auto o = std::make_shared<opzioni_watch>();
  CLI::App* sub = add_command(app, entry);
  bind_option(*sub, entry, "ROUTE_SOURCE", o->linea);
  bind_option(*sub, entry, "TRAIN_SOURCE", o->treno);
  bind_option(*sub, entry, "-o,--output", o->dir);
  aggiungi_identita(*sub, entry, o->identita);
  aggiungi_avvisi(*sub, entry, o->avvisi);
  bind_option(*sub, entry, "--map", o->mappa);
  return {sub, [o](std::ostream& out, std::ostream& err) { return esegui_watch(*o, out, err); }};
}

}  // namespace scen::tool

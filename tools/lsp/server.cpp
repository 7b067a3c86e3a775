/*
 * Runs a JSON-RPC language server for scenario sources, where a route source and a train source
 * are checked as a pair. servi reads one framed message at a time and parses it. server::ricevi
 * validates the message, enforces the protocol's order (initialize first, nothing but exit after
 * shutdown) and hands it to stato. stato keeps the open documents by URI, finds each one's partner
 * through the settings, its name or a folder scan, and caches one check per route/train pair.
 * Handlers push their outgoing messages onto stato::uscite, which ricevi returns for servi to
 * write.
 */
#include "lsp/server.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "commands/command_table.h"
#include "commands/controllo.h"
#include "commands/sorgenti_date.h"
#include "compiler/avvisi.h"
#include "compiler/riconosci.h"
#include "embedded/righe.h"
#include "format/formato_sorgente.h"
#include "formats/cartella_scenario.h"
#include "lsp/canale.h"
#include "lsp/documento.h"
#include "lsp/righe.h"
#include "model/chilometri.h"
#include "model/misure.h"
#include "platform/language.h"
#include "platform/path_text.h"
#include "text/testo_utf8.h"

namespace scen::tool::lsp {
namespace {

using json = nlohmann::json;

// The protocol's error codes.
namespace codice_rpc {
// parse_error is sent by servi when a body is not JSON; the other codes are sent by ricevi.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
// Sent for any request that arrives before initialize.
constexpr int server_not_initialized = -32002;
// Used when a source is over limite_file, so that requests about it fail instead of checking it.
constexpr int request_failed = -32803;
}  // namespace codice_rpc

// A request the server refuses with a protocol error.
class errore_richiesta : public std::runtime_error {
 public:
  // ricevi catches this and turns its code and text into an error response, but only when the
  // message was a request; a notification that throws gets no reply.
  errore_richiesta(int codice, const std::string& motivo) : std::runtime_error(motivo), codice_(codice) {}
  int codice() const { return codice_; }

 private:
  int codice_;
};

// Carries no id, so the client sends nothing back.
json notifica(std::string_view metodo, json parametri) {
  return {{"jsonrpc", "2.0"}, {"method", metodo}, {"params", std::move(parametri)}};
}
// Echoes the request's id, which is how the client matches this answer to its request.
json risposta(const json& id, json risultato) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(risultato)}};
}
// The id is null when the message's own id could not be read or was invalid.
json risposta_errore(const json& id, int codice, const std::string& motivo) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", codice}, {"message", motivo}}}};
}

// Lines and characters count from 0, as the protocol's positions do.
json punto(std::int64_t riga, std::int64_t carattere) { return {{"line", riga}, {"character", carattere}}; }
json intervallo(std::int64_t r0, std::int64_t c0, std::int64_t r1, std::int64_t c1) {
  return {{"start", punto(r0, c0)}, {"end", punto(r1, c1)}};
}

enum class genere { linea, treno };

// Compares case-insensitively, so "A_LINEA.TXT" ends with "_linea.txt". Each char is cast to
// unsigned char because std::tolower is undefined for negative values other than EOF.
bool finisce_con(std::string_view testo, std::string_view coda) {
  return testo.size() >= coda.size() &&
         std::equal(coda.begin(), coda.end(), testo.end() - static_cast<std::ptrdiff_t>(coda.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

// The kind of a source: by its name when it follows the scenario's pattern,
// else by the editor's language, else by its keys; a route when nothing says.
genere genere_di(const std::filesystem::path& p, std::string_view lingua, std::string_view byte) {
  // The file name is tested first, so a name that follows the pattern overrides the languageId the
  // editor sends.
  const std::string nome = utf8_of(p.filename());
  if (finisce_con(nome, "_linea.txt")) return genere::linea;
  if (finisce_con(nome, "-.txt")) return genere::treno;
  if (lingua == "scenario-train") return genere::treno;
  if (lingua == "scenario-route") return genere::linea;
  // riconosci_sorgente is the last resort, and any result other than treno counts as a route.
  return riconosci_sorgente(byte) == genere_sorgente::treno ? genere::treno : genere::linea;
}

struct documento_aperto {
  std::string uri;
  std::filesystem::path percorso;  // empty for a URI that names no file
  genere tipo = genere::linea;
  testo_sorgente testo;
  // Echoed in published diagnostics so the client can tell which edit they belong to.
  std::int64_t versione = 0;
};

// The two files checked together and what the check found.
struct analisi {
  // For a document with no file, its own side holds the URI turned into a path, so analisi_di and
  // dimentica can still find it.
  std::filesystem::path linea, treno;  // a missing partner is empty
  std::optional<testo_sorgente> testo_linea, testo_treno;
  esito_controllo esito;
  // When this is non-empty, pubblica adds an information diagnostic that quotes it on the opened
  // file.
  std::string compagno_mancante;  // why a file is checked alone
};

// Every line gets a CRLF, the last one included: {"a","b"} becomes "a\r\nb\r\n".
std::string testo_incorporato(std::span<const std::string_view> righe) {
  std::string out;
  for (const std::string_view r : righe) (out += r) += "\r\n";
  return out;
}

// The comparison is lexical only: "x/./a.txt" and "x/a.txt" give the same key, but symlinks are
// not resolved and case is not folded.
std::string chiave_percorso(const std::filesystem::path& p) { return utf8_of(p.lexically_normal()); }

// A partner on disk, as every command reads a source (at most limite_file
// bytes); nothing when it cannot be read.
std::optional<std::string> leggi_compagno(const std::filesystem::path& p) {
  try {
    return leggi_file(p);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The line kilometrage at a route position, from the compiled zones.
std::optional<double> chilometrica(const modello& m, double metri) {
  // Among zones zona_0..zona_2 that have a positive end and start at or before metri, the one
  // starting last wins. Its fine, less the distance walked into it, is the kilometrage. Example: a
  // zone with inizio 1000 and fine 5000, at metri 1300, gives 5000 − 300 = 4700.
  std::optional<double> migliore_inizio;
  std::optional<double> km;
  for (int v = voce::zona_0; v <= voce::zona_2; ++v) {
    const stazione& z = m.stazioni[static_cast<std::size_t>(v)];
    if (z.fine <= 0 || z.inizio > metri) continue;
    if (!migliore_inizio || z.inizio > *migliore_inizio) {
      migliore_inizio = z.inizio;
      km = z.fine - (metri - z.inizio);
    }
  }
  return km;
}

std::string luogo(const modello& m, double metri) {
  const auto k = chilometrica(m, metri);
  // Example: 1300 m inside the zone above gives "1300 m (" plus testo_chilometrica(4700) and ")".
  // Outside every zone it gives only "1300 m".
  return k ? fmt::format("{:.0f} m ({})", metri, testo_chilometrica(*k)) : fmt::format("{:.0f} m", metri);
}

// "1.0.0" of the program's "scenario-tool 1.0.0".
std::string versione() {
  const std::string_view v = program().version;
  // If there is no space, rfind returns npos, npos + 1 wraps to 0, and the whole string is
  // returned.
  return std::string(v.substr(v.rfind(' ') + 1));
}

std::string_view nome_chiave(chiave id) { return regola(id).scritture.front(); }

}  // namespace

// Holds all of the server's state. Every handler writes its output to uscite rather than returning
// it, so a request can also emit notifications.
struct server::stato {
  bool inizializzato = false;
  bool spento = false;
  bool finito = false;
  // Stays 1 unless exit follows shutdown; ricevi then sets it to 0.
  int uscita = 1;
  std::filesystem::path radice;
  // Filled from the "pairs" setting. compagno consults it before any name pattern.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> coppie;  // route, train
  std::map<std::string, documento_aperto> documenti;                            // by URI
  // The key is the route's path key and the train's path key joined by a newline; either side may
  // be empty.
  std::map<std::string, analisi> analisi_fatte;                                 // by route|train
  // Remembers where each file's diagnostics were last sent, so that a file published under a new
  // URI first has its old URI cleared.
  std::map<std::string, std::string> uri_pubblicati;                            // path -> URI last used

  // Cleared at the start of every ricevi and moved out at its end.
  std::vector<json> uscite;

  // ---- documents and pairs ----

  const documento_aperto* aperto_per_percorso(const std::filesystem::path& p) const {
    // Linear search. An empty path never matches, which keeps documents with no file out of path
    // lookups.
    if (p.empty()) return nullptr;
    const std::string k = chiave_percorso(p);
    for (const auto& [uri, d] : documenti) {
      if (!d.percorso.empty() && chiave_percorso(d.percorso) == k) return &d;
    }
    return nullptr;
  }

  documento_aperto& documento(const json& parametri) {
    // Throws invalid_params for a URI the client never opened, so every request handler that
    // starts here fails cleanly on unknown documents.
    const std::string uri = parametri.at("textDocument").at("uri").get<std::string>();
    const auto it = documenti.find(uri);
    if (it == documenti.end())
      throw errore_richiesta(codice_rpc::invalid_params, "the document " + uri + " is not open");
    return it->second;
  }

  std::optional<std::string> testo_di(const std::filesystem::path& p) const {
    // An open partner's buffer wins over the disk, so unsaved edits in the other half are what the
    // check sees.
    if (const documento_aperto* d = aperto_per_percorso(p)) return d->testo.byte();
    return leggi_compagno(p);
  }

  std::filesystem::path assoluto(const std::string& testo) const {
    std::filesystem::path p = path_from_utf8(testo);
    // Relative paths from the settings are joined to the workspace root; with no root they stay
    // relative to the process's working folder.
    if (p.is_relative() && !radice.empty()) p = radice / p;
    return p.lexically_normal();
  }

  // The partner of `d`: the pair a setting names, else the file beside it
  // that the scenario's name pattern pairs it with (an open one first).
  std::filesystem::path compagno(const documento_aperto& d, std::string& perche) const {
    // perche is filled on every path that returns an empty partner, and analizza stores it as
    // compagno_mancante.
    if (d.percorso.empty()) {
      perche = tr("the source is not a file, so no partner can be found beside it");
      return {};
    }
    const std::string k = chiave_percorso(d.percorso);
    // A pair from the settings matches only on the side of the document's own kind.
    for (const auto& [linea, treno] : coppie) {
      if (d.tipo == genere::linea && chiave_percorso(linea) == k) return treno;
      if (d.tipo == genere::treno && chiave_percorso(treno) == k) return linea;
    }
    const std::filesystem::path cartella = d.percorso.parent_path();
    const std::string nome = utf8_of(d.percorso.filename());
    if (d.tipo == genere::treno) {
      // Finds the last '_' at or before the '-' of "-.txt". Example: "tratta_12-.txt" is 14 bytes,
      // so the search starts at position 9 and finds '_' at 6, giving the route
      // "tratta_linea.txt". taglio > 0 rejects names that start with '_'.
      const std::size_t taglio = nome.size() >= 5 ? nome.rfind('_', nome.size() - 5) : std::string::npos;
      if (finisce_con(nome, "-.txt") && taglio != std::string::npos && taglio > 0) {
        const std::filesystem::path linea = cartella / path_from_utf8(nome.substr(0, taglio) + "_linea.txt");
        // A route that is open in the editor counts even when it does not yet exist on disk.
        if (aperto_per_percorso(linea) || std::filesystem::is_regular_file(linea)) return linea;
        perche = trf("no route source {} beside this train source", utf8_of(linea.filename()));
        return {};
      }
      perche = tr("the file's name does not follow the pattern ROUTE_TRAIN-.txt, which names its route source");
      return {};
    }
    if (!finisce_con(nome, "_linea.txt")) {
      perche = tr("the file's name does not follow the pattern ROUTE_linea.txt, which names its train sources");
      return {};
    }
    std::vector<std::filesystem::path> candidati;
    // The pair is accepted only when identita_dai_nomi finds an identity for the two names; a
    // throw counts as no match.
    const auto del_treno = [&](const std::filesystem::path& p) {
      try {
        return identita_dai_nomi(utf8_of(d.percorso), utf8_of(p)).has_value();
      } catch (const std::exception&) {
        return false;
      }
    };
    // Open train documents in the same folder are tried first, so a new, unsaved train source can
    // be picked.
    for (const auto& [uri, altro] : documenti) {
      if (altro.tipo == genere::treno && altro.percorso.parent_path() == cartella && del_treno(altro.percorso))
        candidati.push_back(altro.percorso);
    }
    if (candidati.empty()) {
      std::error_code ec;
      // The error_code overloads end the scan on an unreadable folder instead of throwing. The
      // folder is scanned only when no open candidate was found.
      for (std::filesystem::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
        if (finisce_con(utf8_of(it->path().filename()), "-.txt") && del_treno(it->path()))
          candidati.push_back(it->path());
      }
      // Sorting makes the chosen partner the first path in order, whatever order the directory
      // listing came back in.
      std::sort(candidati.begin(), candidati.end());
    }
    if (candidati.empty()) {
      perche = trf("no train source {}_TRAIN-.txt beside this route source",
                   nome.substr(0, nome.size() - std::string_view("_linea.txt").size()));
      return {};
    }
    return candidati.front();
  }

  // ---- the check ----

  analisi& analizza(const documento_aperto& d) {
    std::string perche;
    const std::filesystem::path altro = compagno(d, perche);
    analisi a;
    (d.tipo == genere::linea ? a.linea : a.treno) = d.percorso.empty() ? path_from_utf8(d.uri) : d.percorso;
    (d.tipo == genere::linea ? a.treno : a.linea) = altro;
    std::optional<std::string> byte_linea, byte_treno;
    (d.tipo == genere::linea ? byte_linea : byte_treno) = d.testo.byte();
    if (!altro.empty()) {
      (d.tipo == genere::linea ? byte_treno : byte_linea) = testo_di(altro);
      // An unreadable partner is dropped: its path is cleared, so it is treated as missing and the
      // embedded half is used below.
      if (!(d.tipo == genere::linea ? byte_treno : byte_linea)) {
        perche = trf("its partner {} cannot be read", utf8_of(altro));
        (d.tipo == genere::linea ? a.treno : a.linea).clear();
      }
    }
    a.compagno_mancante = perche;
    // With no partner of its own, a source is checked against the embedded
    // scenario's (the one authors start from): a source checked with none
    // would be told only that the other half is missing. Its findings are
    // not published, it being no file of the author's.
    std::optional<std::string>& mancante = d.tipo == genere::linea ? byte_treno : byte_linea;
    // This fills only the byte text. The analysis's path on that side stays empty, and that is
    // what keeps these findings out of pubblica and stessi_luoghi.
    if (!mancante) mancante = testo_incorporato(d.tipo == genere::linea ? righe_treno() : righe_linea());
    identita id = identita_incorporata();
    if (!a.linea.empty() && !a.treno.empty()) {
      try {
        // The identity is taken from the file names only when both halves are real files;
        // otherwise the embedded scenario's identity stays.
        if (auto dai_nomi = identita_dai_nomi(utf8_of(a.linea), utf8_of(a.treno))) id = *dai_nomi;
      } catch (const std::exception&) {
        // Two routes named: the check goes on under the embedded identity.
      }
    }
    // The byte text is Windows-1252 and is kept here in UTF-8, so positions in findings can be
    // mapped to lines of text.
    if (byte_linea) a.testo_linea.emplace(), a.testo_linea->sostituisci(utf8_da_1252(*byte_linea));
    if (byte_treno) a.testo_treno.emplace(), a.testo_treno->sostituisci(utf8_da_1252(*byte_treno));
    a.esito = controlla_sorgenti(id, false, {}, byte_linea, byte_treno);
    const std::string k = chiave_percorso(a.linea) + "\n" + chiave_percorso(a.treno);
    // The returned reference points into a std::map, so it stays valid until dimentica or a
    // settings change erases that entry.
    return analisi_fatte.insert_or_assign(k, std::move(a)).first->second;
  }

  // Uses the same limite_file that leggi_file applies when a command reads a source.
  static bool troppo_grande(const documento_aperto& d) { return d.testo.byte().size() > limite_file; }

  analisi& analisi_di(const documento_aperto& d) {
    // Requests on an oversized source fail with request_failed. controlla_e_pubblica reports the
    // same case as a diagnostic instead.
    if (troppo_grande(d)) throw errore_richiesta(codice_rpc::request_failed, "the source is too large to be checked");
    const std::string k = d.percorso.empty() ? d.uri : chiave_percorso(d.percorso);
    // Reuses any cached analysis that holds this document on its own side, whichever partner it
    // was made with; otherwise it runs a new check.
    for (auto& [chiave, a] : analisi_fatte) {
      if ((d.tipo == genere::linea ? chiave_percorso(a.linea) : chiave_percorso(a.treno)) == k) return a;
    }
    return analizza(d);
  }

  void dimentica(const documento_aperto& d) {
    const std::string k = d.percorso.empty() ? d.uri : chiave_percorso(d.percorso);
    // Drops every analysis that names this file on either side, so a partner's cached pair is also
    // rechecked after an edit.
    std::erase_if(analisi_fatte, [&](const auto& voce) {
      return chiave_percorso(voce.second.linea) == k || chiave_percorso(voce.second.treno) == k;
    });
  }

  // ---- diagnostics ----

  static const testo_sorgente* testo_del_file(const analisi& a, luogo_errore::sorgente f) {
    if (f == luogo_errore::sorgente::linea) return a.testo_linea ? &*a.testo_linea : nullptr;
    if (f == luogo_errore::sorgente::treno) return a.testo_treno ? &*a.testo_treno : nullptr;
    return nullptr;
  }

  // The file a finding belongs to: one that names none is told on the
  // route source, or on the train source when the route is missing.
  static luogo_errore::sorgente file_del_punto(const analisi& a, const punto_sorgente& p) {
    // Example: a finding with no file goes to the route when the route text exists, and otherwise
    // to the train.
    if (p.file != luogo_errore::sorgente::nessuna) return p.file;
    return a.testo_linea ? luogo_errore::sorgente::linea : luogo_errore::sorgente::treno;
  }

  static json intervallo_di(const analisi& a, const punto_sorgente& p) {
    const testo_sorgente* t = testo_del_file(a, file_del_punto(a, p));
    if (p.riga <= 0) {
      const auto lunga = t ? static_cast<std::int64_t>(t->riga(0).size()) : 0;
      return intervallo(0, 0, 0, lunga);
    }
    const std::int64_t riga = p.riga - 1;
    const auto lunga = t ? static_cast<std::int64_t>(t->riga(static_cast<std::size_t>(riga)).size()) : 0;
    if (p.colonna <= 0) return intervallo(riga, 0, riga, lunga);
    const std::int64_t inizio = p.colonna - 1;
    // If the column lies past the end of the line, the range stays empty at that column rather
    // than running backwards.
    const std::int64_t fine = p.lunghezza > 0 ? inizio + p.lunghezza : std::max(lunga, inizio);
    return intervallo(riga, inizio, riga, fine);
  }

  std::string uri_di(const std::filesystem::path& p) const {
    // A file that is open uses the client's own URI spelling, so its diagnostics attach to the
    // open editor.
    if (const documento_aperto* d = aperto_per_percorso(p)) return d->uri;
    return uri_da_percorso(p);
  }

  json diagnostica(const analisi& a, const rilievo& r) const {
    json d;
    d["range"] = intervallo_di(a, r.dove);
    // Errors map to 1 and warnings to 2; every other level is shown as information (3).
    d["severity"] = r.livello == gravita::errore ? 1 : r.livello == gravita::avviso ? 2 : 3;
    d["source"] = "scenario";
    // An explicit code wins over the code taken from the warning's name.
    if (r.codice) {
      d["code"] = *r.codice;
    } else if (r.avviso) {
      d["code"] = std::string(avviso_di(*r.avviso).nome);
    }
    std::string messaggio = utf8_da_1252(r.messaggio);
    if (r.aiuto) messaggio += "\nhelp: " + utf8_da_1252(*r.aiuto);
    d["message"] = messaggio;
    if (!r.note.empty()) {
      json note = json::array();
      for (const nota_rilievo& n : r.note) {
        // A note with no file follows the same rule as a finding: the route when it exists,
        // otherwise the train.
        const std::filesystem::path& p = file_del_punto(a, n.dove) == luogo_errore::sorgente::linea ? a.linea : a.treno;
        note.push_back({{"location", {{"uri", uri_di(p)}, {"range", intervallo_di(a, n.dove)}}},
                        {"message", utf8_da_1252(n.messaggio)}});
      }
      d["relatedInformation"] = note;
    }
    return d;
  }

  // U+FFFD stands for a byte that was not valid UTF-8. A character above U+FFFF takes two UTF-16
  // units, matching the utf-16 positionEncoding announced in initialize. Example: U+1F600 is named
  // "U+1F600" and marked 2 units wide.
  static json diagnostica_estraneo(posizione p, char32_t c) {
    const std::string nome = c == 0xFFFD ? std::string(tr("a byte that is not UTF-8"))
                                         : fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
    return {{"range", intervallo(p.riga, p.carattere, p.riga, p.carattere + (c > 0xFFFF ? 2 : 1))},
            {"severity", 1},
            {"source", "scenario"},
            {"code", "encoding"},
            {"message", trf("{} cannot be saved in Windows-1252, the code page of the sources; the check reads it "
                            "as \"?\"",
                            nome)}};
  }

  void pubblica(const analisi& a) {
    // A report is built for each side that has a path, including a partner read from disk that the
    // user has not opened.
    for (const auto f : {luogo_errore::sorgente::linea, luogo_errore::sorgente::treno}) {
      const std::filesystem::path& p = f == luogo_errore::sorgente::linea ? a.linea : a.treno;
      if (p.empty()) continue;
      const documento_aperto* d = aperto_per_percorso(p);
      // A document with no file is found by its URI, which analizza stored as its path.
      if (!d) {
        for (const auto& [uri, doc] : documenti) {
          if (doc.percorso.empty() && path_from_utf8(uri) == p) d = &doc;
        }
      }
      json elenco = json::array();
      for (const rilievo& r : a.esito.rilievi) {
        if (file_del_punto(a, r.dove) == f) elenco.push_back(diagnostica(a, r));
      }
      // Encoding findings and the missing-partner notice come from the editor buffer, so they are
      // added only for an open document.
      if (d) {
        for (const auto& [pos, c] : d->testo.estranei()) elenco.push_back(diagnostica_estraneo(pos, c));
        if (!a.compagno_mancante.empty()) {
          elenco.push_back(
              {{"range", intervallo(0, 0, 0, 0)},
               {"severity", 3},
               {"source", "scenario"},
               {"code", "no-partner"},
               {"message", a.linea.empty() ? trf("Checked against the embedded scenario's route source: {}. Name the "
                                                 "pair in the server's settings (\"pairs\").",
                                                 a.compagno_mancante)
                                           : trf("Checked against the embedded scenario's train source: {}. Name the "
                                                 "pair in the server's settings (\"pairs\").",
                                                 a.compagno_mancante)}});
        }
      }
      const std::string uri = d ? d->uri : uri_da_percorso(p);
      const std::string k = chiave_percorso(p);
      // When a file was last published under a different URI, an empty list is sent there first so
      // the old findings do not linger.
      if (const auto vecchio = uri_pubblicati.find(k); vecchio != uri_pubblicati.end() && vecchio->second != uri)
        uscite.push_back(
            notifica("textDocument/publishDiagnostics", {{"uri", vecchio->second}, {"diagnostics", json::array()}}));
      uri_pubblicati[k] = uri;
      json parametri{{"uri", uri}, {"diagnostics", std::move(elenco)}};
      // The version is sent only for an open document; a file read from disk has none.
      if (d) parametri["version"] = d->versione;
      uscite.push_back(notifica("textDocument/publishDiagnostics", std::move(parametri)));
    }
  }

  void controlla_e_pubblica(const documento_aperto& d) {
    // The cache is cleared even when the source is too large, so no later request can reuse a
    // check of older text.
    dimentica(d);
    if (troppo_grande(d)) {
      // As compile refuses such a source, the server does not check it.
      json diagnostica{{"range", intervallo(0, 0, 0, 0)},
                       {"severity", 1},
                       {"source", "scenario"},
                       {"code", "too-large"},
                       {"message", trf("The source holds {} bytes, more than the {} bytes a source may hold: "
                                       "it is not checked",
                                       d.testo.byte().size(), limite_file)}};
      // Only this document's URI gets the error; its partner's earlier diagnostics are left as
      // they were.
      uscite.push_back(
          notifica("textDocument/publishDiagnostics",
                   {{"uri", d.uri}, {"version", d.versione}, {"diagnostics", json::array({diagnostica})}}));
      return;
    }
    pubblica(analizza(d));
  }

  // ---- what a line becomes ----

  static luogo_errore::sorgente file_di(const documento_aperto& d) {
    return d.tipo == genere::linea ? luogo_errore::sorgente::linea : luogo_errore::sorgente::treno;
  }

  // The cells the objects of line `riga` (from 0) stand on.
  static std::vector<std::pair<std::int64_t, const oggetto_posato*>> oggetti_della_riga(const analisi& a,
                                                                                        luogo_errore::sorgente f,
                                                                                        std::int64_t riga) {
    std::vector<std::pair<std::int64_t, const oggetto_posato*>> out;
    // Finding lines count from 1, hence riga + 1.
    for (const auto& [cella, o] : a.esito.oggetti) {
      if (o.dove.file == f && o.dove.riga == riga + 1) out.emplace_back(cella, &o);
    }
    return out;
  }

  // The train's speed at `metri`: its own limit and the slowdowns over it.
  static std::string velocita_a(const analisi& a, double metri) {
    const modello& m = a.esito.m;
    if (!m.percorso || metri < 0) return {};
    // Example: with a velocita of 24 the limit is 120 km/h, because cells store speed in steps of
    // 5.
    const auto cella = static_cast<std::size_t>(metri / metri_cella);
    if (cella >= m.percorso->size()) return {};
    const int limite = (*m.percorso)[cella].velocita * 5;
    int efficace = limite;
    std::int64_t per = 0;  // the slowdown's line, from 1; 0 none
    if (a.testo_treno) {
      for (const riga_sorgente& r : leggi_righe(*a.testo_treno, true)) {
        if (r.id != chiave::rallentamento) continue;
        const auto x = r.numero_campo(1), v = r.numero_campo(2), l = r.numero_campo(3);
        // A slowdown line has its start in field 1, its speed in field 2 and its length in field
        // 3, and covers [start, start + length). The lowest speed wins. Example: at 1200 m, a
        // slowdown "1000, 60, 500" turns 120 into 60 km/h and records its line.
        if (x && v && l && *x <= metri && metri < *x + *l && *v < efficace) {
          efficace = static_cast<int>(*v);
          per = static_cast<std::int64_t>(r.numero) + 1;
        }
      }
    }
    if (limite == 0) return {};
    if (efficace == limite) return trf("speed there: {} km/h", limite);
    if (per > 0)
      return trf("speed there: {} km/h (slowdown of line {}), the train's limit {} km/h", efficace, per, limite);
    return trf("speed there: {} km/h, the train's limit {} km/h", efficace, limite);
  }

  // Each part becomes a paragraph of markdown; the hover's range is always the whole line.
  json hover(const json& parametri) {
    const documento_aperto& d = documento(parametri);
    const auto riga = parametri.at("position").at("line").get<std::int64_t>();
    // A line outside the text gets a null result, which the protocol reads as "no hover".
    if (riga < 0 || static_cast<std::size_t>(riga) >= d.testo.righe()) return nullptr;
    const analisi& a = analisi_di(d);
    const std::vector<riga_sorgente> righe = leggi_righe(d.testo, d.tipo == genere::treno);
    const riga_sorgente& r = righe[static_cast<std::size_t>(riga)];
    if (r.campi.empty()) return nullptr;
    std::vector<std::string> parti;
    const modello& m = a.esito.m;
    if (r.intestazione) {
      parti.push_back(trf("section **{}**", utf8_da_1252(r.campi.front().testo)));
    } else if (r.id) {
      std::string valori;
      const auto nomi = nomi_campi(*r.id);
      // Field 0 is the key, so name i goes with field i + 1. The pairing stops at whichever list
      // ends first.
      for (std::size_t i = 0; i < nomi.size() && i + 1 < r.campi.size(); ++i) {
        valori += fmt::format("{}{} {}", i ? " · " : "", nomi[i], utf8_da_1252(r.campi[i + 1].testo));
      }
      parti.push_back(fmt::format("**{}**: {}", nome_chiave(*r.id), valori));
      const bool generale = regola(*r.id).parte == parte_sorgente::generale;
      // The position is not shown for general keys or for the four keys listed, whose first value
      // is not a place on the route.
      if (const auto p = r.numero_campo(1); p && !generale && r.id != chiave::orologio && r.id != chiave::vetture &&
                                            r.id != chiave::massa_frenata && r.id != chiave::sabbia) {
        parti.push_back(trf("at {}", luogo(m, static_cast<double>(*p))));
        if (const std::string v = velocita_a(a, static_cast<double>(*p)); !v.empty()) parti.push_back(v);
      }
    } else {
      parti.push_back(trf("the key \"{}\" is none the compile reads here: the line is passed over",
                          utf8_da_1252(r.campi.front().testo)));
    }
    const auto oggetti = oggetti_della_riga(a, file_di(d), riga);
    if (!oggetti.empty()) {
      // The first and last cells are taken from the front and back of the object list. The span
      // runs from the start of the first cell to the start of the cell after the last one.
      const std::int64_t prima = oggetti.front().first, ultima = oggetti.back().first;
      const std::string da = luogo(m, metri_inizio_cella(prima));
      const std::string fino = luogo(m, metri_inizio_cella(ultima + 1));
      std::string cosa = prima == ultima ? trf("placed on cell {} ({} to {})", prima, da, fino)
                                         : trf("placed on cells {}–{} ({} to {})", prima, ultima, da, fino);
      std::set<std::string> tipi;
      for (const auto& [c, o] : oggetti) tipi.insert(utf8_da_1252(o->cosa));
      std::string elenco;
      for (const std::string& t : tipi) elenco += (elenco.empty() ? "" : ", ") + t;
      parti.push_back(cosa + ": " + elenco);
      // Only the first of these cells that holds something other than nulla has its stored values
      // shown.
      for (const auto& [c, o] : oggetti) {
        if (!m.percorso || static_cast<std::size_t>(c) >= m.percorso->size()) continue;
        const cella& x = (*m.percorso)[static_cast<std::size_t>(c)];
        if (x.tipo == tipo_cella::nulla) continue;
        parti.push_back(trf("cell {} stores type {}, values {} {} {} {}, tempo {}", c, x.tipo, x.valore1, x.valore2,
                            x.valore3, x.valore4, x.tempo));
        break;
      }
    }
    // A station's name is its 18th field (index 17). Table entries are matched by name alone, and
    // the first match is shown.
    if (r.id == chiave::stazione && r.campi.size() >= 18) {
      for (std::size_t v = 0; v < numero_stazioni; ++v) {
        const stazione& s = m.stazioni[v];
        if (!e_stazione(s) || s.nome != r.campi[17].testo) continue;
        // The time is in seconds: 3725 is shown as 1:02:05.
        parti.push_back(s.orario ? trf("table entry {}: type {}, zone {} to {}, stop {}, time {}:{:02}:{:02}", v,
                                       s.tipo, luogo(m, s.inizio), luogo(m, s.fine), s.sosta, s.orario / 3600,
                                       s.orario / 60 % 60, s.orario % 60)
                                 : trf("table entry {}: type {}, zone {} to {}, stop {}", v, s.tipo, luogo(m, s.inizio),
                                       luogo(m, s.fine), s.sosta));
        break;
      }
    }
    std::string testo;
    for (const std::string& p : parti) testo += (testo.empty() ? "" : "\n\n") + p;
    const auto lunga = static_cast<std::int64_t>(d.testo.riga(static_cast<std::size_t>(riga)).size());
    return {{"contents", {{"kind", "markdown"}, {"value", testo}}}, {"range", intervallo(riga, 0, riga, lunga)}};
  }

  // ---- outline ----

  json simboli(const json& parametri) {
    const documento_aperto& d = documento(parametri);
    const std::vector<riga_sorgente> righe = leggi_righe(d.testo, d.tipo == genere::treno);
    const analisi& a = analisi_di(d);
    json out = json::array();
    // It always points at the last element of out. out grows only when a new header is pushed, and
    // the pointer is reset right after that push, so the pointer stays valid.
    json* sezione = nullptr;
    const auto simbolo = [&](const riga_sorgente& r, std::string nome, std::string dettaglio, int tipo) {
      const auto lunga = static_cast<std::int64_t>(d.testo.riga(r.numero).size());
      const auto n = static_cast<std::int64_t>(r.numero);
      const campo_riga& k = r.campi.front();
      return json{
          {"name", nome.empty() ? std::string(tr("(unnamed)")) : nome},
          {"detail", dettaglio},
          {"kind", tipo},
          {"range", intervallo(n, 0, n, lunga)},
          {"selectionRange", intervallo(n, static_cast<std::int64_t>(k.inizio), n, static_cast<std::int64_t>(k.fine))},
          {"children", json::array()}};
    };
    for (const riga_sorgente& r : righe) {
      if (r.campi.empty()) continue;
      if (r.intestazione) {
        out.push_back(simbolo(r, utf8_da_1252(r.campi.front().testo), "", 3));
        sezione = &out.back();
        continue;
      }
      if (!r.id) continue;
      const auto p = r.numero_campo(1);
      const std::string dove = p ? luogo(a.esito.m, static_cast<double>(*p)) : std::string();
      json s;
      // Symbol kinds are LSP numbers: 19 Object, 24 Event, 14 Constant, 8 Field and 7 Property.
      switch (*r.id) {
        case chiave::stazione:
          s = simbolo(r, utf8_da_1252(r.campi.size() >= 18 ? r.campi[17].testo : std::string()), dove, 19);
          break;
        case chiave::segnale:
          s = simbolo(r, trf("signal {}", dove), "", 24);
          break;
        case chiave::rallentamento:
          s = simbolo(r, trf("slowdown {} km/h", r.numero_campo(2).value_or(0)), dove, 14);
          break;
        case chiave::curva:
          s = simbolo(r, utf8_da_1252(r.campi.front().testo) + " " + dove, "", 8);
          break;
        case chiave::indicatori_v_max:
        case chiave::cartello_indicatore:
          s = simbolo(r, std::string(nome_chiave(*r.id)) + " " + dove, "", 24);
          break;
        default:
          s = simbolo(r, utf8_da_1252(r.campi.front().testo), dove, 7);
      }
      if (sezione) {
        (*sezione)["children"].push_back(std::move(s));
        // The section spans its lines.
        (*sezione)["range"]["end"] =
            punto(static_cast<std::int64_t>(r.numero), static_cast<std::int64_t>(d.testo.riga(r.numero).size()));
      } else {
        out.push_back(std::move(s));
      }
    }
    return out;
  }

  // ---- completion ----

  json completamento(const json& parametri) {
    const documento_aperto& d = documento(parametri);
    const auto riga = parametri.at("position").at("line").get<std::int64_t>();
    const auto carattere = parametri.at("position").at("character").get<std::int64_t>();
    // A negative line is clamped to 0 and the character is clamped to the line's length, so the
    // cut below never goes past the text.
    const std::string_view testo = d.testo.riga(static_cast<std::size_t>(std::max<std::int64_t>(riga, 0)));
    const std::size_t fino = std::min(static_cast<std::size_t>(std::max<std::int64_t>(carattere, 0)), testo.size());
    const std::string_view prima = testo.substr(0, fino);
    json elenco = json::array();
    // Keys start a line: after a comma there is nothing to complete.
    if (prima.find(',') != std::string_view::npos) return elenco;
    // The edit replaces from the first non-blank character up to the cursor; on a blank prefix it
    // is an empty range at the cursor.
    const std::size_t inizio =
        prima.find_first_not_of(" \t") == std::string_view::npos ? fino : prima.find_first_not_of(" \t");
    const json sostituito = intervallo(riga, static_cast<std::int64_t>(inizio), riga, static_cast<std::int64_t>(fino));
    const bool treno = d.tipo == genere::treno;
    std::vector<parte_sorgente> parti =
        treno ? std::vector{parte_sorgente::treno} : std::vector{parte_sorgente::generale, parte_sorgente::sezioni};
    for (const parte_sorgente parte : parti) {
      for (const regola_chiave& k : regole(parte)) {
        const auto nomi = nomi_campi(k.id);
        for (const std::string_view scritta : k.scritture) {
          std::string snippet(scritta);
          std::string dettaglio;
          for (std::size_t i = 0; i < nomi.size(); ++i) {
            // fmt's "{{" and "}}" give literal braces. Example: a spelling "K" with names {a, b}
            // becomes "K,    ${1:a},    ${2:b}", which tab moves through.
            snippet += fmt::format(",    ${{{}:{}}}", i + 1, nomi[i]);
            dettaglio += (i ? ", " : "") + std::string(nomi[i]);
          }
          elenco.push_back({{"label", std::string(scritta)},
                            {"kind", 14},
                            {"detail", dettaglio},
                            {"insertTextFormat", 2},
                            {"textEdit", {{"range", sostituito}, {"newText", snippet}}}});
        }
      }
    }
    for (const std::string_view intestazione : intestazioni(treno)) {
      elenco.push_back({{"label", std::string(intestazione)},
                        {"kind", 9},
                        {"detail", tr("section header")},
                        {"textEdit", {{"range", sostituito}, {"newText", std::string(intestazione)}}}});
    }
    return elenco;
  }

  // ---- quick fixes ----

  json azioni(const json& parametri) {
    const documento_aperto& d = documento(parametri);
    const auto da = parametri.at("range").at("start").at("line").get<std::int64_t>();
    const auto a_riga = parametri.at("range").at("end").at("line").get<std::int64_t>();
    const analisi& a = analisi_di(d);
    json out = json::array();
    for (const rilievo& r : a.esito.rilievi) {
      if (!r.fix || file_del_punto(a, r.fix->dove) != file_di(d)) continue;
      const std::int64_t riga = r.fix->dove.riga - 1;
      if (riga < da || riga > a_riga) continue;
      const std::string nuovo = utf8_da_1252(r.fix->testo);
      const std::int64_t col = std::max(r.fix->dove.colonna - 1, 0);
      const json modifica{{"range", intervallo(riga, col, riga, col + std::max(r.fix->dove.lunghezza, 0))},
                          {"newText", nuovo}};
      out.push_back({{"title", trf("Replace with \"{}\"", nuovo)},
                     {"kind", "quickfix"},
                     {"isPreferred", true},
                     {"diagnostics", json::array({diagnostica(a, r)})},
                     {"edit", {{"changes", {{d.uri, json::array({modifica})}}}}}});
    }
    return out;
  }

  // ---- the same place in the other source ----

  // The stretch of route a line speaks of, in metres: a curve or a
  // slowdown its length, a profile line up to the next line of its key, a
  // station its zone in the table, a board or a signal its point.
  static std::optional<std::pair<double, double>> tratto(const analisi& a, const std::vector<riga_sorgente>& righe,
                                                         std::size_t i) {
    const riga_sorgente& r = righe[i];
    if (!r.id) return std::nullopt;
    const auto f1 = r.numero_campo(1), f2 = r.numero_campo(2), f3 = r.numero_campo(3);
    if (!f1) return std::nullopt;
    const auto p = static_cast<double>(*f1);
    switch (*r.id) {
      case chiave::curva:
        return std::pair{p, p + static_cast<double>(f2.value_or(0))};
      case chiave::montagna:
        // For montagna, field 2 is an end position and not a length; when it is absent the stretch
        // is a single point.
        return std::pair{p, static_cast<double>(f2.value_or(*f1))};
      case chiave::rallentamento:
        return std::pair{p, p + static_cast<double>(f3.value_or(0))};
      case chiave::pendenza:
      case chiave::aderenza:
      case chiave::velocita: {
        // A profile line lasts until the next line with the same key and a numeric start; the last
        // one runs to the route's total length.
        double fine = a.esito.m.lunghezza_totale;
        for (std::size_t j = i + 1; j < righe.size(); ++j) {
          if (righe[j].id == r.id && righe[j].numero_campo(1)) {
            fine = static_cast<double>(*righe[j].numero_campo(1));
            break;
          }
        }
        return std::pair{p, fine};
      }
      case chiave::stazione: {
        for (const stazione& s : a.esito.m.stazioni) {
          if (e_stazione(s) && r.campi.size() >= 18 && s.nome == r.campi[17].testo && s.posizione == *f1)
            return std::pair{static_cast<double>(s.inizio), static_cast<double>(s.fine)};
        }
        // A station not in the table falls back to a window centred on its position with field 3
        // as its width: 1000 with field 3 of 200 gives 900 to 1100.
        const double mezza = static_cast<double>(f3.value_or(0)) / 2;
        return std::pair{p - mezza, p + mezza};
      }
      case chiave::segnale:
      case chiave::abbattimento:
      case chiave::indicatori_v_max:
      case chiave::cartello_indicatore:
        return std::pair{p, p};
      default:
        return std::nullopt;  // the general lines stand for no place
    }
  }

  // The lines whose stretch meets the stretch of line `riga` of `d`: those of
  // the other source (definition), or of both (references).
  json stessi_luoghi(const json& parametri, bool anche_questo) {
    const documento_aperto& d = documento(parametri);
    const auto riga = parametri.at("position").at("line").get<std::int64_t>();
    const analisi& a = analisi_di(d);
    json out = json::array();
    // The analysis is run before this bounds check, so even an out-of-range line fails on an
    // oversized source.
    if (riga < 0 || static_cast<std::size_t>(riga) >= d.testo.righe()) return out;
    const std::vector<riga_sorgente> queste = leggi_righe(d.testo, d.tipo == genere::treno);
    const auto qui = tratto(a, queste, static_cast<std::size_t>(riga));
    if (!qui) return out;
    for (const auto f : {luogo_errore::sorgente::linea, luogo_errore::sorgente::treno}) {
      const bool stesso = f == file_di(d);
      if (stesso && !anche_questo) continue;
      const testo_sorgente* t = stesso ? &d.testo : testo_del_file(a, f);
      const std::filesystem::path& percorso = f == luogo_errore::sorgente::linea ? a.linea : a.treno;
      // A missing partner, or the embedded one (whose path is empty), is skipped, so results never
      // point into text the user does not have.
      if (!t || percorso.empty()) continue;
      const std::vector<riga_sorgente> righe = stesso ? queste : leggi_righe(*t, f == luogo_errore::sorgente::treno);
      for (std::size_t i = 0; i < righe.size(); ++i) {
        const auto li = tratto(a, righe, i);
        // Points meet what covers them; a stretch ending where another
        // begins does not meet it.
        const bool incontra = li && li->first <= qui->second && qui->first <= li->second &&
                              !(li->second == qui->first && li->first < li->second) &&
                              !(qui->second == li->first && qui->first < qui->second);
        if (!incontra) continue;
        const auto n = static_cast<std::int64_t>(i);
        out.push_back({{"uri", stesso ? d.uri : uri_di(percorso)},
                       {"range", intervallo(n, 0, n, static_cast<std::int64_t>(t->riga(i).size()))}});
      }
    }
    return out;
  }

  // ---- formatting ----

  json formatta(const json& parametri) {
    const documento_aperto& d = documento(parametri);
    // Characters that cannot be saved in Windows-1252 would change in the round trip through
    // bytes, so formatting is refused before it starts.
    if (!d.testo.estranei().empty()) {
      uscite.push_back(notifica(
          "window/showMessage",
          {{"type", 2}, {"message", tr("Not formatted: the text holds characters Windows-1252 cannot hold.")}}));
      return json::array();
    }
    // With its partner, a source with an error of its own is left as it is.
    const analisi& a = analisi_di(d);
    const bool treno = d.tipo == genere::treno;
    const std::optional<testo_sorgente>& altro = treno ? a.testo_linea : a.testo_treno;
    std::optional<std::string_view> altra;
    // The partner's bytes are passed only when the partner is a real file; the embedded half is
    // not given to the formatter.
    if (altro && !(treno ? a.linea : a.treno).empty()) altra = altro->byte();
    const esito_formato f =
        formatta_sorgente(d.testo.byte(), treno ? tipo_sorgente::treno : tipo_sorgente::linea, altra);
    if (f.rifiuto) {
      // The reason may quote the source's bytes: Windows-1252, as the source.
      uscite.push_back(notifica("window/showMessage",
                                {{"type", 2}, {"message", trf("Not formatted: {}", utf8_da_1252(*f.rifiuto))}}));
      return json::array();
    }
    if (!f.cambiato) return json::array();
    const posizione fine = d.testo.posizione_di(d.testo.byte().size());
    return json::array({{{"range", intervallo(0, 0, fine.riga, fine.carattere)}, {"newText", utf8_da_1252(f.testo)}}});
  }

  // ---- the messages ----

  json inizializza(const json& parametri) {
    if (parametri.contains("rootUri") && parametri["rootUri"].is_string()) {
      if (auto p = percorso_da_uri(parametri["rootUri"].get<std::string>())) radice = *p;
    }
    if (parametri.contains("initializationOptions")) leggi_impostazioni(parametri["initializationOptions"]);
    inizializzato = true;
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"hoverProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", {{"triggerCharacters", json::array({"["})}}},
              {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentFormattingProvider", true}}},
            {"serverInfo", {{"name", "scenario-tool"}, {"version", versione()}}}};
  }

  // {"pairs": [{"route": "a_linea.txt", "train": "a_1-.txt"}]}, paths
  // relative to the workspace's folder.
  void leggi_impostazioni(const json& o) {
    // With no "pairs" array the current pairs are kept; otherwise the list is replaced as a whole.
    if (!o.is_object() || !o.contains("pairs") || !o["pairs"].is_array()) return;
    coppie.clear();
    for (const json& c : o["pairs"]) {
      if (!c.is_object() || !c.contains("route") || !c.contains("train") || !c["route"].is_string() ||
          !c["train"].is_string())
        throw errore_richiesta(codice_rpc::invalid_params, "each pair names a \"route\" and a \"train\" file");
      coppie.emplace_back(assoluto(c["route"].get<std::string>()), assoluto(c["train"].get<std::string>()));
    }
  }

  void apri(const json& parametri) {
    const json& t = parametri.at("textDocument");
    documento_aperto d;
    d.uri = t.at("uri").get<std::string>();
    if (auto p = percorso_da_uri(d.uri)) d.percorso = *p;
    // The document is replaced wholesale on a repeated open of the same URI.
    d.versione = t.value("version", 0);
    d.testo.sostituisci(t.at("text").get<std::string>());
    d.tipo =
        genere_di(d.percorso.empty() ? path_from_utf8(d.uri) : d.percorso, t.value("languageId", ""), d.testo.byte());
    const std::string uri = d.uri;
    // The document has just been moved into the map, so it is checked through the map's copy.
    documenti.insert_or_assign(uri, std::move(d));
    controlla_e_pubblica(documenti.at(uri));
  }

  void cambia(const json& parametri) {
    documento_aperto& d = documento(parametri);
    // Changes apply in the order given, each against the text left by the one before. A change
    // with no range replaces the whole text.
    for (const json& c : parametri.at("contentChanges")) {
      const std::string testo = c.at("text").get<std::string>();
      if (!c.contains("range")) {
        d.testo.sostituisci(testo);
        continue;
      }
      const json& r = c.at("range");
      d.testo.modifica(
          {r.at("start").at("line").get<std::int64_t>(), r.at("start").at("character").get<std::int64_t>()},
          {r.at("end").at("line").get<std::int64_t>(), r.at("end").at("character").get<std::int64_t>()}, testo);
    }
    // If the client sends no version, the previous one is kept.
    d.versione = parametri.at("textDocument").value("version", d.versione);
    controlla_e_pubblica(d);
  }

  // Closing clears the file's diagnostics and forgets its cached checks.
  void chiudi(const json& parametri) {
    const std::string uri = parametri.at("textDocument").at("uri").get<std::string>();
    const auto it = documenti.find(uri);
    if (it == documenti.end()) return;
    dimentica(it->second);
    const std::string k = it->second.percorso.empty() ? uri : chiave_percorso(it->second.percorso);
    documenti.erase(it);
    // A closed file's findings go with it; the file on disk is what its
    // partner is checked against from now on.
    uscite.push_back(notifica("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}}));
    uri_pubblicati.erase(k);
    // Each open document whose partner is the closed file is rechecked, and it now reads that file
    // from disk.
    for (const auto& [u, altro] : documenti) {
      std::string perche;
      if (chiave_percorso(compagno(altro, perche)) == k) controlla_e_pubblica(altro);
    }
  }

  void salvato(const json& parametri) {
    // A partner saved outside the editor may have changed on disk: check again.
    const std::string uri = parametri.at("textDocument").at("uri").get<std::string>();
    // Only an open document is rechecked, and its partner is read again from the buffer or from
    // disk.
    if (const auto it = documenti.find(uri); it != documenti.end()) controlla_e_pubblica(it->second);
  }

  // nullopt means "unknown method", which ricevi answers with method_not_found.
  std::optional<json> richiesta(const std::string& metodo, const json& parametri) {
    if (metodo == "textDocument/hover") return hover(parametri);
    if (metodo == "textDocument/documentSymbol") return simboli(parametri);
    if (metodo == "textDocument/completion") return completamento(parametri);
    if (metodo == "textDocument/codeAction") return azioni(parametri);
    if (metodo == "textDocument/definition") return stessi_luoghi(parametri, false);
    if (metodo == "textDocument/references") return stessi_luoghi(parametri, true);
    if (metodo == "textDocument/formatting") return formatta(parametri);
    return std::nullopt;
  }

  void notifica_ricevuta(const std::string& metodo, const json& parametri) {
    if (metodo == "textDocument/didOpen") return apri(parametri);
    if (metodo == "textDocument/didChange") return cambia(parametri);
    if (metodo == "textDocument/didClose") return chiudi(parametri);
    if (metodo == "textDocument/didSave") return salvato(parametri);
    if (metodo == "workspace/didChangeConfiguration") {
      if (parametri.contains("settings") && parametri["settings"].is_object()) {
        const json& s = parametri["settings"];
        // Settings may come nested under "scenario" or bare. A bad pair throws, ricevi drops the
        // error because this is a notification, and the cache is then left as it was.
        leggi_impostazioni(s.contains("scenario") ? s["scenario"] : s);
        analisi_fatte.clear();
        for (const auto& [uri, d] : documenti) controlla_e_pubblica(d);
      }
    }
    // Any other notification ("$/..." among them) is one the server may ignore.
  }
};

server::server() : s_(std::make_unique<stato>()) {}
server::~server() = default;
bool server::finito() const { return s_->finito; }
int server::uscita() const { return s_->uscita; }

// The id is null because the message could not be read far enough to find one.
json server::errore_lettura(int codice, const std::string& motivo) { return risposta_errore(nullptr, codice, motivo); }

std::vector<json> server::ricevi(const json& m) {
  stato& s = *s_;
  s.uscite.clear();
  // Rejects anything that is not an object with jsonrpc "2.0" and at least a method or an id; the
  // error echoes the id when there is one.
  if (!m.is_object() || m.value("jsonrpc", "") != "2.0" || (!m.contains("method") && !m.contains("id"))) {
    s.uscite.push_back(risposta_errore(m.is_object() && m.contains("id") ? m["id"] : json(nullptr),
                                       codice_rpc::invalid_request, "not a JSON-RPC 2.0 message"));
    return std::move(s.uscite);
  }
  // A message with an id and no method is a client's reply, and it is ignored because this server
  // never sends requests.
  if (!m.contains("method")) return {};  // an answer to a request of ours: none are sent
  const json id = m.contains("id") ? m["id"] : json();
  const bool e_richiesta = m.contains("id");
  // Only integer and string ids are accepted; a fractional or null id is refused.
  if (e_richiesta && !(id.is_number_integer() || id.is_string())) {
    s.uscite.push_back(risposta_errore(nullptr, codice_rpc::invalid_request, "a request's id is a number or a string"));
    return std::move(s.uscite);
  }
  if (!m["method"].is_string()) {
    if (e_richiesta) s.uscite.push_back(risposta_errore(id, codice_rpc::invalid_request, "the method is not a string"));
    return std::move(s.uscite);
  }
  const std::string metodo = m["method"].get<std::string>();
  const json parametri = m.contains("params") ? m["params"] : json::object();
  std::vector<json> risultato;
  try {
    // exit is handled before the initialize and shutdown checks, so it always ends the server. The
    // exit code is 0 only if shutdown came first.
    if (metodo == "exit") {
      s.finito = true;
      s.uscita = s.spento ? 0 : 1;
      return {};
    }
    // Before initialize, requests get -32002 and notifications are dropped without a reply.
    if (!s.inizializzato && metodo != "initialize") {
      if (e_richiesta)
        s.uscite.push_back(
            risposta_errore(id, codice_rpc::server_not_initialized, "the server is not initialized yet"));
      return std::move(s.uscite);
    }
    if (s.spento) {
      if (e_richiesta)
        s.uscite.push_back(
            risposta_errore(id, codice_rpc::invalid_request, "the server is shut down: only exit is read"));
      return std::move(s.uscite);
    }
    // Notifications return whatever their handler pushed, such as diagnostics, and never a
    // response.
    if (!e_richiesta) {
      s.notifica_ricevuta(metodo, parametri);
      return std::move(s.uscite);
    }
    if (metodo == "initialize") {
      if (s.inizializzato) throw errore_richiesta(codice_rpc::invalid_request, "initialize was already received");
      const json r = s.inizializza(parametri);
      // The response goes first, ahead of any notifications the handler emitted.
      s.uscite.insert(s.uscite.begin(), risposta(id, r));
      return std::move(s.uscite);
    }
    if (metodo == "shutdown") {
      s.spento = true;
      s.uscite.push_back(risposta(id, nullptr));
      return std::move(s.uscite);
    }
    const std::optional<json> r = s.richiesta(metodo, parametri);
    if (!r) throw errore_richiesta(codice_rpc::method_not_found, "no method " + metodo);
    s.uscite.insert(s.uscite.begin(), risposta(id, *r));
  } catch (const errore_richiesta& e) {
    if (e_richiesta) s.uscite.push_back(risposta_errore(id, e.codice(), e.what()));
  } catch (const json::exception& e) {
    if (e_richiesta)
      s.uscite.push_back(risposta_errore(id, codice_rpc::invalid_params, std::string("invalid params: ") + e.what()));
  } catch (const std::exception& e) {
    if (e_richiesta) s.uscite.push_back(risposta_errore(id, codice_rpc::internal_error, e.what()));
  }
  return std::move(s.uscite);
}

// Handles one message per turn of the loop and writes every output before reading the next one. It
// returns when exit has been processed, the stream ends or a write fails.
int servi(std::istream& in, std::ostream& out, std::ostream& log) {
  server s;
  for (;;) {
    const messaggio_letto letto = leggi_messaggio(in);
    std::vector<json> uscite;
    switch (letto.esito) {
      case messaggio_letto::stato::fine:
        log << "scenario-tool lsp: the client closed the channel without \"exit\"\n";
        return s.finito() ? s.uscita() : 1;
      case messaggio_letto::stato::intestazione_errata:
      case messaggio_letto::stato::troppo_grande:
        uscite.push_back(server::errore_lettura(codice_rpc::invalid_request, letto.motivo));
        break;
      case messaggio_letto::stato::ok: {
        // Parsing with exceptions off returns a discarded value for bad JSON instead of throwing.
        json m = json::parse(letto.corpo, nullptr, false);
        if (m.is_discarded()) {
          uscite.push_back(server::errore_lettura(codice_rpc::parse_error, "the message is not JSON"));
        } else {
          uscite = s.ricevi(m);
        }
        break;
      }
    }
    for (const json& u : uscite) {
      // The replace handler writes invalid UTF-8 inside strings as U+FFFD instead of throwing
      // while dumping.
      if (!scrivi_messaggio(out, u.dump(-1, ' ', false, json::error_handler_t::replace))) {
        log << "scenario-tool lsp: the client no longer reads\n";
        return 1;
      }
    }
    // Checked after writing, so anything produced by the last message is flushed before the server
    // returns.
    if (s.finito()) return s.uscita();
  }
}

}  // namespace scen::tool::lsp

#include "format/formato_sorgente.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "compiler/chiavi.h"
#include "compiler/lettore.h"
#include "compiler/riconosci.h"
#include "compiler/rilievi.h"
#include "model/accesso.h"
#include "model/modello.h"
#include "model/nomi_file.h"
#include "model/testo.h"
#include "platform/language.h"
#include "text/testo_utf8.h"

namespace scen::tool {
namespace {

// A reason told in the language of the messages, in the source's own
// encoding (Windows-1252), as the reasons that quote its bytes are: the
// command shows them all alike.
std::string cp1252(const std::string& utf8) { return byte_1252_da_utf8(utf8); }

bool vuoto(char c) { return c == ' ' || c == '\t'; }

bool finisce_con(std::string_view testo, std::string_view coda) {
  return testo.size() >= coda.size() && minuscole(testo.substr(testo.size() - coda.size())) == coda;
}

std::string_view spoglia(std::string_view s) {
  while (!s.empty() && vuoto(s.front())) s.remove_prefix(1);
  while (!s.empty() && vuoto(s.back())) s.remove_suffix(1);
  return s;
}

// ---- The fields as the compile reads them -------------------------------------

enum class genere_campo : std::uint8_t { chiave, testo, numero };

struct campo_flusso {
  genere_campo genere;
  std::string byte;  // a number's bytes as written, a text as the reader returns it
  bool operator==(const campo_flusso&) const = default;
};

// A source the formatter leaves as it is, and why.
struct rifiutata {
  std::string motivo;
};

// What each key reads after it, in order: 32, 16 or 8 for a number of that
// width, 0 for a text. The same fields the compile's stages read.
std::vector<int> valori_della_chiave(chiave k) {
  switch (k) {
    case chiave::lunghezza_percorso:
    case chiave::sfondo_uno:
    case chiave::sfondo_due:
    case chiave::sfondo_tre:
    case chiave::massa_frenata:
    case chiave::vetture:
      return {32};
    case chiave::progressiva_tre:
    case chiave::progressiva_due:
    case chiave::progressiva_uno:
    case chiave::montagna:
      return {32, 32, 32};
    case chiave::ripetizione_segnali:
    case chiave::pendenza:
    case chiave::curva:
    case chiave::velocita:
    case chiave::aderenza:
    case chiave::abbattimento:
      return {32, 32};
    case chiave::indicatori_v_max:
      return std::vector<int>(9, 32);
    case chiave::cartello_indicatore:
      return {32, 0};
    case chiave::orologio:
      return {16, 16, 16};
    case chiave::sabbia:
      return {16};
    case chiave::segnale:
      return std::vector<int>(11, 32);
    case chiave::rallentamento:
      return std::vector<int>(6, 32);
    case chiave::stazione:
      return {32, 8, 32, 8, 8, 8, 16, 16, 8, 16, 16, 16, 8, 32, 32, 32, 0};
  }
  return {};
}

// Reads a source as the compile does (the search for "[generale]", the comment
// skips, the end-of-file rule, each key's values) and keeps every field with
// what it is. A field the compile could not read throws guasto_campo. The
// curves are read as a compile that builds the plan view reads them.
class lettura_campi {
 public:
  explicit lettura_campi(std::string_view byte) : l_(byte) {}

  std::vector<campo_flusso> linea() {
    for (;;) {
      if (l_.fine_file())
        throw rifiutata{cp1252(tr("there is no \"[generale]\" line: the compile reads nothing of it"))};
      const std::string k = testo(genere_campo::testo);
      const bool generale = contiene_senza_maiuscole(k, inizio_sorgente);
      if (l_.fine_file() && generale) {
        throw rifiutata{cp1252(tr("\"[generale]\" is its last line: the compile reads nothing after it"))};
      }
      if (l_.fine_file())
        throw rifiutata{cp1252(tr("there is no \"[generale]\" line: the compile reads nothing of it"))};
      if (generale) break;
    }
    for (;;) {
      if (l_.fine_file()) break;
      std::string k = testo(genere_campo::chiave);
      if (l_.fine_file()) break;
      for (int n = 0; n < 10 && contiene(k, segno_commento); ++n) k = testo(genere_campo::chiave);
      valori(k, parte_sorgente::generale);
      if (chiude_generale(k)) break;
    }
    righe(parte_sorgente::sezioni);
    return std::move(campi_);
  }

  std::vector<campo_flusso> treno() {
    for (;;) {
      if (l_.fine_file()) return std::move(campi_);
      const std::string k = testo(genere_campo::testo);
      if (contiene_senza_maiuscole(k, inizio_sorgente)) break;
    }
    righe(parte_sorgente::treno);
    return std::move(campi_);
  }

  const std::vector<evento_virgolette>& eventi() const { return l_.eventi(); }

 private:
  void righe(parte_sorgente parte) {
    for (;;) {
      if (l_.fine_file()) return;
      std::string k = testo(genere_campo::chiave);
      if (l_.fine_file()) return;
      for (int n = 0; n < 2 && contiene(k, segno_commento); ++n) {
        k = testo(genere_campo::chiave);
        if (l_.fine_file()) return;
      }
      valori(k, parte);
    }
  }

  void valori(const std::string& k, parte_sorgente parte) {
    l_.azzera_campi();
    for (const chiave id : chiavi_prese(chiave_letta(k), parte)) {
      for (const int v : valori_della_chiave(id)) {
        if (v == 0) {
          testo(genere_campo::testo);
        } else {
          numero(v);
        }
      }
    }
  }

  std::string testo(genere_campo g) {
    std::string t = l_.leggi_testo();
    campi_.push_back({g, t});
    return t;
  }

  void numero(int bit) {
    if (bit == 32) {
      l_.leggi_32();
    } else if (bit == 16) {
      l_.leggi_16();
    } else {
      l_.leggi_8();
    }
    const campo_letto& c = l_.campi().back();
    campi_.push_back({genere_campo::numero, std::string(l_.byte().substr(c.inizio, c.fine - c.inizio))});
  }

  lettore_campi l_;
  std::vector<campo_flusso> campi_;
};

// The fields of a source. The last one is never acted upon; when it is a key
// or a text with nothing in it, only blanks and line ends stood after the
// field before it, and the compile acts on that one as on a last key that
// reads no value (a header): the same as when it is the last field. So it
// is left out, and a source with blank lines at its end reads as one without.
std::vector<campo_flusso> campi_di(std::string_view byte, tipo_sorgente tipo,
                                   std::vector<evento_virgolette>* eventi = nullptr) {
  lettura_campi r(byte);
  std::vector<campo_flusso> out = tipo == tipo_sorgente::linea ? r.linea() : r.treno();
  if (!out.empty() && out.back().genere != genere_campo::numero && out.back().byte.empty()) out.pop_back();
  if (eventi != nullptr) *eventi = r.eventi();
  return out;
}

std::string testo_evento(const evento_virgolette& e) {
  switch (e.quale) {
    case evento_virgolette::tipo::su_piu_righe:
      return cp1252(trf("line {}: a quoted text runs over a line end", e.campo.riga));
    case evento_virgolette::tipo::non_chiuso:
      return cp1252(trf("line {}: a quoted text is never closed", e.campo.riga));
    case evento_virgolette::tipo::coda_ignorata:
      return cp1252(trf("line {}: text after a closing quote, which the compile drops", e.coda.riga));
  }
  return {};
}

// ---- The layout ------------------------------------------------------------------

// How a value stands after its comma: after a fixed run of blanks, or right
// aligned in a column of a fixed width (no blank when it fills it).
enum class allineamento : std::uint8_t { spazi, destra };

struct colonna {
  allineamento come;
  int larghezza;
  bool testo = false;  // a text: its inner blanks are its own
};

constexpr colonna spazi(int n) { return {allineamento::spazi, n}; }
constexpr colonna destra(int n) { return {allineamento::destra, n}; }
constexpr colonna testo_dopo(int n) { return {allineamento::spazi, n, true}; }

// The columns of each key's line, as the embedded sources have them (keys
// the embedded sources lack, the mountain zone and the indication board,
// as the other lines of their part). The clock is apart: its three numbers
// share one field, separated by blanks.
std::vector<colonna> colonne_della_chiave(chiave k) {
  switch (k) {
    case chiave::lunghezza_percorso:
    case chiave::sfondo_uno:
    case chiave::sfondo_due:
    case chiave::sfondo_tre:
    case chiave::massa_frenata:
    case chiave::vetture:
    case chiave::sabbia:
      return {spazi(4)};
    case chiave::progressiva_tre:
    case chiave::progressiva_due:
    case chiave::progressiva_uno:
      return {spazi(4), spazi(4), spazi(4)};
    case chiave::ripetizione_segnali:
      return {spazi(4), spazi(4)};
    case chiave::pendenza:
      return {spazi(2), spazi(3)};
    case chiave::curva:
      return {spazi(2), spazi(2)};
    case chiave::montagna:
      return {spazi(2), spazi(2), spazi(2)};
    case chiave::indicatori_v_max:
      return std::vector<colonna>(9, spazi(2));
    case chiave::cartello_indicatore:
      return {spazi(2), testo_dopo(2)};
    case chiave::velocita:
    case chiave::aderenza:
    case chiave::abbattimento:
      return {destra(8), destra(6)};
    case chiave::stazione:
      return {destra(8), destra(3), destra(5), destra(3), destra(2), destra(2), destra(3), destra(1),    destra(1),
              destra(3), destra(1), destra(1), destra(5), destra(4), destra(2), destra(2), testo_dopo(1)};
    case chiave::rallentamento:
      return {destra(8), destra(6), destra(5), destra(2), destra(3), destra(3)};
    case chiave::segnale:
      return {destra(8), destra(4), destra(2), destra(2), destra(3), destra(2),
              destra(5), destra(3), destra(1), destra(1), spazi(1)};
    case chiave::orologio:
      return {};
  }
  return {};
}

// The clock's one field: hours, minutes and seconds after these blanks, and
// one blank after the seconds.
constexpr std::array<int, 3> spazi_orologio{4, 15, 12};

// The fields of one line, cut at its commas, blanks around each dropped. A
// field that opens with a double quote runs to the next one; nothing when it
// is not closed on the line or something other than blanks follows it.
std::optional<std::vector<std::string_view>> celle_della_riga(std::string_view riga) {
  std::vector<std::string_view> celle;
  std::size_t i = 0;
  for (;;) {
    while (i < riga.size() && vuoto(riga[i])) ++i;
    const std::size_t inizio = i;
    if (i < riga.size() && riga[i] == '"') {
      const std::size_t chiusa = riga.find('"', i + 1);
      if (chiusa == std::string_view::npos) return std::nullopt;
      i = chiusa + 1;
      const std::size_t fine = i;
      while (i < riga.size() && vuoto(riga[i])) ++i;
      if (i < riga.size() && riga[i] != ',') return std::nullopt;
      celle.push_back(riga.substr(inizio, fine - inizio));
    } else {
      while (i < riga.size() && riga[i] != ',') ++i;
      celle.push_back(spoglia(riga.substr(inizio, i - inizio)));
    }
    if (i >= riga.size()) return celle;
    ++i;  // the comma
  }
}

// The blank-separated pieces of a field.
std::vector<std::string_view> pezzi(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && vuoto(s[i])) ++i;
    const std::size_t inizio = i;
    while (i < s.size() && !vuoto(s[i])) ++i;
    if (i > inizio) out.push_back(s.substr(inizio, i - inizio));
  }
  return out;
}

bool un_solo_pezzo(std::string_view cella) {
  return std::none_of(cella.begin(), cella.end(), vuoto) && (cella.empty() || cella.front() != '"');
}

// A line no key's columns fit: its fields one blank after each comma.
std::string riga_libera(std::span<const std::string_view> celle) {
  std::string out(celle.front());
  for (std::size_t i = 1; i < celle.size(); ++i) {
    out += ',';
    if (!celle[i].empty()) {
      out += ' ';
      out += celle[i];
    }
  }
  return out;
}

// The line in its key's columns, or nothing when they do not fit it.
std::optional<std::string> riga_in_colonne(chiave k, std::span<const std::string_view> celle) {
  std::string out(celle.front());
  if (k == chiave::orologio) {
    if (celle.size() != 2) return std::nullopt;
    const std::vector<std::string_view> p = pezzi(celle[1]);
    if (p.size() != 3 || std::any_of(p.begin(), p.end(), [](std::string_view x) { return x.front() == '"'; })) {
      return std::nullopt;
    }
    out += ',';
    for (std::size_t i = 0; i < p.size(); ++i) {
      out.append(static_cast<std::size_t>(spazi_orologio[i]), ' ');
      out += p[i];
    }
    return out + ' ';
  }
  const std::vector<colonna> colonne = colonne_della_chiave(k);
  if (colonne.empty() || celle.size() != colonne.size() + 1) return std::nullopt;
  for (std::size_t i = 0; i < colonne.size(); ++i) {
    const std::string_view v = celle[i + 1];
    if (!colonne[i].testo && !un_solo_pezzo(v)) return std::nullopt;
    std::size_t n = static_cast<std::size_t>(colonne[i].larghezza);
    if (colonne[i].come == allineamento::destra) n = v.size() >= n ? 0 : n - v.size();
    out += ',';
    out.append(n, ' ');
    out += v;
  }
  while (!out.empty() && vuoto(out.back())) out.pop_back();
  return out;
}

// The lines of a text, cut at CR LF, a lone CR or a lone LF, without their ends.
std::vector<std::string_view> righe_di(std::string_view byte) {
  std::vector<std::string_view> out;
  std::size_t inizio = 0;
  for (std::size_t i = 0; i < byte.size(); ++i) {
    if (byte[i] != '\r' && byte[i] != '\n') continue;
    out.push_back(byte.substr(inizio, i - inizio));
    if (byte[i] == '\r' && i + 1 < byte.size() && byte[i + 1] == '\n') ++i;
    inizio = i + 1;
  }
  if (inizio < byte.size()) out.push_back(byte.substr(inizio));
  return out;
}

// Which part of its source a line stands in: keys take their columns only
// after "[generale]", and a route's general keys only before the next header.
struct parte_corrente {
  tipo_sorgente tipo;
  bool dopo_generale = false;
  bool nelle_sezioni = false;

  std::optional<parte_sorgente> vedi(std::string_view primo) {
    if (!dopo_generale) {
      dopo_generale = contiene_senza_maiuscole(primo, inizio_sorgente);
      return std::nullopt;
    }
    if (tipo == tipo_sorgente::treno) return parte_sorgente::treno;
    if (nelle_sezioni) return parte_sorgente::sezioni;
    if (chiude_generale(primo)) {
      nelle_sezioni = true;
      return std::nullopt;
    }
    return parte_sorgente::generale;
  }
};

std::string impagina(std::string_view byte, tipo_sorgente tipo) {
  std::string out;
  out.reserve(byte.size() + byte.size() / 8);
  parte_corrente parte{tipo};
  std::int32_t numero = 0;
  for (const std::string_view riga : righe_di(byte)) {
    ++numero;
    if (spoglia(riga).empty()) continue;
    const std::optional<std::vector<std::string_view>> celle = celle_della_riga(riga);
    if (!celle) throw rifiutata{cp1252(trf("line {}: a quoted text is not closed on its line", numero))};
    std::optional<std::string> fatta;
    if (const std::optional<parte_sorgente> p = parte.vedi(celle->front());
        p && !contiene(celle->front(), segno_commento)) {
      const std::vector<chiave> prese = chiavi_prese(chiave_letta(celle->front()), *p);
      if (prese.size() == 1) fatta = riga_in_colonne(prese.front(), *celle);
    }
    out += fatta ? *fatta : riga_libera(*celle);
    out += "\r\n";
  }
  return out;
}

// The bytes that are neither blanks nor line ends: what formatting must keep.
std::string senza_spazi(std::string_view byte) {
  std::string out;
  out.reserve(byte.size());
  for (const char c : byte) {
    if (!vuoto(c) && c != '\r' && c != '\n') out += c;
  }
  return out;
}

// The first error lint finds in the source of kind `tipo`, compiled with
// `altra`, and how many more there are; nothing when there is none.
std::optional<std::string> errore_del_lint(std::string_view byte, tipo_sorgente tipo, std::string_view altra) {
  const bool linea = tipo == tipo_sorgente::linea;
  modello m;
  const identita id = identita_incorporata();
  m.nome_linea = id.nome_linea;
  m.nome_treno = id.nome_treno;
  m.scrivi_linea = 1;
  const std::optional<std::string> testo_linea(linea ? byte : altra);
  const std::optional<std::string> testo_treno(linea ? altra : byte);
  const esito_analisi a = analizza_sorgenti(m, testo_linea, testo_treno, modo_analisi::verifica);
  const luogo_errore::sorgente questa = linea ? luogo_errore::sorgente::linea : luogo_errore::sorgente::treno;
  const rilievo* primo = nullptr;
  std::int64_t altri = 0;
  for (const rilievo& r : a.rilievi) {
    if (r.livello != gravita::errore || r.dove.file != questa) continue;
    if (primo == nullptr) {
      primo = &r;
    } else {
      ++altri;
    }
  }
  if (primo == nullptr) return std::nullopt;
  std::string out = primo->dove.riga > 0 ? cp1252(trf("line {}: {}", primo->dove.riga, "")) : std::string();
  out += primo->messaggio;
  if (primo->codice) out += ' ' + cp1252(trf("[code {}]", *primo->codice));
  if (altri > 0) out += ' ' + cp1252(trf("(and {} more; lint lists them)", altri));
  return out;
}

}  // namespace

std::optional<tipo_sorgente> tipo_da_nome(std::string_view nome_file) {
  if (finisce_con(nome_file, "_linea.txt")) return tipo_sorgente::linea;
  if (finisce_con(nome_file, "-.txt")) return tipo_sorgente::treno;
  return std::nullopt;
}

std::optional<tipo_sorgente> tipo_da_testo(std::string_view byte) {
  switch (riconosci_sorgente(byte)) {
    case genere_sorgente::linea:
      return tipo_sorgente::linea;
    case genere_sorgente::treno:
      return tipo_sorgente::treno;
    case genere_sorgente::incerto:
      break;
  }
  return std::nullopt;
}

std::optional<tipo_sorgente> tipo_di(std::string_view nome_file, std::string_view byte) {
  if (const auto t = tipo_da_nome(nome_file)) return t;
  return tipo_da_testo(byte);
}

esito_formato formatta_sorgente(std::string_view byte, tipo_sorgente tipo, std::optional<std::string_view> altra) {
  esito_formato esito;
  esito.testo = std::string(byte);
  const auto rifiuta = [&](std::string motivo) {
    esito.rifiuto = std::move(motivo);
    return esito;
  };
  try {
    std::vector<evento_virgolette> eventi;
    const std::vector<campo_flusso> prima = campi_di(byte, tipo, &eventi);
    if (!eventi.empty()) return rifiuta(testo_evento(eventi.front()));
    if (altra) {
      if (std::optional<std::string> errore = errore_del_lint(byte, tipo, *altra)) return rifiuta(std::move(*errore));
    }
    std::string fatto = impagina(byte, tipo);
    // The safety net: the same bytes but blanks and line ends, and the same
    // fields, each the same kind of field, when the compile's reader reads
    // the result.
    if (senza_spazi(fatto) != senza_spazi(byte)) return rifiuta(cp1252(tr("the layout would change more than blanks")));
    std::vector<campo_flusso> dopo;
    try {
      dopo = campi_di(fatto, tipo);
    } catch (const guasto_esecuzione&) {
      return rifiuta(cp1252(tr("the layout would change the fields the compile reads")));
    }
    if (dopo != prima) return rifiuta(cp1252(tr("the layout would change the fields the compile reads")));
    esito.cambiato = fatto != byte;
    esito.testo = std::move(fatto);
    return esito;
  } catch (const rifiutata& r) {
    return rifiuta(r.motivo);
  } catch (const guasto_campo& g) {
    return rifiuta(cp1252(trf("line {}: {}", g.dove().riga, "")) + g.what());
  } catch (const guasto_esecuzione& g) {
    return rifiuta(g.what());
  }
}

std::optional<std::int32_t> prima_riga_diversa(std::string_view prima, std::string_view dopo) {
  if (prima == dopo) return std::nullopt;
  const auto fino_a = std::mismatch(prima.begin(), prima.end(), dopo.begin(), dopo.end()).first;
  // Count the line ends before the first differing byte as the reader does:
  // CR LF is one end, a lone CR or LF one each.
  std::int32_t riga = 1;
  const std::size_t fine = static_cast<std::size_t>(fino_a - prima.begin());
  for (std::size_t i = 0; i < fine; ++i) {
    if (prima[i] == '\r') {
      ++riga;
      if (i + 1 < fine && prima[i + 1] == '\n') ++i;
    } else if (prima[i] == '\n') {
      ++riga;
    }
  }
  return riga;
}

}  // namespace scen::tool

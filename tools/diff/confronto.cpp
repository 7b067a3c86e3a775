// The comparison works on the decoded files alone: stations from the
// summary, line-side objects and profiles from the track's cells, the plan
// view metre by metre. Objects are matched by position first, then a
// leftover one that reappears nearby with the same fields counts as moved.
// Each change also marks the fields of the files it tells (campi_spiegati):
// the object's own cells and the markers placed with it, a station's entry,
// a profile's or the plan view's changed stretch, a general datum's field.
#include "diff/confronto.h"
#include "model/misure.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "model/chilometri.h"
#include "platform/language.h"
#include "text/testo_utf8.h"

namespace scen::tool {
namespace {

// How far an object may move and still count as the same one.
constexpr double spostamento_massimo = 2000;
// A stretch where a profile changes in more steps than this is one line.
constexpr std::size_t passi_per_riga = 3;

// Every before-and-after sentence below puts this text between the old value and the new one. The
// bytes are UTF-8 and have a space on each side.
const char* freccia = " \xE2\x86\x92 ";

// The line's kilometrage, from the kilometric zones of the summary.
class chilometri {
 public:
  // Builds the list from the summary's kilometric-zone entries. A zone whose fine is 0 or less is
  // left out as unused.
  explicit chilometri(const std::array<stazione, numero_stazioni>& v) {
    for (int z = voce::zona_0; z <= voce::zona_2; ++z) {
      if (v[static_cast<std::size_t>(z)].fine > 0)
        zone_.push_back({v[static_cast<std::size_t>(z)].inizio, v[static_cast<std::size_t>(z)].fine});
    }
    // Sorts by starting metre, largest first, so the first zone `luogo` finds that starts at or
    // before a metre is the nearest one behind it.
    std::sort(zone_.begin(), zone_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  // Gives the metre, plus the kilometrage if a zone starts at or before it. The kilometrage counts
  // down from the zone's recorded value. For example, with a zone starting at 1000 m with value
  // 50000, metre 1500 gives 50000 - 500 = 49500. A metre before every zone, or any metre when
  // there are no zones, prints as plain metres.
  std::string luogo(double m) const {
    for (const auto& [inizio, progressiva] : zone_) {
      if (inizio <= m) return fmt::format("{:.0f} m ({})", m, testo_chilometrica(progressiva - (m - inizio)));
    }
    return fmt::format("{:.0f} m", m);
  }
  // A stretch is written as its two ends, each placed by `luogo`. It uses the same zones, so both
  // ends read alike.
  std::string tratto(double da, double a) const { return trf("from {} to {}", luogo(da), luogo(a)); }

 private:
  // Holds pairs of (starting metre, kilometrage value at that start), with the largest start
  // first.
  std::vector<std::pair<double, double>> zone_;
};

// ---- stations ----

std::string orario(std::int32_t s) {
  // A time of 0 is shown as none rather than midnight. Any other time is split into h:mm:ss
  // without wrapping hours. For example, 3725 gives 1:02:05 and 90000 gives 25:00:00.
  if (s == 0) return tr("none");
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

// A station's entry and the cells of its end marker and approach markers
// (the four before it; a cell more either side for the rounding).
void spiega_stazione(campi_spiegati& s, int voce, const stazione& e, std::uint16_t campi_celle) {
  s.voce(voce, tutti_i_campi);
  // The end marker's cell is the zone end divided by the cell length, rounded down. The marked
  // stretch runs from six cells before it to one after it.
  const auto fine = static_cast<std::int64_t>(std::floor(static_cast<double>(e.fine) / metri_cella));
  s.celle(fine - 6, fine + 1, campi_celle);
}

// These are the cell fields a station's markers use: type, first value and the warning field.
constexpr std::uint16_t campi_stazione = bit(cc_tipo) | bit(cc_valore1) | bit(cc_avviso);

// Gathers the station entries among entries 1 to `prima_indicazione` of each summary. It pairs old
// with new, first by name and then by position. Any pair with differences becomes lines, and
// whatever is left unpaired is removed or added.
void confronta_stazioni(const scenario_decodificato& p, const scenario_decodificato& d, const chilometri& k,
                        std::vector<cambio>& out, campi_spiegati& s) {
  // `a` holds the entry numbers of the old scenario's stations, and `b` holds those of the new
  // one's.
  std::vector<int> a, b;
  for (int n = 1; n <= voce::prima_indicazione; ++n) {
    if (e_stazione(p.voci[static_cast<std::size_t>(n)])) a.push_back(n);
    if (e_stazione(d.voci[static_cast<std::size_t>(n)])) b.push_back(n);
  }
  // `coppia[i]` is an index into `b`, not an entry number. `presa[j]` marks that `b[j]` is already
  // taken, so each new station is paired at most once.
  std::vector<std::optional<int>> coppia(a.size());
  std::vector<bool> presa(b.size(), false);
  // Each pass is greedy in table order. An old station takes the first free new station that fits,
  // and pairs made by an earlier pass are kept.
  const auto accoppia = [&](const std::function<bool(const stazione&, const stazione&)>& uguali) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (coppia[i]) continue;
      for (std::size_t j = 0; j < b.size(); ++j) {
        if (!presa[j] && uguali(p.voci[static_cast<std::size_t>(a[i])], d.voci[static_cast<std::size_t>(b[j])])) {
          coppia[i] = static_cast<int>(j);
          presa[j] = true;
          break;
        }
      }
    }
  };
  // Name comes before position, so a station that was renamed but kept its place is still paired
  // by the second pass. Two stations with the same name pair up in table order.
  accoppia([](const stazione& x, const stazione& y) { return x.nome == y.nome; });
  accoppia([](const stazione& x, const stazione& y) { return x.posizione == y.posizione; });
  // A station added or removed moves those after it in the table.
  const bool spostate = std::any_of(coppia.begin(), coppia.end(), [](const auto& c) { return !c; }) ||
                        std::any_of(presa.begin(), presa.end(), [](bool x) { return !x; });

  // Works through old stations in table order. Each one is removed, or it is compared with its
  // partner.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const stazione& x = p.voci[static_cast<std::size_t>(a[i])];
    const std::string nome_x = utf8_da_1252(x.nome);
    // An unpaired old station is reported as removed at its own position, as a stretch of zero
    // length.
    if (!coppia[i]) {
      out.push_back({static_cast<double>(x.posizione), static_cast<double>(x.posizione),
                     trf("station {} removed at {}", nome_x, k.luogo(x.posizione))});
      spiega_stazione(s, a[i], x, campi_stazione);
      continue;
    }
    // `voce_y` is the partner's entry number in the new summary. It can differ from `a[i]` when
    // stations were added or removed before it.
    const int voce_y = b[static_cast<std::size_t>(*coppia[i])];
    const stazione& y = d.voci[static_cast<std::size_t>(voce_y)];
    // Notes how many lines existed before this pair. If the count grows, the pair changed and its
    // cells are marked below.
    const std::size_t gia = out.size();
    // Every line for this pair spans the new station's zone and position together. A position
    // outside its zone still falls inside the range.
    const double da = std::min(y.inizio, y.posizione), a_ = std::max(y.fine, y.posizione);
    if (x.nome != y.nome) {
      out.push_back({da, a_, trf("station {} renamed {} at {}", nome_x, utf8_da_1252(y.nome), k.luogo(y.posizione))});
    }
    const std::string nome_y = utf8_da_1252(y.nome);
    if (x.posizione != y.posizione) {
      out.push_back({da, a_, trf("station {} moved {} m{}{}", nome_y, x.posizione, freccia, k.luogo(y.posizione))});
    }
    std::vector<std::string> campi;
    // Adds one field line only when the old and new values differ. Each side is formatted the same
    // way, so the line shows old, separator, new.
    const auto campo = [&](const char* nome, const auto& vx, const auto& vy) {
      if (vx != vy) campi.push_back(fmt::format("{} {}{}{}", tr(nome), vx, freccia, vy));
    };
    campo(mark_tr("type"), int{x.tipo}, int{y.tipo});
    // The zone is compared relative to the station's position. A station whose zone moved with it
    // gets only the "moved" line. When it does differ, the line gives the zone lengths.
    if (x.inizio - x.posizione != y.inizio - y.posizione || x.fine - x.posizione != y.fine - y.posizione) {
      campi.push_back(trf("zone {} m{}{} m long", x.fine - x.inizio, freccia, y.fine - y.inizio));
    }
    campo(mark_tr("options"), fmt::format("{} {} {}", x.opzione1, x.opzione2, x.opzione3),
          fmt::format("{} {} {}", y.opzione1, y.opzione2, y.opzione3));
    campo(mark_tr("groups"),
          fmt::format("{} {} {} / {} {} {}", x.gruppo_a1, x.gruppo_a2, x.gruppo_a3, x.gruppo_b1, x.gruppo_b2,
                      x.gruppo_b3),
          fmt::format("{} {} {} / {} {} {}", y.gruppo_a1, y.gruppo_a2, y.gruppo_a3, y.gruppo_b1, y.gruppo_b2,
                      y.gruppo_b3));
    campo(mark_tr("stop"), int{x.sosta}, int{y.sosta});
    // Times go through `orario`, so a change from 0 reads as "none" to a clock time.
    campo(mark_tr("time"), orario(x.orario), orario(y.orario));
    for (const std::string& c : campi) {
      out.push_back({da, a_, trf("station {} at {}: {}", nome_y, k.luogo(y.posizione), c)});
    }
    // Any line for the pair marks both stations' entries and marker cells, old and new.
    if (out.size() > gia) {
      spiega_stazione(s, a[i], x, campi_stazione);
      spiega_stazione(s, voce_y, y, campi_stazione);
    } else if (a[i] != voce_y && spostate) {
      // Moved in the table by a station added or removed before it: its
      // entry and the entry number its end marker carries.
      spiega_stazione(s, a[i], x, bit(cc_valore1));
      // With no change of its own, a station that only shifted in the table marks just the entry
      // number its end marker carries, on both sides.
      spiega_stazione(s, voce_y, y, bit(cc_valore1));
    }
  }
  // New stations no old one was paired with are reported as added, over their zone and position.
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (presa[j]) continue;
    const stazione& y = d.voci[static_cast<std::size_t>(b[j])];
    out.push_back({static_cast<double>(std::min(y.inizio, y.posizione)),
                   static_cast<double>(std::max(y.fine, y.posizione)),
                   trf("station {} added at {}", utf8_da_1252(y.nome), k.luogo(y.posizione))});
    spiega_stazione(s, b[j], y, campi_stazione);
  }
}

// ---- line-side objects ----

struct oggetto_linea {
  // The object's place in metres. Objects are matched on this exactly before any "moved" search.
  double posizione;
  std::string campi;  // the fields that make it what it is, spelled out
  double fine = 0;    // slowdowns: where they end
  // The cell index the object sits on, used to mark the file fields its lines explain.
  std::int64_t cella = 0;
  std::int64_t cella_fine = 0;  // slowdowns: the cell of their end
  std::int16_t voce = 0;        // indication boards: the entry of their text
};

// These are every field a line-side object's own cell can hold. Slowdown warning and slowdown end
// cells are marked with the same set.
constexpr std::uint16_t campi_oggetto =
    bit(cc_tipo) | bit(cc_valore1) | bit(cc_valore2) | bit(cc_valore3) | bit(cc_valore4) | bit(cc_tempo);

// The cells an object of type `tipo` was placed on, with the markers that
// come with it: a signal's approach markers (up to 8 cells before it), a
// warning board's four cells before it, a slowdown's end, a board's text.
void spiega_oggetto(campi_spiegati& s, std::uint8_t tipo, const oggetto_linea& o) {
  // The object's own cell is always marked. The `switch` then adds the cells or entry that go with
  // its type.
  s.celle(o.cella, o.cella, campi_oggetto);
  switch (tipo) {
    case tipo_cella::segnale:
      // For a signal, only the warning field of the eight cells before it is marked.
      s.celle(o.cella - 8, o.cella - 1, bit(cc_avviso));
      break;
    case tipo_cella::avviso_rallentamento:
      s.celle(o.cella - 4, o.cella - 1, campi_oggetto);
      break;
    case tipo_cella::inizio_rallentamento:
      s.celle(o.cella_fine, o.cella_fine, campi_oggetto);
      break;
    case tipo_cella::indicazione:
      // Marks the name field of the text entry the board points to, not a cell.
      s.voce(o.voce, bit(cv_nome));
      break;
    default:
      break;
  }
}

// Lists the cells of one type in cell order, with their places and fields written out. It stops at
// the first one past `fino_a`.
std::vector<oggetto_linea> oggetti(const scenario_decodificato& d, std::uint8_t tipo, double fino_a) {
  std::vector<oggetto_linea> out;
  // For slowdowns, `fine_di[n]` is filled by walking the cells backwards. It becomes the nearest
  // slowdown-end cell after `n`, or the last cell if none follows. For example, a start at cell 3
  // with ends at 7 and 12 gives 7.
  std::size_t prossima_fine = d.celle.size() - 1;
  std::vector<std::size_t> fine_di(tipo == tipo_cella::inizio_rallentamento ? d.celle.size() : 0);
  if (!fine_di.empty()) {
    for (std::size_t n = d.celle.size(); n-- > 0;) {
      fine_di[n] = prossima_fine;
      if (d.celle[n].tipo == tipo_cella::fine_rallentamento) prossima_fine = n;
    }
  }
  for (std::size_t n = 0; n < d.celle.size(); ++n) {
    const cella& c = d.celle[n];
    if (c.tipo != tipo) continue;
    // Code points and code ends are placed at the start of their cell. Every other type is placed
    // at `metri_punto` of the cell.
    const double p = tipo == tipo_cella::punto_codice || tipo == tipo_cella::fine_codice
                         ? metri_inizio_cella(static_cast<std::int64_t>(n))
                         : metri_punto(n);
    if (p > fino_a) break;
    oggetto_linea o{p, ""};
    o.cella = static_cast<std::int64_t>(n);
    switch (tipo) {
      case tipo_cella::segnale:
        o.campi = trf("values {} {} {} {}, time {}", c.valore1, c.valore2, c.valore3, c.valore4, c.tempo);
        break;
      case tipo_cella::inizio_rallentamento:
        // The slowdown's end is its paired end cell's point, so the length in its fields is end
        // minus start. Two slowdowns that differ only in length therefore count as changed.
        o.fine = metri_punto(std::max(n, fine_di[n]));
        o.cella_fine = static_cast<std::int64_t>(fine_di[n]);
        o.campi =
            trf("{} km/h, {:.0f} m long, speed difference {}, f_tt {}", c.valore1, o.fine - p, c.valore2, c.valore3);
        break;
      case tipo_cella::indicazione: {
        std::string testo;
        // The text comes only from an entry number between 1 and `prima_indicazione`. Any other
        // number gives empty quotes, but the number is still kept.
        if (c.valore1 >= 1 && c.valore1 <= voce::prima_indicazione) {
          testo = utf8_da_1252(d.voci[static_cast<std::size_t>(c.valore1)].nome);
        }
        o.voce = c.valore1;
        // A board's fields are its quoted text alone. Two boards with the same text at one place
        // match even if they point to different entries.
        o.campi = "\"" + testo + "\"";
        break;
      }
      default:
        // Any other type is described by its four values, as signal-like objects without a time.
        o.campi = trf("values {} {} {} {}", c.valore1, c.valore2, c.valore3, c.valore4);
    }
    out.push_back(std::move(o));
  }
  return out;
}

// The sentences of one kind of object, whole, so that a language can make
// its words agree with the object's name.
struct frasi_oggetto {
  const char* cambiato;  // place, fields before, arrow, fields after
  const char* spostato;  // metres before, arrow, place
  const char* tolto;     // place, fields
  const char* aggiunto;  // place, fields
};

// Matches old and new objects of one type in three steps: same place, then moved within
// `spostamento_massimo` with the same fields, then removed and added. Each step only looks at what
// the earlier steps left unused.
void confronta_oggetti(const scenario_decodificato& p, const scenario_decodificato& d, std::uint8_t tipo,
                       const frasi_oggetto& nome, double fino_a, const chilometri& k, std::vector<cambio>& out,
                       campi_spiegati& s) {
  const auto a = oggetti(p, tipo, fino_a), b = oggetti(d, tipo, fino_a);
  std::vector<bool> usato_a(a.size(), false), usato_b(b.size(), false);
  // Same place: the same object, perhaps with other fields.
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i].posizione < b[j].posizione) {
      ++i;
      continue;
    }
    if (b[j].posizione < a[i].posizione) {
      ++j;
      continue;
    }
    usato_a[i] = usato_b[j] = true;
    if (a[i].campi != b[j].campi) {
      // The line reaches the object's end when it has one (slowdowns). For other objects `fine`
      // stays 0, and the max keeps the start.
      out.push_back({b[j].posizione, std::max(b[j].posizione, b[j].fine),
                     trf(nome.cambiato, k.luogo(b[j].posizione), a[i].campi, freccia, b[j].campi)});
      spiega_oggetto(s, tipo, a[i]);
      spiega_oggetto(s, tipo, b[j]);
    }
    ++i, ++j;
  }
  // A leftover one with the same fields nearby: moved.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (usato_a[i]) continue;
    std::optional<std::size_t> migliore;
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (usato_b[j] || b[j].campi != a[i].campi) continue;
      const double dist = std::fabs(b[j].posizione - a[i].posizione);
      if (dist <= spostamento_massimo && (!migliore || dist < std::fabs(b[*migliore].posizione - a[i].posizione))) {
        migliore = j;
      }
    }
    if (!migliore) continue;
    usato_a[i] = usato_b[*migliore] = true;
    const oggetto_linea& y = b[*migliore];
    // The line spans both places and the new object's end. The sentence gives the old metre, then
    // the new place.
    out.push_back({std::min(a[i].posizione, y.posizione), std::max({a[i].posizione, y.posizione, y.fine}),
                   trf(nome.spostato, a[i].posizione, freccia, k.luogo(y.posizione))});
    spiega_oggetto(s, tipo, a[i]);
    spiega_oggetto(s, tipo, y);
  }
  // Records whether any object was added or removed. Boards need this for the entry renumbering
  // below.
  bool aggiunti_o_tolti = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!usato_a[i]) {
      out.push_back({a[i].posizione, a[i].posizione, trf(nome.tolto, k.luogo(a[i].posizione), a[i].campi)});
      spiega_oggetto(s, tipo, a[i]);
      aggiunti_o_tolti = true;
    }
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!usato_b[j]) {
      out.push_back({b[j].posizione, std::max(b[j].posizione, b[j].fine),
                     trf(nome.aggiunto, k.luogo(b[j].posizione), b[j].campi)});
      spiega_oggetto(s, tipo, b[j]);
      aggiunti_o_tolti = true;
    }
  }
  // A board text added or removed moves the later texts to other entries:
  // every board's entry number and text entry.
  if (tipo == tipo_cella::indicazione && aggiunti_o_tolti) {
    // Marks every board in both scenarios, matched or not, because the entry numbers they carry
    // may all have shifted.
    for (const auto* v : {&a, &b}) {
      for (const oggetto_linea& o : *v) {
        s.celle(o.cella, o.cella, bit(cc_valore1));
        s.voce(o.voce, bit(cv_nome));
      }
    }
  }
}

// Code points follow from the slowdowns and signals: listed as the places
// added and removed, a few to a line.
// The sentences of one kind of point: one changed, one removed or added, and
// a stretch of them removed or added (count, stretch, metres), whose
// plural forms the catalog holds.
using frase_conta = std::string (*)(std::size_t n, const std::string& tratto, const std::string& metri);
struct frasi_punti {
  const char* cambiato;  // place, fields before, arrow, fields after
  const char* tolto;     // place
  const char* aggiunto;  // place
  frase_conta tolti;
  frase_conta aggiunti;
};

// Like `confronta_oggetti`, but with no "moved" step. A point at a place found in only one
// scenario counts as removed or added. These are then grouped by `elenca` instead of given one
// line each.
void confronta_punti(const scenario_decodificato& p, const scenario_decodificato& d, std::uint8_t tipo,
                     const frasi_punti& nome, double fino_a, const chilometri& k, std::vector<cambio>& out,
                     campi_spiegati& spiegati) {
  const auto a = oggetti(p, tipo, fino_a), b = oggetti(d, tipo, fino_a);
  std::vector<double> via, nuovi;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Takes the old point when the new list is done, or when the old point comes first.
    if (j == b.size() || (i < a.size() && a[i].posizione < b[j].posizione)) {
      spiega_oggetto(spiegati, tipo, a[i]);
      via.push_back(a[i++].posizione);
    } else if (i == a.size() || b[j].posizione < a[i].posizione) {
      spiega_oggetto(spiegati, tipo, b[j]);
      nuovi.push_back(b[j++].posizione);
    } else {
      if (a[i].campi != b[j].campi) {
        out.push_back({b[j].posizione, b[j].posizione,
                       trf(nome.cambiato, k.luogo(b[j].posizione), a[i].campi, freccia, b[j].campi)});
        spiega_oggetto(spiegati, tipo, a[i]);
        spiega_oggetto(spiegati, tipo, b[j]);
      }
      ++i, ++j;
    }
  }
  // Groups sorted places into runs where each gap is at most 1000 m. A lone place gets the
  // singular sentence. A run gets the count sentence with up to six metres and "..." after them.
  // For example, 100, 900 and 2500 give a run of two and a single.
  const auto elenca = [&](const std::vector<double>& v, const char* uno, frase_conta molti) {
    for (std::size_t s = 0; s < v.size();) {
      std::size_t e = s + 1;
      while (e < v.size() && v[e] - v[e - 1] <= 1000) ++e;
      if (e - s == 1) {
        out.push_back({v[s], v[s], trf(uno, k.luogo(v[s]))});
      } else {
        std::string dove;
        for (std::size_t q = s; q < e && q < s + 6; ++q) dove += fmt::format("{}{:.0f}", q > s ? ", " : "", v[q]);
        if (e - s > 6) dove += ", ...";
        // A run's line spans from its first place to its last, and the count picks the sentence's
        // form.
        out.push_back({v[s], v[e - 1], molti(e - s, k.tratto(v[s], v[e - 1]), dove)});
      }
      s = e;
    }
  };
  elenca(via, nome.tolto, nome.tolti);
  elenca(nuovi, nome.aggiunto, nome.aggiunti);
}

// ---- profiles ----

// The sentences of one profile: a value changed over a stretch (value
// before, arrow, value after, unit, stretch), and a stretch of many steps
// (count, stretch) with its singular.
struct frasi_profilo {
  const char* cambiato;
  std::string (*passi)(std::size_t n, const std::string& tratto);
};

// Compares one profile cell by cell, up to the shorter file and the cell holding `fino_a`. Equal
// runs of a change become steps, and adjoining steps are grouped into lines.
void confronta_profilo(const scenario_decodificato& p, const scenario_decodificato& d, const frasi_profilo& nome,
                       const char* unita, campo_cella campo, const std::function<std::string(const cella&)>& valore,
                       double fino_a, const chilometri& k, std::vector<cambio>& out, campi_spiegati& spiegati) {
  // `std::max` with 0 keeps a negative `fino_a` from turning into a huge cell count once cast to
  // `size_t`.
  const std::size_t celle = std::min(
      {p.celle.size(), d.celle.size(), static_cast<std::size_t>(std::max(0.0, std::ceil(fino_a / metri_cella)))});
  struct passo {
    std::size_t da, a;  // cells [da, a)
    std::string x, y;
  };
  std::vector<passo> passi;
  for (std::size_t n = 0; n < celle; ++n) {
    // Values are compared as the text the caller renders, so the shown value is exactly what was
    // compared.
    std::string x = valore(p.celle[n]), y = valore(d.celle[n]);
    if (x == y) continue;
    // A cell extends the last step only if it follows on directly and has the same old-and-new
    // pair. A run changing 2 to 3 over cells 10 to 14 is therefore one step.
    if (!passi.empty() && passi.back().a == n && passi.back().x == x && passi.back().y == y) {
      passi.back().a = n + 1;
    } else {
      passi.push_back({n, n + 1, std::move(x), std::move(y)});
    }
    // Every differing cell is marked for this profile's field, whether or not it ends up in a
    // grouped line.
    spiegati.celle(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n), bit(campo));
  }
  // Cell starts are capped at `fino_a`, so a step in the last partly used cell does not run past
  // the compared length.
  const auto metri = [&](std::size_t n) { return std::min(metri_inizio_cella(static_cast<std::int64_t>(n)), fino_a); };
  for (std::size_t s = 0; s < passi.size();) {
    std::size_t e = s + 1;
    while (e < passi.size() && passi[e].da == passi[e - 1].a) ++e;
    if (e - s > passi_per_riga) {
      out.push_back({metri(passi[s].da), metri(passi[e - 1].a),
                     nome.passi(e - s, k.tratto(metri(passi[s].da), metri(passi[e - 1].a)))});
    } else {
      for (std::size_t q = s; q < e; ++q) {
        out.push_back({metri(passi[q].da), metri(passi[q].a),
                       trf(nome.cambiato, passi[q].x, freccia, passi[q].y, unita,
                           k.tratto(metri(passi[q].da), metri(passi[q].a)))});
      }
    }
    s = e;
  }
}

// ---- plan view ----

void confronta_piano(const scenario_decodificato& p, const scenario_decodificato& d, double fino_a, const chilometri& k,
                     std::vector<cambio>& out, campi_spiegati& s) {
  // If either plan view is missing, nothing is compared metre by metre. Only one missing means a
  // whole added or removed plan view over the compared length. Both missing means no line.
  if (!p.planimetria || !d.planimetria) {
    if (p.planimetria.has_value() != d.planimetria.has_value()) {
      out.push_back(
          {0, fino_a,
           d.planimetria ? tr("plan view added (line data file)") : tr("plan view removed (line data file)")});
      s.piano_intero();
    }
    return;
  }
  const piano& x = *p.planimetria;
  const piano& y = *d.planimetria;
  // Compares up to the smallest of the compared length and either plan view's last metre.
  const auto ultimo = static_cast<std::int32_t>(
      std::min<double>({fino_a, static_cast<double>(x.ultimo_metro()), static_cast<double>(y.ultimo_metro())}));
  std::optional<std::int32_t> da;
  std::int32_t a = 0;
  double massimo = 0;
  // Closes the open stretch: writes its line with the largest gap seen, marks its metres, and
  // resets both for the next stretch.
  const auto chiudi = [&] {
    out.push_back({static_cast<double>(*da), static_cast<double>(a),
                   trf("plan view changed {}, up to {:.1f} m apart", k.tratto(*da, a), massimo)});
    s.metri(*da, a);
    da.reset();
    massimo = 0;
  };
  // Each metre is checked in both columns: tags must match and numbers must agree within 1e-6.
  for (std::int32_t m = 0; m <= ultimo; ++m) {
    bool diverso = false;
    double scarto = 0;
    for (int c = 0; c < 2; ++c) {
      if (x.tag(m, c) != y.tag(m, c)) diverso = true;
      const double v = std::fabs(x.numero(m, c) - y.numero(m, c));
      // A NaN difference counts as a change, but `std::isfinite` keeps it out of the reported gap.
      if (v > 1e-6 || std::isnan(v)) diverso = true;
      if (std::isfinite(v)) scarto = std::max(scarto, v);
    }
    if (diverso) {
      if (!da) da = m;
      a = m;
      massimo = std::max(massimo, scarto);
    } else if (da && m - a > 50) {
      chiudi();
    }
  }
  // A stretch still open at the last metre is closed here.
  if (da) chiudi();
}

// ---- general data ----

void confronta_generali(const scenario_decodificato& p, const scenario_decodificato& d, std::vector<cambio>& out,
                        double fine, campi_spiegati& s) {
  // One line per datum, and the entry fields that hold it.
  const auto riga = [&](const char* nome, std::int64_t x, std::int64_t y, int voce, std::uint16_t campi) {
    // An equal datum gives no line and marks nothing.
    if (x == y) return;
    // General data lines sit at the compared length, so after sorting they come after everything
    // placed earlier on the line.
    out.push_back({fine, fine, fmt::format("{} {}{}{}", tr(nome), x, freccia, y)});
    s.voce(voce, campi);
  };
  const stazione& a84 = p.voci[voce::dati_generali];
  const stazione& b84 = d.voci[voce::dati_generali];
  riga(mark_tr("braked-mass percentage"), a84.inizio, b84.inizio, voce::dati_generali, bit(cv_inizio));
  riga(mark_tr("cars"), a84.posizione, b84.posizione, voce::dati_generali, bit(cv_posizione));
  const stazione& a85 = p.voci[voce::linea];
  const stazione& b85 = d.voci[voce::linea];
  riga(mark_tr("background value one"), a85.inizio, b85.inizio, voce::linea, bit(cv_inizio));
  riga(mark_tr("background value two"), a85.posizione, b85.posizione, voce::linea, bit(cv_posizione));
  riga(mark_tr("background value three"), a85.fine, b85.fine, voce::linea, bit(cv_fine));
  const stazione& a86 = p.voci[voce::treno];
  const stazione& b86 = d.voci[voce::treno];
  riga(mark_tr("cab-signal repetition start"), a86.inizio, b86.inizio, voce::treno, bit(cv_inizio));
  riga(mark_tr("cab-signal repetition end"), a86.fine, b86.fine, voce::treno, bit(cv_fine));
  riga(mark_tr("sand"), a86.gruppo_a1, b86.gruppo_a1, voce::treno, bit(cv_gruppo_a1));
  // The three clock fields are compared together and shown as one h:mm:ss line, with all three
  // marked.
  if (a86.gruppo_b1 != b86.gruppo_b1 || a86.gruppo_b2 != b86.gruppo_b2 || a86.gruppo_b3 != b86.gruppo_b3) {
    out.push_back({fine, fine,
                   trf("starting clock {}:{:02}:{:02}{}{}:{:02}:{:02}", a86.gruppo_b1, a86.gruppo_b2, a86.gruppo_b3,
                       freccia, b86.gruppo_b1, b86.gruppo_b2, b86.gruppo_b3)});
    s.voce(voce::treno, bit(cv_gruppo_b1) | bit(cv_gruppo_b2) | bit(cv_gruppo_b3));
  }
  // A zone line is placed at 0, so it sorts first. It shows each zone's start and the kilometrage
  // in its end field.
  for (int z = voce::zona_0; z <= voce::zona_2; ++z) {
    const stazione& x = p.voci[static_cast<std::size_t>(z)];
    const stazione& y = d.voci[static_cast<std::size_t>(z)];
    if (x.inizio != y.inizio || x.fine != y.fine || x.posizione != y.posizione) {
      out.push_back({0, 0,
                     trf("kilometric zone {}: from {} m at {}{}from {} m at {}", z - voce::zona_0 + 1, x.inizio,
                         testo_chilometrica(x.fine), freccia, y.inizio, testo_chilometrica(y.fine))});
      s.voce(z, bit(cv_inizio) | bit(cv_fine) | bit(cv_posizione));
    }
  }
  // The format markers and check codes: the same for the same identity.
  const auto cella_1 = [&](const char* nome, std::int16_t x, std::int16_t y, campo_cella campo) {
    // Both check-code lines and both format-marker lines are written only when the values differ.
    // They mark summary entry 85 or track cell 1.
    if (x == y) return;
    out.push_back({fine, fine, fmt::format("{} {}{}{}", tr(nome), x, freccia, y)});
    s.celle(1, 1, bit(campo));
  };
  riga(mark_tr("check code (summary entry 85)"), a85.orario, b85.orario, voce::linea, bit(cv_orario));
  cella_1(mark_tr("check code (track cell 1)"), p.celle[1].valore2, d.celle[1].valore2, cc_valore2);
  riga(mark_tr("format marker (summary entry 85)"), a85.gruppo_a1, b85.gruppo_a1, voce::linea, bit(cv_gruppo_a1));
  cella_1(mark_tr("format marker (track cell 1)"), p.celle[1].valore1, d.celle[1].valore1, cc_valore1);
}

// The placeholders of each kind follow `confronta_oggetti`. Changed takes place, old fields,
// separator, new fields. Moved takes the old metre (`{:.0f}`), separator, new place. Removed and
// added take place and fields.
constexpr frasi_oggetto frasi_segnale{mark_tr("signal at {}: {}{}{}"), mark_tr("signal moved {:.0f} m{}{}"),
                                      mark_tr("signal removed at {} ({})"), mark_tr("signal added at {} ({})")};
constexpr frasi_oggetto frasi_indicatore_v_max{
    mark_tr("maximum-speed board at {}: {}{}{}"), mark_tr("maximum-speed board moved {:.0f} m{}{}"),
    mark_tr("maximum-speed board removed at {} ({})"), mark_tr("maximum-speed board added at {} ({})")};
constexpr frasi_oggetto frasi_rallentamento{mark_tr("slowdown at {}: {}{}{}"), mark_tr("slowdown moved {:.0f} m{}{}"),
                                            mark_tr("slowdown removed at {} ({})"),
                                            mark_tr("slowdown added at {} ({})")};
constexpr frasi_oggetto frasi_avviso_rallentamento{
    mark_tr("slowdown warning board at {}: {}{}{}"), mark_tr("slowdown warning board moved {:.0f} m{}{}"),
    mark_tr("slowdown warning board removed at {} ({})"), mark_tr("slowdown warning board added at {} ({})")};
constexpr frasi_oggetto frasi_indicazione{
    mark_tr("indication board at {}: {}{}{}"), mark_tr("indication board moved {:.0f} m{}{}"),
    mark_tr("indication board removed at {} ({})"), mark_tr("indication board added at {} ({})")};
// Each count lambda passes `n` twice. The first is the count that picks the singular or plural
// form, and the second fills the leading `{}`.
constexpr frasi_punti frasi_punto_codice{
    mark_tr("cab-signal code point at {}: {}{}{}"), mark_tr("cab-signal code point removed at {}"),
    mark_tr("cab-signal code point added at {}"),
    [](std::size_t n, const std::string& t, const std::string& m) {
      return trf_n("{} cab-signal code point removed {} ({} m)", "{} cab-signal code points removed {} ({} m)", n, n, t,
                   m);
    },
    [](std::size_t n, const std::string& t, const std::string& m) {
      return trf_n("{} cab-signal code point added {} ({} m)", "{} cab-signal code points added {} ({} m)", n, n, t, m);
    }};
constexpr frasi_punti frasi_fine_codice{
    mark_tr("cab-signal code end at {}: {}{}{}"), mark_tr("cab-signal code end removed at {}"),
    mark_tr("cab-signal code end added at {}"),
    [](std::size_t n, const std::string& t, const std::string& m) {
      return trf_n("{} cab-signal code end removed {} ({} m)", "{} cab-signal code ends removed {} ({} m)", n, n, t, m);
    },
    [](std::size_t n, const std::string& t, const std::string& m) {
      return trf_n("{} cab-signal code end added {} ({} m)", "{} cab-signal code ends added {} ({} m)", n, n, t, m);
    }};
// Changed takes old value, separator, new value, then the unit string directly. The unit carries
// its own leading space, and the stretch follows.
constexpr frasi_profilo frasi_pendenza{mark_tr("gradient {}{}{}{} {}"), [](std::size_t n, const std::string& t) {
                                         return trf_n("gradient changed in {} step {}",
                                                      "gradient changed in {} steps {}", n, n, t);
                                       }};
constexpr frasi_profilo frasi_velocita{mark_tr("speed limit {}{}{}{} {}"), [](std::size_t n, const std::string& t) {
                                         return trf_n("speed limit changed in {} step {}",
                                                      "speed limit changed in {} steps {}", n, n, t);
                                       }};
constexpr frasi_profilo frasi_aderenza{mark_tr("adhesion {}{}{}{} {}"), [](std::size_t n, const std::string& t) {
                                         return trf_n("adhesion changed in {} step {}",
                                                      "adhesion changed in {} steps {}", n, n, t);
                                       }};
constexpr frasi_profilo frasi_paesaggio{mark_tr("landscape {}{}{}{} {}"), [](std::size_t n, const std::string& t) {
                                          return trf_n("landscape changed in {} step {}",
                                                       "landscape changed in {} steps {}", n, n, t);
                                        }};

// A stored gradient of 0 reads as unset. Any other value is shown signed after subtracting 100, so
// 103 gives "+3" and 95 gives "-5".
std::string pendenza(const cella& c) { return c.pendenza == 0 ? tr("unset") : fmt::format("{:+}", c.pendenza - 100); }

}  // namespace

// Builds the change list in a fixed order: length, stations, line-side objects and points up to
// the longer route, then profiles, plan view and general data up to the shorter one. The result is
// finally ordered by start.
std::vector<cambio> confronta(const scenario_decodificato& p, const scenario_decodificato& d, campi_spiegati& s) {
  std::vector<cambio> out;
  // Every place, including those of removed objects, is written with the new scenario's kilometric
  // zones.
  const chilometri k(d.voci);
  const double lp = lunghezza_percorso(p), ld = lunghezza_percorso(d);
  const double comune = std::min(lp, ld);
  // A length change gets its own line, spanning from the shorter end to the longer.
  if (lp != ld) {
    out.push_back({comune, std::max(lp, ld), trf("route length {:.0f} m{}{:.0f} m", lp, freccia, ld)});
    s.voce(voce::dati_generali, bit(cv_fine));
    // Beyond the shorter route the profiles and the plan view are not
    // compared: the longer files' extra cells and metres, and the cells and
    // metres whose contents move with the end (the last, never filled), are
    // the new length's own.
    if (p.celle.size() != d.celle.size()) {
      // Cells from the one holding the shorter end onwards are marked as explained by the length
      // change, but only when the cell counts differ.
      s.oltre_celle(static_cast<std::int64_t>(std::ceil(comune / metri_cella)));
    }
    if (p.planimetria && d.planimetria && p.planimetria->ultimo_metro() != d.planimetria->ultimo_metro()) {
      // Plan-view metres after the shorter end are marked in the same way, only when both plan
      // views exist and end at different metres.
      s.oltre_metri(static_cast<std::int64_t>(comune) + 1);
    }
  }
  confronta_stazioni(p, d, k, out, s);
  // Objects up to the longer route: one beyond the shorter is added or removed.
  const double fino_a = std::max(lp, ld);
  confronta_oggetti(p, d, tipo_cella::segnale, frasi_segnale, fino_a, k, out, s);
  confronta_oggetti(p, d, tipo_cella::indicatore_v_max, frasi_indicatore_v_max, fino_a, k, out, s);
  confronta_oggetti(p, d, tipo_cella::inizio_rallentamento, frasi_rallentamento, fino_a, k, out, s);
  confronta_oggetti(p, d, tipo_cella::avviso_rallentamento, frasi_avviso_rallentamento, fino_a, k, out, s);
  confronta_oggetti(p, d, tipo_cella::indicazione, frasi_indicazione, fino_a, k, out, s);
  confronta_punti(p, d, tipo_cella::punto_codice, frasi_punto_codice, fino_a, k, out, s);
  confronta_punti(p, d, tipo_cella::fine_codice, frasi_fine_codice, fino_a, k, out, s);
  // Profiles are compared only up to the shorter route. Past it, cells belong to the length
  // change.
  confronta_profilo(p, d, frasi_pendenza, " \xE2\x80\xB0", cc_pendenza, pendenza, comune, k, out, s);
  confronta_profilo(
      p, d, frasi_velocita, " km/h", cc_velocita, [](const cella& c) { return std::to_string(c.velocita * 5); }, comune,
      k, out, s);
  confronta_profilo(
      p, d, frasi_aderenza, "", cc_aderenza, [](const cella& c) { return std::to_string(c.aderenza); }, comune, k, out,
      s);
  confronta_profilo(
      p, d, frasi_paesaggio, "", cc_montagna, [](const cella& c) { return std::to_string(c.montagna); }, comune, k, out,
      s);
  confronta_piano(p, d, comune, k, out, s);
  confronta_generali(p, d, out, comune, s);
  // A stable sort by start keeps lines with the same start in the order they were found. For
  // example, the length line stays before the general data at the same metre.
  std::stable_sort(out.begin(), out.end(), [](const cambio& x, const cambio& y) { return x.da < y.da; });
  return out;
}

// Each call rebuilds the kilometrage from the scenario's zones, so places read the same as in the
// change lines.
std::string luogo_in_linea(const scenario_decodificato& d, double metri) { return chilometri(d.voci).luogo(metri); }

std::string tratto_in_linea(const scenario_decodificato& d, double da, double a) {
  return chilometri(d.voci).tratto(da, a);
}

}  // namespace scen::tool

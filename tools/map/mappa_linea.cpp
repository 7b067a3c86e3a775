// The route's objects gathered from the decoded files, in one pass over the
// cells, for the stretch drawn and at the drawing's resolution: what the map
// holds grows with the page, not with the number of cells.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

#include "map/mappa_interno.h"
#include "model/chilometri.h"
#include "model/misure.h"
#include "text/testo_utf8.h"

namespace scen::tool {

namespace mappa {
namespace {

// Only the last entry is compared, so merging depends on entries arriving in order of position.
// With risoluzione 2, an entry ending at 100 absorbs one starting at 101.5 and becomes conta 2.
// One starting at 102 opens a new entry. With risoluzione 0, point objects never merge, not even
// at equal positions.
void aggiungi(std::vector<oggetto>& v, double da, double a, std::size_t cella, double risoluzione) {
  if (!v.empty() && da - v.back().a < risoluzione) {
    v.back().a = std::max(v.back().a, a);
    ++v.back().conta;
    return;
  }
  v.push_back({da, a, cella, 1});
}

// Builds the runs of a profile cell by cell; a run narrower than the
// resolution takes the next cells in, whatever their value.
class tratti_di {
 public:
  tratti_di(std::vector<tratto>& out, double risoluzione) : out_(out), risoluzione_(risoluzione) {}
  // A cell extends the last run if the run holds only this value, or if the run is still narrower
  // than the resolution, whatever the value. Say the resolution is 5 and the cells are 2 m long
  // with values 3, 7 and 4. The run of 3 takes in 7 (width 2) and then 4 (width 4), ending as lo
  // 3, hi 7, 6 m wide. The next cell opens a new run unless it is the run's single value.
  void aggiungi(double da, double a, int v) {
    if (!out_.empty()) {
      tratto& u = out_.back();
      if ((u.lo == v && u.hi == v) || u.a - u.da < risoluzione_) {
        u.a = a;
        u.lo = std::min(u.lo, v);
        u.hi = std::max(u.hi, v);
        return;
      }
    }
    out_.push_back({da, a, v, v});
  }

 private:
  std::vector<tratto>& out_;
  double risoluzione_;
};

struct rallentamento_celle {
  std::size_t inizio, fine;
  int velocita;
};

// Each slowdown start with the first end cell after it (the last cell when
// there is none), found in one backward pass.
std::vector<rallentamento_celle> rallentamenti(const std::vector<cella>& c) {
  // prossima_fine starts at the last cell, so a start with no later end runs to the end of the
  // cells.
  std::vector<rallentamento_celle> out;
  std::size_t prossima_fine = c.size() - 1;
  // Going backward, the start test comes before the end test. prossima_fine therefore holds the
  // nearest end cell after n, and the max keeps each end no earlier than its start.
  for (std::size_t n = c.size(); n-- > 0;) {
    if (c[n].tipo == tipo_cella::inizio_rallentamento) {
      out.push_back({n, std::max(n, prossima_fine), c[n].valore1});
    }
    if (c[n].tipo == tipo_cella::fine_rallentamento) prossima_fine = n;
  }
  // Reversing restores ascending start order, which raccogli needs to bring slowdowns into force
  // in turn with one index.
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

linea_mappa raccogli(const scenario_decodificato& d, std::optional<double> da, std::optional<double> a,
                     double larghezza_px) {
  linea_mappa l;
  l.lunghezza = lunghezza_percorso(d);
  // a is clamped between da and the length. A stretch under 100 m is widened to 100 m, moving back
  // from the route's end if needed. For example, with a length of 5000, da 4950 and a 4960 become
  // 4900 to 5000. A route shorter than 100 m is drawn whole.
  l.da = std::clamp(da.value_or(0.0), 0.0, l.lunghezza);
  l.a = std::clamp(a.value_or(l.lunghezza), l.da, l.lunghezza);
  if (l.a - l.da < 100) l.a = std::min(l.lunghezza, l.da + 100), l.da = std::max(0.0, l.a - 100);
  // This is metres per pixel. For example, 10000 m over the 2150-pixel width of area_nomi gives
  // about 4.65 m. A width of zero or less gives 0, so no point objects merge.
  l.risoluzione = larghezza_px > 0 ? (l.a - l.da) / larghezza_px : 0.0;
  // This tests whether the span overlaps the stretch, including both ends, so an object exactly at
  // da or a counts.
  const auto dentro = [&](double p0, double p1) { return p1 >= l.da && p0 <= l.a; };

  // A station is kept if the span from the lesser to the greater of its start, end and position
  // touches the stretch. A position outside the station's own zone therefore still counts.
  for (int n = 1; n <= voce::prima_indicazione; ++n) {
    const stazione& s = d.voci[static_cast<std::size_t>(n)];
    if (!e_stazione(s) || !dentro(std::min<double>(s.inizio, s.posizione), std::max<double>(s.fine, s.posizione))) {
      continue;
    }
    l.stazioni.push_back({static_cast<std::size_t>(n), leggibile_da_1252(s.nome), static_cast<double>(s.posizione),
                          static_cast<double>(s.inizio), static_cast<double>(s.fine)});
  }
  // Only zone entries with a positive fine are kept; fine is read as the kilometrage at the zone's
  // start. They are sorted by descending start so that chilometrica can take the first zone
  // beginning at or before a position.
  for (int z = voce::zona_0; z <= voce::zona_2; ++z) {
    const stazione& s = d.voci[static_cast<std::size_t>(z)];
    if (s.fine > 0) l.zone_km.push_back({static_cast<double>(s.inizio), static_cast<double>(s.fine)});
  }
  std::sort(l.zone_km.begin(), l.zone_km.end(), [](const auto& x, const auto& y) { return x.inizio > y.inizio; });
  const stazione& treno = d.voci[voce::treno];
  // The repetition is recorded only when its end lies beyond its start. Otherwise both stay 0,
  // which the header reads as none.
  if (treno.fine > treno.inizio) l.ripetizione_da = treno.inizio, l.ripetizione_a = treno.fine;

  const auto& c = d.celle;
  const auto tipo = [&](tipo_oggetto t) -> std::vector<oggetto>& { return l.oggetti[static_cast<std::size_t>(t)]; };
  // Cells outside the stretch are skipped. Each kind goes to its own list in cell order, which is
  // the order aggiungi needs for merging.
  for (std::size_t n = 0; n < c.size(); ++n) {
    const double p = metri_punto(n);
    if (!dentro(p, p)) continue;
    switch (c[n].tipo) {
      case tipo_cella::segnale:
        aggiungi(tipo(tipo_oggetto::segnale), p, p, n, l.risoluzione);
        break;
      case tipo_cella::indicatore_v_max:
        aggiungi(tipo(tipo_oggetto::cartello), p, p, n, l.risoluzione);
        break;
      case tipo_cella::avviso_rallentamento:
        aggiungi(tipo(tipo_oggetto::avviso), p, p, n, l.risoluzione);
        break;
      case tipo_cella::indicazione:
        aggiungi(tipo(tipo_oggetto::indicazione), p, p, n, l.risoluzione);
        break;
      case tipo_cella::punto_codice: {
        // Code points are placed by cell, without the + 1 of point features.
        const double q = metri_inizio_cella(static_cast<std::int64_t>(n));
        aggiungi(tipo(tipo_oggetto::codice), q, q, n, l.risoluzione);
        break;
      }
      default:
        break;
    }
  }

  // Profiles over the cells of the stretch, and the effective speed limit:
  // the train's limit, lowered inside every slowdown to the slowdown's speed.
  const auto rall = rallentamenti(c);
  // A slowdown is kept if any part of it touches the stretch, so its entry can reach past da or a.
  for (const auto& r : rall) {
    if (dentro(metri_punto(r.inizio), metri_punto(r.fine))) {
      aggiungi(tipo(tipo_oggetto::rallentamento), metri_punto(r.inizio), metri_punto(r.fine), r.inizio, l.risoluzione);
    }
  }
  tratti_di pendenza(l.pendenza, l.risoluzione), velocita(l.velocita, l.risoluzione),
      efficace(l.efficace, l.risoluzione), aderenza(l.aderenza, l.risoluzione);
  using attivo = std::pair<int, std::size_t>;  // speed, end cell
  // This is a min-heap on (speed, end cell): its top is the lowest speed among the slowdowns in
  // force.
  std::priority_queue<attivo, std::vector<attivo>, std::greater<>> in_corso;
  std::size_t prossimo = 0;
  // The loop stops at the first cell starting at or after a. Cells before da are still walked so
  // that slowdowns starting earlier are already in force when the stretch begins.
  for (std::size_t n = 0; n < c.size() && metri_inizio_cella(static_cast<std::int64_t>(n)) < l.a; ++n) {
    // A slowdown holds from the cell of its start to the cell of its end (the
    // cells of a point feature are one ahead of its metres).
    while (prossimo < rall.size() && rall[prossimo].inizio <= n + 1) {
      // Starts arrive in ascending order, so one index walks them. Expired slowdowns are popped
      // only from the top, which is enough because only the top's speed is read.
      in_corso.push({rall[prossimo].velocita, rall[prossimo].fine});
      ++prossimo;
    }
    while (!in_corso.empty() && in_corso.top().second < n + 2) in_corso.pop();
    // The last cell is cut at the route's length. Cells ending at or before da feed the heap but
    // no runs.
    const double p0 = metri_inizio_cella(static_cast<std::int64_t>(n)), p1 = std::min(p0 + metri_cella, l.lunghezza);
    if (p1 <= l.da) continue;
    // The cell's speed is multiplied by five: 24 gives 120, which is compared with the slowdown
    // speeds.
    const int v = c[n].velocita * 5;
    // A gradient byte of 0 becomes non_riempito. Other values are offset by 100, so 103 gives 3
    // and 97 gives -3.
    pendenza.aggiungi(p0, p1, c[n].pendenza == 0 ? non_riempito : c[n].pendenza - 100);
    velocita.aggiungi(p0, p1, v);
    efficace.aggiungi(p0, p1, in_corso.empty() ? v : std::min(v, in_corso.top().first));
    aderenza.aggiungi(p0, p1, c[n].aderenza);
  }
  return l;
}

// The first zone starting at or before the position gives the kilometrage, falling as the metres
// grow. For example, a zone starting at 1000 with progressiva 46900 gives 46400 at 1500. A
// position before every zone, or no zones at all, gives nullopt.
std::optional<double> chilometrica(const linea_mappa& l, double metri) {
  for (const auto& z : l.zone_km) {
    if (z.inizio <= metri) return z.progressiva - (metri - z.inizio);
  }
  return std::nullopt;
}

// The separator of a tooltip's fields, a middle dot.
constexpr const char* punto = "\xC2\xB7";

std::string luogo(const linea_mappa& l, double metri) {
  const auto k = chilometrica(l, metri);
  return k ? fmt::format("{:.0f} m ({})", metri, testo_chilometrica(*k)) : fmt::format("{:.0f} m", metri);
}

std::string quanti_oggetti(tipo_oggetto t, std::size_t n) {
  switch (t) {
    case tipo_oggetto::segnale:
      return trf_n("{} signal", "{} signals", n, n);
    case tipo_oggetto::cartello:
      return trf_n("{} maximum-speed board", "{} maximum-speed boards", n, n);
    case tipo_oggetto::avviso:
      return trf_n("{} slowdown warning board", "{} slowdown warning boards", n, n);
    case tipo_oggetto::codice:
      return trf_n("{} cab-signal code point", "{} cab-signal code points", n, n);
    case tipo_oggetto::indicazione:
      return trf_n("{} indication board", "{} indication boards", n, n);
    case tipo_oggetto::rallentamento:
      return trf_n("{} slowdown", "{} slowdowns", n, n);
    default:
      return std::to_string(n);
  }
}

// A merged entry reports only its count and span. A single one reads the fields of its cell.
std::string descrizione(const scenario_decodificato& d, const linea_mappa& l, tipo_oggetto t, const oggetto& o) {
  if (o.conta > 1) {
    return trf("{} from {} to {}", quanti_oggetti(t, o.conta), luogo(l, o.da), luogo(l, o.a));
  }
  const cella& c = d.celle[o.cella];
  switch (t) {
    case tipo_oggetto::rallentamento:
      return trf("slowdown {} km/h from {} to {} ({:.0f} m)\nspeed difference {} {} f_tt {}", c.valore1, luogo(l, o.da),
                 luogo(l, o.a), o.a - o.da, c.valore2, punto, c.valore3);
    case tipo_oggetto::indicazione: {
      std::string testo;
      // valore1 names an entry only between 1 and prima_indicazione. Outside that range the quoted
      // text stays empty, but the number is still shown.
      if (c.valore1 >= 1 && c.valore1 <= voce::prima_indicazione) {
        testo = leggibile_da_1252(d.voci[static_cast<std::size_t>(c.valore1)].nome);
      }
      return trf("indication board at {}\n\"{}\" (entry {})", luogo(l, o.da), testo, c.valore1);
    }
    case tipo_oggetto::codice:
      return trf("cab-signal code point at {} (cell {})\nvalue {}", luogo(l, o.da), o.cella, c.valore1);
    case tipo_oggetto::segnale:
      return trf("signal at {} (cell {})", luogo(l, o.da), o.cella) +
             fmt::format("\nvalore1 {} {} valore2 {} {} valore3 {} {} valore4 {} {} tempo {}", c.valore1, punto,
                         c.valore2, punto, c.valore3, punto, c.valore4, punto, c.tempo);
    default: {
      const std::string valori = fmt::format("\nvalore1 {} {} valore2 {} {} valore3 {} {} valore4 {}", c.valore1, punto,
                                             c.valore2, punto, c.valore3, punto, c.valore4);
      // The boards: a maximum-speed board or a slowdown warning board.
      if (t == tipo_oggetto::cartello)
        return trf("maximum-speed board at {} (cell {})", luogo(l, o.da), o.cella) + valori;
      return trf("slowdown warning board at {} (cell {})", luogo(l, o.da), o.cella) + valori;
    }
  }
}

std::string descrizione_stazione(const scenario_decodificato& d, const linea_mappa& l, const stazione_mappa& s) {
  const stazione& v = d.voci[s.voce];
  return trf(
      "{} (entry {}) at {}\nzone {:.0f} m to {:.0f} m {} type {} {} options {} {} {}\ntime {} {} stop {} {} "
      "groups {} {} {} / {} {} {}",
      s.nome, s.voce, luogo(l, s.posizione), s.inizio, s.fine, punto, v.tipo, punto, v.opzione1, v.opzione2, v.opzione3,
      v.orario != 0 ? orario_breve(v.orario) : std::string(tr("none")), punto, v.sosta, punto, v.gruppo_a1, v.gruppo_a2,
      v.gruppo_a3, v.gruppo_b1, v.gruppo_b2, v.gruppo_b3);
}

// For example, with campo 10000 and quanti 8, grezzo is 1250 and potenza is 1000. 1000 is too
// small, so the step is 2000. A campo that is zero, negative or NaN gives 1.
double passo_tondo(double campo, double quanti) {
  if (!(campo > 0)) return 1;
  const double grezzo = campo / quanti;
  const double potenza = std::pow(10.0, std::floor(std::log10(grezzo)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * potenza >= grezzo) return m * potenza;
  }
  return 10 * potenza;
}

// This prints at most the decimals needed: 46000 gives "46 km", 46400 gives "46.4 km" and 46450
// gives "46.45 km".
std::string km(double metri) {
  const double k = metri / 1000.0;
  if (std::fabs(k - std::round(k)) < 1e-9) return fmt::format("{:.0f} km", k);
  if (std::fabs(k * 10 - std::round(k * 10)) < 1e-9) return fmt::format("{:.1f} km", k);
  return fmt::format("{:.2f} km", k);
}

// Hours are not wrapped and seconds are dropped: 3725 gives "1:02".
std::string orario_breve(std::int32_t secondi) { return fmt::format("{}:{:02}", secondi / 3600, secondi / 60 % 60); }

}  // namespace mappa
}  // namespace scen::tool

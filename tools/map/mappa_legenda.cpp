// The page's title with the route's counts and any warnings, and the legend.
#include <fmt/format.h>

#include <cmath>

#include "map/mappa_interno.h"
#include "text/testo_utf8.h"

namespace scen::tool::mappa {

// The first title line names the line and the train, then the stretch if it is only part of the
// route. The second line gives the route's length and its counts. At most two warning lines follow
// below these.
void disegna_titolo(canvas& t, const scenario_decodificato& d, const linea_mappa& l, const opzioni_mappa& o) {
  // The parts of a line are set apart by a middle dot.
  const std::string punto = "  \xC2\xB7  ";
  std::string titolo = leggibile_da_1252(d.id.nome_linea) + punto + trf("train {}", leggibile_da_1252(d.id.nome_treno));
  // The range is added only for a partial stretch: with da 0 and a equal to lunghezza, the title
  // has no range.
  if (l.da > 0 || l.a < l.lunghezza) titolo += punto + trf("{} to {}", km(l.da), km(l.a));
  t.text(titolo, {area_titolo.x0, area_titolo.y0 + 34}, {34, true}, anchor::start, nero, false);
  // This sums conta rather than counting entries, because one entry can stand for several objects
  // merged at the drawing's resolution. For example, three entries with conta 1, 4 and 1 give 6.
  const auto quanti = [&](tipo_oggetto k) {
    std::size_t n = 0;
    for (const oggetto& x : l.di(k)) n += x.conta;
    return quanti_oggetti(k, n);
  };
  t.text(trf("route {:.1f} km", l.lunghezza / 1000.0) + punto +
             trf_n("{} station", "{} stations", l.stazioni.size(), l.stazioni.size()) + punto +
             quanti(tipo_oggetto::segnale) + punto + quanti(tipo_oggetto::cartello) + punto +
             quanti(tipo_oggetto::rallentamento) + punto + quanti(tipo_oggetto::codice),
         {area_titolo.x0, area_titolo.y0 + 66}, {18}, anchor::start, grigio, false);
  double y = area_titolo.y0 + 92;
  // Each warning line sits 20 units below the one before. With five problems, only two are shown,
  // and the second ends with "(and 3 more)".
  for (std::size_t i = 0; i < o.problemi.size() && i < 2; ++i, y += 20) {
    std::string riga = trf("warning: {}", o.problemi[i]);
    if (i == 1 && o.problemi.size() > 2) riga += trf(" (and {} more)", o.problemi.size() - 2);
    t.text(riga, {area_titolo.x0, y}, {16, true}, anchor::start, c_segno, false);
  }
}

// The legend is built in two passes over the same entries. The first pass, with misura true, only
// adds up the width of the words and the fixed room each entry needs. The second pass draws, with
// the font shrunk first if the words would not fit.
void disegna_legenda(canvas& t) {
  t.frame(area_legenda, {grigio, 1});
  const double y = (area_legenda.y0 + area_legenda.y1) / 2;
  double x = area_legenda.x0 + 20;
  t.text(tr("Legend"), {x, y + 5}, {15, true}, anchor::start, nero, false);
  x += 90;
  const pen bordo{bianco, 1};
  // The entries in one row, each a symbol and its words; when the reader's
  // words are longer than the row, their letters are made smaller to fit.
  font f{15};
  double parole = 0;
  double passi = 0;
  bool misura = true;
  // While measuring, nothing is drawn and x stays put. Each entry costs 30 before its words and 24
  // after them, the same amounts the drawing pass adds to x, so the measure matches the layout.
  const auto voce_legenda = [&](const char* inglese, const auto& simbolo) {
    const std::string testo = tr(inglese);
    if (misura) {
      parole += t.text_width(testo, f);
      passi += 30 + 24;
      return;
    }
    simbolo(x + 12, y);
    t.text(testo, {x + 30, y + 5}, f, anchor::start, nero, false);
    x += 30 + t.text_width(testo, f) + 24;
  };
  // Keeping the entries in one lambda makes both passes see the same entries in the same order, so
  // the measured widths belong to what is drawn.
  const auto voci = [&] {
    voce_legenda(mark_tr("station"), [&](double cx, double cy) { t.circle({cx, cy}, 6, bianco, {nero, 2}); });
    voce_legenda(mark_tr("station zone"), [&](double cx, double cy) {
      t.rect({cx - 12, cy - 6, cx + 12, cy + 6}, c_zona, 1);
    });
    voce_legenda(mark_tr("signal / timed"), [&](double cx, double cy) {
      t.line({cx - 3, cy - 9}, {cx - 3, cy + 9}, {c_segnale, 2.5});
      t.line({cx + 3, cy - 9}, {cx + 3, cy + 9}, {c_segnale_tempo, 2.5});
    });
    voce_legenda(mark_tr("max-speed board"), [&](double cx, double cy) {
      t.shape({{cx - 5, cy - 5}, {cx + 5, cy - 5}, {cx + 5, cy + 5}, {cx - 5, cy + 5}}, c_cartello, &bordo);
    });
    voce_legenda(mark_tr("slowdown"), [&](double cx, double cy) {
      t.rect({cx - 12, cy - 5, cx + 12, cy + 5}, c_rallentamento, 1);
    });
    voce_legenda(mark_tr("warning board"), [&](double cx, double cy) {
      t.shape({{cx, cy - 8}, {cx + 7, cy + 5}, {cx - 7, cy + 5}}, c_rallentamento, &bordo);
    });
    voce_legenda(mark_tr("code point"), [&](double cx, double cy) {
      t.circle({cx, cy}, 3.5, c_codice, {c_codice, 1});
    });
    voce_legenda(mark_tr("cab-signal repetition"), [&](double cx, double cy) {
      t.rect({cx - 12, cy - 3, cx + 12, cy + 3}, c_ripetizione, 1);
    });
    voce_legenda(mark_tr("indication board"), [&](double cx, double cy) {
      t.shape({{cx, cy - 7}, {cx + 7, cy}, {cx, cy + 7}, {cx - 7, cy}}, c_indicazione, &bordo);
    });
    voce_legenda(mark_tr("rising / falling"), [&](double cx, double cy) {
      t.rect({cx - 12, cy - 8, cx, cy}, c_salita, 1);
      t.rect({cx, cy, cx + 12, cy + 8}, c_discesa, 1);
    });
    voce_legenda(mark_tr("train's limit"), [&](double cx, double cy) {
      t.line({cx - 12, cy}, {cx + 12, cy}, {c_velocita, 2.5});
    });
    voce_legenda(mark_tr("limit to respect"), [&](double cx, double cy) {
      t.line({cx - 12, cy}, {cx + 12, cy}, {c_efficace, 1.5, 1, 5});
    });
    voce_legenda(mark_tr("adhesion"), [&](double cx, double cy) {
      t.line({cx - 12, cy}, {cx + 12, cy}, {c_aderenza, 2.5});
    });
  };
  voci();
  // This is the room left for words: the frame's right edge less 10, less the x reached after the
  // "Legend" heading, less the fixed room of every entry.
  const double spazio = area_legenda.x1 - 10 - x - passi;
  // The font is scaled by room over words and rounded down to a tenth. For example, size 15, room
  // 1400 and words 1600 give floor(131.25)/10 = 13.1. When spazio is not positive, the size is
  // left at 15.
  if (parole > spazio && spazio > 0) f.size = std::floor(f.size * spazio / parole * 10) / 10;
  // The second call draws with the font size settled above, so this flag must change only after
  // the measuring pass.
  misura = false;
  voci();
}

}  // namespace scen::tool::mappa

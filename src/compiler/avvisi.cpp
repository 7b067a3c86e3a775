/*
 * Holds the one table of the compile's warnings and the lookups over it. Each record joins a kind
 * of warning to its stable name, a title, an example line and an explanation. Titles and
 * explanations are stored in English and translated to Windows-1252 bytes when they are asked for.
 * Two compile-time checks keep the table in the enumeration's order, which is what lets a kind be
 * looked up by plain indexing. `selezione_avvisi` holds the author's choice for each kind and
 * answers "shown" for any kind no choice was made for.
 */
#include "compiler/avvisi.h"

#include <array>
#include <string>

#include "model/testo.h"
#include "model/testo_tradotto.h"

namespace scen {
namespace {

using enum tipo_avviso;

// One record per `tipo_avviso`, in the enumeration's order: kind, stable name, title, example and
// explanation. The texts wrapped in `mark_tr` are the ones a translation may replace. Examples
// left bare are source lines the same in every language. Examples holding English words, such as
// "(after [curve])", are wrapped like the titles. In the invisible-character example the literal
// is split after the escaped byte. Without the split, the digits 100 that follow would be read as
// part of the hex escape. Adding a kind means adding its record here, in the same place as in the
// enumeration, or the two checks below fail to compile.
constexpr std::array<voce_avviso, 40> tabella{{
    {chiave_sconosciuta, "unknown-key", mark_tr("a key no rule of its section reads"), "stazoine,   36750, 22, ...",
     mark_tr(
         "The first field of a line is its key. A key that none of the section's rules recognises is passed over, and "
         "so is every value after it (each is read as a key in turn): the whole line is lost. The nearest known key is "
         "suggested.")},
    {chiave_scritta_altrimenti, "key-spelling", mark_tr("a key read as another key it only contains"),
     "#stazione,   36750, 22, ...",
     mark_tr(
         "A key is recognised when it contains the words of a known key, so a key written differently (\"#stazione\" "
         "to comment a line out, \"curva destra 4\") is still read, and read as the key whose words it holds: the "
         "comment is compiled, \"destra\" holds an s and turns left. The finding says which key it was read as. Write "
         "the key as shown in the formats (curvad4), or remove the line; a comment is a key starting with \"-\".")},
    {chiave_maiuscole, "key-case", mark_tr("a general key written in capitals"), "Sfondo Uno,    33000",
     mark_tr(
         "In [generale] only the route length key ignores letter case; the other general keys are recognised in lower "
         "case only, so the line is passed over.")},
    {chiave_fuori_sezione, "key-out-of-section",
     mark_tr("a general key outside [generale], or a section key inside it"),
     mark_tr("sfondo uno, 5   (after [curve])"),
     mark_tr("The general keys are read only between [generale] and the next section header, and the keys of the other "
             "sections only after it. A key in the wrong part is passed over with its values.")},
    {intestazione_sconosciuta, "unknown-header", mark_tr("a section header the source does not know"), "[stazoini]",
     mark_tr(
         "Section headers only end [generale]; an unknown one is passed over. The nearest known header is suggested.")},
    {valore_come_chiave, "value-as-key", mark_tr("a value where a key is expected"), "numero vetture,    12,  5",
     mark_tr("The line before holds more values than its key reads, or a comma is missing between a key and its value: "
             "the extra value is read as the next key and passed over.")},
    {seconda_lunghezza, "second-length", mark_tr("a second route length line"),
     mark_tr("lunghezza percorso, 90000   (twice)"),
     mark_tr(
         "A route length line creates the track and the plan view; a second one starts them anew, and nothing placed "
         "before it is kept.")},
    {treno_senza_generale, "train-without-general", mark_tr("a train source with no [generale] line"), "[general]",
     mark_tr(
         "Nothing before the first field holding [generale] is read. Without one the train source gives no station, "
         "no signal, no slowdown and every profile 0.")},
    {campo_su_altra_riga, "field-on-next-line", mark_tr("a line's value taken from the next line"),
     mark_tr("stazione, 16900, 12, 600, 0,0,0, 1,1,0, 4,1,1, 60, 8,48,0   (no name)"),
     mark_tr("Fields are read as a stream: a line that ends before all its values are read takes the missing ones from "
             "the next line, whose key then becomes a value (a station's name, for instance) and whose own values are "
             "read as keys. The finding names the value that is missing.")},
    {sorgente_troncata, "truncated-source", mark_tr("a source that ends inside a line"), "stazione, 16900, 12, 6",
     mark_tr(
         "The last field of a source is never acted upon, and a source that does not end with a line end was most "
         "likely cut off while it was copied: the line where it stops, and everything that should have followed, is "
         "lost.")},
    {ultimo_campo, "last-field", mark_tr("the last field of a source is not [fine]"), mark_tr("[end]   (last line)"),
     mark_tr("The last field of a source is never acted upon. End every source with a [fine] line.")},
    {virgolette_su_piu_righe, "quote-multiline", mark_tr("a quoted text runs over a line end"),
     "..., \"VELMORA / CENTRALE\"",
     mark_tr("A quoted text runs to the next quote, line ends included: the lines up to the closing quote are part of "
             "it.")},
    {virgolette_non_chiuse, "quote-unclosed", mark_tr("a quoted text never closed"), "..., \"LUNESCO",
     mark_tr("A quoted text with no closing quote runs to the end of the source and swallows every line after it.")},
    {coda_virgolette, "quote-trailing", mark_tr("text after a closing quote"), "..., \"VELMORA\" C.LE",
     mark_tr("After a quoted text the rest of the field is skipped: the text after the closing quote is dropped.")},
    {carattere_invisibile, "invisible-character", mark_tr("an invisible or look-alike character"),
     "velocita, 1000,\xA0"
     "100",
     mark_tr(
         "A character that looks like a blank or a minus sign but is not one: a no-break space (U+00A0), a minus sign "
         "(U+2212), a dash, a byte-order mark (U+FEFF), usually pasted from a word processor. Numbers and keys do not "
         "read them as blanks or signs.")},
    {testo_utf8, "utf8-text", mark_tr("UTF-8 bytes in a name or a board text"),
     mark_tr("SALV\xC3\x80NTO   (saved as UTF-8)"),
     mark_tr(
         "The sources are Windows-1252 and texts are stored byte for byte: a character saved as UTF-8 takes two or "
         "more bytes and the simulator shows them as two or more wrong characters. Save the source as Windows-1252.")},
    {byte_di_controllo, "control-byte", mark_tr("a control byte in a name or a board text"), "\"A<TAB>B\"",
     mark_tr("A name or a board text holds a control byte (a tab, a NUL...), which is stored as it is.")},
    {oltre_percorso, "beyond-route", mark_tr("an object beyond the route's length"),
     mark_tr("segnale,   90000, ...   (85000 m route)"),
     mark_tr("The track model reaches 7000 m beyond the route length; an object there stands where no train goes.")},
    {prima_di_zero, "before-start", mark_tr("a position before 0 m"), "pendenza,  -100,   2",
     mark_tr("Nothing stands before the start of the route; the position is used as written.")},
    {posizione_arrotondata, "cell-rounded", mark_tr("a position moved onto a 50 m cell"), "segnale,    1675, ...",
     mark_tr(
         "Objects stand on 50 m cells: the position is kept as the cell's, so the object stands at another metre than "
         "written. The fix gives the position the cell stands for.")},
    {profilo_arrotondato, "profile-rounded", mark_tr("a profile position moved onto a 50 m cell"),
     "pendenza,  1025,   3",
     mark_tr("A gradient, speed limit, adhesion or code line takes effect from a 50 m cell: it starts at another metre "
             "than written.")},
    {profilo_fuori_ordine, "profile-order", mark_tr("profile lines out of order"),
     mark_tr("velocita, 3000, 90   after   velocita, 6000, 100"),
     mark_tr(
         "The lines of a profile are read in increasing position; a line that comes back moves the previous value on "
         "by one cell only.")},
    {bit_bassi, "low-bits", mark_tr("a value too large for its field"), "pendenza,  1000,   200",
     mark_tr("A value outside its field's range is not refused: only its low bits are kept, and the simulator gets "
             "another value (a gradient of 200 per mille is stored as -56).")},
    {velocita_arrotondata, "rounded-speed", mark_tr("a speed stored in steps of 5 km/h"), "velocita, 1000, 137",
     mark_tr("Speed limits are stored per cell as km/h / 5, rounded: 137 km/h is stored as 135 km/h.")},
    {orario_riportato, "wrapped-time", mark_tr("a time with minutes or seconds over 59"),
     mark_tr("stazione, ..., 8,72,0, NAME"),
     mark_tr(
         "A timetable time is stored in seconds, (h * 60 + m) * 60 + s, so 72 minutes run into the next hour: 8:72 is "
         "9:12.")},
    {tempo_ignorato, "signal-time-ignored", mark_tr("a signal's time on a signal that keeps none"),
     "segnale, 8000, 1, ..., 215", mark_tr("Only a signal with sx = 2 keeps its time; any other stores 0.")},
    {tempo_alzato, "signal-time-raised", mark_tr("a signal's time raised to 101"), "segnale, 8000, 2, ..., 30",
     mark_tr("A signal's time from 1 to 100 is stored as 101.")},
    {opzione_azzerata, "station-option-cleared", mark_tr("a station option stored as 0"),
     "stazione, 16900, 12, 500, 0, 1, 0, ...",
     mark_tr(
         "opzione2 is stored as 0 when the station is shorter than 600 m or is the first station; opzione3 is stored "
         "as 0 for types 5 to 8 and on the first station.")},
    {paesaggio_forzato, "landscape-forced", mark_tr("a mountain zone's type replaced by 3"), "montagna, 1200, 1800, 2",
     mark_tr(
         "A mountain zone that starts 150 m or less after the previous zone's end gets landscape type 3, whatever it "
         "says.")},
    {cartello_fuori_gruppo, "board-speed", mark_tr("a board speed that does not fit its group"),
     "indicatori_vmax, 700, 125, 135, 145, 0, 107, 55, 55, 0",
     mark_tr(
         "A maximum-speed board stores each pair of speeds as vad / 5 + vas * 20: a second-group speed that is not a "
         "multiple of 5, or is 100 km/h or more, changes the first group's speed the simulator shows.")},
    {lunghezza_negativa, "negative-length", mark_tr("a negative length"), "rallentamento, 36500, 70, -500, 1, 1, 0",
     mark_tr("A curve or slowdown of negative length: the curve does not turn, the slowdown's end stands before its "
             "start.")},
    {cifra_segnale, "signal-digit", mark_tr("a signal value that runs into its neighbour"),
     "segnale, 15700, 2, 3, 1, 0, 0, 2, 12, 1, 0, 0",
     mark_tr(
         "A signal's cell keeps two values in one number: s1 * 10 + d1 (likewise s2, d2 and s3, d3) and rapp * 10 + sx "
         "* 3 + dx. A d above 9 or below 0, a dx above 2, or sx * 3 + dx above 9 runs into the value beside it, and "
         "the "
         "simulator reads other values than written.")},
    {rallentamento_senza_avviso, "slowdown-no-board", mark_tr("f_ta on a slowdown at 1500 m or less"),
     "rallentamento, 1500, 70, 500, 1, 1, 0",
     mark_tr("A slowdown at 1500 m or less has no warning board, so f_ta places no cells before it.")},
    {fine_sulla_partenza, "slowdown-end-on-start", mark_tr("a slowdown whose end falls on its start cell"),
     "rallentamento, 3000, 70, 20, 1, 0, 0", mark_tr("Start and end share one cell, which keeps only the start.")},
    {curva_sovrapposta, "curve-overlap", mark_tr("a curve starting inside the previous one"),
     mark_tr("curvad3, 1000, 450   after   curvad3, 800, 450"),
     mark_tr("The plan view is drawn metre by metre: a curve that starts before the line drawn so far ends turns only "
             "from there.")},
    {montagna_vuota, "mountain-empty", mark_tr("a mountain zone ending before it starts"), "montagna, 1100, 500, 2",
     mark_tr("The zone covers no cell.")},
    {marcatore_sostituisce, "marker-replaces", mark_tr("a station end marker on a taken cell"),
     mark_tr("a station after a code line on its end cell"),
     mark_tr("The end marker replaces the object already on the cell.")},
    {ripetizione_annullata, "repetition-cleared", mark_tr("a cab-signal repetition that does not repeat"),
     "ripetizione segnali 4 codici, 76800, 0",
     mark_tr(
         "A repetition whose end is 0 stores no code count, and one whose end comes before its start covers nothing.")},
    {zone_azzerate, "zones-cleared", mark_tr("kilometric zones sharing the largest start"),
     mark_tr("progressiva chilometrica uno, 1000, ...   and   ... due, 1000, ..."),
     mark_tr("The zones are ordered by start; two zones with the same largest start clear all three.")},
    {capolinea_oltre_fine, "terminus-beyond-end", mark_tr("a station whose zone reaches past the route's end"),
     mark_tr("stazione, 84900, 12, 600, ...   (85000 m route)"),
     mark_tr("The station's zone or end marker lies in the 7000 m after the route, where no train stops.")},
}};

// The table has exactly one record per enumerator, counting up to the last one,
// `capolinea_oltre_fine`. A kind added to the enumeration without a record stops the build here.
static_assert(tabella.size() == static_cast<std::size_t>(capolinea_oltre_fine) + 1);

// Checked at compile time: the record at index i has kind i. With this, `avviso_di` and
// `selezione_avvisi` can index by the kind's number without searching.
constexpr bool in_ordine() {
  for (std::size_t i = 0; i < tabella.size(); ++i) {
    if (static_cast<std::size_t>(tabella[i].tipo) != i) return false;
  }
  return true;
}
// Together with the size check above, every kind has a record, and each one sits at its own index.
static_assert(in_ordine(), "the table follows the enumeration");

}  // namespace

// The whole table, in enumeration order, for listing every warning.
std::span<const voce_avviso> tabella_avvisi() { return tabella; }

// `cp1252::tr` takes a C string, and a `string_view` need not end in a NUL byte. The title is
// therefore copied into a `std::string` first, so that `c_str` gives a terminated text.
std::string titolo_avviso(const voce_avviso& v) { return cp1252::tr(std::string(v.titolo).c_str()); }

std::string esempio_avviso(const voce_avviso& v) {
  // Most examples are source lines, the same in every language, and some
  // hold bytes that only Windows-1252 reads: those stay as they are.
  const std::string esempio(v.esempio);
  // `esempio` must outlive `tradotto`, because `tradotto` may point into the very buffer it was
  // given.
  const char* tradotto = scen::tr(esempio.c_str());
  // If `tr` hands back the buffer it was given, or a text equal to it, the example has no
  // translation. Its bytes are returned untouched, so Windows-1252 bytes in a source-line example
  // are never converted. Only a text that differs goes through `in_1252`.
  return tradotto == esempio.c_str() || esempio == tradotto ? esempio : in_1252(tradotto);
}

// Copied for the same reason as the title: the explanation is a view and `tr` needs a terminated C
// string.
std::string spiegazione_avviso(const voce_avviso& v) { return cp1252::tr(std::string(v.spiegazione).c_str()); }

// Direct indexing, which is sound only because `in_ordine` holds. Any enumerator gives a valid
// index, since the table has one record per enumerator.
const voce_avviso& avviso_di(tipo_avviso t) { return tabella[static_cast<std::size_t>(t)]; }

// A linear scan with an exact, case-sensitive match on the stable name, as the author types it
// after -Wno- or -Werror=. It returns null for an unknown name, so the caller can fall back on
// `avviso_piu_vicino` to suggest one.
const voce_avviso* cerca_avviso(std::string_view nome) {
  for (const voce_avviso& v : tabella) {
    if (v.nome == nome) return &v;
  }
  return nullptr;
}

// The name with the smallest `distanza` to the lower-cased query. Because the comparison is
// strict, ties go to the earliest record in the table. There is always an answer, even for an
// empty or wholly unlike name, because the search starts from the first record.
std::string_view avviso_piu_vicino(std::string_view nome) {
  // Only the query is lower-cased, since every stable name in the table is already lower case.
  // "Rounded-Speed" is compared as "rounded-speed".
  const std::string cercato = minuscole(nome);
  const voce_avviso* migliore = &tabella.front();
  std::size_t d_min = distanza(cercato, migliore->nome);
  for (const voce_avviso& v : tabella) {
    const std::size_t d = distanza(cercato, v.nome);
    if (d < d_min) {
      d_min = d;
      migliore = &v;
    }
  }
  return migliore->nome;
}

// The vector is filled on the first choice, with every kind shown. Until then it stays empty,
// which costs nothing when the author selects no warnings. A later choice for the same kind
// overwrites the earlier one.
void selezione_avvisi::scegli(tipo_avviso t, trattamento_avviso come) {
  // After this the vector is either empty or exactly as long as the table. That is what makes the
  // indexing here and in `di` valid for any kind.
  if (scelte_.empty()) scelte_.assign(tabella.size(), trattamento_avviso::mostrato);
  scelte_[static_cast<std::size_t>(t)] = come;
}

// An empty vector means no choice has been made, so every kind is shown without looking anything
// up.
trattamento_avviso selezione_avvisi::di(tipo_avviso t) const {
  return scelte_.empty() ? trattamento_avviso::mostrato : scelte_[static_cast<std::size_t>(t)];
}

}  // namespace scen

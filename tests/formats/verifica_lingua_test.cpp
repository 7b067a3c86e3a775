// What `check` finds, in the reader's language: each finding of a table of
// damaged files in English and in Italian, the names it quotes kept as the
// files hold them (Windows-1252), and the decoders' refusals likewise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "formats/decodifica.h"
#include "formats/file_binari.h"
#include "formats/verifica.h"
#include "passes/codici_gara.h"
#include "passes/marcatori.h"
#include "support/language_choice.h"

namespace scen {
namespace {

using test::language_choice;

// Every case uses this one identity: the summary's names and check codes come from it, and so do
// the file names that each finding starts with.
const identita id{"ROMA", "42"};

// A summary that names the identity, with its markers and check code, for a
// route of 10000 m.
std::array<stazione, numero_stazioni> sommario_buono() {
  // Starts from value-initialised entries, so every field that is not set below is zero or empty.
  std::array<stazione, numero_stazioni> v{};
  // A route of 10000 m; the two-compile test below reports this length against the track's 3
  // cells.
  v[voce::dati_generali].fine = 10000;
  v[voce::linea].nome = id.nome_linea;
  v[voce::linea].gruppo_a1 = marcatore_sommario;
  // The summary's check code is computed from the same train number and route name the summary
  // holds, so the good summary draws no finding about it.
  v[voce::linea].orario = codice_gara_st(id.nome_treno, id.nome_linea);
  v[voce::treno].nome = id.nome_treno;
  return v;
}

// Three cells, with the format marker and check code in cell 1.
std::vector<cella> percorso_buono() {
  // Three default cells, one more than the cells 0 and 1 a track needs at least, so the damage
  // cases can alter cell 2.
  std::vector<cella> c(3);
  c[1].valore1 = marcatore_percorso;
  c[1].valore2 = codice_gara_og(id.nome_treno, id.nome_linea);
  return c;
}

struct caso {
  const char* nome;
  // Built when the test calls it, so each case encodes its own bytes.
  std::function<file_scenario()> file;
  std::string file_del_rilievo;  // the finding looked for starts with this file's name
  std::string inglese;           // the finding without the file's name
  std::string italiano;
};

// Damages only the summary and encodes only it. The line data and track stay absent, and the test
// keeps only findings that start with the summary's name.
file_scenario solo_sommario(const std::function<void(std::array<stazione, numero_stazioni>&)>& danno) {
  auto v = sommario_buono();
  danno(v);
  return {std::nullopt, codifica_sommario(v), std::nullopt};
}

// The same for the track: the good cells are damaged, then encoded as the only file present.
file_scenario solo_percorso(const std::function<void(std::vector<cella>&)>& danno) {
  auto c = percorso_buono();
  danno(c);
  return {std::nullopt, std::nullopt, codifica_percorso(c)};
}

// The three file names are computed once from the identity. Each case's expected text is its
// finding with that file name and ": " removed.
std::vector<caso> casi() {
  const std::string sim = nome_file_sommario(id);
  const std::string dat = nome_file_percorso(id);
  const std::string lin = nome_file_linea(id);
  return {
      {"all missing", [] { return file_scenario{}; }, sim, "missing", "manca"},
      {"summary empty",
       [] {
         // An empty string is a summary file that is there with no bytes, unlike the nullopt of
         // the "all missing" case, which is absent.
         return file_scenario{std::nullopt, std::string(), std::nullopt};
       },
       sim, "unreadable: at byte offset 0: empty file: a summary file holds 87 entries",
       "illeggibile: al byte 0: file vuoto: un file di sommario contiene 87 voci"},
      {"line data empty",
       [] {
         // The first member is the line data file, so this case's finding is about that file.
         return file_scenario{std::string(), std::nullopt, std::nullopt};
       },
       lin, "unreadable: at byte offset 0: empty file: a line data file holds two values per metre",
       "illeggibile: al byte 0: file vuoto: un file dei dati di linea contiene due valori per metro"},
      {"track of one cell",
       [] {
         // Exactly one cell of zero bytes. With 15 bytes per cell, the decoder stops at offset 15,
         // after cell 0, and finds no cell 1.
         return file_scenario{std::nullopt, std::nullopt, std::string(byte_cella, '\0')};
       },
       dat, "unreadable: at byte offset 15: the file holds 1 cell(s); a track has at least cells 0 and 1",
       "illeggibile: al byte 15: il file contiene 1 cella; un percorso ha almeno le celle 0 e 1"},
      {"summary cut inside an entry",
       [] {
         // The good summary is cut after byte_voce_minimi bytes. The expected finding is the
         // decoder's report for that cut: offset 34, entry 1 and its field tipo.
         return file_scenario{std::nullopt, codifica_sommario(sommario_buono()).substr(0, byte_voce_minimi),
                              std::nullopt};
       },
       sim, "unreadable: at byte offset 34: file ends inside entry 1 field tipo: it needs 1 bytes, 0 left",
       "illeggibile: al byte 34: il file finisce dentro il campo tipo della voce 1: servono 1 byte, ne ha "
       "ancora 0"},
      {"format marker of the summary", [] { return solo_sommario([](auto& v) { v[voce::linea].gruppo_a1 = 7; }); }, sim,
       "entry 85 gruppo_a1 holds 7, not the format marker 610",
       "la voce 85 contiene in gruppo_a1 7, non il marcatore di formato 610"},
      {"train of the summary", [] { return solo_sommario([](auto& v) { v[voce::treno].nome = "43"; }); }, sim,
       "entry 86 names the train \"43\", not \"42\"", "la voce 86 nomina il treno \"43\", non \"42\""},
      {"cab-signal codes", [] { return solo_sommario([](auto& v) { v[voce::treno].posizione = 5; }); }, sim,
       "entry 86: 5 codes of cab-signal repetition, not 4, 9 or 0",
       "voce 86: 5 codici di ripetizione segnali, non 4, 9 o 0"},
      {"station off the cells, its name in Windows-1252",
       [] {
         return solo_sommario([](auto& v) {
           // A name with a byte above 127. Both languages must quote it as stored, without
           // conversion.
           v[1].nome = "CITT\xC0";
           // 75 m is not a multiple of 50 m. The start and end around it keep this the only
           // finding about the station.
           v[1].posizione = 75;
           v[1].inizio = 0;
           v[1].fine = 150;
         });
       },
       sim, "entry 1: station \"CITT\xC0\" at 75 m, not a multiple of 50 m",
       "voce 1: stazione \"CITT\xC0\" a 75 m, non un multiplo di 50 m"},
      {"unknown cell type", [] { return solo_percorso([](auto& c) { c[2].tipo = 99; }); }, dat,
       "cell 2: unknown cell type 99", "cella 2: tipo di cella sconosciuto 99"},
      // The Italian "è" comes out as the code page's byte, as the names do.
      {"tempo on a cell that is no signal", [] { return solo_percorso([](auto& c) { c[2].tempo = 5; }); }, dat,
       "cell 2: tempo 5 on a cell that is not a signal", "cella 2: tempo 5 su una cella che non \xE8 un segnale"},
      {"format marker of the track", [] { return solo_percorso([](auto& c) { c[1].valore1 = 1; }); }, dat,
       "cell 1 valore1 holds 1, not the format marker 5121",
       "la cella 1 contiene in valore1 1, non il marcatore di formato 5121"},
  };
}

// The findings about `file`, without its name.
std::vector<std::string> rilievi_di(const std::vector<std::string>& tutti, const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& r : tutti) {
    // file.size() + 2 skips the name and the colon and space after it. For example, "<name>:
    // missing" becomes "missing".
    if (r.starts_with(file + ": ")) out.push_back(r.substr(file.size() + 2));
  }
  return out;
}

TEST(CheckLanguage, EachFindingInEnglishAndInItalian) {
  for (const caso& c : casi()) {
    SCOPED_TRACE(c.nome);
    const file_scenario f = c.file();
    // Comparing whole vectors means an extra finding about the same file also fails the case.
    const auto inglesi = rilievi_di(verifica_scenario(f, id), c.file_del_rilievo);
    std::vector<std::string> italiani;
    {
      // The Italian choice lives only in this block, so the next case's English run is made
      // outside it.
      const language_choice it{language::italian};
      italiani = rilievi_di(verifica_scenario(f, id), c.file_del_rilievo);
    }
    EXPECT_EQ(inglesi, std::vector<std::string>{c.inglese});
    EXPECT_EQ(italiani, std::vector<std::string>{c.italiano});
  }
}

// Every finding of the table is said otherwise in Italian, with the same
// numbers: nothing of a finding is left untranslated or lost.
TEST(CheckLanguage, TheItalianKeepsEveryNumberOfTheEnglish) {
  // Collects each run of digits as a string, so a number must appear the same in both texts,
  // whatever the words around it.
  const auto numeri = [](const std::string& s) {
    std::vector<std::string> out;
    std::string n;
    // The appended space ends a number that closes the text, so that number is pushed too.
    for (const char ch : s + ' ') {
      if (ch >= '0' && ch <= '9') {
        n += ch;
      } else if (!n.empty()) {
        out.push_back(n);
        n.clear();
      }
    }
    // Sorted because Italian may give the numbers in another order. For example, "entry 85
    // gruppo_a1 holds 7, not the format marker 610" gives "1", "610", "7", "85", and so does its
    // Italian.
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const caso& c : casi()) {
    SCOPED_TRACE(c.nome);
    EXPECT_NE(c.inglese, c.italiano);
    EXPECT_EQ(numeri(c.inglese), numeri(c.italiano));
  }
}

// Files of two compiles side by side: the pair is named with the link that
// fails, the link's name in the reader's words; the JSON's name stays.
TEST(CheckLanguage, FilesOfTwoCompilesAreNamedInBothLanguages) {
  // Each file is valid on its own, but a 10000 m route and 3 track cells cannot come from one
  // compile. The line data is absent.
  const file_scenario f{std::nullopt, codifica_sommario(sommario_buono()), codifica_percorso(percorso_buono())};
  const std::string sim = nome_file_sommario(id);
  const std::string dat = nome_file_percorso(id);
  const auto inglese = confronta_insieme(f, id);
  // Exactly one problem: only the length-to-cells link between the two files fails.
  ASSERT_EQ(inglese.problemi.size(), 1u);
  EXPECT_EQ(inglese.problemi[0].testo,
            sim + ": does not come from the same compile as " + dat +
                " (route length / track cells: a route of 10000 m, but 3 track cells); one of the two does not "
                "belong to this set");
  // Every call after this line, to the end of the test, runs in Italian.
  const language_choice it{language::italian};
  const auto italiano = confronta_insieme(f, id);
  ASSERT_EQ(italiano.problemi.size(), 1u);
  EXPECT_EQ(italiano.problemi[0].testo,
            sim + ": non viene dalla stessa compilazione di " + dat +
                " (lunghezza della linea / celle del percorso: una linea di 10000 m, ma 3 celle del percorso); uno "
                "dei due non appartiene a questo insieme");
  // Even under Italian, the link's own name stays in English; only the problem's sentence is
  // translated.
  EXPECT_EQ(italiano.legami[0].nome, "route length / track cells");
}

// The decoders' refusals, as the dump and the diff show them.
TEST(CheckLanguage, DecodingRefusalsInBothLanguages) {
  const std::string sommario = codifica_sommario(sommario_buono());
  // Returns the decoder's refusal text, or "(accepted)" when nothing is thrown, so a decoder that
  // accepts the bytes fails with a readable comparison.
  const auto testo = [](const std::function<void()>& d) {
    try {
      d();
    } catch (const errore_decodifica& e) {
      return std::string(e.cosa());
    }
    return std::string("(accepted)");
  };
  struct voce_tabella {
    std::function<void()> decodifica;
    std::string inglese, italiano;
  };
  // The first entry adds two bytes after a good summary. The second is two full cells plus 4 bytes
  // of a third. The third gives value 0 the tag 7. The fourth gives tag 2 with one payload byte
  // where two are needed.
  const std::vector<voce_tabella> tabella{
      {[&] { decodifica_sommario(sommario + "xy"); }, "2 bytes follow entry 86, the last one",
       "dopo la voce 86, l'ultima, seguono 2 byte"},
      {[] { decodifica_percorso(std::string(2 * byte_cella + 4, '\0')); },
       "file ends inside cell 2: 4 of its 15 bytes are there",
       "il file finisce dentro la cella 2: ci sono 4 dei suoi 15 byte"},
      {[] { decodifica_linea(std::string("\x07\x00", 2)); },
       "value 0 has the unknown type tag 7 (known: 0 empty, 2 16-bit integer, 5 double)",
       "il valore 0 ha l'etichetta di tipo sconosciuta 7 (note: 0 vuoto, 2 intero a 16 bit, 5 double)"},
      {[] { decodifica_linea(std::string("\x02\x00\x01", 3)); },
       "file ends inside value 0 (tag 2): its payload needs 2 bytes, 1 left",
       "il file finisce dentro il valore 0 (etichetta 2): il suo contenuto richiede 2 byte, ne ha ancora 1"},
  };
  for (const voce_tabella& v : tabella) {
    SCOPED_TRACE(v.inglese);
    EXPECT_EQ(testo(v.decodifica), v.inglese);
    // The same bytes are decoded again, now in Italian, until the end of this pass of the loop.
    const language_choice it{language::italian};
    EXPECT_EQ(testo(v.decodifica), v.italiano);
  }
}

}  // namespace
}  // namespace scen

// The canonical layout of a source: untidy lines of every kind come out as
// the embedded sources are laid out, a formatted text formats to itself, the
// embedded sources are already tidy, and a source the compile cannot read as
// fields is left as it is with the reason. The command fmt in-process: files
// rewritten in place, --check, refusals and their exit statuses.
#include "format/formato_sorgente.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "embedded/righe.h"
#include "support/files.h"
#include "support/tool_in_process.h"

namespace scen::tool {
namespace {

// Joins the embedded lines into one text with CR LF after each line, the last one included, as a
// source file holds them; an empty list gives an empty text.
std::string incorporata(std::span<const std::string_view> righe) {
  std::string out;
  for (const std::string_view r : righe) {
    out += r;
    out += "\r\n";
  }
  return out;
}

// The general section both kinds need, then the lines of a case.
std::string linea_con(const std::string& righe) { return "[generale]\r\nlunghezza percorso,    85000\r\n" + righe; }
// These wrappers let one case list serve both kinds. A case carries only the lines after the
// header, and its expected lines get the same header, so the header is compared too.
std::string treno_con(const std::string& righe) { return "[generale]\r\n" + righe; }

struct caso_formato {
  const char* nome;
  tipo_sorgente tipo;
  std::string prima;  // after the general header
  // The expected lines after the same header, laid out as the embedded sources are.
  std::string dopo;
};

// The cases show the layout's rules. Every line ends CR LF, and blank lines and trailing blanks
// go. Values are padded to their key's columns, so sabbia with 300 becomes "sabbia,    300", while
// a value wider than its column gets no padding. A line whose fields do not fit its key's columns
// gets one blank after each comma. A key past the general section is no general key. Station names
// and quoted texts keep their inner blanks.
std::vector<caso_formato> casi() {
  using enum tipo_sorgente;
  return {
      {"extra blanks", treno, "numero vetture ,      12   \r\n", "numero vetture,    12\r\n"},
      {"tabs", treno, "\tsabbia\t,\t300\t\r\n", "sabbia,    300\r\n"},
      {"missing blanks", treno, "aderenza,0,97\r\n", "aderenza,       0,    97\r\n"},
      {"lf only", treno, "sabbia,300\nvelocita,3000,150\n", "sabbia,    300\r\nvelocita,    3000,   150\r\n"},
      {"cr only", treno, "sabbia,300\rvelocita,3000,150\r", "sabbia,    300\r\nvelocita,    3000,   150\r\n"},
      {"no line end at the end", treno, "sabbia,300", "sabbia,    300\r\n"},
      {"several blank lines", treno, "sabbia,300\r\n\r\n  \r\n\t\r\n[aderenze]\r\n\r\n",
       "sabbia,    300\r\n[aderenze]\r\n"},
      {"trailing blanks on a header", treno, "[segnali]   \t\r\n", "[segnali]\r\n"},
      {"clock with blank-separated numbers", treno, "orologio, 8 34\t15\r\n",
       "orologio,    8               34            15 \r\n"},
      {"clock already tidy", treno, "orologio,    8               34            15 \r\n",
       "orologio,    8               34            15 \r\n"},
      {"station name keeps its inner blanks", treno,
       "stazione,83000,5,800,1,1,0,1,1,0,2,1,1,0,9,35,0,   VELMORA   CENTRALE  \r\n",
       "stazione,   83000,  5,  800,  1, 1, 0,  1,1,0,  2,1,1,    0,   9,35, 0, VELMORA   CENTRALE\r\n"},
      {"Windows-1252 letters untouched", treno,
       "stazione, 0, 8, 700, 0, 1, 0, 1, 1, 0, 4, 1, 1, 1, 8, 35, 0, CITT\xC0 \xE8 NOV\xC8\r\n",
       "stazione,       0,  8,  700,  0, 1, 0,  1,1,0,  4,1,1,    1,   8,35, 0, CITT\xC0 \xE8 NOV\xC8\r\n"},
      {"signal", treno, "segnale , 77500 , 2 , 2 , 3 , 1 , 1 , 2 , 2 , 1 , 1 , 215\r\n",
       "segnale,   77500,   2, 2, 3,  1, 1,    2,  2,1,1, 215\r\n"},
      {"slowdown", treno, "rallentamento,36500,70,500,1,1,0\r\n", "rallentamento,   36500,    70,  500, 1,  1,  0\r\n"},
      {"code line", treno, "abbattimento,56000,180\r\n", "abbattimento,   56000,   180\r\n"},
      {"a value wider than its column", treno, "aderenza, 123456789, 1234567\r\n", "aderenza,123456789,1234567\r\n"},
      {"gradient", linea, "[pendenze]\r\npendenza,18300,-4\r\n", "[pendenze]\r\npendenza,  18300,   -4\r\n"},
      {"curve", linea, "[curve]\r\n curvad3 ,800 ,450 \r\n", "[curve]\r\ncurvad3,  800,  450\r\n"},
      {"speed board with an empty group", linea, "[cartelli]\r\nindicatori_vmax,3150,140,150,160,0,,,,0\r\n",
       "[cartelli]\r\nindicatori_vmax,  3150,  140,  150,  160,  0,  ,  ,  ,  0\r\n"},
      {"quoted text with blanks and a comma", linea,
       "[indicazioni]\r\ncartello indicatore,4700,   \"  BIVIO 3, km 15 \"   \r\n",
       "[indicazioni]\r\ncartello indicatore,  4700,  \"  BIVIO 3, km 15 \"\r\n"},
      {"mountain zone", linea, "[montagne]\r\nmontagna,5100,5600,12\r\n",
       "[montagne]\r\nmontagna,  5100,  5600,  12\r\n"},
      {"general keys of the route", linea, "sfondo uno,33000\r\nripetizione segnali 4 codici,0,76800\r\n",
       "sfondo uno,    33000\r\nripetizione segnali 4 codici,    0,    76800\r\n"},
      {"a general key after the general section is no general key", linea, "[curve]\r\nsfondo uno,33000\r\n",
       "[curve]\r\nsfondo uno, 33000\r\n"},
      {"a line its key's columns do not fit", treno, "aderenza,0 97\r\nsabbia , 1,2\r\n",
       "aderenza, 0 97\r\nsabbia, 1, 2\r\n"},
      {"comment line", treno, "-  una nota ,  con virgola\r\n", "-  una nota, con virgola\r\n"},
  };
}

// cambiato must be true exactly when the wrapped input differs from the expected text, so the
// "clock already tidy" case checks that an unchanged text is reported as unchanged.
TEST(FormatoSorgente, UntidyLinesComeOutInTheEmbeddedLayout) {
  for (const caso_formato& c : casi()) {
    SCOPED_TRACE(c.nome);
    const auto con = [&](const std::string& r) { return c.tipo == tipo_sorgente::linea ? linea_con(r) : treno_con(r); };
    const esito_formato e = formatta_sorgente(con(c.prima), c.tipo);
    ASSERT_FALSE(e.rifiuto) << *e.rifiuto;
    EXPECT_EQ(e.testo, con(c.dopo));
    EXPECT_EQ(e.cambiato, con(c.prima) != con(c.dopo));
  }
}

// The first pass's output, fed back in, must come back byte for byte with cambiato false; a layout
// that kept shifting would fail here even when the first pass matched.
TEST(FormatoSorgente, AFormattedTextFormatsToItself) {
  for (const caso_formato& c : casi()) {
    SCOPED_TRACE(c.nome);
    const auto con = [&](const std::string& r) { return c.tipo == tipo_sorgente::linea ? linea_con(r) : treno_con(r); };
    const esito_formato una = formatta_sorgente(con(c.prima), c.tipo);
    const esito_formato due = formatta_sorgente(una.testo, c.tipo);
    ASSERT_FALSE(due.rifiuto) << *due.rifiuto;
    EXPECT_EQ(due.testo, una.testo);
    EXPECT_FALSE(due.cambiato);
  }
}

// The embedded sources set the layout, so formatting them must change nothing.
TEST(FormatoSorgente, TheEmbeddedSourcesAreAlreadyTidy) {
  for (const auto& [tipo, testo] : {std::pair{tipo_sorgente::linea, incorporata(righe_linea())},
                                    std::pair{tipo_sorgente::treno, incorporata(righe_treno())}}) {
    const esito_formato e = formatta_sorgente(testo, tipo);
    ASSERT_FALSE(e.rifiuto) << *e.rifiuto;
    EXPECT_FALSE(e.cambiato);
    EXPECT_EQ(e.testo, testo);
  }
}

struct caso_rifiuto {
  const char* nome;
  tipo_sorgente tipo;
  std::string testo;
  std::string motivo;  // part of the reason given
};

TEST(FormatoSorgente, ASourceThatCannotBeReadAsFieldsIsLeftAsItIs) {
  using enum tipo_sorgente;
  const std::vector<caso_rifiuto> casi_rifiuto{
      {"a word where a number is read", treno, treno_con("sabbia,  molta\r\n[fine]\r\n"),
       "line 2: expected a whole number for a value, found \"molta\""},
      {"a number beyond its width", treno, treno_con("sabbia,   70000\r\n[fine]\r\n"),
       "line 2: expected a whole number"},
      {"the source ends where a value is read", treno, treno_con("segnale,  1650,  2\r\n"),
       "the source ends where a value was expected"},
      {"a quoted text never closed", linea, linea_con("[indicazioni]\r\ncartello indicatore, 4700, \"BIVIO\r\n"),
       "a quoted text"},
      {"a quoted text over a line end", linea,
       linea_con("[indicazioni]\r\ncartello indicatore, 4700, \"BIVIO\r\nNORD\"\r\n[fine]\r\n"),
       "line 4: a quoted text runs over a line end"},
      {"text after a closing quote", linea,
       linea_con("[indicazioni]\r\ncartello indicatore, 4700, \"BIVIO\" NORD\r\n[fine]\r\n"),
       "line 4: text after a closing quote"},
      {"a route source with no general header", linea, "lunghezza percorso,  85000\r\n[fine]\r\n",
       "no \"[generale]\" line"},
  };
  for (const caso_rifiuto& c : casi_rifiuto) {
    SCOPED_TRACE(c.nome);
    const esito_formato e = formatta_sorgente(c.testo, c.tipo);
    ASSERT_TRUE(e.rifiuto);
    EXPECT_NE(e.rifiuto->find(c.motivo), std::string::npos) << *e.rifiuto;
    EXPECT_EQ(e.testo, c.testo);
    EXPECT_FALSE(e.cambiato);
  }
}

// A text with the first `da` replaced by `a`.
std::string con(std::string s, const std::string& da, const std::string& a) {
  // When the text is absent the failure is recorded and the input comes back unchanged, so the
  // calling test keeps running.
  const auto at = s.find(da);
  EXPECT_NE(at, std::string::npos) << da;
  return at == std::string::npos ? s : s.replace(at, da.size(), a);
}

// Removing the padding around 36725 makes the train untidy, and 36725 leaves 25 over a multiple of
// 50, which only a check together with the route reports.
TEST(FormatoSorgente, WithTheOtherSourceASourceLintFindsAnErrorInIsLeftAsItIs) {
  const std::string linea = incorporata(righe_linea());
  const std::string treno = con(incorporata(righe_treno()), "stazione,   36750,", "stazione,36725,");
  // Alone, only its fields count: they read well.
  const esito_formato sola = formatta_sorgente(treno, tipo_sorgente::treno);
  ASSERT_FALSE(sola.rifiuto) << *sola.rifiuto;
  EXPECT_TRUE(sola.cambiato);
  // With the route as the other source, the pair is linted before formatting; the lint error
  // becomes the reason and the text comes back unchanged.
  const esito_formato con_linea = formatta_sorgente(treno, tipo_sorgente::treno, linea);
  ASSERT_TRUE(con_linea.rifiuto);
  EXPECT_EQ(*con_linea.rifiuto,
            "line 35: station position 36725 m is not a multiple of 50 m (station \"CORSENA\") [code 8]");
  EXPECT_EQ(con_linea.testo, treno);
  // The route's own errors, with the train as the other source.
  const std::string linea_errata = con(linea, "codici,    0,    76800", "codici,0,76825");
  const esito_formato r = formatta_sorgente(linea_errata, tipo_sorgente::linea, incorporata(righe_treno()));
  ASSERT_TRUE(r.rifiuto);
  EXPECT_NE(r.rifiuto->find("line 9: "), std::string::npos) << *r.rifiuto;
  EXPECT_NE(r.rifiuto->find("[code 4]"), std::string::npos) << *r.rifiuto;
  // A tidy pair passes.
  EXPECT_FALSE(formatta_sorgente(linea, tipo_sorgente::linea, incorporata(righe_treno())).rifiuto);
}

// The name decides first: a name ending in linea, in any letter case, gives a route, the train
// source's name gives a train, and a name with neither gives nullopt. Only after that does tipo_di
// look at the keys.
TEST(FormatoSorgente, TheKindComesFromTheNameThenFromTheKeys) {
  EXPECT_EQ(tipo_da_nome("Ardena_VelmoraCle_linea.txt"), tipo_sorgente::linea);
  EXPECT_EQ(tipo_da_nome("X_LINEA.TXT"), tipo_sorgente::linea);
  EXPECT_EQ(tipo_da_nome("Ardena_VelmoraCle_4713-.txt"), tipo_sorgente::treno);
  EXPECT_EQ(tipo_da_nome("percorso.txt"), std::nullopt);
  const std::string linea = incorporata(righe_linea());
  const std::string treno = incorporata(righe_treno());
  EXPECT_EQ(tipo_di("percorso.txt", linea), tipo_sorgente::linea);
  EXPECT_EQ(tipo_di("treno.txt", treno), tipo_sorgente::treno);
  // The name wins over the keys.
  EXPECT_EQ(tipo_di("a_linea.txt", treno), tipo_sorgente::linea);
  // Both sources open with "[generale]": that alone tells nothing.
  EXPECT_EQ(tipo_da_testo("[generale]\r\n[fine]\r\n"), std::nullopt);
}

TEST(FormatoSorgente, TheFirstDifferingLineCountsEveryKindOfLineEnd) {
  EXPECT_EQ(prima_riga_diversa("a\r\nb\r\n", "a\r\nb\r\n"), std::nullopt);
  EXPECT_EQ(prima_riga_diversa("a\r\nb\r\n", "a\r\nc\r\n"), 2);
  EXPECT_EQ(prima_riga_diversa("a\nb\rc\n", "a\nb\rd\n"), 3);
  EXPECT_EQ(prima_riga_diversa("a\nb\n", "a\r\nb\r\n"), 1);
}

// ---- The command ----------------------------------------------------------------------

using test_util::read_file;
using test_util::run_tool_in_process;
using test_util::temp_folder;
using test_util::write_file;

// pulita is exactly what fmt makes of sporca: CR LF line ends and padded values.
const std::string sporca = "[generale]\nnumero vetture,12\nsabbia,300\n[fine]\n";
const std::string pulita = "[generale]\r\nnumero vetture,    12\r\nsabbia,    300\r\n[fine]\r\n";

// Both files are handled in place with no output and status 0, and the file that was already tidy
// must come back byte for byte.
TEST(ComandoFmt, RewritesEachFileInPlaceAndLeavesTidyOnesAlone) {
  temp_folder t;
  write_file(t.path() / "a_1-.txt", sporca);
  write_file(t.path() / "b_1-.txt", pulita);
  const auto r = run_tool_in_process({"fmt", "a_1-.txt", "b_1-.txt"}, t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(t.path() / "a_1-.txt"), pulita);
  EXPECT_EQ(read_file(t.path() / "b_1-.txt"), pulita);
  // No temporary is left beside them.
  EXPECT_EQ(test_util::folder_entries(t.path()).size(), 2U);
}

TEST(ComandoFmt, CheckWritesNothingAndListsWhatWouldChange) {
  temp_folder t;
  write_file(t.path() / "a_1-.txt", sporca);
  write_file(t.path() / "b_1-.txt", pulita);
  const auto r = run_tool_in_process({"fmt", "--check", "a_1-.txt", "b_1-.txt"}, t.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "a_1-.txt: would change from line 1\n");
  EXPECT_EQ(read_file(t.path() / "a_1-.txt"), sporca);
  // A tidy file on its own gives status 0 and no output.
  const auto pulito = run_tool_in_process({"fmt", "--check", "b_1-.txt"}, t.path());
  EXPECT_EQ(pulito.status, 0);
  EXPECT_EQ(pulito.out, "");
}

// A refused file is named on standard error with its reason and left untouched, the run ends with
// status 1, and the remaining files are still formatted. nota.txt is refused because its name does
// not tell its kind, and its header and end lines tell nothing either.
TEST(ComandoFmt, ARefusedFileIsToldKeptAndGivesTheProblemStatus) {
  temp_folder t;
  const std::string errata = "[generale]\r\nsabbia,  molt\xE0\x1b\r\n[fine]\r\n";
  write_file(t.path() / "a_1-.txt", errata);
  write_file(t.path() / "b_1-.txt", sporca);
  write_file(t.path() / "nota.txt", "[generale]\r\n[fine]\r\n");
  const auto r = run_tool_in_process({"fmt", "a_1-.txt", "nota.txt", "b_1-.txt"}, t.path());
  EXPECT_EQ(r.status, 1);
  // The bytes it quotes as every finding shows them: UTF-8, control bytes escaped.
  EXPECT_NE(
      r.err.find("a_1-.txt: not formatted: line 2: expected a whole number for a value, found \"molt\xC3\xA0\\x1b\""),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("nota.txt: not formatted: neither its name"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(t.path() / "a_1-.txt"), errata);
  // The other files are still done.
  EXPECT_EQ(read_file(t.path() / "b_1-.txt"), pulita);
}

// fmt pairs a source with the other source of its route found beside it, and lints the pair before
// formatting.
TEST(ComandoFmt, ASourceBesideTheOtherOfItsPairIsLintedFirst) {
  temp_folder t;
  const std::string treno = con(incorporata(righe_treno()), "stazione,   36750,", "stazione,36725,");
  write_file(t.path() / "Nord_77-.txt", treno);
  // No route source beside it: its fields read well, so it is formatted.
  EXPECT_EQ(run_tool_in_process({"fmt", "--check", "Nord_77-.txt"}, t.path()).status, 1);
  write_file(t.path() / "Nord_linea.txt", incorporata(righe_linea()));
  const auto r = run_tool_in_process({"fmt", "Nord_77-.txt", "Nord_linea.txt"}, t.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Nord_77-.txt: not formatted: line 35: station position 36725 m is not a multiple of 50 m (station "
            "\"CORSENA\") [code 8]\n");
  EXPECT_EQ(read_file(t.path() / "Nord_77-.txt"), treno);
  // A second train source of the route: the route's pair is no longer one.
  write_file(t.path() / "Nord_linea.txt", con(incorporata(righe_linea()), "codici,    0,    76800", "codici,0,76825"));
  EXPECT_EQ(run_tool_in_process({"fmt", "--check", "Nord_linea.txt"}, t.path()).status, 1);
  write_file(t.path() / "Nord_78-.txt", incorporata(righe_treno()));
  const auto linea_sola = run_tool_in_process({"fmt", "--check", "Nord_linea.txt"}, t.path());
  EXPECT_EQ(linea_sola.out, "Nord_linea.txt: would change from line 9\n");
  EXPECT_EQ(linea_sola.err, "");
  std::filesystem::remove(t.path() / "Nord_78-.txt");
  const auto coppia = run_tool_in_process({"fmt", "--check", "Nord_linea.txt"}, t.path());
  EXPECT_EQ(coppia.out, "");
  EXPECT_NE(coppia.err.find("Nord_linea.txt: not formatted: line 9: "), std::string::npos) << coppia.err;
}

// A missing file makes the run end with status 2 rather than 1, yet the file after it is still
// formatted.
TEST(ComandoFmt, AMissingFileIsAFailureAndTheOthersAreStillDone) {
  temp_folder t;
  write_file(t.path() / "b_1-.txt", sporca);
  const auto r = run_tool_in_process({"fmt", "manca_1-.txt", "b_1-.txt"}, t.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("manca_1-.txt: no such file"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(t.path() / "b_1-.txt"), pulita);
}

}  // namespace
}  // namespace scen::tool

// The findings, warnings and errors of the compile in both languages: the
// English as it always was, the Italian from the catalog, both in the
// sources' own encoding (Windows-1252) so that a quoted name and the words
// around it are one text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/avvisi.h"
#include "compiler/rilievi.h"
#include "model/codici_errore.h"
#include "model/nomi_file.h"
#include "support/language_choice.h"
#include "support/source_mistakes.h"

namespace scen {
namespace {

using test::language_choice;
using test_util::casi;
using test_util::caso;
using test_util::sorgenti_di;

std::vector<rilievo> rilievi_di(const caso& c, language l) {
  const language_choice scelta{l};
  const auto [linea, treno] = sorgenti_di(c);
  const identita id = identita_incorporata();
  modello m;
  m.nome_linea = id.nome_linea;
  m.nome_treno = id.nome_treno;
  m.scrivi_linea = 1;
  return analizza_sorgenti(m, linea, treno, modo_analisi::verifica).rilievi;
}

// The finding a case is about, by its words in English; its index.
std::size_t indice_del_caso(const std::vector<rilievo>& rr, const caso& c) {
  for (std::size_t i = 0; i < rr.size(); ++i) {
    const rilievo& r = rr[i];
    const bool codice = c.codice < 0 ? !r.codice : (r.codice && *r.codice == c.codice);
    const std::string testo = r.messaggio + (r.aiuto ? "\nhelp: " + *r.aiuto : "");
    if (codice && testo.find(c.parole) != std::string::npos) return i;
  }
  return rr.size();
}

const caso& caso_di_nome(std::string_view nome) {
  for (const caso& c : casi()) {
    if (nome == c.nome) return c;
  }
  throw std::logic_error("no case named " + std::string(nome));
}

std::size_t quanti(std::string_view testo, std::string_view parte) {
  std::size_t n = 0;
  for (auto at = testo.find(parte); at != std::string_view::npos; at = testo.find(parte, at + parte.size())) ++n;
  return n;
}

struct atteso {
  const char* caso;
  const char* inglese;
  const char* italiano;
  const char* aiuto_inglese;  // nullptr: no help
  const char* aiuto_italiano;
};

// Whole messages, each word of them: the sentence as the author reads it.
const atteso attesi[] = {
    {"misspelt_general_key", "unknown key \"sfodno uno\" in [generale]; the line is passed over",
     "chiave sconosciuta \"sfodno uno\" in [generale]; la riga viene saltata", "did you mean \"sfondo uno\"?",
     "forse intendevi \"sfondo uno\"?"},
    {"gradient_low_bits", "gradient 200 is outside -100 to 155: only its low bits are kept, and it is stored as -56",
     "pendenza 200: fuori dall'intervallo da -100 a 155; se ne conservano solo i bit bassi, e si memorizza come -56",
     nullptr, nullptr},
    {"train_without_general",
     "the train source has no \"[generale]\" line: nothing of it is read (no station, signal, slowdown or profile), "
     "and the train runs with every value 0",
     "la sorgente del treno non ha una riga \"[generale]\": non se ne legge nulla (nessuna stazione, segnale, "
     "rallentamento o profilo), e il treno viaggia con ogni valore a 0",
     nullptr, nullptr},
    {"text_after_closing_quote", "\"C.LE\" after the closing quote is dropped",
     "\"C.LE\" dopo la virgoletta di chiusura viene scartato", nullptr, nullptr},
    {"signal_beyond_route_end",
     "signal at 12000 m stands beyond the end of the route (10000 m): the simulator's train never gets there",
     "segnale a 12000 m: si trova oltre la fine della linea (10000 m), dove il treno del simulatore non arriva mai",
     nullptr, nullptr},
    {"signal_time_without_sx_2", "tempo 215 is kept only for a signal with sx = 2; this one (sx = 1) stores 0",
     "tempo 215 si conserva solo per un segnale con sx = 2; questo (sx = 1) memorizza 0", nullptr, nullptr},
    {"station_position_with_fix", "station position 5025 m is not a multiple of 50 m (station \"L\")",
     "la posizione della stazione, 5025 m, non \xE8 un multiplo di 50 m (stazione \"L\")", nullptr, nullptr},
    // The quoted bytes stay as written; the Italian words are Windows-1252 ("\xEC" is i grave).
    {"utf8_station_name",
     "the station's name holds the bytes C3 88 (\"\xC3\x88\"), a character written as UTF-8; the sources are "
     "Windows-1252 and the bytes are stored as they are: save the source as Windows-1252",
     "il nome della stazione contiene i byte C3 88 (\"\xC3\x88\"), un carattere scritto in UTF-8; le sorgenti sono "
     "in Windows-1252 e i byte si memorizzano cos\xEC come sono: salva la sorgente in Windows-1252",
     nullptr, nullptr},
};

class MessaggiAttesi : public ::testing::TestWithParam<atteso> {};

TEST_P(MessaggiAttesi, TheFindingReadsWholeInEachLanguage) {
  const atteso& a = GetParam();
  const caso& c = caso_di_nome(a.caso);
  const std::vector<rilievo> en = rilievi_di(c, language::english);
  const std::vector<rilievo> it = rilievi_di(c, language::italian);
  const std::size_t i = indice_del_caso(en, c);
  ASSERT_LT(i, en.size()) << a.caso;
  ASSERT_EQ(en.size(), it.size()) << a.caso;
  EXPECT_EQ(en[i].messaggio, a.inglese);
  EXPECT_EQ(it[i].messaggio, a.italiano);
  if (a.aiuto_inglese == nullptr) {
    EXPECT_FALSE(en[i].aiuto.has_value()) << *en[i].aiuto;
    EXPECT_FALSE(it[i].aiuto.has_value()) << *it[i].aiuto;
  } else {
    EXPECT_EQ(en[i].aiuto.value_or(""), a.aiuto_inglese);
    EXPECT_EQ(it[i].aiuto.value_or(""), a.aiuto_italiano);
  }
}

INSTANTIATE_TEST_SUITE_P(Lingue, MessaggiAttesi, ::testing::ValuesIn(attesi),
                         [](const ::testing::TestParamInfo<atteso>& p) { return std::string(p.param.caso); });

// Every mistake of the shared table gives the same findings in Italian, at
// the same places, each told in other words: no sentence of a finding is
// left in English, and none loses a character to the code page.
class OgniCaso : public ::testing::TestWithParam<caso> {};

TEST_P(OgniCaso, EveryFindingIsToldInItalianAtTheSamePlace) {
  const caso& c = GetParam();
  const std::vector<rilievo> en = rilievi_di(c, language::english);
  const std::vector<rilievo> it = rilievi_di(c, language::italian);
  ASSERT_EQ(en.size(), it.size());
  ASSERT_LT(indice_del_caso(en, c), en.size()) << "the case's own finding is missing";
  for (std::size_t i = 0; i < en.size(); ++i) {
    const rilievo& e = en[i];
    const rilievo& t = it[i];
    EXPECT_EQ(e.livello, t.livello);
    EXPECT_EQ(e.codice, t.codice);
    EXPECT_EQ(e.avviso, t.avviso);
    EXPECT_EQ(e.dove.riga, t.dove.riga);
    EXPECT_EQ(e.dove.colonna, t.dove.colonna);
    EXPECT_NE(e.messaggio, t.messaggio);
    // "?" only where the English has one: the catalog's characters all exist
    // in Windows-1252, and none came out as the replacement.
    EXPECT_EQ(quanti(e.messaggio, "?"), quanti(t.messaggio, "?")) << t.messaggio;
    // UTF-8 only where a source holds it: the catalog's text is converted.
    EXPECT_EQ(quanti(e.messaggio, "\xC3"), quanti(t.messaggio, "\xC3")) << t.messaggio;
    ASSERT_EQ(e.aiuto.has_value(), t.aiuto.has_value());
    if (e.aiuto) {
      EXPECT_NE(*e.aiuto, *t.aiuto);
    }
    ASSERT_EQ(e.note.size(), t.note.size());
    for (std::size_t n = 0; n < e.note.size(); ++n) EXPECT_NE(e.note[n].messaggio, t.note[n].messaggio);
    EXPECT_EQ(e.fix.has_value(), t.fix.has_value());
    if (e.fix && t.fix) {
      EXPECT_EQ(e.fix->testo, t.fix->testo);  // a replacement is source text
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lingue, OgniCaso, ::testing::ValuesIn(casi()),
                         [](const ::testing::TestParamInfo<caso>& p) { return std::string(p.param.nome); });

// The findings made after the compile, from what it found: a fatal end and
// a code point with no free cell, told by the slowdown being coded.
TEST(DopoLaCompilazione, TheFatalEndAndTheCodePassAreToldInEachLanguage) {
  esito_analisi a;
  a.rallentamenti.push_back({3000, 500, {luogo_errore::sorgente::treno, 12, 1, 13}});
  struct riga {
    language lingua;
    const char* fatale;
    const char* codici;
  };
  const riga righe[] = {
      {language::english, "fatal error 1250: TEXT; no file is written",
       "no free cell for an approach code point of the slowdown starting near 3050 m (a cab-signal code point of the "
       "slowdown at 3000 m)"},
      {language::italian, "errore fatale 1250: TEXT; non viene scritto alcun file",
       "nessuna cella libera per un punto di codifica di avvicinamento del rallentamento che inizia presso 3050 m (un "
       "punto di codifica del rallentamento a 3000 m)"},
  };
  for (const riga& r : righe) {
    const language_choice scelta{r.lingua};
    EXPECT_EQ(rilievo_fatale(1250, "TEXT", esito_analisi{}).messaggio, r.fatale);
    const rilievo x = rilievo_passo_codici(12, 3050, 0, a);
    EXPECT_EQ(x.messaggio, r.codici);
    EXPECT_EQ(x.dove.riga, 12);
  }
}

TEST(Avvisi, EachWarningHasItsItalianTitleAndExplanation) {
  for (const voce_avviso& v : tabella_avvisi()) {
    std::string titolo_en, spiegazione_en, titolo_it, spiegazione_it;
    {
      const language_choice scelta{language::english};
      titolo_en = titolo_avviso(v);
      spiegazione_en = spiegazione_avviso(v);
    }
    {
      const language_choice scelta{language::italian};
      titolo_it = titolo_avviso(v);
      spiegazione_it = spiegazione_avviso(v);
    }
    EXPECT_EQ(titolo_en, v.titolo) << v.nome;
    EXPECT_EQ(spiegazione_en, v.spiegazione) << v.nome;
    EXPECT_NE(titolo_it, titolo_en) << v.nome;
    EXPECT_NE(spiegazione_it, spiegazione_en) << v.nome;
    EXPECT_EQ(quanti(titolo_it, "?"), 0U) << v.nome << ": " << titolo_it;
    // The figures an explanation gives are the same in both.
    const auto cifre = [](const std::string& s) {
      std::string out;
      std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char ch) { return ch >= '0' && ch <= '9'; });
      return out;
    };
    EXPECT_EQ(cifre(spiegazione_it), cifre(spiegazione_en)) << v.nome << ": " << spiegazione_it;
  }
}

TEST(Avvisi, TheItalianOfOneWarningReadsAsWritten) {
  const language_choice scelta{language::italian};
  const voce_avviso& v = avviso_di(tipo_avviso::velocita_arrotondata);
  EXPECT_EQ(titolo_avviso(v), "una velocit\xE0 memorizzata a passi di 5 km/h");
  EXPECT_EQ(spiegazione_avviso(v),
            "Le velocit\xE0 massime si memorizzano per cella come km/h / 5, arrotondato: 137 km/h diventa 135 km/h.");
}

TEST(Errori, EachErrorCodeIsToldInBothLanguagesWithItsPosition) {
  constexpr std::int32_t posizione = 12345;
  for (const voce_errore& e : tabella_errori()) {
    std::string en, it;
    {
      const language_choice scelta{language::english};
      en = testo_errore(e.codice, posizione);
    }
    {
      const language_choice scelta{language::italian};
      it = testo_errore(e.codice, posizione);
      // What other programs read, and the system's own texts, stay English.
      EXPECT_EQ(messaggio_errore(e.codice, posizione), en) << e.codice;
    }
    EXPECT_EQ(en, messaggio_errore(e.codice, posizione)) << e.codice;
    EXPECT_NE(it, en) << e.codice;
    EXPECT_EQ(it.find("{pos}"), std::string::npos) << it;
    EXPECT_EQ(quanti(it, "12345"), quanti(en, "12345")) << it;
  }
  const language_choice scelta{language::italian};
  EXPECT_EQ(testo_errore(16, 8000), "il segnale a 8000 m si trova su una cella che contiene gi\xE0 un oggetto");
  EXPECT_EQ(testo_errore(99, 0), "codice di errore sconosciuto 99");
}

TEST(NomiFile, TheIdentitysProblemIsOneSentenceInEachLanguage) {
  struct riga {
    identita id;
    const char* inglese;
    const char* italiano;
  };
  const riga righe[] = {
      {{"", "4713"}, "route name \"\" is empty", "il nome della linea \"\" \xC3\xA8 vuoto"},
      {{"A/B", "4713"},
       "route name \"A/B\" holds a path separator; the files must stay in their folder",
       "il nome della linea \"A/B\" contiene un separatore di percorso; i file devono restare nella loro cartella"},
      {{"Linea", "47?3"},
       "train number \"47?3\" holds the character ?, which Windows refuses in a file name",
       "il numero del treno \"47?3\" contiene il carattere ?, che Windows rifiuta in un nome di file"},
  };
  for (const riga& r : righe) {
    {
      const language_choice scelta{language::english};
      EXPECT_EQ(problema_identita(r.id).value_or(""), r.inglese);
    }
    const language_choice scelta{language::italian};
    EXPECT_EQ(problema_identita(r.id).value_or(""), r.italiano);
    // An option's name is the option's, in every language.
    EXPECT_EQ(problema_identita(r.id, "--route-name", "--train-number").value_or("").rfind("--", 0), 0U);
  }
}

}  // namespace
}  // namespace scen

// scenario-tool diff in the reader's language: edits of the exported
// embedded scenario, each change sentence read in English and in Italian,
// the line kilometres written the reader's way (km 61.000, km 61+000).
#include <gtest/gtest.h>

#include "diff_fixture.h"
#include "support/files.h"
#include "support/language_choice.h"
#include "support/tool_in_process.h"

namespace scen {
namespace {

namespace fs = std::filesystem;
using test::language_choice;
using test_util::read_file;
using test_util::run_tool_in_process;
using test_util::temp_folder;
using test_util::write_file;

using test_util::sorgente_linea;
using test_util::sorgente_treno;

// One edit of the exported scenario and the change lines the diff prints for it, first in the
// default language and then in Italian; each expected text holds every line with its trailing
// newline.
struct caso {
  const char* nome;
  const char* file;
  const char* vecchio;
  const char* nuovo;
  const char* inglese;
  const char* italiano;
};

// Only the kilometre separator differs between the two readings: 21900 m is km 61.000 in English
// and km 61+000 in Italian. In every expected line the metres and the kilometre's metres add up to
// 82900, so 47500 m reads km 35.400. One slowdown line yields four change lines, because the code
// points and the warning board before it change too.
const caso casi[] = {
    {"move a signal", sorgente_treno, "segnale,   21700,", "segnale,   21900,",
     "signal moved 21700 m \xE2\x86\x92 21900 m (km 61.000)\n",
     "segnale spostato: 21700 m \xE2\x86\x92 21900 m (km 61+000)\n"},
    {"add a station", sorgente_treno, "0, FONTEBRUNA\r\n",
     "0, FONTEBRUNA\r\nstazione,   47500, 22,  400,  0, 0, 0,  0,0,0,  4,1,1,    0,   0, 0, 0, NUOVA\r\n",
     "station NUOVA added at 47500 m (km 35.400)\n", "stazione NUOVA aggiunta a 47500 m (km 35+400)\n"},
    {"add a slowdown", sorgente_treno, "[segnali]\r\n",
     "rallentamento,   60000,    60,  400, 1,  1,  0\r\n[segnali]\r\n",
     "cab-signal code point added at 58000 m (km 24.900)\n"
     "slowdown warning board added at 58800 m (km 24.100) (values 60 0 0 0)\n"
     "5 cab-signal code points added from 59150 m (km 23.750) to 60500 m (km 22.400) "
     "(59150, 59500, 59800, 60400, 60500 m)\n"
     "slowdown added at 60000 m (km 22.900) (60 km/h, 400 m long, speed difference 0, f_tt 1)\n",
     "punto di codifica aggiunto a 58000 m (km 24+900)\n"
     "cartello di avviso di rallentamento aggiunto a 58800 m (km 24+100) (valori 60 0 0 0)\n"
     "5 punti di codifica aggiunti da 59150 m (km 23+750) a 60500 m (km 22+400) "
     "(59150, 59500, 59800, 60400, 60500 m)\n"
     "rallentamento aggiunto a 60000 m (km 22+900) (60 km/h, lungo 400 m, differenza di velocit\xC3\xA0 0, f_tt 1)\n"},
    {"change the length", sorgente_linea, "lunghezza percorso,    85000", "lunghezza percorso,    86000",
     "route length 85000 m \xE2\x86\x92 86000 m\n", "lunghezza della linea 85000 m \xE2\x86\x92 86000 m\n"},
    {"rename a station", sorgente_treno, ", MOLINETTA\r\n", ", MOLINETTA BASSA\r\n",
     "station MOLINETTA renamed MOLINETTA BASSA at 25600 m (km 57.300)\n",
     "stazione MOLINETTA rinominata MOLINETTA BASSA a 25600 m (km 57+300)\n"},
    {"change a gradient", sorgente_linea, "pendenza,  7100,   5", "pendenza,  7100,   4",
     "gradient +5 \xE2\x86\x92 +4 \xE2\x80\xB0 from 7100 m (km 75.800) to 12400 m (km 70.500)\n",
     "pendenza +5 \xE2\x86\x92 +4 \xE2\x80\xB0 da 7100 m (km 75+800) a 12400 m (km 70+500)\n"},
    {"change a speed limit", sorgente_treno, "velocita,   16900,   130", "velocita,   16900,   120",
     "speed limit 130 \xE2\x86\x92 120 km/h from 16900 m (km 66.000) to 19850 m (km 63.050)\n",
     "velocit\xC3\xA0 massima 130 \xE2\x86\x92 120 km/h da 16900 m (km 66+000) a 19850 m (km 63+050)\n"},
    {"change a station's time", sorgente_treno, "   8,48, 0, LUNESCO", "   8,50, 0, LUNESCO",
     "station LUNESCO at 16900 m (km 66.000): time 8:48:00 \xE2\x86\x92 8:50:00\n",
     "stazione LUNESCO a 16900 m (km 66+000): orario 8:48:00 \xE2\x86\x92 8:50:00\n"},
};

class DiffLanguage : public test_util::diff_fixture {
 protected:
  // Hands the case's file and texts to the fixture, which copies both sources from src with the
  // first match replaced, fails if the old text is absent, and compiles the copy into after.
  void modifica(const caso& c) { diff_fixture::modifica(c.file, c.vecchio, c.nuovo); }
};

TEST_F(DiffLanguage, EachChangeInEnglishAndInItalian) {
  for (const caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // Each case rebuilds after from the untouched sources, so edits never pile up from one case to
    // the next.
    modifica(c);
    // The first run must print English: the test relies on the previous case's Italian choice
    // ending with that iteration's scope.
    EXPECT_EQ(run_tool_in_process({"diff", "before", "after"}, dir_.path()).out, c.inglese);
    // Held only until the end of this loop body, so the second run over the same folders may
    // differ from the first only in language.
    const language_choice it{language::italian};
    EXPECT_EQ(run_tool_in_process({"diff", "before", "after"}, dir_.path()).out, c.italiano);
  }
}

// The change page speaks the reader's language: its own words, the
// viewer's words it hands the script, and the page's language.
TEST_F(DiffLanguage, TheChangePageSpeaksTheReadersLanguage) {
  // The signal move alone is enough, since the page's language is checked here and not the range
  // of changes.
  modifica(casi[0]);
  const language_choice it{language::italian};
  // Status 1 means the folders differ; the page is written under out, which is read back next.
  ASSERT_EQ(run_tool_in_process({"diff", "before", "after", "--html", "out/changes.html"}, dir_.path()).status, 1);
  const std::string html = read_file(dir_.path() / "out" / "changes.html");
  // Each fragment must appear somewhere in the page: the lang attribute, the Italian change line,
  // the heading with the train number, the bytes summary, a viewer word in the JSON handed to the
  // script, the Italian kilometre separator and the search button label.
  for (const char* parola :
       {"<html lang=\"it\">", "segnale spostato: 21700 m", " \xC2\xB7 treno 4713 \xC2\xB7 modifiche",
        "Byte: nessuno differisce oltre alle modifiche qui sopra", "\"distance\":\"distanza\"", "\"kmSeparator\":\"+\"",
        ">trova</button>"}) {
    EXPECT_NE(html.find(parola), std::string::npos) << parola;
  }
}

}  // namespace
}  // namespace scen

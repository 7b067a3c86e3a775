// The tool's own messages in both languages: usage errors (its own and the
// parser's), the suggestions, the help and the reports, chosen by --lang on
// the command line and by the language set in the process.
#include <fmt/args.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/comandi.h"
#include "commands/command_table.h"
#include "platform/exit_status.h"
#include "platform/language.h"
#include "support/files.h"
#include "support/language_choice.h"
#include "support/tool_in_process.h"
#include "text/rilievi_testo.h"

namespace scen::tool {
namespace {

using test_util::run_tool_in_process;
using test_util::tool_result;

// One usage error and the whole standard error it must give in each language.
struct caso {
  std::vector<std::string> args;
  std::string inglese;   // the whole of standard error, in English
  std::string italiano;  // and in Italian
};

// The list of commands as the errors print it, with "and" or "e" before the last one.
const std::string comandi_e = "compile, lint, watch, fmt, export, dump, check, map, diff, explain and lsp";
const std::string comandi_i = "compile, lint, watch, fmt, export, dump, check, map, diff, explain e lsp";

std::vector<caso> casi() {
  return {
      {{"frobnicate"},
       "scenario-tool: unknown command \"frobnicate\"; the commands are " + comandi_e +
           " (see \"scenario-tool --help\")\n",
       "scenario-tool: comando sconosciuto \"frobnicate\"; i comandi sono " + comandi_i +
           " (vedi \"scenario-tool --help\")\n"},
      {{"compil"},
       "scenario-tool: unknown command \"compil\"; did you mean \"compile\"? The commands are " + comandi_e +
           " (see \"scenario-tool --help\")\n",
       "scenario-tool: comando sconosciuto \"compil\"; forse intendevi \"compile\"? I comandi sono " + comandi_i +
           " (vedi \"scenario-tool --help\")\n"},
      {{"help", "chekc"},
       "scenario-tool: no command \"chekc\"; did you mean \"check\"? The commands are " + comandi_e + "\n",
       "scenario-tool: nessun comando \"chekc\"; forse intendevi \"check\"? I comandi sono " + comandi_i + "\n"},
      {{"help", "zzzzzzzz"},
       "scenario-tool: no command \"zzzzzzzz\"; the commands are " + comandi_e + "\n",
       "scenario-tool: nessun comando \"zzzzzzzz\"; i comandi sono " + comandi_i + "\n"},
      // The parser's own errors, said again in the language chosen.
      {{"dump"}, "scenario-tool: FILE is required\n", "scenario-tool: FILE è obbligatorio\n"},
      {{"dump", "a.dat", "b.dat"},
       "scenario-tool: The following argument was not expected: b.dat\n",
       "scenario-tool: Argomento non previsto: b.dat\n"},
      {{"dump", "a.dat", "b.dat", "c.dat"},
       "scenario-tool: The following arguments were not expected: c.dat b.dat\n",
       "scenario-tool: Argomenti non previsti: c.dat b.dat\n"},
      {{"dump", "a.dat", "--kind"},
       "scenario-tool: --kind: 1 required KIND:{line,summary,track} missing\n",
       "scenario-tool: --kind: manca il valore KIND:{line,summary,track} (richiesti: 1)\n"},
      {{"dump", "a.dat", "--kind", "nope"},
       "scenario-tool: --kind: nope not in {line,summary,track}\n",
       "scenario-tool: --kind: nope non è tra {line,summary,track}\n"},
      {{"map", ".", "--from", "far"},
       "scenario-tool: Could not convert: --from = far\n",
       "scenario-tool: Valore non convertibile: --from = far\n"},
      {{"lint", "a", "b", "--jsno"},
       "scenario-tool: The following argument was not expected: --jsno (did you mean \"--json\"?)\n",
       "scenario-tool: Argomento non previsto: --jsno (forse intendevi \"--json\"?)\n"},
      // The commands' own refusals.
      {{"dump", "missing.dat"},
       "scenario-tool: missing.dat: no such file\n",
       "scenario-tool: missing.dat: il file non esiste\n"},
      {{"dump", "x.bin"},
       "scenario-tool: x.bin: the name tells no kind (\"_linea.dat\" line data, \".sim\" summary, \".dat\" track); "
       "give --kind\n",
       "scenario-tool: x.bin: dal nome non si capisce il tipo (\"_linea.dat\" dati di linea, \".sim\" riepilogo, "
       "\".dat\" tracciato); indica --kind\n"},
      {{"lint", "r_linea.txt", "r_1-.txt"},
       "scenario-tool: r_linea.txt: no such file\n",
       "scenario-tool: r_linea.txt: il file non esiste\n"},
      {{"lint", "-Wno-rounded-sped", "route.txt", "train.txt"},
       "scenario-tool: -Wno-rounded-sped: no warning is named \"rounded-sped\"; the nearest is \"rounded-speed\" "
       "(\"scenario-tool explain NAME\" tells what a warning is)\n",
       "scenario-tool: -Wno-rounded-sped: nessun avviso si chiama \"rounded-sped\"; il più vicino è "
       "\"rounded-speed\" (\"scenario-tool explain NOME\" spiega che cos'è un avviso)\n"},
      {{"lint", "route.txt", "route.txt"},
       "scenario-tool: ROUTE_SOURCE route.txt and TRAIN_SOURCE route.txt are the same file: give the scenario's "
       "route source and its train source\n",
       "scenario-tool: ROUTE_SOURCE route.txt e TRAIN_SOURCE route.txt sono lo stesso file: indica la sorgente della "
       "linea dello scenario e quella del suo treno\n"},
      {{"map", ".", "--from=-1"},
       "scenario-tool: --from and --to are kilometres from the route's start, 0 or more\n",
       "scenario-tool: --from e --to sono chilometri dall'inizio della linea, 0 o più\n"},
  };
}

// The language of a call with --lang stays set after it: back to English
// at the end of each test.
TEST(MessaggiLingua, UsageErrorsInBothLanguagesByLangAndInProcess) {
  // A fresh folder serves as the working directory of every call, so files named in the cases
  // resolve inside it.
  const test_util::temp_folder dir;
  // Two texts that are no clear source: read, then the -W choice refused.
  test_util::write_file(dir.path() / "route.txt", "a\r\n");
  test_util::write_file(dir.path() / "train.txt", "b\r\n");
  for (const caso& c : casi()) {
    // The trace names the case by its first two arguments, enough to tell the cases apart.
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
    // Made anew on each pass, so each case starts in English whatever the pass before left set.
    const scen::test::language_choice torna{language::english};
    const tool_result e = run_tool_in_process(c.args, dir.path());
    EXPECT_EQ(e.status, exit_status::failure);
    EXPECT_EQ(e.err, c.inglese);
    // A usage error writes nothing to standard output.
    EXPECT_EQ(e.out, "");

    // --lang it, before the command and after it.
    std::vector<std::string> prima{"--lang", "it"};
    // --lang it goes before the command here, and after all the arguments in the call further
    // down.
    prima.insert(prima.end(), c.args.begin(), c.args.end());
    const tool_result i = run_tool_in_process(prima, dir.path());
    EXPECT_EQ(i.status, exit_status::failure);
    EXPECT_EQ(i.err, c.italiano);
    // The call before left Italian set, so without going back to English the next call would be
    // Italian even if its own --lang=it were ignored.
    set_language(language::english);
    std::vector<std::string> dopo = c.args;
    // The "=" form, after all the command's arguments.
    dopo.emplace_back("--lang=it");
    EXPECT_EQ(run_tool_in_process(dopo, dir.path()).err, c.italiano);

    // --lang en wins over an Italian process.
    {
      const scen::test::language_choice it{language::italian};
      // With no --lang given, the language already set for the process is the one used.
      EXPECT_EQ(run_tool_in_process(c.args, dir.path()).err, c.italiano);
      std::vector<std::string> en{"--lang", "en"};
      en.insert(en.end(), c.args.begin(), c.args.end());
      // --lang en wins over the Italian set for the process.
      EXPECT_EQ(run_tool_in_process(en, dir.path()).err, c.inglese);
    }
  }
}

// The commands' reports: the whole stream, or how it begins.
TEST(MessaggiLingua, ReportsInBothLanguages) {
  const test_util::temp_folder dir;
  test_util::write_file(dir.path() / "route.txt", "a\r\n");
  test_util::write_file(dir.path() / "x_linea.txt", "a\r\n");
  // One report: its arguments, the status it must end with, the stream it goes to, and whether
  // that stream is compared whole or only by how it begins.
  struct resoconto {
    std::vector<std::string> args;
    int stato;
    bool uscita;  // standard output, else standard error
    bool intero;  // the whole stream, else its beginning
    std::string inglese, italiano;
  };
  const std::vector<resoconto> casi{
      {{"fmt", "route.txt"},
       exit_status::problem,
       false,
       true,
       "route.txt: not formatted: neither its name (\"..._linea.txt\" or \"...-.txt\") nor its keys tell a route "
       "source from a train source\n",
       "route.txt: non formattato: né il nome (\"..._linea.txt\" o \"...-.txt\") né le chiavi dicono se è la sorgente "
       "di una linea o di un treno\n"},
      // A reason made in the source's encoding and shown as UTF-8: the
      // accented letters of the Italian come through whole.
      {{"fmt", "x_linea.txt"},
       exit_status::problem,
       false,
       true,
       "x_linea.txt: not formatted: there is no \"[generale]\" line: the compile reads nothing of it\n",
       "x_linea.txt: non formattato: non c'è una riga \"[generale]\": la compilazione non ne legge nulla\n"},
      {{"explain"},
       exit_status::clean,
       true,
       false,
       "Warnings, by the name shown in brackets after each:\n",
       "Avvisi, per il nome mostrato tra parentesi quadre dopo ciascuno:\n"},
      {{"explain", "rounded-speed"},
       exit_status::clean,
       true,
       false,
       "warning [rounded-speed]: ",
       "avviso [rounded-speed]: "},
      {{"explain", "15"}, exit_status::clean, true, false, "error 15: ", "errore 15: "},
  };
  for (const resoconto& c : casi) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
    // Each case is run once with English and once with Italian set for the process, with no --lang
    // on the command line.
    for (const bool italiano : {false, true}) {
      const scen::test::language_choice lingua{italiano ? language::italian : language::english};
      const tool_result r = run_tool_in_process(c.args, dir.path());
      EXPECT_EQ(r.status, c.stato);
      const std::string& flusso = c.uscita ? r.out : r.err;
      const std::string& atteso = italiano ? c.italiano : c.inglese;
      if (c.intero) {
        EXPECT_EQ(flusso, atteso);
      } else {
        // Only the beginning is compared; the whole stream is printed on failure.
        EXPECT_EQ(flusso.substr(0, atteso.size()), atteso) << flusso;
      }
    }
  }
  // The other sections of explain's list, and a paragraph of the catalog.
  const scen::test::language_choice it{language::italian};
  // explain with no name lists every section; these two headings must appear, each at the start of
  // a line, in the Italian list.
  const tool_result elenco = run_tool_in_process({"explain"}, dir.path());
  EXPECT_NE(elenco.out.find("\nErrori, per codice:"), std::string::npos) << elenco.out;
  EXPECT_NE(elenco.out.find("\nTerminazioni fatali:"), std::string::npos) << elenco.out;
  const tool_result avviso = run_tool_in_process({"explain", "rounded-speed"}, dir.path());
  // The line saying how to exclude a warning or make it an error keeps the option spellings as
  // they are, in the Italian text.
  EXPECT_NE(avviso.out.find("\nSi esclude con -Wno-rounded-speed; si rende errore con -Werror=rounded-speed.\n"),
            std::string::npos)
      << avviso.out;
}

// The JSON report is read by programs: with --json the whole call is
// English, its error and the line on standard error alike.
TEST(MessaggiLingua, JsonKeepsTheUsageErrorInEnglish) {
  const test_util::temp_folder dir;
  // The process is Italian, yet with --json every error below must come out in English.
  const scen::test::language_choice it{language::italian};
  const std::vector<std::vector<std::string>> casi{
      {"lint", "r_linea.txt", "r_1-.txt", "--json"},
      {"frobnicate", "--json"},
      {"lint", "a", "b", "--json", "--jsno"},
  };
  const std::vector<std::string> attesi{
      "\"error\": \"r_linea.txt: no such file\"",
      "\"error\": \"unknown command \\\"frobnicate\\\"; the commands are " + comandi_e,
      "\"error\": \"The following argument was not expected: --jsno (did you mean \\\"--json\\\"?)\"",
  };
  // The two lists are paired by their index.
  for (std::size_t n = 0; n < casi.size(); ++n) {
    const tool_result r = run_tool_in_process(casi[n], dir.path());
    EXPECT_EQ(r.status, exit_status::failure);
    // The JSON error goes to standard output, in English, with its quotes escaped.
    EXPECT_NE(r.out.find(attesi[n]), std::string::npos) << r.out;
    // Neither Italian phrase that these cases would otherwise give may reach standard error.
    EXPECT_EQ(r.err.find("forse intendevi"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("il file non esiste"), std::string::npos) << r.err;
    // The call's English ends with it.
    EXPECT_EQ(current_language(), language::italian);
  }
}

TEST(MessaggiLingua, ABadLanguageIsRefusedInEnglish) {
  const test_util::temp_folder dir;
  // "fr" is refused before any language is chosen, so the refusal is in English.
  const tool_result r = run_tool_in_process({"--lang", "fr", "dump", "x.dat"}, dir.path());
  EXPECT_EQ(r.status, exit_status::failure);
  EXPECT_EQ(r.err, "scenario-tool: --lang takes it or en, not \"fr\"\n");
  // --lang as the last argument, with no value after it.
  const tool_result senza = run_tool_in_process({"dump", "--lang"}, dir.path());
  EXPECT_EQ(senza.err, "scenario-tool: --lang needs a value: it or en\n");
  // Italian once chosen, the same refusal of a second --lang is Italian.
  const scen::test::language_choice torna{language::english};
  // The first --lang it is already in force when the second --lang is refused, so the refusal is
  // in Italian.
  const tool_result doppia = run_tool_in_process({"--lang", "it", "--lang", "fr", "dump"}, dir.path());
  EXPECT_EQ(doppia.err, "scenario-tool: --lang accetta it oppure en, non \"fr\"\n");
}

// Help: the parser's labels and the table's texts, translated where --help
// shows them; the command and option names as they are.
TEST(MessaggiLingua, HelpInBothLanguages) {
  const test_util::temp_folder dir;
  struct atteso {
    std::vector<std::string> args;
    std::vector<std::string> inglese;
    std::vector<std::string> italiano;
  };
  const std::vector<atteso> casi{
      {{"--help"},
       {"scenario-tool: compile, check, export, decode and draw train-driving scenarios\n",
        "Usage: scenario-tool [OPTIONS] SUBCOMMAND\n", "\nOptions:\n", "  -h,--help",
        "Print this help message and exit", "Display program version information and exit", "\nSubcommands:\n",
        "Run \"scenario-tool COMMAND --help\" for the options of one command."},
       {"scenario-tool: compila, verifica, esporta, decodifica e disegna scenari di guida ferroviaria\n",
        "Uso: scenario-tool [OPZIONI] COMANDO\n", "\nOpzioni:\n", "  -h,--help", "Stampa questo aiuto ed esce",
        "Mostra la versione del programma ed esce", "\nComandi:\n",
        "Esegui \"scenario-tool COMANDO --help\" per le opzioni di un comando."}},
      {{"dump", "--help"},
       {"Decode one binary scenario file into a readable listing or JSON\n",
        "Usage: scenario-tool dump [OPTIONS] FILE\n", "\nPositionals:\n", "REQUIRED", "\nOptions:\n", "--kind",
        "Kind of the file, overriding its name", "Print the full structure as JSON", "--lang"},
       {"Decodifica un file binario dello scenario in un elenco leggibile o in JSON\n",
        "Uso: scenario-tool dump [OPZIONI] FILE\n", "\nArgomenti:\n", "OBBLIGATORIO", "\nOpzioni:\n", "--kind",
        "Tipo del file, al posto di quello che dice il nome", "Stampa l'intera struttura come JSON", "--lang"}},
      {{"help", "lint"},
       {"Usage: scenario-tool lint [OPTIONS] ROUTE_SOURCE TRAIN_SOURCE\n", "Route source file", "-W"},
       {"Uso: scenario-tool lint [OPZIONI] ROUTE_SOURCE TRAIN_SOURCE\n", "File sorgente della linea", "-W"}},
  };
  // Each help is asked for once in English and once with --lang it before the arguments, and only
  // fragments are looked for, since the help is wrapped in columns.
  for (const atteso& c : casi) {
    SCOPED_TRACE(c.args.front());
    const scen::test::language_choice torna{language::english};
    const tool_result e = run_tool_in_process(c.args, dir.path());
    EXPECT_EQ(e.status, exit_status::clean);
    for (const std::string& t : c.inglese) EXPECT_NE(e.out.find(t), std::string::npos) << t << "\n" << e.out;
    std::vector<std::string> it{"--lang", "it"};
    it.insert(it.end(), c.args.begin(), c.args.end());
    const tool_result i = run_tool_in_process(it, dir.path());
    EXPECT_EQ(i.status, exit_status::clean);
    for (const std::string& t : c.italiano) EXPECT_NE(i.out.find(t), std::string::npos) << t << "\n" << i.out;
    // No English label is left in the Italian help.
    for (const char* etichetta : {"Usage:", "[OPTIONS]", "Options:", "Positionals:", "Subcommands:", "REQUIRED"}) {
      EXPECT_EQ(i.out.find(etichetta), std::string::npos) << etichetta << "\n" << i.out;
    }
  }
}

// Generated over the table: every command's summary and every option's help
// is shown translated in the Italian help, and the English not at all.
TEST(MessaggiLingua, EveryHelpTextOfTheTableIsTranslated) {
  const test_util::temp_folder dir;
  for (const command_entry& c : command_table()) {
    SCOPED_TRACE(std::string(c.name));
    const scen::test::language_choice it{language::italian};
    const tool_result r = run_tool_in_process({std::string(c.name), "--help"}, dir.path());
    ASSERT_EQ(r.status, exit_status::clean);
    // The Italian of each table text, through the table's own translation lookup, which must
    // differ from the English.
    const std::string sommario = tr_tabella(c.summary);
    EXPECT_NE(sommario, std::string(c.summary));
    // Only the first 40 characters of the summary are looked for, so wrapping further on does not
    // break the match.
    EXPECT_NE(r.out.find(sommario.substr(0, 40)), std::string::npos) << r.out;
    for (const option_entry& o : options_of(c)) {
      SCOPED_TRACE(std::string(o.names));
      const std::string aiuto = tr_tabella(o.help);
      EXPECT_NE(aiuto, std::string(o.help));
      // The help is wrapped in columns: its first words are on one line.
      EXPECT_NE(r.out.find(aiuto.substr(0, 20)), std::string::npos) << r.out;
    }
  }
}

TEST(MessaggiLingua, CountsAndLabelsOfTheFindings) {
  struct conto {
    conteggio c;
    std::string inglese, italiano;
    std::string resto_e, resto_i;
  };
  // Builds a count from errors and warnings, and from the errors and warnings among them not
  // shown.
  const auto di = [](std::int64_t e, std::int64_t a, std::int64_t ne, std::int64_t na) {
    conteggio c;
    c.errori = e;
    c.avvisi = a;
    c.non_detti.errori = ne;
    c.non_detti.avvisi = na;
    return c;
  };
  // Singular and plural differ by language, and thousands are grouped with commas in English and
  // with dots in Italian; with nothing left unshown the second text is empty, and with both kinds
  // unshown they are joined, as in "and 50 more errors and 1 more warning not shown".
  const std::vector<conto> casi{
      {di(0, 0, 0, 0), "0 errors, 0 warnings", "0 errori, 0 avvisi", "", ""},
      {di(1, 1, 0, 0), "1 error, 1 warning", "1 errore, 1 avviso", "", ""},
      {di(100, 2000000, 0, 1999900), "100 errors, 2,000,000 warnings", "100 errori, 2.000.000 avvisi",
       "and 1,999,900 more warnings not shown", "e altri 1.999.900 avvisi non mostrati"},
      {di(101, 0, 1, 0), "101 errors, 0 warnings", "101 errori, 0 avvisi", "and 1 more error not shown",
       "e 1 altro errore non mostrato"},
      {di(150, 3, 50, 1), "150 errors, 3 warnings", "150 errori, 3 avvisi",
       "and 50 more errors and 1 more warning not shown", "e altri 50 errori e 1 altro avviso non mostrati"},
  };
  for (const conto& c : casi) {
    SCOPED_TRACE(c.inglese);
    EXPECT_EQ(testo_conteggio(c.c), c.inglese);
    EXPECT_EQ(testo_non_detti(c.c), c.resto_e);
    const scen::test::language_choice it{language::italian};
    EXPECT_EQ(testo_conteggio(c.c), c.italiano);
    EXPECT_EQ(testo_non_detti(c.c), c.resto_i);
  }

  // A finding with a message, a code, a help and one note with an empty first field, printed at
  // each level to check the labels.
  rilievo r;
  r.livello = gravita::errore;
  r.messaggio = "x";
  r.codice = 15;
  r.aiuto = "y";
  r.note.push_back({{}, "z"});
  const sorgenti_nominate nomi{"a_linea.txt", "a_1-.txt", std::nullopt, std::nullopt};
  // Prints a copy of the finding at level `g`, so `r` itself keeps the error level used for the
  // JSON check at the end.
  const auto stampato = [&](gravita g) {
    rilievo x = r;
    x.livello = g;
    std::ostringstream out;
    stampa_rilievo(out, x, nomi, false);
    return out.str();
  };
  EXPECT_EQ(stampato(gravita::errore), "error: x [code 15]\n  help: y\nnote: z\n");
  EXPECT_EQ(stampato(gravita::avviso), "warning: x [code 15]\n  help: y\nnote: z\n");
  const scen::test::language_choice it{language::italian};
  EXPECT_EQ(stampato(gravita::errore), "errore: x [codice 15]\n  aiuto: y\nnota: z\n");
  EXPECT_EQ(stampato(gravita::avviso), "avviso: x [codice 15]\n  aiuto: y\nnota: z\n");
  // The note level is checked only in Italian, where its label is the same word as the note
  // line's.
  EXPECT_EQ(stampato(gravita::nota), "nota: x [codice 15]\n  aiuto: y\nnota: z\n");
  // What programs read stays English.
  EXPECT_EQ(rilievo_json(r, nomi).at("severity"), "error");
}

// The arguments a message's fields take, each with its format: "{}" the
// next one, "{1}" or "{1:02}" the one named, "{:.1f}" the next one with
// one decimal; "{{" is a brace.
std::map<int, std::string> campi(const std::string& testo) {
  // Maps each field's argument index to the format text that follows the index up to the closing
  // brace: "{} of {:.1f}" gives 0 to "" and 1 to ":.1f", and "{1:02}" gives 1 to ":02".
  std::map<int, std::string> out;
  int prossimo = 0;
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if (testo[i] != '{') continue;
    // "{{" is an escaped brace, so both characters are skipped and no field is counted.
    if (i + 1 < testo.size() && testo[i + 1] == '{') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < testo.size() && testo[j] >= '0' && testo[j] <= '9') ++j;
    // An explicit index is taken as it stands; only fields with no index take the next automatic
    // one.
    const int n = j > i + 1 ? std::stoi(testo.substr(i + 1, j - i - 1)) : prossimo++;
    const std::size_t fine = testo.find('}', j);
    out[n] = testo.substr(j, fine == std::string::npos ? std::string::npos : fine - j);
  }
  return out;
}

// Arguments that suit the fields' formats: a number with decimals where a
// precision is asked for, a whole number elsewhere.
fmt::dynamic_format_arg_store<fmt::format_context> argomenti_per(const std::map<int, std::string>& campi) {
  fmt::dynamic_format_arg_store<fmt::format_context> out;
  // Pushes one argument for every index from 0 to the highest used, so the arguments line up with
  // both explicit and automatic fields; an empty map gives no arguments.
  const int ultimo = campi.empty() ? -1 : campi.rbegin()->first;
  for (int n = 0; n <= ultimo; ++n) {
    const auto c = campi.find(n);
    // A format text with a dot asks for a precision, which only a floating-point value accepts, so
    // 1.5 is passed there and the index itself everywhere else.
    if (c != campi.end() && c->second.find('.') != std::string::npos) {
      out.push_back(1.5);
    } else {
      out.push_back(n);
    }
  }
  return out;
}

// Returns the text between the first quote at or after `da` and the line's last character, taken
// to be the closing quote, turning \n and \t into their characters and any other escaped
// character, such as \" or \\, into itself.
std::string senza_virgolette(const std::string& riga, std::size_t da) {
  std::string out;
  for (std::size_t i = riga.find('"', da) + 1; i + 1 < riga.size(); ++i) {
    if (riga[i] == '\\' && i + 2 < riga.size()) {
      const char c = riga[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += riga[i];
    }
  }
  return out;
}

// Generated over the whole catalog: every translation takes the arguments
// its English takes, no more and no fewer, and fills with them.
TEST(MessaggiLingua, EveryTranslationKeepsTheFieldsOfItsEnglish) {
  // The Italian catalog is po/it.po, beside the parent of the documents directory.
  const std::filesystem::path catalogo = std::filesystem::path(SCENARIO_DOCS_DIR).parent_path() / "po" / "it.po";
  std::istringstream righe(test_util::read_file(catalogo));
  ASSERT_FALSE(righe.str().empty()) << catalogo;
  std::string riga, inglese;
  std::size_t tradotte = 0;
  while (std::getline(righe, riga)) {
    // A msgid_plural replaces its msgid, so every msgstr[n] of a plural entry is checked against
    // the plural English; the English is not reset after a msgstr, so every msgstr line of one
    // entry is checked against it.
    if (riga.rfind("msgid \"", 0) == 0 || riga.rfind("msgid_plural \"", 0) == 0) {
      inglese = senza_virgolette(riga, 0);
      continue;
    }
    // An entry whose msgid is "", such as the catalog header or an entry whose text continues on
    // further lines, leaves the English empty, so its msgstr is skipped.
    if (riga.rfind("msgstr", 0) != 0 || inglese.empty()) continue;
    const std::string italiano = senza_virgolette(riga, 0);
    SCOPED_TRACE(inglese);
    EXPECT_FALSE(italiano.empty());
    // The same indices with the same formats, in either text, so no argument is lost, added or
    // formatted another way.
    EXPECT_EQ(campi(italiano), campi(inglese)) << italiano;
    const auto usati = campi(inglese);
    // "{pos}" is the error table's own mark, replaced by hand, not by fmt.
    if (inglese.find("{pos}") != std::string::npos) {
      EXPECT_NE(italiano.find("{pos}"), std::string::npos) << italiano;
    } else if (!usati.empty()) {
      // vformat throws when a field asks for an argument that is missing or of the wrong type, so
      // each text must format with the arguments its English takes.
      EXPECT_NO_THROW((void)fmt::vformat(inglese, argomenti_per(usati))) << inglese;
      EXPECT_NO_THROW((void)fmt::vformat(italiano, argomenti_per(usati))) << italiano;
    }
    ++tradotte;
  }
  // A lower count would mean the catalog was read badly or cut short, and the checks above passed
  // on too few entries.
  EXPECT_GT(tradotte, 200u);
}

}  // namespace
}  // namespace scen::tool

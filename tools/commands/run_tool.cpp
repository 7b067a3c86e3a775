#include "commands/run_tool.h"

#include <fmt/args.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/comandi.h"
#include "model/testo.h"
#include "platform/folder_lock.h"
#include "platform/language.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"

namespace scen::tool {
namespace {

// A usage or input error: one line on standard error, and with --json one
// object on standard output as well, so that a caller reading JSON gets JSON
// (in English, as every JSON report).
int errore_di_uso(const std::string& messaggio, const std::string& inglese, bool json, std::ostream& out,
                  std::ostream& err) {
  err << program().name << ": " << messaggio << '\n';
  if (json) {
    const nlohmann::json j{{"error", inglese}, {"status", exit_status::failure}, {"findings", nlohmann::json::array()}};
    out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return exit_status::failure;
}
int errore_di_uso(const std::string& messaggio, bool json, std::ostream& out, std::ostream& err) {
  return errore_di_uso(messaggio, messaggio, json, out, err);
}
int errore_di_uso(const errore_uso& e, bool json, std::ostream& out, std::ostream& err) {
  return errore_di_uso(e.what(), e.inglese(), json, out, err);
}

int esegui_protetto(const comando& c, bool json, std::ostream& out, std::ostream& err) {
  try {
    const int stato = c.esegui(out, err);
    out.flush();
    return stato;
  } catch (const errore_uso& e) {
    return errore_di_uso(e, json, out, err);
  } catch (const folder_busy& b) {
    err << program().name << ": " << b.what() << '\n';
    return exit_status::busy;
  } catch (const platform_error& g) {
    return errore_di_uso(utf8_of(g.file()) + ": " + g.reason(), json, out, err);
  } catch (const std::bad_alloc&) {
    err << program().name << ": " << tr("out of memory") << '\n';
    return exit_status::out_of_memory;
  } catch (const std::exception& e) {
    return errore_di_uso(e.what(), json, out, err);
  }
}

// Building a command's options costs every call of the tool some of its
// start, so a call builds only what it can use: the command its first word
// names, none for the version alone, and all of them otherwise (help, an
// error, which lists them all).
std::vector<comando> registra_comandi(CLI::App& app, int argc, const char* const* argv) {
  std::vector<comando> comandi;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return comandi;
  if (argc >= 2) {
    if (const command_entry* c = find_command(argv[1])) return {c->add(app, *c)};
  }
  for (const command_entry& c : command_table()) comandi.push_back(c.add(app, c));
  return comandi;
}

// --lang, anywhere before a "--": the language is set and the option taken
// out of the arguments before anything else is read, so that every message,
// usage errors and help included, is in the language chosen. The parser
// knows the option only to show it in the help. False, with the message,
// for a value that names no language we have.
bool togli_opzione_lingua(std::vector<const char*>& argv, std::optional<errore_uso>& errore) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return true;
    if (a != "--lang" && !a.starts_with("--lang=")) continue;
    const bool separata = a == "--lang";
    if (separata && i + 1 == argv.size()) {
      errore = errore_da(mark_tr("--lang needs a value: it or en"));
      return false;
    }
    const std::string_view valore = separata ? std::string_view(argv[i + 1]) : a.substr(7);
    const std::optional<language> l = language_from_code(valore);
    if (!l) {
      errore = errore_da(mark_tr("--lang takes it or en, not \"{}\""), valore);
      return false;
    }
    set_language(*l);
    argv.erase(argv.begin() + static_cast<std::ptrdiff_t>(i),
               argv.begin() + static_cast<std::ptrdiff_t>(i) + (separata ? 2 : 1));
    --i;
  }
  return true;
}

// Each command's parser shows the common options in its help (their values
// were taken out of the arguments before the parse).
void aggiungi_opzioni_comuni(CLI::App& app, const std::vector<comando>& comandi) {
  static std::string ignorata;
  const auto aggiungi = [](CLI::App& a) {
    for (const option_entry& o : common_options()) {
      a.add_option(std::string(o.names), ignorata, tr_tabella(o.help))->type_name(std::string(o.value_name));
    }
  };
  aggiungi(app);
  for (const comando& c : comandi) {
    if (c.sub != nullptr) aggiungi(*c.sub);
  }
}

// The known word nearest to a mistyped one, when it is near enough to be
// what was meant: a unique word it begins, or one within a third of its
// length in edits (one for a word of three letters or fewer, else at least
// two, so that two letters swapped are caught).
std::optional<std::string> piu_vicina(std::string_view parola, const std::vector<std::string>& note) {
  std::vector<std::string> prefissi;
  for (const std::string& n : note) {
    if (parola.size() >= 2 && n.starts_with(parola)) prefissi.push_back(n);
  }
  if (prefissi.size() == 1) return prefissi.front();
  const std::string cercata = minuscole(parola);
  std::optional<std::string> migliore;
  std::size_t d_min = (parola.size() <= 3 ? 1 : std::max<std::size_t>(2, parola.size() / 3)) + 1;
  for (const std::string& n : note) {
    const std::size_t d = distanza(cercata, n);
    if (d < d_min) {
      d_min = d;
      migliore = n;
    }
  }
  return migliore;
}

std::vector<std::string> nomi_comandi() {
  std::vector<std::string> out;
  for (const command_entry& c : command_table()) out.emplace_back(c.name);
  out.emplace_back("help");
  return out;
}

// The long options of a command, as the table spells them, and --help.
std::vector<std::string> opzioni_lunghe(const command_entry& c) {
  std::vector<std::string> out{"--help"};
  for (const option_entry& o : options_of(c)) {
    for (const std::string_view nome : option_spellings(o.names)) {
      if (nome.starts_with("--")) out.emplace_back(nome);
    }
  }
  return out;
}

// " (did you mean ...?)" for the first long option of the command line that
// the command does not have, when one of its own is near it: in the language
// of the messages, or in English.
std::string suggerimento_opzione(int argc, const char* const* argv, bool inglese = false) {
  if (argc < 2) return {};
  const command_entry* c = find_command(argv[1]);
  if (!c) return {};
  const std::vector<std::string> note = opzioni_lunghe(*c);
  for (int i = 2; i < argc; ++i) {
    std::string_view parola = argv[i];
    if (parola == "--") break;
    if (!parola.starts_with("--")) continue;
    parola = parola.substr(0, parola.find('='));
    if (std::find(note.begin(), note.end(), parola) != note.end()) continue;
    if (const auto vicina = piu_vicina(parola, note)) {
      constexpr const char* frase = mark_tr("(did you mean \"{}\"?)");
      return " " + fmt::format(fmt::runtime(inglese ? frase : tr(frase)), *vicina);
    }
    return {};
  }
  return {};
}

// CLI11 writes its own help labels and parse errors in English. The help's
// labels are set from the catalog; a parse error is matched against the
// sentences CLI11 makes (these msgids are CLI11's own words, so the English
// stays CLI11's text) and said again in the language in use. A sentence not
// in the list is shown as CLI11 wrote it.
constexpr std::array etichette_cli{
    mark_tr("Usage"),    mark_tr("OPTIONS"), mark_tr("SUBCOMMAND"), mark_tr("SUBCOMMANDS"), mark_tr("Positionals"),
    mark_tr("REQUIRED"), mark_tr("Env"),     mark_tr("Needs"),      mark_tr("Excludes"),
};

void traduci_gruppi(CLI::App& a) {
  for (CLI::Option* o : a.get_options()) {
    if (o->get_group() == "Options") o->group(tr("Options"));
  }
  if (CLI::Option* h = a.get_help_ptr()) h->description(tr("Print this help message and exit"));
  if (a.get_group() == "Subcommands") a.group(tr("Subcommands"));
}

void traduci_aiuto(CLI::App& app, const std::vector<comando>& comandi) {
  const auto formato = app.get_formatter();
  for (const char* e : etichette_cli) formato->label(e, tr(e));
  traduci_gruppi(app);
  for (const comando& c : comandi) {
    if (c.sub != nullptr) traduci_gruppi(*c.sub);
  }
}

constexpr std::array errori_cli{
    mark_tr("The following argument was not expected: {}"),
    mark_tr("The following arguments were not expected: {}"),
    mark_tr("A subcommand is required"),
    mark_tr("{0}: {1} required {2} missing"),
    mark_tr("{}: At least {} required but received {}"),
    mark_tr("{}: At Most {} required but received {}"),
    mark_tr("Expected exactly {} arguments to {}, got {}"),
    mark_tr("Expected at least {} arguments to {}, got {}"),
    mark_tr("{} was given a disallowed flag override"),
    mark_tr("Could not convert: {} = {}"),
    mark_tr("The value {} is not an allowed value for {}"),
    mark_tr("{}: too many inputs for a flag"),
    mark_tr("{}: Should be true/false or a number"),
    mark_tr("{}: Value {} could not be converted"),
    mark_tr("{}: Value {} not in range {} to {}"),
    mark_tr("{}: {} not in {}"),
    mark_tr("{} is required"),
};

// The fields of `testo` when it is `modello` with its fields ("{}", or
// "{0}" where the Italian needs another order) filled, else none.
std::optional<std::vector<std::string>> campi_di(std::string_view testo, std::string_view modello) {
  std::vector<std::string_view> pezzi;
  for (std::size_t da = 0;;) {
    const std::size_t campo = modello.find('{', da);
    pezzi.push_back(modello.substr(da, campo == std::string_view::npos ? std::string_view::npos : campo - da));
    if (campo == std::string_view::npos) break;
    da = modello.find('}', campo) + 1;
  }
  if (!testo.starts_with(pezzi.front())) return std::nullopt;
  std::size_t pos = pezzi.front().size();
  std::vector<std::string> campi;
  for (std::size_t i = 1; i < pezzi.size(); ++i) {
    std::size_t fine = 0;
    if (i + 1 == pezzi.size()) {
      if (!testo.ends_with(pezzi[i]) || testo.size() - pezzi[i].size() <= pos) return std::nullopt;
      fine = testo.size() - pezzi[i].size();
    } else {
      fine = pezzi[i].empty() ? std::string_view::npos : testo.find(pezzi[i], pos + 1);
      if (fine == std::string_view::npos) return std::nullopt;
    }
    campi.emplace_back(testo.substr(pos, fine - pos));
    pos = fine + pezzi[i].size();
  }
  if (pezzi.size() == 1 && testo.size() != pos) return std::nullopt;
  return campi;
}

std::string testo_errore_cli(const CLI::ParseError& e) {
  const std::string_view testo = e.what();
  for (const char* modello : errori_cli) {
    const auto campi = campi_di(testo, modello);
    if (!campi) continue;
    fmt::dynamic_format_arg_store<fmt::format_context> argomenti;
    for (const std::string& c : *campi) argomenti.push_back(c);
    return fmt::vformat(tr(modello), argomenti);
  }
  return std::string(testo);
}

// "help" alone is the overview, "help COMMAND" that command's help.
int aiuto(CLI::App& app, const std::vector<comando>& comandi, int argc, const char* const* argv, bool json,
          std::ostream& out, std::ostream& err) {
  if (argc < 3) {
    out << app.help();
    return exit_status::clean;
  }
  for (const comando& c : comandi) {
    if (c.sub->get_name() == argv[2]) {
      // The usage line names the program, as "COMMAND --help" does.
      out << c.sub->help(app.get_name());
      return exit_status::clean;
    }
  }
  const std::optional<std::string> vicina = piu_vicina(argv[2], nomi_comandi());
  const auto testo = [&](bool inglese) {
    const auto t = [&](const char* frase) { return fmt::runtime(inglese ? frase : tr(frase)); };
    const std::string comandi_noti = command_names(inglese ? "and" : tr("and"));
    return vicina ? fmt::format(t(mark_tr("no command \"{}\"; did you mean \"{}\"? The commands are {}")), argv[2],
                                *vicina, comandi_noti)
                  : fmt::format(t(mark_tr("no command \"{}\"; the commands are {}")), argv[2], comandi_noti);
  };
  return errore_di_uso(testo(false), testo(true), json, out, err);
}

}  // namespace

namespace {

int run_tool_senza_lingua(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const program_entry& p = program();
  CLI::App app{tr_tabella(p.summary)};
  app.name(std::string(p.name));
  app.set_version_flag("--version", std::string(p.version), tr("Display program version information and exit"));
  app.require_subcommand(1);
  app.footer(tr_tabella(p.footer));
  const std::vector<comando> comandi = registra_comandi(app, argc, argv);
  aggiungi_opzioni_comuni(app, comandi);
  traduci_aiuto(app, comandi);
  bool json = false;
  for (int i = 1; i < argc; ++i) json = json || std::strcmp(argv[i], "--json") == 0;

  // The first word names the command: "help" is the overview (or one
  // command's help), and a word that names no command is said so.
  if (argc >= 2 && argv[1][0] != '-') {
    const std::string primo = argv[1];
    if (primo == "help") return aiuto(app, comandi, argc, argv, json, out, err);
    if (find_command(primo) == nullptr) {
      const std::optional<std::string> vicina = piu_vicina(primo, nomi_comandi());
      const auto testo = [&](bool inglese) {
        const auto t = [&](const char* frase) { return fmt::runtime(inglese ? frase : tr(frase)); };
        const std::string comandi_noti = command_names(inglese ? "and" : tr("and"));
        return vicina ? fmt::format(t(mark_tr("unknown command \"{}\"; did you mean \"{}\"? The commands are {} "
                                              "(see \"{} --help\")")),
                                    primo, *vicina, comandi_noti, p.name)
                      : fmt::format(t(mark_tr("unknown command \"{}\"; the commands are {} (see \"{} --help\")")),
                                    primo, comandi_noti, p.name);
      };
      return errore_di_uso(testo(false), testo(true), json, out, err);
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end the parse with status 0; anything else is a usage error.
    if (e.get_exit_code() == 0) return app.exit(e, out, err) == 0 ? exit_status::clean : exit_status::failure;
    if (argc < 2) {
      err << app.help();
      constexpr const char* frase = mark_tr("a command is required: {}");
      return errore_di_uso(fmt::format(fmt::runtime(tr(frase)), command_names(tr("or"))),
                           fmt::format(fmt::runtime(frase), command_names("or")), json, out, err);
    }
    return errore_di_uso(testo_errore_cli(e) + suggerimento_opzione(argc, argv),
                         e.what() + suggerimento_opzione(argc, argv, true), json, out, err);
  }
  for (const comando& c : comandi) {
    if (c.sub->parsed()) return esegui_protetto(c, json, out, err);
  }
  return exit_status::failure;
}

// The language of one call, given back when it ends: --lang and --json
// choose it for this command alone, and a process that runs many (the
// tests, an embedding program) keeps its own.
class lingua_della_chiamata {
 public:
  lingua_della_chiamata() : prima_(current_language()) {}
  ~lingua_della_chiamata() { set_language(prima_); }
  lingua_della_chiamata(const lingua_della_chiamata&) = delete;
  lingua_della_chiamata& operator=(const lingua_della_chiamata&) = delete;

 private:
  language prima_;
};

bool chiede_json(const std::vector<const char*>& argv) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

}  // namespace

int run_tool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const lingua_della_chiamata lingua;
  std::vector<const char*> senza_lingua(argv, argv + argc);
  std::optional<errore_uso> errore;
  const bool json = chiede_json(senza_lingua);
  if (!togli_opzione_lingua(senza_lingua, errore)) return errore_di_uso(*errore, json, out, err);
  // JSON is read by programs: its texts stay English in every language, as
  // its keys, codes and names do.
  if (json) set_language(language::english);
  return run_tool_senza_lingua(static_cast<int>(senza_lingua.size()), senza_lingua.data(), out, err);
}

}  // namespace scen::tool

#include "commands/run_tool.h"

#include <algorithm>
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
// object on standard output as well, so that a caller reading JSON gets JSON.
int errore_di_uso(const std::string& messaggio, bool json, std::ostream& out, std::ostream& err) {
  err << program().name << ": " << messaggio << '\n';
  if (json) {
    const nlohmann::json j{
        {"error", messaggio}, {"status", exit_status::failure}, {"findings", nlohmann::json::array()}};
    out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return exit_status::failure;
}

int esegui_protetto(const comando& c, bool json, std::ostream& out, std::ostream& err) {
  try {
    const int stato = c.esegui(out, err);
    out.flush();
    return stato;
  } catch (const errore_uso& e) {
    return errore_di_uso(e.what(), json, out, err);
  } catch (const folder_busy& b) {
    err << program().name << ": " << b.what() << '\n';
    return exit_status::busy;
  } catch (const platform_error& g) {
    return errore_di_uso(utf8_of(g.file()) + ": " + g.reason(), json, out, err);
  } catch (const std::bad_alloc&) {
    err << program().name << ": out of memory\n";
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
bool togli_opzione_lingua(std::vector<const char*>& argv, std::string& errore) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return true;
    if (a != "--lang" && !a.starts_with("--lang=")) continue;
    const bool separata = a == "--lang";
    if (separata && i + 1 == argv.size()) {
      errore = tr("--lang needs a value: it or en");
      return false;
    }
    const std::string_view valore = separata ? std::string_view(argv[i + 1]) : a.substr(7);
    const std::optional<language> l = language_from_code(valore);
    if (!l) {
      errore = trf("--lang takes it or en, not \"{}\"", valore);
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
      a.add_option(std::string(o.names), ignorata, tr(o.help.data()))->type_name(std::string(o.value_name));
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
// the command does not have, when one of its own is near it.
std::string suggerimento_opzione(int argc, const char* const* argv) {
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
    if (const auto vicina = piu_vicina(parola, note)) return " (did you mean \"" + *vicina + "\"?)";
    return {};
  }
  return {};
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
  return errore_di_uso(
      std::string("no command \"") + argv[2] + "\"" +
          (vicina ? "; did you mean \"" + *vicina + "\"? The commands are " : std::string("; the commands are ")) +
          command_names("and"),
      json, out, err);
}

}  // namespace

namespace {

int run_tool_senza_lingua(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const program_entry& p = program();
  CLI::App app{std::string(p.summary)};
  app.name(std::string(p.name));
  app.set_version_flag("--version", std::string(p.version));
  app.require_subcommand(1);
  app.footer(std::string(p.footer));
  const std::vector<comando> comandi = registra_comandi(app, argc, argv);
  aggiungi_opzioni_comuni(app, comandi);
  bool json = false;
  for (int i = 1; i < argc; ++i) json = json || std::strcmp(argv[i], "--json") == 0;

  // The first word names the command: "help" is the overview (or one
  // command's help), and a word that names no command is said so.
  if (argc >= 2 && argv[1][0] != '-') {
    const std::string primo = argv[1];
    if (primo == "help") return aiuto(app, comandi, argc, argv, json, out, err);
    if (find_command(primo) == nullptr) {
      const std::optional<std::string> vicina = piu_vicina(primo, nomi_comandi());
      return errore_di_uso(
          "unknown command \"" + primo + "\"" +
              (vicina ? "; did you mean \"" + *vicina + "\"? The commands are " : std::string("; the commands are ")) +
              command_names("and") + " (see \"" + std::string(p.name) + " --help\")",
          json, out, err);
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end the parse with status 0; anything else is a usage error.
    if (e.get_exit_code() == 0) return app.exit(e, out, err) == 0 ? exit_status::clean : exit_status::failure;
    if (argc < 2) {
      err << app.help();
      return errore_di_uso("a command is required: " + command_names("or"), json, out, err);
    }
    return errore_di_uso(e.what() + suggerimento_opzione(argc, argv), json, out, err);
  }
  for (const comando& c : comandi) {
    if (c.sub->parsed()) return esegui_protetto(c, json, out, err);
  }
  return exit_status::failure;
}

}  // namespace

int run_tool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::vector<const char*> senza_lingua(argv, argv + argc);
  std::string errore;
  if (!togli_opzione_lingua(senza_lingua, errore)) {
    bool json = false;
    for (int i = 1; i < argc; ++i) json = json || std::strcmp(argv[i], "--json") == 0;
    return errore_di_uso(errore, json, out, err);
  }
  return run_tool_senza_lingua(static_cast<int>(senza_lingua.size()), senza_lingua.data(), out, err);
}

}  // namespace scen::tool

/*
 * Keeps the tool's commands as constant data and answers lookups over them. The small builders
 * operand, value and flag fill an option_entry for each kind, and entries shared by several
 * commands are built once at namespace scope, then copied into each command's list. all_commands
 * builds the eleven commands once, on its first call, as a function-local static. command_table,
 * find_command and command_names all read that one array, so its order is the order they see.
 * options_of puts the common --lang option after each command's own options.
 */
#include "commands/command_table.h"

#include <array>

#include "commands/comandi.h"
#include "platform/language.h"

namespace scen::tool {
namespace {

// The three kinds of option, spelled as the table needs them.
constexpr option_entry operand(std::string_view names, std::string_view value_name, std::string_view help,
                               bool required) {
  // shows_default is the opposite of required, so an optional operand such as DIR names its
  // default in the help and a required one never does; repeats stays false, which is why fmt
  // spells out its FILE operand in full.
  return {.names = names,
          .kind = option_kind::positional,
          .value_name = value_name,
          .help = help,
          .required = required,
          .shows_default = !required};
}
// required is left false, so no option built here is ever required; only operands can be.
constexpr option_entry value(std::string_view names, std::string_view value_name, std::string_view help,
                             bool shows_default = false) {
  return {.names = names,
          .kind = option_kind::value,
          .value_name = value_name,
          .help = help,
          .shows_default = shows_default};
}
// value_name stays empty, which is how other code tells that an option takes no value.
constexpr option_entry flag(std::string_view names, std::string_view help) {
  return {.names = names, .kind = option_kind::flag, .help = help};
}

// Both sources are required operands, shared by compile, lint and watch.
constexpr option_entry route_source = operand("ROUTE_SOURCE", "FILE", mark_tr("Route source file"), true);
constexpr option_entry train_source = operand("TRAIN_SOURCE", "FILE", mark_tr("Train source file"), true);
// Optional, so by the rule in operand its help shows the default; check and map share it.
constexpr option_entry folder_operand = operand("DIR", "DIR", mark_tr("Folder holding the binary files"), false);
// The scenario identity: the names of the files read or written.
constexpr option_entry route_name =
    value("--route-name", "NAME", mark_tr("Route name, the stem of every file name"), true);
// Both identity options show their default in the help.
constexpr option_entry train_number =
    value("--train-number", "NUMBER", mark_tr("Train number, the second part of the train's file names"), true);
// The only values dump's --kind accepts. The array has static storage, so the choices span that
// refers to it stays valid for the whole run.
constexpr std::array<std::string_view, 3> file_kinds{"line", "summary", "track"};
// Shared by compile and lint; watch spells its own --werror with help that fits a round.
constexpr option_entry werror =
    flag("--werror", mark_tr("Exit with status 1 when there is a warning (compile then writes no file)"));
// completion.cpp compares this exact value_name text to choose the warning choices, so changing
// the text breaks the shell completions.
constexpr option_entry warning_choice = value(
    "-W", "no-NAME|error=NAME",
    mark_tr("Select a warning by its name: -Wno-NAME leaves it out (not shown, not counted), -Werror=NAME makes it an "
            "error; may be repeated, a later choice for a name replacing an earlier one; \"explain\" lists the names"));

// Built on first use, not at start: most calls of the tool use one entry.
const std::array<command_entry, 11>& all_commands() {
  // The size 11 must match the entries. Fewer initializers would compile and leave trailing
  // entries with an empty name and a null add; more would not compile. A function-local static is
  // initialized once, even when calls come from several threads.
  static const std::array<command_entry, 11> commands{{
      {"compile",
       mark_tr("Compile a route source and a train source into the binary files, as the run does; the sources are only "
               "read"),
       {route_source, train_source,
        value("-o,--output", "DIR", mark_tr("Folder to write the binary files into (created when missing)"), true),
        route_name, train_number,
        flag("--no-line-data", mark_tr("Do not build the plan view nor write the line data file")),
        flag("--json", mark_tr("Print the outcome as one JSON object on standard output")), werror, warning_choice,
        value("--map", "FILE",
              mark_tr(
                  "Also draw the compiled result, each error marked where it stands (\".svg\", \".html\", \".png\" or "
                  "\".pdf\")"))},
       registra_compile},
      {"lint",
       mark_tr("Report every error and warning of a route source and a train source in one pass; writes nothing"),
       {route_source, train_source, route_name, train_number,
        flag("--no-line-data", mark_tr("Check as a compile without the plan view would read")),
        flag("--json", mark_tr("Print the findings as one JSON object on standard output")), werror, warning_choice},
       registra_lint},
      {"watch",
       mark_tr(
           "Compile a route source and a train source again on every save of either, until Ctrl+C: each round tells "
           "lint's findings, then compiles into DIR as compile does (the files are written even when the compile "
           "records "
           "an error) and prints one line with the time and the outcome. A round starts 100 ms after the last change, "
           "so a save made of several writes compiles once"),
       {route_source, train_source,
        value("-o,--output", "DIR", mark_tr("Folder to write the binary files into (created when missing)"), true),
        route_name, train_number,
        flag("--werror", mark_tr("A round with a warning fails its compile: no file is written that round")),
        warning_choice,
        value(
            "--map", "FILE",
            mark_tr("Also draw the compiled result on every round (as compile --map); an \".html\" page reloads itself "
                    "when it is drawn again, through the script FILE.reload.js written beside it"))},
       registra_watch},
      {"fmt",
       mark_tr("Lay out route and train sources as the embedded ones are laid out, in place; only blanks and line ends "
               "change, and a source that cannot be read as fields is left as it is"),
       {{.names = "FILE",
         .kind = option_kind::positional,
         .value_name = "FILE",
         .help =
             mark_tr("Source to lay out: \"_linea.txt\" a route source, \"-.txt\" a train source, any other name told "
                     "by its keys"),
         .required = true,
         .repeats = true},
        flag(
            "--check",
            mark_tr(
                "Write nothing; list each file that would change, with the first line that would, and exit with status "
                "1 when there is one"))},
       registra_fmt},
      {"export",
       mark_tr("Write the embedded scenario's route and train sources and its three documents into DIR"),
       {value("-o,--output", "DIR", mark_tr("Folder to write into (created when missing)"), true)},
       registra_export},
      {"dump",
       mark_tr("Decode one binary scenario file into a readable listing or JSON"),
       {operand("FILE", "FILE",
                mark_tr("Binary file: \"_linea.dat\" line data, \".sim\" summary, other \".dat\" track"), true),
        {.names = "--kind",
         .kind = option_kind::value,
         .value_name = "KIND",
         .help = mark_tr("Kind of the file, overriding its name"),
         .choices = file_kinds},
        flag("--json", mark_tr("Print the full structure as JSON"))},
       registra_dump},
      {"check",
       mark_tr(
           "Check a folder's three binary files against each other, the scenario identity (found from the file names "
           "when there is one) and what the compile can write"),
       {folder_operand, route_name, train_number,
        flag("--json", mark_tr("Print the outcome as one JSON object: ok, the identity and every problem")),
        flag(
            "--repair",
            mark_tr(
                "First finish a replacement of the folder's files that did not end (a crash, a kill): complete it when "
                "every new file is in place, undo it otherwise"))},
       registra_check},
      {"map",
       mark_tr("Draw the route from a folder's binary files: plan view and long section, as SVG, PNG, PDF or an "
               "interactive "
               "HTML page"),
       {folder_operand, route_name, train_number,
        value("-o,--output", "FILE",
              mark_tr("Output file: \".svg\", \".html\", \".png\" or \".pdf\" (default: DIR/<route>_<train>_map.svg)")),
        value("--from", "KM", mark_tr("Draw from this distance, in km from the route's start")),
        value("--to", "KM", mark_tr("Draw up to this distance, in km from the route's start"))},
       registra_map},
      {"diff",
       mark_tr(
           "Compare two compiled folders by meaning: stations, objects, profiles and plan view changed, one line per "
           "change in running order; then byte for byte: each field of the files that differs and no change tells, "
           "by file, field and count; exit status 0 the same bytes, 1 different"),
       {operand("BEFORE", "DIR", mark_tr("Folder of the earlier version"), true),
        operand("AFTER", "DIR", mark_tr("Folder of the later version"), true), route_name, train_number,
        flag("--json", mark_tr("Print the changes and the fields that differ as one JSON object")),
        value("--html", "FILE", mark_tr("Also write an HTML page with both versions and the changes marked"))},
       registra_diff},
      {"explain",
       mark_tr(
           "Explain a warning by the name shown in brackets after it (\"rounded-speed\"), or an error or fatal end by "
           "its code (\"15\", \"1250\"); without NAME, list them all"),
       {{.names = "NAME",
         .kind = option_kind::positional,
         .value_name = "NAME|CODE",
         .help = mark_tr("Warning name, error code or fatal end")}},
       registra_explain},
      {"lsp",
       mark_tr("Serve an editor as a language server over standard input and output: the findings of both sources as "
               "you type, what a line becomes on hover, an outline, key completion, quick fixes and formatting. A "
               "source is paired with the one beside it by the scenario's file names (ROUTE_linea.txt and "
               "ROUTE_TRAIN-.txt), or by the \"pairs\" the editor's settings give"),
       {},
       registra_lsp},
  }};
  // Returns a reference into the static, so it stays valid for the life of the program.
  return commands;
}

}  // namespace

// SCENARIO_VERSION is joined to "scenario-tool " by literal concatenation, so it must expand to a
// string literal.
const program_entry& program() {
  static const program_entry p{
      "scenario-tool", mark_tr("scenario-tool: compile, check, export, decode and draw train-driving scenarios"),
      "scenario-tool " SCENARIO_VERSION,
      mark_tr("Run \"scenario-tool COMMAND --help\" for the options of one command.")};
  return p;
}

// The span covers the static array itself, with no copy, so it never dangles.
std::span<const command_entry> command_table() { return all_commands(); }

// Exact, case-sensitive linear search over the eleven entries. An unknown name gives nullptr, and
// so does "help", which the table does not hold. The pointer refers to the static array.
const command_entry* find_command(std::string_view name) {
  for (const command_entry& c : all_commands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Example: "-o,--output" finds the comma at 2 and pushes "-o"; the rest, "--output", has no comma,
// so substr(0, npos) pushes it whole and names becomes empty. An empty input gives an empty
// vector. The views point into the caller's storage, so they live only as long as it does.
std::vector<std::string_view> option_spellings(std::string_view names) {
  std::vector<std::string_view> out;
  while (!names.empty()) {
    const auto comma = names.find(',');
    out.push_back(names.substr(0, comma));
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
  }
  return out;
}

// Each name after the first is preceded by ", ", except the last, which gets the conjunction. With
// "or" the result runs "compile, lint, …, explain or lsp"; with a single command there would be no
// separator.
std::string command_names(std::string_view conjunction) {
  const auto& commands = all_commands();
  std::string out;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) out += i + 1 == commands.size() ? " " + std::string(conjunction) + " " : ", ";
    out += commands[i].name;
  }
  return out;
}

// Static storage, for the same reason as file_kinds: the --lang choices span points here.
constexpr std::array<std::string_view, 2> languages{"it", "en"};

// Built on first call, like the command table; it holds one option.
std::span<const option_entry> common_options() {
  static const std::array<option_entry, 1> common{{
      {.names = "--lang",
       .kind = option_kind::value,
       .value_name = "LANG",
       .help = mark_tr("Language of the messages: it (Italian) or en (English); by default the user's, from the "
                       "system's settings"),
       .choices = languages},
  }};
  return common;
}

// A copy, so the caller may change or extend it. For lsp, whose own list is empty, the result is
// just --lang.
std::vector<option_entry> options_of(const command_entry& c) {
  std::vector<option_entry> out(c.options.begin(), c.options.end());
  for (const option_entry& o : common_options()) out.push_back(o);
  return out;
}

}  // namespace scen::tool

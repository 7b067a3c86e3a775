// The tool's commands as data: the program's name and summary, and for each
// command its name, summary and options with their help. The command-line
// parser is built from this table, and with it every --help text; the manual
// page and the shell completions can be generated from it as well. Nothing
// here needs the parser's headers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace scen::tool {

struct comando;

enum class option_kind {
  positional,  // an operand: FILE, DIR
  value,       // an option that takes a value: -o DIR
  flag,        // an option alone: --json
};

struct option_entry {
  std::string_view names{};  // as the parser spells them: "ROUTE_SOURCE", "-o,--output", "--json"
  option_kind kind = option_kind::flag;
  std::string_view value_name{};  // "FILE", "DIR", ...; empty for a flag
  std::string_view help{};
  bool required = false;
  bool shows_default = false;                   // the help names the value it has when not given
  bool repeats = false;                         // an operand that may be given more than once
  std::span<const std::string_view> choices{};  // the only values it takes, when a fixed list
};

struct command_entry {
  std::string_view name{};
  std::string_view summary{};
  std::vector<option_entry> options{};
  // Builds the command's parser from this entry and returns what runs it.
  comando (*add)(CLI::App& app, const command_entry& entry) = nullptr;
};

struct program_entry {
  std::string_view name;
  std::string_view summary;
  std::string_view version;
  std::string_view footer;
};

const program_entry& program();

// Every command, in the order the overview lists them.
std::span<const command_entry> command_table();

// The entry named `name`, or nullptr.
const command_entry* find_command(std::string_view name);

// The options every command takes besides its own (--lang, the language of
// the messages), shown with each command's help, in the manual page and in
// the completions.
std::span<const option_entry> common_options();
// A command's own options, then the common ones.
std::vector<option_entry> options_of(const command_entry& c);

// The commands' names as a sentence: "compile, lint, ... and diff" (or "or").
std::string command_names(std::string_view conjunction);

// The spellings of an option's names: "-o,--output" as {"-o", "--output"}.
std::vector<std::string_view> option_spellings(std::string_view names);

}  // namespace scen::tool

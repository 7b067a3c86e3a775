/*
 * Produces the whole bash, zsh and PowerShell completion scripts as text, from the command table.
 * Each generator walks command_table and options_of, so each command's own options and the common
 * --lang are covered. What completes a value is chosen first from an option's fixed choices, then
 * from its value_name string ("DIR", "FILE", "NAME|CODE", "no-NAME|error=NAME"). Warning names are
 * read from tabella_avvisi and placed in the script as lists. Text that goes inside shell quotes
 * passes through the matching quoting helper first.
 */
#include "commands/completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "compiler/avvisi.h"

namespace scen::tool {
namespace {

// Joins the words with single spaces; an empty vector gives an empty string.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// What completes a value: the fixed choices, warning names, folders, files
// or nothing (a name, a number).
std::string completes(const option_entry& o) {
  // Fixed choices win over value_name: --lang gives compgen -W "it en". The doubled braces are fmt
  // escapes that print ${cur}.
  if (!o.choices.empty()) {
    std::vector<std::string> c(o.choices.begin(), o.choices.end());
    return fmt::format("COMPREPLY=($(compgen -W \"{}\" -- \"${{cur}}\"))", joined(c));
  }
  // These strings must equal the value_name texts in command_table.cpp; warning_choices and
  // warning_names are locals that the generated function declares at its head.
  if (o.value_name == "no-NAME|error=NAME") return "COMPREPLY=($(compgen -W \"${warning_choices}\" -- \"${cur}\"))";
  if (o.value_name == "NAME|CODE") return "COMPREPLY=($(compgen -W \"${warning_names}\" -- \"${cur}\"))";
  if (o.value_name == "DIR") return "COMPREPLY=($(compgen -d -- \"${cur}\"))";
  if (o.value_name == "FILE") return "COMPREPLY=($(compgen -f -- \"${cur}\"))";
  // Any other value (NAME, NUMBER, KM) offers nothing.
  return "COMPREPLY=()";
}

// The warnings' names, and the choices -W takes: no-NAME and error=NAME.
std::vector<std::string> warning_names() {
  // One name per table entry, in the table's order.
  std::vector<std::string> out;
  for (const voce_avviso& v : tabella_avvisi()) out.emplace_back(v.nome);
  return out;
}
// Two choices per warning: a warning named "rounded-speed" gives "no-rounded-speed" and
// "error=rounded-speed".
std::vector<std::string> warning_choices() {
  std::vector<std::string> out;
  for (const voce_avviso& v : tabella_avvisi()) {
    out.push_back(fmt::format("no-{}", v.nome));
    out.push_back(fmt::format("error={}", v.nome));
  }
  return out;
}

// A summary's first clause, short enough for a menu: up to the first ";"
// or the first sentence's end.
std::string_view first_clause(std::string_view summary) {
  // Whichever comes first ends the clause; when neither occurs, min(npos, npos) keeps the whole
  // summary. Only "; " and ". " followed by a space count. Compile's summary, for instance, stops
  // just before "; the sources are only read".
  const auto semicolon = summary.find("; ");
  const auto stop = summary.find(". ");
  return summary.substr(0, std::min(semicolon, stop));
}

// Text inside a single-quoted word of zsh or PowerShell: a quote as the
// shell takes one inside such a word.
std::string zsh_quoted(std::string_view text) {
  // Each ' becomes '\'' (close the quote, an escaped quote, reopen the quote): it's becomes
  // it'\''s.
  std::string out;
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out;
}
// PowerShell doubles the quote inside single quotes: it's becomes it''s.
std::string powershell_quoted(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out;
}

// An option's help inside the brackets of an _arguments entry, where "]"
// ends it and ":" would start the value's message.
std::string zsh_help(std::string_view help) {
  // A backslash is escaped too, so one already in the help is not read as an escape: "a:b" becomes
  // "a\:b". The result is then quoted for the surrounding single quotes.
  std::string out;
  for (const char c : help) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return zsh_quoted(out);
}

// The zsh action for an option's value or an operand.
std::string zsh_action(const option_entry& o) {
  // A parenthesized word list makes zsh offer exactly these words.
  if (!o.choices.empty()) {
    std::vector<std::string> c(o.choices.begin(), o.choices.end());
    return "(" + joined(c) + ")";
  }
  // compadd -a takes the words from the arrays declared at the head of the generated function.
  if (o.value_name == "no-NAME|error=NAME") return "{compadd -a warning_choices}";
  if (o.value_name == "NAME|CODE") return "{compadd -a warning_names}";
  if (o.value_name == "DIR") return "_files -/";
  if (o.value_name == "FILE") return "_files";
  // In _arguments, a single-space action means a value is expected but no matches are offered.
  return " ";
}

}  // namespace

// Builds the function head once, then one case arm per command. The words "help", "--help" and
// "--version" are added here because the table holds none of them.
std::string completion_bash() {
  std::vector<std::string> commands;
  for (const command_entry& c : command_table()) commands.emplace_back(c.name);
  commands.emplace_back("help");
  // Computed once and stored as shell locals, so each arm refers to them by variable name.
  const std::vector<std::string> names = warning_names(), choices = warning_choices();
  // The function name {1} must match the one passed to complete -F at the end.
  std::string s = fmt::format(
      "# bash completion for {0}, made from its command table\n"
      "_{1}() {{\n"
      "  local cur prev cmd\n"
      "  cur=\"${{COMP_WORDS[COMP_CWORD]}}\"\n"
      "  prev=\"${{COMP_WORDS[COMP_CWORD-1]}}\"\n"
      "  local commands=\"{2}\"\n"
      "  local warning_names=\"{3}\"\n"
      "  local warning_choices=\"{4}\"\n"
      "  if [[ ${{COMP_CWORD}} -eq 1 ]]; then\n"
      "    COMPREPLY=($(compgen -W \"${{commands}} --help --version\" -- \"${{cur}}\"))\n"
      "    return\n"
      "  fi\n"
      "  cmd=\"${{COMP_WORDS[1]}}\"\n"
      "  case \"${{cmd}}\" in\n",
      program().name, "scenario_tool", joined(commands), joined(names), joined(choices));
  // Each arm collects every option spelling, a prev-word case for each value option, and one
  // operand completion.
  for (const command_entry& c : command_table()) {
    std::vector<std::string> options;
    std::string values, operands;
    for (const option_entry& o : options_of(c)) {
      if (o.kind == option_kind::positional) {
        // Only the first operand's completion is kept, and it serves every operand position:
        // diff's BEFORE and AFTER are both DIR.
        if (operands.empty()) operands = completes(o);
        continue;
      }
      std::vector<std::string> spelled;
      for (std::string_view n : option_spellings(o.names)) spelled.emplace_back(n);
      options.insert(options.end(), spelled.begin(), spelled.end());
      // A value option gets an arm keyed by its spellings, such as "-o|--output) COMPREPLY=…;
      // return ;;"; a flag adds only its spellings.
      if (o.kind == option_kind::value) {
        std::string pattern;
        for (const std::string& n : spelled) pattern += (pattern.empty() ? "" : "|") + n;
        values += fmt::format("        {}) {}; return ;;\n", pattern, completes(o));
      }
    }
    options.emplace_back("--help");
    s += fmt::format("    {})\n", c.name);
    // This case on the previous word runs first and returns, so the word after -o completes as a
    // folder and not as an option or operand.
    if (!values.empty()) s += "      case \"${prev}\" in\n" + values + "      esac\n";
    // -Wno-NAME written in one word.
    if (std::find(options.begin(), options.end(), "-W") != options.end()) {
      s += "      if [[ \"${cur}\" == -W?* ]]; then\n";
      s += "        COMPREPLY=($(compgen -P -W -W \"${warning_choices}\" -- \"${cur#-W}\")); return\n";
      s += "      fi\n";
    }
    // A word starting with "-" completes from this command's spellings; any other word completes
    // as its operand.
    s += fmt::format(
        "      if [[ \"${{cur}}\" == -* ]]; then\n        COMPREPLY=($(compgen -W \"{}\" -- \"${{cur}}\"))\n",
        joined(options));
    s += fmt::format("      else\n        {}\n      fi ;;\n", operands.empty() ? "COMPREPLY=()" : operands);
  }
  // help takes a command name.
  s += "    help) COMPREPLY=($(compgen -W \"${commands}\" -- \"${cur}\")) ;;\n";
  s += "  esac\n}\n";
  // -o filenames makes bash treat the results as paths, adding a slash to folders and quoting
  // them.
  s += fmt::format("complete -o filenames -F _scenario_tool {}\n", program().name);
  return s;
}

// #compdef must be the first line for zsh to load the file as the program's completion. The outer
// _arguments sets a state; the inner case chooses by the command in $line[1].
std::string completion_zsh() {
  const std::string name(program().name);
  std::string s = fmt::format(
      "#compdef {0}\n"
      "# zsh completion for {0}, made from its command table\n"
      "_{0}() {{\n"
      "  local curcontext=\"$curcontext\" state line\n"
      "  local -a commands warning_names warning_choices\n"
      "  warning_names=({1})\n"
      "  warning_choices=({2})\n"
      "  commands=(\n",
      name, joined(warning_names()), joined(warning_choices()));
  for (const command_entry& c : command_table()) {
    // _describe reads each entry as "name:description"; the description is quoted for the
    // surrounding single quotes.
    s += fmt::format("    '{}:{}'\n", c.name, zsh_quoted(first_clause(c.summary)));
  }
  s += "    'help:Print the options of a command'\n  )\n";
  // '(- *)' makes -h, --help and --version exclude every other word. '*::argument' narrows the
  // words to those from the command on, so that the inner _arguments sees the command's own
  // arguments.
  s += "  _arguments -C \\\n"
       "    '(- *)'{-h,--help}'[Print the commands and exit]' \\\n"
       "    '(- *)--version[Print the version and exit]' \\\n"
       "    '1:command:->command' \\\n"
       "    '*::argument:->argument' && return\n"
       "  case $state in\n"
       "    command) _describe -t commands 'command' commands ;;\n"
       "    argument)\n"
       "      case $line[1] in\n";
  for (const command_entry& c : command_table()) {
    s += fmt::format("    {})\n      _arguments -s \\\n", c.name);
    for (const option_entry& o : options_of(c)) {
      if (o.kind == option_kind::positional) {
        // "*" means any number of operands (fmt's FILE) and takes precedence over required; a
        // leading ":" makes the spec "::" and so optional: check's DIR becomes '::DIR:_files -/'.
        s += fmt::format("        '{}:{}:{}' \\\n", o.repeats ? "*" : o.required ? "" : ":", o.names, zsh_action(o));
        continue;
      }
      const std::vector<std::string_view> spelled = option_spellings(o.names);
      std::string exclusive;
      // Only with several spellings: "(-o --output)" hides both spellings once either one is
      // given.
      if (spelled.size() > 1) {
        for (std::string_view n : spelled) exclusive += (exclusive.empty() ? "(" : " ") + std::string(n);
        exclusive += ")";
      }
      // -W may be given again; its value is written in the same word.
      const bool repeated = o.value_name == "no-NAME|error=NAME";
      for (std::string_view n : spelled) {
        std::string entry = (repeated ? "*" : exclusive) + std::string(n);
        // In _arguments, "+" lets the value follow in the same word or the next one (-Wno-x, -o
        // DIR), and "=" lets a long option take --name=value or the next word.
        if (o.kind == option_kind::value) entry += repeated ? "+" : n.starts_with("--") ? "=" : "+";
        entry += "[" + zsh_help(o.help) + "]";
        // The value name is escaped as well, since it becomes the message field between colons.
        if (o.kind == option_kind::value) entry += ":" + zsh_help(o.value_name) + ":" + zsh_action(o);
        s += "        '" + entry + "' \\\n";
      }
    }
    // This line has no trailing backslash, so it ends the command's _arguments call.
    s += "        '(- *)'{-h,--help}'[Print the options of this command and exit]'\n      ;;\n";
  }
  s += "    help) _describe -t commands 'command' commands ;;\n";
  s += "      esac ;;\n  esac\n}\n\n";
  s += fmt::format("_{0} \"$@\"\n", name);
  return s;
}

// The table is written as an ordered PowerShell hashtable. The fixed script that follows reads it
// when completing: the word before the cursor picks a value completion, "-W" followed by text
// completes a warning choice, "-" completes an option, and anything else completes the operand.
std::string completion_powershell() {
  const std::string name(program().name);
  std::string s = fmt::format(
      "# PowerShell completion for {0}, made from its command table.\n"
      "# Dot-source it from a profile: . path\\to\\{0}.ps1\n"
      "Register-ArgumentCompleter -Native -CommandName '{0}', '{0}.exe' -ScriptBlock {{\n"
      "    param($wordToComplete, $commandAst, $cursorPosition)\n"
      "    $warningNames = @(",
      name);
  // Gives single-quoted, comma-separated items ('a', 'b'); an empty list gives an empty string, so
  // @() stays empty.
  auto list = [](const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "'" : ", '") + powershell_quoted(w) + "'";
    return out;
  };
  s += list(warning_names()) + ")\n    $warningChoices = @(" + list(warning_choices()) + ")\n";
  // For each command: its summary, its operand's kind (FILE, DIR, NAME|CODE
  // or none) and its options, each spelling with its value's kind ("" for a
  // flag) and its help; fixed choices apart.
  s += "    $table = [ordered]@{\n";
  for (const command_entry& c : command_table()) {
    std::string operand, options, choices;
    for (const option_entry& o : options_of(c)) {
      if (o.kind == option_kind::positional) {
        // As in bash, only the first operand's kind is kept: "NAME|CODE" for explain, and empty
        // for lsp, which has no operand.
        if (operand.empty()) operand = o.value_name;
        continue;
      }
      for (std::string_view n : option_spellings(o.names)) {
        options +=
            fmt::format("                @('{}', '{}', '{}')\n", n,
                        o.kind == option_kind::value ? powershell_quoted(o.value_name) : "", powershell_quoted(o.help));
        if (!o.choices.empty()) {
          std::vector<std::string> fixed(o.choices.begin(), o.choices.end());
          // Choices is keyed by spelling, so each spelling gets its own entry, such as "'--lang' =
          // @('it', 'en'); ".
          choices += fmt::format("'{}' = @({}); ", n, list(fixed));
        }
      }
    }
    options += "                @('--help', '', 'Print the options of this command and exit')\n";
    s += fmt::format(
        "        '{}' = @{{\n"
        "            Summary = '{}'\n"
        "            Operand = '{}'\n"
        "            Choices = @{{ {}}}\n"
        "            Options = @(\n{}            )\n"
        "        }}\n",
        c.name, powershell_quoted(first_clause(c.summary)), powershell_quoted(operand), choices, options);
  }
  s += "    }\n";
  // A raw string outside fmt, so its braces are single. The command is $before[1], the previous
  // word is $before[-1], and paths that contain blanks are quoted.
  s += R"ps(    function Result($text, $type, $tip) {
        [System.Management.Automation.CompletionResult]::new($text, $text, $type, $(if ($tip) { $tip } else { $text }))
    }
    function Paths($word, [switch]$Folders) {
        Get-ChildItem -Path "$word*" -Directory:$Folders -ErrorAction SilentlyContinue | ForEach-Object {
            $path = if ($word -match '[\/]') { Join-Path (Split-Path $word) $_.Name } else { $_.Name }
            if ($path -match '\s') { $path = "'$path'" }
            Result $path $(if ($_.PSIsContainer) { 'ProviderContainer' } else { 'ProviderItem' }) $_.FullName
        }
    }
    function Values($word, $kind, $choices) {
        if ($choices) { $choices | Where-Object { $_ -like "$word*" } | ForEach-Object { Result $_ 'ParameterValue' $_ } }
        elseif ($kind -eq 'DIR') { Paths $word -Folders }
        elseif ($kind -eq 'FILE') { Paths $word }
        elseif ($kind -eq 'NAME|CODE') { $warningNames | Where-Object { $_ -like "$word*" } | ForEach-Object { Result $_ 'ParameterValue' $_ } }
        elseif ($kind -eq 'no-NAME|error=NAME') { $warningChoices | Where-Object { $_ -like "$word*" } | ForEach-Object { Result $_ 'ParameterValue' $_ } }
    }
    # The words before the one being completed.
    $before = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.ToString() })
    if ($before.Count -le 1) {
        $table.Keys + @('help', '--help', '--version') | Where-Object { $_ -like "$wordToComplete*" } | ForEach-Object {
            Result $_ $(if ($_ -like '-*') { 'ParameterName' } else { 'Command' }) $(if ($table.Contains($_)) { $table[$_].Summary })
        }
        return
    }
    $command = $before[1]
    if ($command -eq 'help') {
        $table.Keys | Where-Object { $_ -like "$wordToComplete*" } | ForEach-Object { Result $_ 'Command' $table[$_].Summary }
        return
    }
    if (-not $table.Contains($command)) { return }
    $entry = $table[$command]
    $previous = $before[-1]
    foreach ($option in $entry.Options) {
        if ($option[0] -eq $previous -and $option[1]) {
            Values $wordToComplete $option[1] $entry.Choices[$option[0]]
            return
        }
    }
    if ($wordToComplete -like '-W?*' -and ($entry.Options | Where-Object { $_[0] -eq '-W' })) {
        Values $wordToComplete.Substring(2) 'no-NAME|error=NAME' $null | ForEach-Object { Result "-W$($_.CompletionText)" 'ParameterValue' $_.ToolTip }
        return
    }
    if ($wordToComplete -like '-*') {
        $entry.Options | Where-Object { $_[0] -like "$wordToComplete*" } | ForEach-Object { Result $_[0] 'ParameterName' $_[2] }
        return
    }
    Values $wordToComplete $entry.Operand $null
}
)ps";
  return s;
}

}  // namespace scen::tool

/*
 * Builds the roff manual page as one string: a .TH header, then the NAME, SYNOPSIS, DESCRIPTION,
 * COMMANDS, EXIT STATUS, ENVIRONMENT, FILES and SEE ALSO sections. The synopses, option paragraphs
 * and defaults of every command come from the command table. Table texts go through tr for the
 * page's language, and most texts go through roff_escaped so they print literally. Defaults are
 * not kept in the table: they are read back from each command's own CLI11 parser, so they match
 * what --help shows.
 */
#include "commands/man_page.h"

#include <fmt/format.h>

#include <map>

#include "commands/comandi.h"
#include "commands/command_table.h"
#include "platform/exit_status.h"
#include "platform/language.h"

#ifndef SCENARIO_DOCDIR
// The folder the no-argument man_page() names under FILES; a build may define it to name another.
#define SCENARIO_DOCDIR "/usr/share/doc/scenario"
#endif

namespace scen::tool {
namespace {

// A text of the command table in the page's language (the table's texts are
// literals, so each view ends where its string does).
std::string in_language(std::string_view table_text) { return tr(std::string(table_text).c_str()); }

// Each font change returns to roman with \fR, so a bold or italic span never runs past its own
// text.
std::string bold(std::string_view s) { return "\\fB" + roff_escaped(s) + "\\fR"; }
std::string italic(std::string_view s) { return "\\fI" + roff_escaped(s) + "\\fR"; }

// An operand in a synopsis: ROUTE_SOURCE, or [DIR] when it may be left out.
std::string operand_shown(const option_entry& o) {
  std::string name = italic(o.names);
  // The ellipsis goes inside the brackets, so an optional repeating operand DIR shows as [DIR...].
  if (o.repeats) name += "...";
  return o.required ? name : "[" + name + "]";
}

std::string synopsis_of(const command_entry& c) {
  std::string s = bold(program().name) + " " + bold(c.name);
  bool any_option = false;
  // One [OPTION]... stands for every non-positional entry, and the operands follow it in table
  // order.
  for (const option_entry& o : options_of(c)) any_option = any_option || o.kind != option_kind::positional;
  if (any_option) s += " [" + italic(tr("OPTION")) + "]...";
  for (const option_entry& o : options_of(c)) {
    if (o.kind == option_kind::positional) s += " " + operand_shown(o);
  }
  return s;
}

// "-o, --output DIR" for the heading of an option's paragraph.
std::string option_heading(const option_entry& o) {
  if (o.kind == option_kind::positional) {
    // When the operand's name and value name differ, both are shown, as NAME (VALUE).
    return o.names == o.value_name ? italic(o.names) : italic(o.names) + " (" + italic(o.value_name) + ")";
  }
  std::string s;
  // Every spelling from option_spellings is bolded and joined by ", "; a value option then adds
  // its italic value name.
  for (std::string_view n : option_spellings(o.names)) s += (s.empty() ? "" : ", ") + bold(n);
  if (o.kind == option_kind::value) s += " " + italic(o.value_name);
  return s;
}

// The values the command's options have when not given, as its parser,
// built from the table, shows them in --help: by the options' names.
std::map<std::string_view, std::string> defaults_of(const command_entry& c) {
  std::map<std::string_view, std::string> out;
  // A throwaway App hosts the parser that c.add builds; with no subcommand parser there are no
  // defaults to read.
  CLI::App app;
  const comando built = c.add(app, c);
  if (built.sub == nullptr) return out;
  for (const option_entry& o : options_of(c)) {
    // Flags and options not marked shows_default are left out.
    if (!o.shows_default || o.kind == option_kind::flag) continue;
    const std::vector<std::string_view> names = option_spellings(o.names);
    // The option is looked up by its last spelling, and only a non-empty default string is kept,
    // keyed by the table's names.
    const CLI::Option* p = built.sub->get_option_no_throw(std::string(names.back()));
    if (p != nullptr && !p->get_default_str().empty()) out[o.names] = p->get_default_str();
  }
  return out;
}

std::string option_text(const option_entry& o, const std::map<std::string_view, std::string>& defaults) {
  std::string s = roff_escaped(in_language(o.help));
  // Sentences are closed with a period so that the choices, "Required." and the default can follow
  // as separate sentences; an empty help gets no period.
  if (!s.empty() && s.back() != '.') s += ".";
  if (!o.choices.empty()) {
    std::string list;
    for (std::string_view c : o.choices) list += (list.empty() ? "" : ", ") + bold(c);
    s += " " + fmt::format(fmt::runtime(tr("One of {}.")), list);
  }
  // Operands are not marked here, because the synopsis already shows them without brackets when
  // they are required.
  if (o.required && o.kind != option_kind::positional) s += " " + std::string(tr("Required."));
  if (const auto d = defaults.find(o.names); d != defaults.end()) {
    // A default of "." gets a note that it is the current folder.
    s += " " + (d->second == "." ? fmt::format(fmt::runtime(tr("Default: {} (the current folder).")), bold(d->second))
                                 : fmt::format(fmt::runtime(tr("Default: {}.")), bold(d->second)));
  }
  return s;
}

}  // namespace

std::string roff_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool word_is_option = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A word starts at a line start or after a space, a quote or an opening parenthesis. When its
    // first character is '-', every hyphen up to the next space or newline becomes \-, so "--json"
    // gives \-\-json while "route-source" keeps its plain hyphen.
    const bool line_start = i == 0 || text[i - 1] == '\n';
    const bool word_start = line_start || text[i - 1] == ' ' || text[i - 1] == '"' || text[i - 1] == '(';
    if (word_start) word_is_option = c == '-';
    if (c == ' ' || c == '\n') word_is_option = false;
    // \& is a zero-width character; it stops roff from reading a leading dot or apostrophe as a
    // request.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      // \e is how roff prints a literal backslash.
      out += "\\e";
    } else if (c == '-' && word_is_option) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

std::string man_page(std::string_view docdir) {
  const program_entry& p = program();
  std::string version = std::string(p.version);
  // Only the text after the last space is kept, so "name 2.0" becomes "2.0".
  if (const auto space = version.rfind(' '); space != std::string::npos) version = version.substr(space + 1);
  std::string summary = in_language(p.summary);
  // Anything up to the first ": " is dropped, so NAME shows only the description that follows it.
  if (const auto colon = summary.find(": "); colon != std::string::npos) summary = summary.substr(colon + 2);

  std::string s;
  // The .TH fields are the title, section 1, an empty date, the source (the name and version) and
  // the manual's title.
  s += fmt::format(".TH SCENARIO\\-TOOL 1 \"\" \"{} {}\" \"{}\"\n", roff_escaped(p.name), version,
                   roff_escaped(tr("User Commands")));
  s += fmt::format(".SH {}\n", tr("NAME"));
  s += fmt::format("{} \\- {}\n", roff_escaped(p.name), roff_escaped(summary));

  s += fmt::format(".SH {}\n", tr("SYNOPSIS"));
  // .br puts each synopsis on its own line, followed by the help, --help and --version forms.
  for (const command_entry& c : command_table()) s += ".br\n" + synopsis_of(c) + "\n";
  s += ".br\n" + bold(p.name) + " " + bold("help") + " [" + italic(tr("COMMAND")) + "]\n";
  s += ".br\n" + bold(p.name) + " [" + italic(tr("COMMAND")) + "] " + bold("--help") + "\n";
  s += ".br\n" + bold(p.name) + " " + bold("--version") + "\n";

  s += fmt::format(".SH {}\n", tr("DESCRIPTION"));
  s += bold(p.name) + " \\- " + roff_escaped(summary) + ".\n";
  s += ".PP\n";
  s += roff_escaped(tr("A scenario is a route source and a train source, Windows-1252 text files; the compile turns "
                       "them into three binary files that the simulator loads: the line data, the summary and the "
                       "track.")) +
       "\n";
  s += ".PP\n" + roff_escaped(in_language(p.footer)) + "\n";
  s += ".PP\n" +
       fmt::format(fmt::runtime(tr("Colour is used on a terminal only, and never when {} is set and not empty.")),
                   bold("NO_COLOR")) +
       "\n";

  s += fmt::format(".SH {}\n", tr("COMMANDS"));
  for (const command_entry& c : command_table()) {
    s += fmt::format(".SS {}\n", roff_escaped(c.name));
    s += synopsis_of(c) + "\n.PP\n";
    std::string text = roff_escaped(in_language(c.summary));
    if (!text.empty() && text.back() != '.') text += ".";
    s += text + "\n";
    // The defaults are read once per command and shared by all of that command's option
    // paragraphs.
    const auto defaults = defaults_of(c);
    for (const option_entry& o : options_of(c)) {
      s += ".TP\n" + option_heading(o) + "\n" + option_text(o, defaults) + "\n";
    }
    // Each command also gets a -h/--help paragraph after the table's options.
    s += ".TP\n" + bold("-h") + ", " + bold("--help") + "\n" + tr("Print this command's options and exit.") + "\n";
  }
  s += ".SS help\n" + bold(p.name) + " " + bold("help") + " [" + italic(tr("COMMAND")) + "]\n.PP\n";
  s += fmt::format(fmt::runtime(tr("Print the overview of the commands, or the options of {}, as {} does.")),
                   italic(tr("COMMAND")), bold("--help")) +
       "\n";

  s += fmt::format(".SH {}\n", tr("EXIT STATUS"));
  for (const exit_status::description& d : exit_status::descriptions) {
    std::string meaning = roff_escaped(in_language(d.meaning));
    if (!meaning.empty() && meaning.back() != '.') meaning += ".";
    s += ".TP\n" + bold(d.shown) + "\n" + meaning + "\n";
  }

  s += fmt::format(".SH {}\n", tr("ENVIRONMENT"));
  s += ".TP\n" + bold("NO_COLOR") + "\n" +
       tr("When set and not empty, the findings are printed without colour, on a terminal as well.") + "\n";
  s += ".TP\n" + bold("LANGUAGE") + ", " + bold("LC_ALL") + ", " + bold("LC_MESSAGES") + ", " + bold("LANG") + "\n" +
       roff_escaped(tr("The language of the messages, as gettext reads them (it_IT.UTF-8: Italian); --lang wins "
                       "over them.")) +
       "\n";

  // The same path is named under FILES and under SEE ALSO.
  const std::string formats = std::string(docdir) + "/formats.md";
  s += fmt::format(".SH {}\n", tr("FILES"));
  s += ".TP\n" + italic(formats) + "\n" +
       tr("The route and train sources' formats, the binary files' layouts and every error and warning, with "
          "what each means.") +
       "\n";
  s += fmt::format(".SH {}\n", tr("SEE ALSO"));
  s += italic(formats) + "\n";
  return s;
}

// The folder comes from SCENARIO_DOCDIR, as defined by the build or the fallback above.
std::string man_page() { return man_page(SCENARIO_DOCDIR); }

}  // namespace scen::tool

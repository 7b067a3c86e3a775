// The manual page, the three completion scripts and every command's --help
// are made from the command table; none of them may miss a command or an
// option spelling of it, nor the manual an exit status. The checks walk the
// table, so an option added to it is checked everywhere at once.
#include <gtest/gtest.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "commands/comandi.h"
#include "commands/command_table.h"
#include "commands/completion.h"
#include "commands/man_page.h"
#include "platform/exit_status.h"
#include "platform/language.h"
#include "support/language_choice.h"
#include "support/tool_in_process.h"

namespace scen::tool {
namespace {

// Splits a comma-joined list of spellings into its pieces, in order: "-o,--output" gives "-o" then
// "--output", a name with no comma gives itself alone, and an empty view gives an empty vector.
std::vector<std::string> spellings(std::string_view names) {
  std::vector<std::string> out;
  while (!names.empty()) {
    const auto comma = names.find(',');
    out.emplace_back(names.substr(0, comma));
    // With no comma left, the piece just taken was the whole rest, so the view is emptied to end
    // the loop; otherwise it restarts just past the comma.
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
  }
  return out;
}

// The part of `text` from `begin` up to the first `end` after it; empty
// when `begin` is missing.
std::string section(const std::string& text, const std::string& begin, const std::vector<std::string>& ends) {
  const auto from = text.find(begin);
  if (from == std::string::npos) return {};
  auto to = std::string::npos;
  // The search starts past `begin` itself so that an end marker that `begin` starts with, such as
  // ".SS " for ".SS compile\n", cannot match at `begin`'s own place; of all the markers, the
  // nearest one found wins.
  for (const std::string& e : ends) to = std::min(to, text.find(e, from + begin.size()));
  // With no end marker found, the section runs to the end of the text; otherwise it stops just
  // before the marker, which is left out.
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Whether `word` stands in `text` as a whole word: not inside a longer name.
bool has_word(const std::string& text, const std::string& word) {
  // Hyphens and underscores count as name characters, so "-json" is not found inside "--json", and
  // "-W" is not found inside "-Wno-x".
  auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
  // Every occurrence is tried, stepping one character on, so a whole-word match that follows a
  // rejected one is still found.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before_ok = at == 0 || !is_name(text[at - 1]);
    // The end of the text counts as a boundary, as the start does on the line before.
    const bool after_ok = at + word.size() >= text.size() || !is_name(text[at + word.size()]);
    if (before_ok && after_ok) return true;
  }
  return false;
}

// The heading's trailing newline makes it match only the exact command name, not a longer name
// that begins with it; the section then runs to the next subsection or section heading, whichever
// comes first.
std::string man_section_of(const std::string& page, std::string_view command) {
  return section(page, ".SS " + std::string(command) + "\n", {".SS ", ".SH "});
}

TEST(GeneratedTexts, EveryCommandAndOptionIsInTheManualPageUnderItsCommand) {
  const std::string page = man_page();
  // The synopsis is the text from its heading up to the next section heading.
  const std::string synopsis = section(page, ".SH SYNOPSIS\n", {".SH "});
  for (const command_entry& c : command_table()) {
    SCOPED_TRACE(std::string(c.name));
    // Each command's line reads as the program name and the command, both in bold; the program
    // name goes through roff_escaped because its hyphens are written as \- on the page.
    const std::string head = "\\fB" + roff_escaped(program().name) + "\\fR \\fB" + std::string(c.name) + "\\fR";
    EXPECT_NE(synopsis.find(head), std::string::npos);
    const std::string part = man_section_of(page, c.name);
    // The checks below look only inside the command's own section, so a missing section stops this
    // test instead of failing every line that follows.
    ASSERT_FALSE(part.empty());
    EXPECT_NE(part.find(head), std::string::npos);
    EXPECT_NE(part.find(roff_escaped(c.summary)), std::string::npos);
    CLI::App app;
    // A parser for the command is built on a fresh CLI11 app only to read the defaults it gives
    // each option.
    const comando parser = c.add(app, c);
    ASSERT_NE(parser.sub, nullptr);
    for (const option_entry& o : options_of(c)) {
      SCOPED_TRACE(std::string(o.names));
      // The value it has when not given, as --help shows it (the common
      // options are taken out before the command's parser reads anything).
      const CLI::Option* p = parser.sub->get_option_no_throw(spellings(o.names).back());
      // Common options are matched by their whole names string; they are not on the command's
      // parser, so for them `p` may be null.
      const bool common = std::any_of(common_options().begin(), common_options().end(),
                                      [&](const option_entry& e) { return e.names == o.names; });
      ASSERT_TRUE(common || p != nullptr);
      // Testing `common` first keeps `p` from being dereferenced when it is null; an empty default
      // is not looked for, since none is shown.
      if (!common && o.shows_default && !p->get_default_str().empty()) {
        EXPECT_NE(part.find("Default: \\fB" + roff_escaped(p->get_default_str()) + "\\fR"), std::string::npos);
      }
      // An operand is shown in italics under its name as written, with no escaping; an option has
      // each of its spellings in bold.
      if (o.kind == option_kind::positional) {
        EXPECT_NE(part.find("\\fI" + std::string(o.names) + "\\fR"), std::string::npos);
      } else {
        for (const std::string& n : spellings(o.names))
          EXPECT_NE(part.find("\\fB" + roff_escaped(n) + "\\fR"), std::string::npos);
      }
      // Flags take no value, so only the other kinds must show their value name in italics.
      if (o.kind != option_kind::flag) {
        EXPECT_NE(part.find("\\fI" + roff_escaped(o.value_name) + "\\fR"), std::string::npos);
      }
      EXPECT_NE(part.find(roff_escaped(o.help)), std::string::npos);
      // Choices are looked for in bold as they stand, without roff escaping.
      for (std::string_view choice : o.choices)
        EXPECT_NE(part.find("\\fB" + std::string(choice) + "\\fR"), std::string::npos);
      // A repeating option shows its name in italics followed directly by "...".
      if (o.repeats) {
        EXPECT_NE(part.find("\\fI" + std::string(o.names) + "\\fR..."), std::string::npos);
      }
    }
  }
}

TEST(GeneratedTexts, EveryOptionSpellingIsInEachCompletionUnderItsCommand) {
  // Each script is made once and then searched once for every command.
  const std::string bash = completion_bash(), zsh = completion_zsh(), powershell = completion_powershell();
  for (const command_entry& c : command_table()) {
    SCOPED_TRACE(std::string(c.name));
    const std::string name(c.name);
    // A command's part is cut out of each script by the way it is laid out there: a case branch
    // indented four spaces that ends at "fi ;;" in bash, a branch that ends at the first ";;" in
    // zsh, and a hashtable entry indented eight spaces that ends at its closing brace in
    // PowerShell.
    const std::string in_bash = section(bash, "    " + name + ")\n", {"fi ;;\n"});
    const std::string in_zsh = section(zsh, "    " + name + ")\n", {";;\n"});
    const std::string in_powershell = section(powershell, "        '" + name + "' = @{\n", {"\n        }\n"});
    ASSERT_FALSE(in_bash.empty());
    ASSERT_FALSE(in_zsh.empty());
    ASSERT_FALSE(in_powershell.empty());
    // The menu of commands is searched in the whole zsh script, not in the command's own branch.
    EXPECT_NE(zsh.find("    '" + name + ":"), std::string::npos);  // the commands' menu
    for (const option_entry& o : options_of(c)) {
      SCOPED_TRACE(std::string(o.names));
      // Operands have no spelling to complete, so only their zsh entry is checked and bash is not.
      if (o.kind == option_kind::positional) {
        // An operand is completed by what it is: its _arguments entry in zsh, its kind in PowerShell.
        EXPECT_NE(in_zsh.find(":" + std::string(o.names) + ":"), std::string::npos);
        continue;
      }
      for (const std::string& n : spellings(o.names)) {
        SCOPED_TRACE(n);
        // The check is for a whole word, so "-W" is not satisfied by "-Wno-x" standing in the bash
        // branch.
        EXPECT_TRUE(has_word(in_bash, n));
        // A spelling counts as present in zsh if it opens an _arguments spec in any of the three
        // forms used: followed directly by "[", "=[" or "+[".
        const bool in_an_entry = in_zsh.find(n + "[") != std::string::npos ||
                                 in_zsh.find(n + "=[") != std::string::npos ||
                                 in_zsh.find(n + "+[") != std::string::npos;
        EXPECT_TRUE(in_an_entry);
        // In PowerShell each spelling opens an array literal whose second element follows it.
        EXPECT_NE(in_powershell.find("@('" + n + "', '"), std::string::npos);
      }
    }
  }
}

TEST(GeneratedTexts, EveryOptionSpellingIsInItsCommandsHelp) {
  const std::filesystem::path here = std::filesystem::current_path();
  for (const command_entry& c : command_table()) {
    SCOPED_TRACE(std::string(c.name));
    // --help runs in process from the current directory and must end with the clean status.
    const test_util::tool_result help = test_util::run_tool_in_process({std::string(c.name), "--help"}, here);
    ASSERT_EQ(help.status, exit_status::clean);
    for (const option_entry& o : options_of(c)) {
      // A failure prints the whole help text, so the missing spelling can be seen in its context.
      for (const std::string& n : spellings(o.names)) EXPECT_TRUE(has_word(help.out, n)) << n << "\n" << help.out;
    }
  }
}

TEST(GeneratedTexts, EveryExitStatusIsDescribedOnceAndInTheManualPage) {
  const std::string page = man_page();
  const std::string statuses = section(page, ".SH EXIT STATUS\n", {".SH "});
  std::set<int> described;
  for (const exit_status::description& d : exit_status::descriptions) {
    // insert() gives false for a status already seen, so a status described twice fails here.
    EXPECT_TRUE(described.insert(d.status).second) << d.status << " twice";
    EXPECT_FALSE(d.meaning.empty());
    // Every status other than signal_base must be shown as its own number; signal_base may be
    // shown with another text.
    if (d.status != exit_status::signal_base) {
      EXPECT_EQ(d.shown, std::to_string(d.status));
    }
    // Each status is a .TP item: its shown text in bold on one line, then its meaning on the next.
    EXPECT_NE(statuses.find(".TP\n\\fB" + roff_escaped(d.shown) + "\\fR\n" + roff_escaped(d.meaning)),
              std::string::npos)
        << d.shown;
  }
  // Every constant the programs end with has its line.
  for (const int status : {exit_status::clean, exit_status::problem, exit_status::failure, exit_status::fatal,
                           exit_status::busy, exit_status::out_of_memory, exit_status::signal_base}) {
    EXPECT_EQ(described.count(status), 1U) << status;
  }
}

// README's table of exit statuses says what the code's table says, row by row.
TEST(GeneratedTexts, TheReadmesExitStatusesAreTheCodesTable) {
  // README.md is read from the directory above SCENARIO_DOCS_DIR; binary mode keeps the line ends
  // as they are, so a file with CRLF line ends does not match the "\n" rows built below.
  std::ifstream in(std::filesystem::path(SCENARIO_DOCS_DIR) / ".." / "README.md", std::ios::binary);
  ASSERT_TRUE(in) << "README.md not found";
  const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string table = section(readme, "| Status | Meaning |\n|---|---|\n", {"\n\n"});
  std::string expected = "| Status | Meaning |\n|---|---|\n";
  for (const exit_status::description& d : exit_status::descriptions) {
    expected += "| " + std::string(d.shown) + " | " + std::string(d.meaning) + " |\n";
  }
  // The whole table is compared at once, so a row that is missing, extra or out of order all fail
  // the same way.
  EXPECT_EQ(table + "\n", expected);
}

TEST(GeneratedTexts, TheManualPageNamesTheVariablesAndTheInstalledDocuments) {
  // The page is made with a given documents directory, and that directory must appear whole in the
  // FILES and SEE ALSO sections.
  const std::string page = man_page("/opt/x/share/doc/scenario");
  const std::string environment = section(page, ".SH ENVIRONMENT\n", {".SH "});
  EXPECT_NE(environment.find("NO_COLOR"), std::string::npos);
  // No variable whose name begins with SCENARIO_TEST_ may be named in ENVIRONMENT.
  EXPECT_EQ(environment.find("SCENARIO_TEST_"), std::string::npos);
  EXPECT_NE(section(page, ".SH FILES\n", {".SH "}).find("/opt/x/share/doc/scenario/formats.md"), std::string::npos);
  EXPECT_NE(section(page, ".SH SEE ALSO\n", {".SH "}).find("/opt/x/share/doc/scenario/formats.md"), std::string::npos);
}

// Every line is text or one of the few requests the page uses; none starts
// with an apostrophe (a request too), and no option is written with a bare
// hyphen, which roff may print as a dash that a reader cannot paste.
TEST(GeneratedTexts, TheManualPageIsWellFormedRoff) {
  const std::string page = man_page();
  const std::set<std::string> requests{".TH", ".SH", ".SS", ".TP", ".PP", ".br"};
  std::size_t from = 0;
  std::vector<std::string> sections;
  while (from < page.size()) {
    const auto end = page.find('\n', from);
    // A last line with no line end would never be read by this loop, so it stops the test.
    ASSERT_NE(end, std::string::npos) << "the page ends without a line end";
    const std::string line = page.substr(from, end - from);
    from = end + 1;
    // Blank lines are refused.
    ASSERT_FALSE(line.empty()) << "a blank line";
    EXPECT_NE(line.front(), '\'') << line;
    if (line.front() == '.') {
      // A request is recognised by its first three characters, which must be one of the six
      // allowed.
      EXPECT_EQ(requests.count(line.substr(0, 3)), 1U) << line;
      // Section headings are collected in order, to be compared as a whole list at the end.
      if (line.starts_with(".SH ")) sections.push_back(line.substr(4));
    }
    // A hyphen right after a bold switch, or right after a space, is an option hyphen not written
    // as \-.
    EXPECT_EQ(line.find("\\fB-"), std::string::npos) << line;
    EXPECT_EQ(line.find(" -"), std::string::npos) << line;
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS",
                                                "ENVIRONMENT", "FILES", "SEE ALSO"}));
}

// The Italian page (installed under man/it): the same commands, options and
// statuses, each text of the table in Italian, the names as they are.
TEST(GeneratedTexts, TheItalianManualPageSaysEveryTextOfTheTableInItalian) {
  // The Italian language is in force while this object lives, so the page below is made in
  // Italian.
  const scen::test::language_choice it{language::italian};
  const std::string page = man_page();
  for (const char* name :
       {"NOME", "SINTASSI", "DESCRIZIONE", "COMANDI", "STATO DI USCITA", "AMBIENTE", "FILE", "VEDERE ANCHE"}) {
    EXPECT_NE(page.find(".SH " + std::string(name) + "\n"), std::string::npos) << name;
  }
  // Looks up the Italian for a text of the table through tr, which takes a C string.
  const auto italian = [](std::string_view english) { return std::string(tr(std::string(english).c_str())); };
  for (const command_entry& c : command_table()) {
    SCOPED_TRACE(std::string(c.name));
    const std::string part = man_section_of(page, c.name);
    ASSERT_FALSE(part.empty());
    // The Italian must differ from its English, so a text left untranslated fails here, even when
    // the page does contain it.
    EXPECT_NE(italian(c.summary), c.summary);
    EXPECT_NE(part.find(roff_escaped(italian(c.summary))), std::string::npos);
    for (const option_entry& o : options_of(c)) {
      SCOPED_TRACE(std::string(o.names));
      EXPECT_NE(italian(o.help), o.help);
      EXPECT_NE(part.find(roff_escaped(italian(o.help))), std::string::npos);
      // Option spellings stay as they are in Italian and are still shown in bold; operand names
      // are not checked here.
      if (o.kind != option_kind::positional) {
        for (const std::string& n : spellings(o.names)) {
          EXPECT_NE(part.find("\\fB" + roff_escaped(n) + "\\fR"), std::string::npos);
        }
      }
    }
  }
  for (const exit_status::description& d : exit_status::descriptions) {
    EXPECT_NE(italian(d.meaning), d.meaning);
    EXPECT_NE(page.find(".TP\n\\fB" + roff_escaped(d.shown) + "\\fR\n" + roff_escaped(italian(d.meaning))),
              std::string::npos)
        << d.shown;
  }
}

TEST(GeneratedTexts, RoffEscapingKeepsTheTextAsItIs) {
  struct caso {
    std::string text, roff;
  };
  // Backslashes become \e, a dot or apostrophe that starts a line, including one after a newline,
  // gets \& in front, and every hyphen of a word that begins with a hyphen becomes \-, as in
  // "-Wno-NAME"; hyphens inside ordinary words such as "train-driving" stay as they are.
  const std::vector<caso> casi{
      {"plain text", "plain text"},
      {"a\\b", "a\\eb"},
      {".starts with a dot", "\\&.starts with a dot"},
      {"'starts with a quote", "\\&'starts with a quote"},
      {"one\n.two", "one\n\\&.two"},
      {"mid.dot it's", "mid.dot it's"},
      {"--json", "\\-\\-json"},
      {"-o,--output", "\\-o,\\-\\-output"},
      {"use -Wno-NAME here", "use \\-Wno\\-NAME here"},
      {"(\"-W\")", "(\"\\-W\")"},
      {"train-driving no-line", "train-driving no-line"},
      {"", ""},
  };
  // On failure the input text is printed next to the two roff texts.
  for (const caso& c : casi) EXPECT_EQ(roff_escaped(c.text), c.roff) << c.text;
}

}  // namespace
}  // namespace scen::tool

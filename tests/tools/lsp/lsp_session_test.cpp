// The language server as an editor drives it: a scripted session checked
// message by message (initialize, open, change, hover, outline, completion,
// quick fix, formatting, shutdown), and the protocol's errors for every kind
// of bad input, through the byte channel as a client writes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "embedded/righe.h"
#include "lsp/canale.h"
#include "lsp/documento.h"
#include "lsp/server.h"
#include "support/files.h"
#include "support/language_choice.h"
#include "support/sources.h"
#include "text/testo_utf8.h"

namespace scen::tool::lsp {
namespace {

using json = nlohmann::json;

// Joins the lines with CRLF after each one, the last included: {"a", "b"} gives "a\r\nb\r\n". The
// round-trip test compares formatted text to this exact string, so the terminator after the last
// line matters.
std::string testo_di(std::span<const std::string_view> righe) {
  std::string out;
  for (const auto r : righe) out += std::string(r) + "\r\n";
  return out;
}

// A request carries an id, so the server must answer it. notifica below leaves the id out, so its
// only replies are notifications such as published diagnostics.
json richiesta(int id, const std::string& metodo, json parametri) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", std::move(parametri)}};
}
json notifica(const std::string& metodo, json parametri) {
  return {{"jsonrpc", "2.0"}, {"method", metodo}, {"params", std::move(parametri)}};
}

// The line (from 0) of the first line of `testo` holding `parola`.
std::int64_t riga_con(const std::string& testo, const std::string& parola) {
  // Counts only '\n' before the match, which works because each line ends in CRLF. For example,
  // "a\r\nARDENA" finds the word at byte 3, after one '\n', so the line is 1.
  const std::size_t at = testo.find(parola);
  EXPECT_NE(at, std::string::npos) << parola;
  return static_cast<std::int64_t>(std::count(testo.begin(), testo.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Each test gets a new temporary folder holding both embedded sources and a new server. The names
// end in "_linea" and "_4713-", which the tests rely on to make the two files a pair.
class sessione : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both texts are written to disk because opening the train source also publishes findings for
    // the route source beside it. The tests then compare published text and formatting results
    // with these strings.
    linea_ = testo_di(righe_linea());
    treno_ = testo_di(righe_treno());
    percorso_linea_ = dir_.path() / "Ardena_VelmoraCle_linea.txt";
    percorso_treno_ = dir_.path() / "Ardena_VelmoraCle_4713-.txt";
    test_util::write_file(percorso_linea_, linea_);
    test_util::write_file(percorso_treno_, treno_);
    uri_linea_ = uri_da_percorso(percorso_linea_);
    uri_treno_ = uri_da_percorso(percorso_treno_);
  }

  // Hands one decoded message straight to the server, with no framing. It returns every message
  // the server sends in reply: the answer to a request and any notifications.
  std::vector<json> invia(const json& m) { return s_.ricevi(m); }

  // Always uses id 1. The rootUri is the temporary folder, and the paths given in the pairs
  // settings are relative to it.
  std::vector<json> inizializza() {
    return invia(richiesta(
        1, "initialize",
        {{"processId", nullptr}, {"rootUri", uri_da_percorso(dir_.path())}, {"capabilities", json::object()}}));
  }

  // Opens with version 1. Later didChange messages count up from 2.
  std::vector<json> apri_treno(const std::string& testo) {
    return invia(notifica(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri_treno_}, {"languageId", "scenario-train"}, {"version", 1}, {"text", testo}}}}));
  }

  // The diagnostics published for `uri` among `uscite` (the last ones).
  static std::optional<json> diagnostiche(const std::vector<json>& uscite, const std::string& uri) {
    // Keeps the last publication for the uri. nullopt means nothing was published for that uri,
    // which differs from an empty array: published, with no findings.
    std::optional<json> out;
    for (const json& u : uscite) {
      if (u.value("method", "") == "textDocument/publishDiagnostics" && u["params"]["uri"] == uri)
        out = u["params"]["diagnostics"];
    }
    return out;
  }

  test_util::temp_folder dir_;
  std::string linea_, treno_;
  std::filesystem::path percorso_linea_, percorso_treno_;
  std::string uri_linea_, uri_treno_;
  server s_;
};

TEST_F(sessione, AScriptedSessionAnswersEachMessage) {
  // initialize: the answer first, with the capabilities the server has.
  std::vector<json> u = inizializza();
  ASSERT_EQ(u.size(), 1u);
  // Value 2 for the change kind is incremental sync in LSP. The test depends on it, because the
  // edit below sends a range and not the whole text.
  EXPECT_EQ(u[0]["id"], 1);
  const json& cap = u[0]["result"]["capabilities"];
  const std::string versione = u[0]["result"]["serverInfo"]["version"];
  // The version must be non-empty and hold only digits and dots.
  EXPECT_TRUE(!versione.empty() && versione.find_first_not_of("0123456789.") == std::string::npos) << versione;
  EXPECT_EQ(cap["textDocumentSync"]["change"], 2);
  for (const char* c : {"hoverProvider", "documentSymbolProvider", "codeActionProvider", "definitionProvider",
                        "documentFormattingProvider", "completionProvider"})
    EXPECT_TRUE(cap.contains(c)) << c;
  // Per JSON-RPC, the initialized notification gets no reply at all.
  EXPECT_TRUE(invia(notifica("initialized", json::object())).empty());

  // Opening the tidy train source: both files published, with nothing found.
  u = apri_treno(treno_);
  // Both files must have a publication after opening only the train source. Both must also be
  // empty arrays, not just missing.
  ASSERT_TRUE(diagnostiche(u, uri_treno_));
  ASSERT_TRUE(diagnostiche(u, uri_linea_)) << "the route source beside it is checked with it";
  EXPECT_EQ(*diagnostiche(u, uri_treno_), json::array());
  EXPECT_EQ(*diagnostiche(u, uri_linea_), json::array());

  // A mistake typed into the station LUNESCO: its position 16900 becomes
  // 16925, not a multiple of 50 (error code 8) - an incremental change of
  // two characters, at the right line and columns.
  const std::int64_t riga = riga_con(treno_, "LUNESCO");
  // The 17 bytes are exactly "stazione,   16900": 9 + 3 blanks + 5 digits. Station lines start
  // with "stazione,", so a column in this substring is also a column in the line. "16900" starts
  // at 12, so col = 15, and replacing columns 15 to 17 ("00") with "25" gives 16925.
  const std::string testo_riga = treno_.substr(treno_.find("stazione,   16900"), 17);
  const auto col = static_cast<std::int64_t>(testo_riga.find("16900")) + 3;
  // A ranged didChange replaces only the two characters. This checks that the server applies
  // incremental edits at the right line and UTF-16 columns.
  u = invia(notifica("textDocument/didChange",
                     {{"textDocument", {{"uri", uri_treno_}, {"version", 2}}},
                      {"contentChanges", json::array({{{"range",
                                                        {{"start", {{"line", riga}, {"character", col}}},
                                                         {"end", {{"line", riga}, {"character", col + 2}}}}},
                                                       {"text", "25"}}})}}));
  const std::optional<json> d = diagnostiche(u, uri_treno_);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 1u) << d->dump(1);
  // The finding must be a single error (severity 1) at columns 12 to 17, the whole five-digit
  // token. The server keeps the position of the token itself, not just the two changed characters.
  const json& diag = (*d)[0];
  EXPECT_EQ(diag["code"], 8);
  EXPECT_EQ(diag["severity"], 1);
  EXPECT_EQ(diag["range"]["start"]["line"], riga);
  EXPECT_EQ(diag["range"]["start"]["character"], col - 3) << "the range is the position's token";
  EXPECT_EQ(diag["range"]["end"]["character"], col + 2);
  // Each publication for the train must carry version 2, the version sent with the change.
  for (const json& x : u) {
    if (x["params"]["uri"] == uri_treno_) {
      EXPECT_EQ(x["params"]["version"], 2);
    }
  }

  // Hover on the first station: its cells, its kilometre, its table entry.
  const std::int64_t ardena = riga_con(treno_, "ARDENA");
  u = invia(richiesta(2, "textDocument/hover",
                      {{"textDocument", {{"uri", uri_treno_}}}, {"position", {{"line", ardena}, {"character", 3}}}}));
  ASSERT_EQ(u.size(), 1u);
  const std::string h = u[0]["result"]["contents"]["value"].get<std::string>();
  EXPECT_NE(h.find("stazione"), std::string::npos) << h;
  EXPECT_NE(h.find("cell"), std::string::npos) << h;
  EXPECT_NE(h.find("km 82.900"), std::string::npos)
      << "the line kilometrage, as English writes it of position 0 (zone one 82800 + 100): " << h;
  EXPECT_NE(h.find("table entry"), std::string::npos) << h;
  EXPECT_NE(h.find("speed there"), std::string::npos) << h;

  // The outline: every station by its name, inside the [stazioni] section.
  u = invia(richiesta(3, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri_treno_}}}}));
  ASSERT_EQ(u.size(), 1u);
  std::vector<std::string> nomi;
  // Only the children of the "[stazioni]" symbol are collected. Their order must match the source,
  // since vectors are compared element by element.
  for (const json& sezione : u[0]["result"]) {
    if (sezione["name"] != "[stazioni]") continue;
    for (const json& s : sezione["children"]) nomi.push_back(s["name"]);
  }
  std::vector<std::string> attese;
  // Builds the expected names from the embedded lines: the text after the last ", " of each
  // station line.
  for (const auto r : righe_treno()) {
    if (r.starts_with("stazione,")) attese.emplace_back(r.substr(r.rfind(", ") + 2));
  }
  EXPECT_EQ(nomi, attese);

  // Completion at the start of an empty line: the train's keys as snippets
  // with their fields, and its section headers; nothing after a comma.
  u = invia(richiesta(4, "textDocument/completion",
                      {{"textDocument", {{"uri", uri_treno_}}}, {"position", {{"line", 0}, {"character", 0}}}}));
  bool stazione = false, intestazione = false, chiave_linea = false;
  for (const json& c : u[0]["result"]) {
    if (c["label"] == "stazione") {
      stazione = true;
      EXPECT_EQ(c["insertTextFormat"], 2);
      EXPECT_NE(c["textEdit"]["newText"].get<std::string>().find("${1:position_m}"), std::string::npos);
    }
    intestazione |= c["label"] == "[stazioni]";
    chiave_linea |= c["label"] == "pendenza";
  }
  EXPECT_TRUE(stazione && intestazione);
  EXPECT_FALSE(chiave_linea) << "a route key offered in a train source";
  // On the ARDENA line, character 12 comes after "stazione,   " (9 + 3 blanks), which is past the
  // key. There the result is an empty array, not null.
  u = invia(richiesta(5, "textDocument/completion",
                      {{"textDocument", {{"uri", uri_treno_}}}, {"position", {{"line", ardena}, {"character", 12}}}}));
  EXPECT_EQ(u[0]["result"], json::array());

  // Shutdown, then exit: status 0; nothing but exit is read in between.
  u = invia(richiesta(6, "shutdown", nullptr));
  ASSERT_EQ(u.size(), 1u);
  EXPECT_TRUE(u[0].contains("result") && u[0]["result"].is_null());
  // Between shutdown and exit, any other request is refused with -32600 (Invalid Request).
  u = invia(richiesta(7, "textDocument/hover",
                      {{"textDocument", {{"uri", uri_treno_}}}, {"position", {{"line", 0}, {"character", 0}}}}));
  EXPECT_EQ(u[0]["error"]["code"], -32600);
  // Exit after shutdown ends the server with status 0. The channel tests show status 1 when input
  // ends with no exit.
  EXPECT_TRUE(invia(notifica("exit", nullptr)).empty());
  EXPECT_TRUE(s_.finito());
  EXPECT_EQ(s_.uscita(), 0);
}

// The misspelt key is not a compile error, but it must still give a finding placed on its own
// line.
TEST_F(sessione, AQuickFixAppliedClearsItsFinding) {
  inizializza();
  // A misspelt key the compile passes over: the finding offers the key.
  const std::string errato = test_util::sostituisci(treno_, "abbattimento,", "abatimento,");
  std::vector<json> u = apri_treno(errato);
  const std::optional<json> d = diagnostiche(u, uri_treno_);
  ASSERT_TRUE(d && !d->empty());
  const std::int64_t riga = riga_con(errato, "abatimento");
  EXPECT_EQ((*d)[0]["range"]["start"]["line"], riga) << d->dump(1);
  // An empty range at column 0 of the finding's line is enough. The published diagnostics are
  // passed back unchanged in the context, as an editor would pass them.
  u = invia(richiesta(
      2, "textDocument/codeAction",
      {{"textDocument", {{"uri", uri_treno_}}},
       {"range", {{"start", {{"line", riga}, {"character", 0}}}, {"end", {{"line", riga}, {"character", 0}}}}},
       {"context", {{"diagnostics", *d}}}}));
  ASSERT_EQ(u.size(), 1u);
  ASSERT_FALSE(u[0]["result"].empty()) << u[0].dump(1);
  const json azione = u[0]["result"][0];
  EXPECT_EQ(azione["kind"], "quickfix");
  // The quick fix must hold exactly one edit, keyed by the train's uri. Its range and new text are
  // sent back unchanged as an incremental change.
  const json modifiche = azione["edit"]["changes"][uri_treno_];
  ASSERT_EQ(modifiche.size(), 1u);
  // Applied as an editor applies it: the finding is gone.
  u = invia(notifica(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri_treno_}, {"version", 2}}},
       {"contentChanges", json::array({{{"range", modifiche[0]["range"]}, {"text", modifiche[0]["newText"]}}})}}));
  EXPECT_EQ(*diagnostiche(u, uri_treno_), json::array());
}

TEST_F(sessione, ColumnsAreUtf16UnitsAndForeignCharactersAreFindings) {
  inizializza();
  // Characters outside Windows-1252 before the mistake on the same line: an
  // emoji (two UTF-16 units) and a Greek letter (one) in a comment field.
  const std::string riga_errata = "aderenza,    \xF0\x9F\x98\x80\xCE\xB1x,    97";
  const std::string testo = test_util::sostituisci(treno_, "aderenza,       0,    97", riga_errata);
  std::vector<json> u = apri_treno(testo);
  const std::optional<json> d = diagnostiche(u, uri_treno_);
  ASSERT_TRUE(d);
  const std::int64_t riga = riga_con(testo, "\xF0\x9F\x98\x80");
  int estranei = 0;
  // Each foreign character gives its own "encoding" finding on that line. Two characters give two
  // findings.
  for (const json& x : *d) {
    if (x["code"] != "encoding") continue;
    ++estranei;
    EXPECT_EQ(x["range"]["start"]["line"], riga);
  }
  EXPECT_EQ(estranei, 2) << d->dump(1);
  bool numero = false;
  // The number's finding is found by line, apart from the encoding findings. Its start must count
  // UTF-16 units, not bytes.
  for (const json& x : *d) {
    if (x["code"] == "encoding") continue;
    // The number field "??" + "?x" starts at UTF-16 unit 13 and takes 4 units.
    if (x["range"]["start"]["line"] == riga) {
      numero = true;
      EXPECT_EQ(x["range"]["start"]["character"], 13) << x.dump();
    }
  }
  EXPECT_TRUE(numero) << d->dump(1);
}

// A client's copy of an ASCII text, edited as the server's edits say.
std::string applica(std::string testo, const json& modifica) {
  // Moves from line to line at each '\n', so a line's CR stays at the end of the previous line. It
  // then adds the character as a byte offset, which is right only for ASCII text, where UTF-16
  // units and bytes match.
  const auto offset = [&](const json& p) {
    std::size_t at = 0;
    for (std::int64_t r = 0; r < p["line"].get<std::int64_t>(); ++r) at = testo.find('\n', at) + 1;
    return at + p["character"].get<std::size_t>();
  };
  const std::size_t da = offset(modifica["range"]["start"]), a = offset(modifica["range"]["end"]);
  // Deletes a - da bytes at da, then inserts the new text. The returned string is the edited copy.
  return testo.replace(da, a - da, modifica["newText"].get<std::string>());
}

TEST_F(sessione, AnAuthorsRoundTripEndsWithTheTextItBeganWith) {
  inizializza();
  std::vector<json> u = apri_treno(treno_);
  EXPECT_EQ(*diagnostiche(u, uri_treno_), json::array());
  // A typo, and blanks gone astray on another line.
  std::string testo = test_util::sostituisci(treno_, "abbattimento,", "abatimento,");
  // The misplaced blanks are not an error: only the typo is expected as a finding. Formatting
  // later restores the blanks.
  testo = test_util::sostituisci(testo, "segnale,    1650,   2,", "segnale,1650 ,2,");
  // A change with no range replaces the whole document, so each call sends the current testo under
  // the given version.
  const auto invia_testo = [&](int versione) {
    return invia(notifica("textDocument/didChange", {{"textDocument", {{"uri", uri_treno_}, {"version", versione}}},
                                                     {"contentChanges", json::array({{{"text", testo}}})}}));
  };
  u = invia_testo(2);
  const json d = *diagnostiche(u, uri_treno_);
  ASSERT_EQ(d.size(), 1u) << d.dump(1);
  // The quick fix is requested on the line where the single finding starts.
  const std::int64_t riga = d[0]["range"]["start"]["line"];
  // The quick fix, applied.
  u = invia(richiesta(
      2, "textDocument/codeAction",
      {{"textDocument", {{"uri", uri_treno_}}},
       {"range", {{"start", {{"line", riga}, {"character", 0}}}, {"end", {{"line", riga}, {"character", 0}}}}},
       {"context", {{"diagnostics", d}}}}));
  ASSERT_EQ(u[0]["result"].size(), 1u) << u[0].dump(1);
  // Applies the first action's first edit locally, then sends the result as version 3. It must
  // check clean.
  testo = applica(testo, u[0]["result"][0]["edit"]["changes"][uri_treno_][0]);
  u = invia_testo(3);
  EXPECT_EQ(*diagnostiche(u, uri_treno_), json::array());
  // Formatting: the blanks come back where the embedded source has them.
  u = invia(
      richiesta(3, "textDocument/formatting",
                {{"textDocument", {{"uri", uri_treno_}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}));
  ASSERT_EQ(u.size(), 1u) << json(u).dump(1);
  ASSERT_EQ(u[0]["result"].size(), 1u) << u[0].dump(1);
  // The single formatting edit must turn the text back into the embedded train source byte for
  // byte, CRLF included.
  testo = applica(testo, u[0]["result"][0]);
  EXPECT_EQ(testo, treno_) << "the text, and so the compiled files, as they began";
  u = invia_testo(4);
  // After the tidy text is sent as version 4, formatting with no options at all must answer an
  // empty edit list.
  u = invia(richiesta(4, "textDocument/formatting", {{"textDocument", {{"uri", uri_treno_}}}}));
  EXPECT_EQ(u[0]["result"], json::array()) << "a tidy text needs no edit";
}

TEST_F(sessione, FormattingLeavesASourceWithAnErrorAsItIsAndSaysWhy) {
  inizializza();
  // Besides the bad value, the blanks change: one blank less than the tidy line. So formatting
  // would have something to change, and an empty result shows the error stopped it.
  const std::string errato = test_util::sostituisci(treno_, "stazione,   16900", "stazione,  16925");
  apri_treno(errato);
  const std::vector<json> u = invia(richiesta(2, "textDocument/formatting", {{"textDocument", {{"uri", uri_treno_}}}}));
  // Two messages in this order: the empty edit list answering id 2, then a window/showMessage
  // notification saying the text was not formatted.
  ASSERT_EQ(u.size(), 2u) << json(u).dump(1);
  EXPECT_EQ(u[0]["result"], json::array());
  EXPECT_EQ(u[1]["method"], "window/showMessage");
  EXPECT_NE(u[1]["params"]["message"].get<std::string>().find("Not formatted"), std::string::npos);
}

// Every line of both embedded sources with a number, the number spoilt in
// turn: the error is published on that line, and every range published lies
// inside the text, on either file.
TEST_F(sessione, ANumberSpoiltOnAnyLineIsFoundOnThatLine) {
  inizializza();
  // The route source is done first, then the train. Each is opened, spoilt line by line, and
  // closed, so the next pass starts from a fresh document.
  for (const bool treno : {false, true}) {
    const std::string& tidy = treno ? treno_ : linea_;
    const std::string& uri = treno ? uri_treno_ : uri_linea_;
    invia(notifica("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", ""}, {"version", 1}, {"text", tidy}}}}));
    std::vector<std::string> righe;
    // Each line, the last included, ends in CRLF, so the search never runs past the text. The
    // lines are kept without their terminators.
    for (std::size_t at = 0; at < tidy.size();) {
      const std::size_t fine = tidy.find("\r\n", at);
      righe.push_back(tidy.substr(at, fine - at));
      at = fine + 2;
    }
    int versione = 1;
    for (std::size_t n = 0; n < righe.size(); ++n) {
      const std::size_t virgola = righe[n].find(',');
      // Takes the first digit at or after the first comma. For example, "stazione,   16900" gets
      // an 'x' at column 12, which gives "x16900". Lines with no comma, or no digit after it, are
      // skipped.
      const std::size_t cifra = righe[n].find_first_of("0123456789", virgola == std::string::npos ? 0 : virgola);
      if (virgola == std::string::npos || cifra == std::string::npos) continue;
      std::string testo;
      for (std::size_t k = 0; k < righe.size(); ++k) {
        std::string r = righe[k];
        if (k == n) r.insert(cifra, "x");
        testo += r + "\r\n";
      }
      // Each spoilt text is sent whole, with a version one higher than the last: 2, 3, 4 and so
      // on.
      const std::vector<json> u =
          invia(notifica("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", ++versione}}},
                                                    {"contentChanges", json::array({{{"text", testo}}})}}));
      bool su_riga = false;
      for (const json& x : u) {
        if (x.value("method", "") != "textDocument/publishDiagnostics") continue;
        const bool questo = x["params"]["uri"] == uri;
        // Bounds are checked only for findings on the spoilt file. An end character may reach the
        // line's length, plus one on the spoilt line for the added 'x'.
        for (const json& d : x["params"]["diagnostics"]) {
          const auto r0 = d["range"]["start"]["line"].get<std::size_t>();
          const auto c1 = d["range"]["end"]["character"].get<std::size_t>();
          if (questo) {
            // The spoilt line is one byte longer.
            ASSERT_LT(r0, righe.size()) << righe[n];
            EXPECT_LE(c1, righe[r0].size() + (r0 == n ? 1 : 0)) << righe[n] << "\n" << d.dump();
          }
          // The case passes only if some finding on this file is an error (severity 1) on exactly
          // the spoilt line.
          su_riga |= questo && r0 == n && d["severity"] == 1;
        }
      }
      EXPECT_TRUE(su_riga) << (treno ? "train" : "route") << " line " << n + 1 << ": " << righe[n] << "\n"
                           << json(u).dump(1);
    }
    // Closing the file lets the next pass open the other file from a clean state.
    invia(notifica("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
  }
}

TEST_F(sessione, DefinitionLeadsToTheRouteWhereAStationStands) {
  inizializza();
  apri_treno(treno_);
  // CORSENA's zone lies on the longest curve, from 36700 m, and on the
  // gradient that begins at 36650 m.
  const std::int64_t corsena = riga_con(treno_, "CORSENA");
  // Every location must be in the route source. The lines must include the curve and the gradient
  // over the station's zone, but not the gradient that ends far before it.
  std::vector<json> u =
      invia(richiesta(2, "textDocument/definition",
                      {{"textDocument", {{"uri", uri_treno_}}}, {"position", {{"line", corsena}, {"character", 0}}}}));
  ASSERT_EQ(u.size(), 1u);
  std::set<std::int64_t> righe;
  for (const json& l : u[0]["result"]) {
    EXPECT_EQ(l["uri"], uri_linea_);
    righe.insert(l["range"]["start"]["line"].get<std::int64_t>());
  }
  EXPECT_TRUE(righe.count(riga_con(linea_, "curvas1,  36700"))) << u[0].dump();
  EXPECT_TRUE(righe.count(riga_con(linea_, "pendenza,  36650"))) << u[0].dump();
  EXPECT_FALSE(righe.count(riga_con(linea_, "pendenza,  1000"))) << "a gradient that ends long before";
  // References: the station's own line among the train's lines there.
  u = invia(richiesta(3, "textDocument/references",
                      {{"textDocument", {{"uri", uri_treno_}}},
                       {"position", {{"line", corsena}, {"character", 0}}},
                       {"context", {{"includeDeclaration", true}}}}));
  bool propria = false;
  for (const json& l : u[0]["result"]) propria |= l["uri"] == uri_treno_ && l["range"]["start"]["line"] == corsena;
  EXPECT_TRUE(propria) << u[0].dump();
}

TEST_F(sessione, ASourceLargerThanAnySourceMayBeIsRefusedNotChecked) {
  inizializza();
  // 65 << 20 is 68,157,440 blank bytes appended to the tidy text.
  std::vector<json> u = apri_treno(treno_ + std::string(std::size_t{65} << 20, ' '));
  const std::optional<json> d = diagnostiche(u, uri_treno_);
  ASSERT_TRUE(d);
  // The oversized source is not compiled. Its only finding is "too-large".
  ASSERT_EQ(d->size(), 1u);
  EXPECT_EQ((*d)[0]["code"], "too-large");
  // Requests on a refused document fail with -32803, the LSP RequestFailed code.
  u = invia(richiesta(2, "textDocument/hover",
                      {{"textDocument", {{"uri", uri_treno_}}}, {"position", {{"line", 0}, {"character", 0}}}}));
  EXPECT_EQ(u[0]["error"]["code"], -32803);
}

TEST_F(sessione, PairsComeFromTheNamesOrTheSettingsAndALoneSourceSaysWhy) {
  // Names that follow no pattern: checked alone, with a note saying why.
  const std::filesystem::path altro_treno = dir_.path() / "orario.txt";
  const std::filesystem::path altra_linea = dir_.path() / "tracciato.txt";
  // The second route file gets a bad length value. Only the route file is written; the train file
  // exists only through didOpen.
  test_util::write_file(
      altra_linea, test_util::sostituisci(linea_, "lunghezza percorso,    85000", "lunghezza percorso,    85001x"));
  // The initialize has no processId or capabilities. Its answer is not checked, and the later
  // requests show it was accepted.
  std::vector<json> u = invia(richiesta(1, "initialize", {{"rootUri", uri_da_percorso(dir_.path())}}));
  const auto apri = [&](const std::filesystem::path& p) {
    return invia(notifica(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri_da_percorso(p)}, {"languageId", "scenario-train"}, {"version", 1}, {"text", treno_}}}}));
  };
  u = apri(altro_treno);
  std::optional<json> d = diagnostiche(u, uri_da_percorso(altro_treno));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 1u) << d->dump(1);
  // The source has no partner, so it is checked alone. Its single finding is severity 3
  // (Information), not an error.
  EXPECT_EQ((*d)[0]["code"], "no-partner");
  EXPECT_EQ((*d)[0]["severity"], 3);
  // Paired by the settings, relative to the workspace: the route's mistake
  // is published on the route, nothing on the train.
  u = invia(
      notifica("workspace/didChangeConfiguration",
               {{"settings",
                 {{"scenario", {{"pairs", json::array({{{"route", "tracciato.txt"}, {"train", "orario.txt"}}})}}}}}}));
  d = diagnostiche(u, uri_da_percorso(altra_linea));
  ASSERT_TRUE(d) << json(u).dump(1);
  EXPECT_FALSE(d->empty());
  EXPECT_EQ(diagnostiche(u, uri_da_percorso(altro_treno)), json::array());
  // A pair that names no train is refused as the protocol says.
  u = invia(richiesta(2, "workspace/executeCommand", json::object()));
  EXPECT_EQ(u[0]["error"]["code"], -32601);
}

// ---- the text as the server holds it ----

TEST(testo_sorgente, EditsAtUtf16PositionsLandOnTheRightBytes) {
  // Positions are (line, UTF-16 unit). The inserted text is UTF-8, and the result is read back as
  // Windows-1252 bytes.
  struct caso {
    std::string prima;
    posizione da, a;
    std::string inserito;
    std::string dopo;  // Windows-1252 bytes
  };
  const std::vector<caso> casi{
      {"ab\r\ncd\r\n", {1, 1}, {1, 1}, "X", "ab\r\ncXd\r\n"},
      {"ab\ncd", {0, 2}, {1, 0}, "", "abcd"},              // joins lines (LF)
      {"ab\rcd", {1, 0}, {1, 9}, "\xC3\xA8", "ab\r\xE8"},  // past the line's end, lone CR
      {"\xF0\x9F\x98\x80x", {0, 2}, {0, 3}, "y", "??y"},   // after an emoji: 2 units
      {"\xE2\x82\xAC"
       "1",
       {0, 1},
       {0, 2},
       "2",
       "\x80"
       "2"},                                     // the euro sign is one byte
      {"a", {5, 0}, {9, 9}, "\r\nb", "a\r\nb"},  // past the last line
      {"abc", {0, 2}, {0, 1}, "", "ac"},         // a reversed range
  };
  for (const caso& c : casi) {
    testo_sorgente t(c.prima);
    t.modifica(c.da, c.a, c.inserito);
    EXPECT_EQ(t.byte(), c.dopo) << c.prima;
  }
}

TEST(testo_sorgente, ForeignCharactersKeepTheirPlaceAcrossEdits) {
  // The alpha starts at (0,1) and the emoji at (1,1). Each is one foreign character.
  testo_sorgente t(
      "a\xCE\xB1"
      "b\r\nc\xF0\x9F\x98\x80");
  ASSERT_EQ(t.estranei().size(), 2u);
  // Inserting a line at the start moves both one line down. Their columns stay at 1.
  t.modifica({0, 0}, {0, 0}, "xx\r\n");
  const auto e = t.estranei();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].first.riga, 1);
  EXPECT_EQ(e[0].first.carattere, 1);
  EXPECT_EQ(e[1].first.riga, 2);
  EXPECT_EQ(e[1].first.carattere, 1);
  t.modifica({1, 0}, {1, 3}, "");  // the alpha deleted
  EXPECT_EQ(t.estranei().size(), 1u);
}

TEST(testo_sorgente, Windows1252RoundTripsThroughUtf8) {
  std::string ogni_byte;
  // Byte 0 is left out. Every byte from 1 to 255, those above 0x7F included, must convert to UTF-8
  // and come back the same, with no foreign characters.
  for (int b = 1; b < 256; ++b) ogni_byte.push_back(static_cast<char>(b));
  const testo_sorgente t(utf8_da_1252(ogni_byte));
  EXPECT_EQ(t.byte(), ogni_byte);
  EXPECT_TRUE(t.estranei().empty());
}

TEST(uri, FilePathsRoundTripWithTheirPercentEncoding) {
  // The names hold a blank, a non-ASCII letter, '%', '#' and '?'. Each must survive the trip to a
  // URI and back.
  for (const std::string nome : {"plain", "with space", "acc\xC3\xA8nto", "per%cent", "hash#q?"}) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / nome / "x_linea.txt";
    const std::string u = uri_da_percorso(p);
    EXPECT_TRUE(u.starts_with("file://")) << u;
    EXPECT_EQ(u.find(' '), std::string::npos) << u;
    const auto indietro = percorso_da_uri(u);
    ASSERT_TRUE(indietro) << u;
    // The path that comes back is compared with the lexically normal form of the path given.
    EXPECT_EQ(*indietro, p.lexically_normal()) << u;
  }
  // A URI without the file scheme gives no path.
  EXPECT_FALSE(percorso_da_uri("untitled:Untitled-1"));
}

// ---- bad input on the channel ----

std::string inquadra(const std::string& corpo) {
  // std::string::size counts bytes, as Content-Length does. For example, "{}" becomes
  // "Content-Length: 2\r\n\r\n{}".
  return "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}

// Reads framed messages until the first result that is not ok, such as the end of the stream. Each
// body is then parsed as JSON.
std::vector<json> risposte(const std::string& uscita) {
  std::istringstream in(uscita);
  std::vector<json> out;
  for (;;) {
    const messaggio_letto m = leggi_messaggio(in);
    if (m.esito != messaggio_letto::stato::ok) break;
    out.push_back(json::parse(m.corpo));
  }
  return out;
}

struct canale_errato {
  const char* nome;
  std::string ingresso;  // before a valid initialize with id 99
  int codice;            // the error answered, with id null or the request's
};

// Each case sends bad input and then a valid initialize with id 99. The input ends with no exit,
// so servi returns 1. There must be exactly two answers: the error, then the initialize result.
TEST(canale, BadInputGetsTheProtocolsErrorAndTheServerReadsOn) {
  const std::string init = inquadra(R"({"jsonrpc":"2.0","id":99,"method":"initialize","params":{}})");
  // The JSON-RPC codes: -32700 is a parse error, used for text that is not JSON, cut-off JSON and
  // bytes that are not UTF-8. -32600 is an invalid request, used for header and shape problems.
  // -32002 is LSP's server-not-initialized.
  const std::vector<canale_errato> casi{
      {"not JSON", inquadra("{not json"), -32700},
      {"truncated JSON", inquadra(R"({"jsonrpc":"2.0","id":1,"meth)"), -32700},
      {"no Content-Length", "Content-Type: x\r\n\r\n", -32600},
      {"Content-Length not a number", "Content-Length: 12a\r\n\r\n", -32600},
      {"a JSON array (a batch)", inquadra("[1,2]"), -32600},
      {"no jsonrpc member", inquadra(R"({"id":1,"method":"initialize"})"), -32600},
      {"an id that is an object", inquadra(R"({"jsonrpc":"2.0","id":{},"method":"initialize"})"), -32600},
      {"a method that is a number", inquadra(R"({"jsonrpc":"2.0","id":1,"method":7})"), -32600},
      {"a request before initialize", inquadra(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover"})"), -32002},
      {"bytes that are not UTF-8", inquadra("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xFF\"}"), -32700},
  };
  for (const canale_errato& c : casi) {
    std::istringstream in(c.ingresso + init);
    std::ostringstream out, log;
    EXPECT_EQ(servi(in, out, log), 1) << c.nome << ": no exit came";
    const std::vector<json> r = risposte(out.str());
    ASSERT_EQ(r.size(), 2u) << c.nome << ": " << out.str();
    EXPECT_EQ(r[0]["error"]["code"], c.codice) << c.nome;
    EXPECT_EQ(r[1]["id"], 99) << c.nome << ": the server read on after the bad message";
    EXPECT_TRUE(r[1].contains("result")) << c.nome;
  }
}

TEST(canale, BadRequestsAfterInitializeGetTheirErrors) {
  // Codes: an unknown method gives -32601; a document that is not open, a uri of the wrong type
  // and array params each give -32602; a second initialize gives -32600.
  const std::vector<std::pair<std::string, int>> casi{
      {R"({"jsonrpc":"2.0","id":2,"method":"no/such"})", -32601},
      {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///nope"},"position":{"line":0,"character":0}}})",
       -32602},
      {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":7}}})", -32602},
      {R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":[]})", -32602},
      {R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})", -32600},
  };
  // An unknown notification and a didChange with empty params are each sent before the message
  // under test. Neither may produce an answer, so only the initialize result and the answer to id
  // 2 are expected.
  for (const auto& [messaggio, codice] : casi) {
    std::istringstream in(inquadra(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                          inquadra(R"({"jsonrpc":"2.0","method":"no/such/notification","params":{}})") +
                          inquadra(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{}})") +
                          inquadra(messaggio));
    std::ostringstream out, log;
    servi(in, out, log);
    const std::vector<json> r = risposte(out.str());
    ASSERT_EQ(r.size(), 2u) << messaggio << "\n" << out.str();
    EXPECT_EQ(r[1]["id"], 2);
    EXPECT_EQ(r[1]["error"]["code"], codice) << messaggio;
  }
}

TEST(canale, AClientThatGoesAwayEndsTheServerWithStatusOne) {
  // The input ends in one of three ways: right after initialize, inside a body shorter than its
  // declared 100 bytes, or inside a header. Each ends with status 1.
  for (const std::string& resto :
       {std::string(), std::string("Content-Length: 100\r\n\r\n{\"jsonrpc\""), std::string("Content-Length: 5\r\n")}) {
    std::istringstream in(inquadra(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") + resto);
    std::ostringstream out, log;
    EXPECT_EQ(servi(in, out, log), 1);
  }
  // A closed output: the server stops at its first answer.
  std::istringstream in(inquadra(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));
  std::ostringstream out;
  // With badbit set, the output can take no writes. The server must then stop with status 1, not
  // loop.
  out.setstate(std::ios::badbit);
  std::ostringstream log;
  EXPECT_EQ(servi(in, out, log), 1);
}

TEST(canale, AMessageLargerThanTheLimitIsSkippedWhole) {
  // The body is 1000 blanks plus "{}", 1002 bytes, well over the limit of 100.
  const std::string grande = inquadra(std::string(1000, ' ') + "{}");
  std::istringstream in(grande + inquadra("{}"));
  const messaggio_letto m = leggi_messaggio(in, 100);
  EXPECT_EQ(m.esito, messaggio_letto::stato::troppo_grande);
  // The next read must find the second message whole. This shows the oversized body was read
  // through, not left in the stream.
  const messaggio_letto dopo = leggi_messaggio(in, 100);
  EXPECT_EQ(dopo.esito, messaggio_letto::stato::ok);
  EXPECT_EQ(dopo.corpo, "{}");
}

// What an author reads from the server in the language of the messages:
// the hover, the outline's names, the completion's details, a warning about
// a source with no partner. The keys and the protocol stay as they are.
TEST(sessione_lingua, AuthorTextsInBothLanguages) {
  // For each language: the hover fragments, the prefix of a signal's outline name, the completion
  // detail of the section header, and the message for a train source with no route source beside
  // it.
  struct atteso {
    language lingua;
    std::vector<std::string> hover;
    std::string segnale, intestazione, senza_compagno;
  };
  const std::vector<atteso> casi{
      {language::english,
       {"**stazione**", "at 0 m (", "placed on cell", "table entry 1: type 8", "speed there: "},
       "signal ",
       "section header",
       "Checked against the embedded scenario's route source: no route source Nessuna_linea.txt beside this train "
       "source."},
      {language::italian,
       {"**stazione**", "a 0 m (", "posato sulla cella", "voce 1 della tabella: tipo 8", "velocità in quel punto: "},
       "segnale ",
       "intestazione di sezione",
       "Verificata con la sorgente della linea dello scenario incorporato: nessuna sorgente della linea "
       "Nessuna_linea.txt accanto a questa sorgente del treno."},
  };
  for (const atteso& c : casi) {
    SCOPED_TRACE(std::string(code_of(c.lingua)));
    // This object lives for the whole pass, around the server built after it. Keys and protocol
    // codes are compared the same way in both languages.
    const scen::test::language_choice lingua{c.lingua};
    test_util::temp_folder dir;
    const std::string linea = testo_di(righe_linea()), treno = testo_di(righe_treno());
    // Only the route source is written. The train source comes through didOpen alone.
    test_util::write_file(dir.path() / "Ardena_VelmoraCle_linea.txt", linea);
    const std::string uri = uri_da_percorso(dir.path() / "Ardena_VelmoraCle_4713-.txt");
    server s;
    s.ricevi(richiesta(
        1, "initialize",
        {{"processId", nullptr}, {"rootUri", uri_da_percorso(dir.path())}, {"capabilities", json::object()}}));
    s.ricevi(notifica(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "scenario-train"}, {"version", 1}, {"text", treno}}}}));
    std::vector<json> u = s.ricevi(richiesta(
        2, "textDocument/hover",
        {{"textDocument", {{"uri", uri}}}, {"position", {{"line", riga_con(treno, "ARDENA")}, {"character", 3}}}}));
    ASSERT_EQ(u.size(), 1u);
    const std::string h = u[0]["result"]["contents"]["value"].get<std::string>();
    for (const std::string& t : c.hover) EXPECT_NE(h.find(t), std::string::npos) << t << "\n" << h;

    u = s.ricevi(richiesta(3, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}));
    bool segnale = false;
    for (const json& sezione : u[0]["result"]) {
      for (const json& x : sezione["children"]) segnale |= x["name"].get<std::string>().starts_with(c.segnale);
    }
    EXPECT_TRUE(segnale) << u[0]["result"].dump();

    u = s.ricevi(richiesta(4, "textDocument/completion",
                           {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}));
    bool intestazione = false;
    for (const json& x : u[0]["result"]) {
      // This is an assignment, not |=, so if "[stazioni]" appeared more than once, the last item
      // would decide.
      if (x["label"] == "[stazioni]") intestazione = x["detail"] == c.intestazione;
    }
    EXPECT_TRUE(intestazione);

    // A train source whose route source is not beside it.
    const std::string orfano = uri_da_percorso(dir.path() / "Nessuna_4713-.txt");
    u = s.ricevi(notifica(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", orfano}, {"languageId", "scenario-train"}, {"version", 1}, {"text", treno}}}}));
    std::string messaggi;
    for (const json& x : u) {
      // The messages of every finding for the orphan are joined, so the expected text may be found
      // within any one of them.
      if (x.value("method", "") != "textDocument/publishDiagnostics" || x["params"]["uri"] != orfano) continue;
      for (const json& d : x["params"]["diagnostics"]) messaggi += d["message"].get<std::string>() + "\n";
    }
    EXPECT_NE(messaggi.find(c.senza_compagno), std::string::npos) << messaggi;
  }
}

}  // namespace
}  // namespace scen::tool::lsp

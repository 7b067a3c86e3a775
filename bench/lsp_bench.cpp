// The language server's answer to a keystroke: from the bytes of a
// didChange as the editor sends them to the bytes of the publishDiagnostics
// it answers with, through the same reading, checking and writing the
// server does over its pipes (the pipes themselves left out). The server
// has no debounce, so this is the whole wait an author sees. Each step
// types one letter at the end of the first station's name and the next
// takes it out: every check is of a changed text that stays free of errors,
// so each one runs the whole check, code pass included (a text with an
// error stops earlier and would flatter the figure). Argument 0 is the
// embedded scenario; any other a generated route of that many kilometres.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "comune.h"
#include "lsp/canale.h"
#include "lsp/documento.h"
#include "lsp/server.h"

namespace scen::banco {
namespace {

using json = nlohmann::json;

std::string inquadra(const json& m) {
  const std::string corpo = m.dump();
  return "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}

void scrivi(const std::filesystem::path& p, const std::string& byte) {
  std::ofstream out(p, std::ios::binary);
  out << byte;
}

void BM_LspDidChangeToDiagnostics(benchmark::State& state) {
  const sorgenti_generate& s =
      state.range(0) == 0 ? sorgenti_incorporate() : sorgenti_percorso(static_cast<std::int32_t>(state.range(0)));
  cartella_di_prova dir;
  const std::filesystem::path linea = dir.path() / "Bench_linea.txt";
  const std::filesystem::path treno = dir.path() / "Bench_1-.txt";
  scrivi(linea, s.linea);
  scrivi(treno, s.treno);
  const std::string uri = tool::lsp::uri_da_percorso(treno);

  tool::lsp::server server;
  server.ricevi({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
  server.ricevi(
      {{"jsonrpc", "2.0"},
       {"method", "textDocument/didOpen"},
       {"params",
        {{"textDocument", {{"uri", uri}, {"languageId", "scenario-train"}, {"version", 1}, {"text", s.treno}}}}}});

  // The end of the first station line, where its name ends.
  const std::size_t at = s.treno.find("\nstazione,");
  if (at == std::string::npos) throw std::runtime_error("no station line in the benchmark's train source");
  const auto riga = static_cast<std::int64_t>(
      std::count(s.treno.begin(), s.treno.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
  const auto fine_riga = static_cast<std::int64_t>(s.treno.find("\r\n", at + 1) - (at + 1));
  const json inizio{{"line", riga}, {"character", fine_riga}};
  const json dopo{{"line", riga}, {"character", fine_riga + 1}};
  std::int64_t versione = 1;
  const auto cambio = [&](bool scrivi_cifra) {
    ++versione;
    return inquadra(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didChange"},
         {"params",
          {{"textDocument", {{"uri", uri}, {"version", versione}}},
           {"contentChanges", json::array({{{"range", {{"start", inizio}, {"end", scrivi_cifra ? inizio : dopo}}},
                                            {"text", scrivi_cifra ? "X" : ""}}})}}}});
  };
  bool scrivi_cifra = true;
  std::size_t pubblicate = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::istringstream in(cambio(scrivi_cifra));
    std::ostringstream out;
    scrivi_cifra = !scrivi_cifra;
    state.ResumeTiming();
    const tool::lsp::messaggio_letto m = tool::lsp::leggi_messaggio(in);
    for (const json& u : server.ricevi(json::parse(m.corpo))) {
      tool::lsp::scrivi_messaggio(out, u.dump());
      ++pubblicate;
    }
    benchmark::DoNotOptimize(out.str().size());
  }
  if (pubblicate != 2 * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("each change should publish the findings of both sources");
  // The text measured must be one the check runs through whole: an error
  // would stop it before the code pass (the generated routes have warnings).
  std::istringstream ultimo(cambio(scrivi_cifra));
  for (const json& u : server.ricevi(json::parse(tool::lsp::leggi_messaggio(ultimo).corpo))) {
    for (const json& d : u["params"]["diagnostics"]) {
      if (d["severity"] == 1) state.SkipWithError("the benchmark's text has an error: its check stops early");
    }
  }
  state.SetLabel(std::to_string(s.linea.size() + s.treno.size()) + " bytes of sources");
}

BENCHMARK(BM_LspDidChangeToDiagnostics)->Arg(0)->Arg(chilometri_massimi)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scen::banco

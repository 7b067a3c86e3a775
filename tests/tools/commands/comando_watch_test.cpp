// scenario-tool watch run as an author runs it, left running while the test
// edits the sources as editors save them: in place, and written under another
// name and renamed over. Each save gives a round whose line tells its
// outcome; the folder then holds what compile writes for the same sources
// (even with an error); the map page's reload script gets a new stamp; a
// termination request or Ctrl+C ends the watch with status 0. Every wait for
// output has seconds: nothing here depends on how fast a round comes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/nomi_file.h"
#include "support/tool_runs.h"

namespace scen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_util::join_crlf;
using test_util::read_file;
using test_util::run_tool;
using test_util::running_process;
using test_util::temp_folder;
using test_util::write_file;

constexpr auto limite = 20s;

// The route source with a mistake the compile records as an error code
// (a kilometre zone that is not a multiple of 50 m): its files are written
// all the same.
std::string linea_sbagliata() {
  std::vector<std::string> righe = test_util::linea_piccola();
  righe[2] = "progressiva chilometrica uno,    0,    9825,    1";
  return join_crlf(righe);
}
const std::string linea_giusta = join_crlf(test_util::linea_piccola());
const std::string treno_giusto = join_crlf(test_util::treno_piccolo());

// The lines of `out` that tell a round, whole lines only.
std::vector<std::string> righe_dei_giri(const std::string& out) {
  std::vector<std::string> giri;
  std::size_t inizio = 0;
  for (std::size_t fine = out.find('\n'); fine != std::string::npos; fine = out.find('\n', inizio = fine + 1)) {
    const std::string riga = out.substr(inizio, fine - inizio);
    if (riga.find(" round ") != std::string::npos) giri.push_back(riga);
  }
  return giri;
}

// Waits for round `n`'s line and returns it ("" when it never came).
std::string giro(running_process& p, std::size_t n) {
  const bool venuto = p.wait_for_output([&](const std::string& out) { return righe_dei_giri(out).size() >= n; },
                                        std::chrono::duration_cast<std::chrono::milliseconds>(limite));
  return venuto ? righe_dei_giri(p.out())[n - 1] : std::string();
}

// The three binary files compile writes for the sources now in `dir`'s
// route.txt and train.txt, and those watch wrote into `dir`/out.
void stessi_file_di_compile(const fs::path& dir) {
  const auto c = run_tool({"compile", "route.txt", "train.txt", "-o", "by-compile"}, dir);
  ASSERT_LE(c.status, 1) << c.err;
  const identita id = identita_incorporata();
  for (const std::string& nome : {nome_file_linea(id), nome_file_sommario(id), nome_file_percorso(id)}) {
    SCOPED_TRACE(nome);
    ASSERT_TRUE(fs::exists(dir / "by-compile" / nome));
    EXPECT_EQ(read_file(dir / "out" / nome), read_file(dir / "by-compile" / nome));
  }
  fs::remove_all(dir / "by-compile");
}

// The stamp the reload script beside the page holds.
std::string stamp_dello_script(const fs::path& script) {
  const std::string testo = read_file(script);
  const auto a = testo.find('"');
  const auto b = testo.rfind('"');
  return a == std::string::npos || b <= a ? std::string() : testo.substr(a + 1, b - a - 1);
}

TEST(Watch, EachSaveCompilesAgainAsCompileDoesUntilATerminationRequest) {
  const temp_folder tmp;
  const fs::path dir = tmp.path();
  write_file(dir / "route.txt", linea_giusta);
  write_file(dir / "train.txt", treno_giusto);
  running_process p({SCENARIO_TOOL_EXE, "watch", "route.txt", "train.txt", "-o", "out", "--map", "out/map.html"}, dir);
  const fs::path script = dir / "out" / "map.html.reload.js";

  const std::string primo = giro(p, 1);
  ASSERT_NE(primo, "") << p.out() << p.err();
  EXPECT_NE(primo.find("round 1 (start): compiled, 3 files written to out, map drawn"), std::string::npos) << primo;
  EXPECT_NE(p.out().find("0 errors"), std::string::npos) << "lint's count comes first:\n" << p.out();
  const std::string stamp_primo = stamp_dello_script(script);
  EXPECT_NE(stamp_primo, "");
  const std::string pagina = read_file(dir / "out" / "map.html");
  EXPECT_NE(pagina.find("map.html.reload.js"), std::string::npos);
  EXPECT_NE(pagina.find('"' + stamp_primo + '"'), std::string::npos) << "the page holds the stamp it was drawn with";

  // Saved in place with a mistake: lint tells it, the compile records it
  // and still writes its files.
  write_file(dir / "route.txt", linea_sbagliata());
  const std::string secondo = giro(p, 2);
  ASSERT_NE(secondo, "") << p.out() << p.err();
  EXPECT_NE(secondo.find("round 2 (route.txt saved): error 2 at"), std::string::npos) << secondo;
  EXPECT_NE(secondo.find("3 files written all the same to out"), std::string::npos) << secondo;
  EXPECT_NE(p.out().find("route.txt:3:"), std::string::npos) << "lint's finding names the line:\n" << p.out();
  stessi_file_di_compile(dir);

  // Fixed, written under another name and renamed over the source.
  write_file(dir / "route.txt.new", linea_giusta);
  fs::rename(dir / "route.txt.new", dir / "route.txt");
  const std::string terzo = giro(p, 3);
  ASSERT_NE(terzo, "") << p.out() << p.err();
  EXPECT_NE(terzo.find("round 3 (route.txt saved): compiled, 3 files written to out"), std::string::npos) << terzo;
  stessi_file_di_compile(dir);
  const std::string stamp_terzo = stamp_dello_script(script);
  EXPECT_NE(stamp_terzo, "");
  EXPECT_NE(stamp_terzo, stamp_primo);
  EXPECT_NE(read_file(dir / "out" / "map.html").find('"' + stamp_terzo + '"'), std::string::npos);

  // A source removed for a moment is no round and no error: the watch goes
  // on and compiles it once it is back.
  fs::remove(dir / "train.txt");
  write_file(dir / "train.txt", treno_giusto);
  const std::string quarto = giro(p, 4);
  EXPECT_NE(quarto.find("round 4 (train.txt saved): compiled"), std::string::npos) << quarto;

  p.send(SIGTERM);
  const auto& fine = p.finish();
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.signal, 0);
  EXPECT_TRUE(fine.out.ends_with(" stopped\n")) << fine.out;
  EXPECT_EQ(righe_dei_giri(fine.out).size(), 4u) << fine.out;
}

TEST(Watch, CtrlCEndsItWithStatusZero) {
  const temp_folder tmp;
  write_file(tmp.path() / "route.txt", linea_giusta);
  write_file(tmp.path() / "train.txt", treno_giusto);
  running_process p({SCENARIO_TOOL_EXE, "watch", "route.txt", "train.txt", "-o", "out"}, tmp.path());
  ASSERT_NE(giro(p, 1), "") << p.out() << p.err();
  p.send(SIGINT);
  const auto& fine = p.finish();
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.signal, 0);
}

TEST(Watch, AMissingSourceAtTheStartIsAnErrorAsForCompile) {
  const temp_folder tmp;
  write_file(tmp.path() / "train.txt", treno_giusto);
  const auto w = run_tool({"watch", "route.txt", "train.txt", "-o", "out"}, tmp.path());
  const auto c = run_tool({"compile", "route.txt", "train.txt", "-o", "out"}, tmp.path());
  EXPECT_EQ(w.status, 2);
  EXPECT_EQ(w.status, c.status);
  EXPECT_EQ(w.err, c.err);
  EXPECT_EQ(w.out, "");
}

// The page compile --map draws has no reload script: only watch's does.
TEST(Watch, OnlyThePageOfWatchReloadsItself) {
  const temp_folder tmp;
  write_file(tmp.path() / "route.txt", linea_giusta);
  write_file(tmp.path() / "train.txt", treno_giusto);
  const auto c = run_tool({"compile", "route.txt", "train.txt", "-o", "out", "--map", "map.html"}, tmp.path());
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(read_file(tmp.path() / "map.html").find("scenarioStamp"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp.path() / "map.html.reload.js"));
}

}  // namespace
}  // namespace scen

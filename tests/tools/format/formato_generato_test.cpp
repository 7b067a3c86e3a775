// The layout checked where it must hold everywhere: the embedded sources and
// generated ones of several lengths (bench/generatore.h), their blanks and
// line ends scrambled at random under several seeds. The scrambled text
// formats to exactly what the tidy one formats to, and the formatted text
// compiles, through the compile command, to the same bytes as the scrambled
// one. POSIX only: the generator is built with the benchmarks, which the
// Windows build leaves out.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "embedded/righe.h"
#include "format/formato_sorgente.h"
#include "generatore.h"
#include "support/files.h"
#include "support/tool_in_process.h"

namespace scen::tool {
namespace {

using test_util::folder_entries;
using test_util::run_tool_in_process;
using test_util::temp_folder;
using test_util::write_file;

std::string incorporata(std::span<const std::string_view> righe) {
  std::string out;
  for (const std::string_view r : righe) {
    out += r;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> righe_crlf(const std::string& testo) {
  std::vector<std::string> out;
  std::size_t inizio = 0;
  for (std::size_t at = testo.find("\r\n"); at != std::string::npos; at = testo.find("\r\n", inizio)) {
    out.push_back(testo.substr(inizio, at - inizio));
    inizio = at + 2;
  }
  return out;
}

bool vuoto(char c) { return c == ' ' || c == '\t'; }

std::string spoglia(const std::string& s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && vuoto(s[a])) ++a;
  while (b > a && vuoto(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// A tidy source with its blanks and line ends scrambled where the compile's
// reader does not see them: blanks around every comma outside quotes, at the
// start and end of every line, between the clock's numbers; every line end
// CR LF, LF or CR; blank lines here and there. Blanks inside a text (a
// station's name) and inside quotes stay: they are the text.
class scompigliatore {
 public:
  explicit scompigliatore(std::uint32_t seme) : caso_(seme) {}

  std::string operator()(const std::string& tidy) {
    std::string out;
    for (const std::string& riga : righe_crlf(tidy)) {
      if (numero(4) == 0) out += spazi(3) + fine_riga();
      out += spazi(2);
      const std::vector<std::string> celle = celle_fuori_virgolette(riga);
      const bool orologio = riga.rfind("orologio", 0) == 0;
      for (std::size_t i = 0; i < celle.size(); ++i) {
        std::string cella = spoglia(celle[i]);
        if (orologio && i == 1) cella = numeri_sparsi(cella);
        out += cella;
        if (i + 1 < celle.size()) out += spazi(2) + "," + spazi(4);
      }
      out += spazi(2) + fine_riga();
    }
    return out;
  }

 private:
  std::uint32_t numero(std::uint32_t n) { return static_cast<std::uint32_t>(caso_() % n); }
  std::string spazi(std::uint32_t al_massimo) {
    std::string s;
    for (std::uint32_t n = numero(al_massimo + 1); n > 0; --n) s += numero(3) == 0 ? '\t' : ' ';
    return s;
  }
  std::string fine_riga() {
    static const std::string fini[] = {"\r\n", "\n", "\r"};
    return fini[numero(3)];
  }
  // The clock's numbers with one to four blanks of any kind between them.
  std::string numeri_sparsi(const std::string& cella) {
    std::string out;
    bool in_spazi = false;
    for (const char c : cella) {
      if (vuoto(c)) {
        in_spazi = true;
        continue;
      }
      if (in_spazi) out += (numero(2) == 0 ? "\t" : " ") + spazi(3);
      in_spazi = false;
      out += c;
    }
    return out;
  }
  static std::vector<std::string> celle_fuori_virgolette(const std::string& riga) {
    std::vector<std::string> out(1);
    bool dentro = false;
    for (const char c : riga) {
      if (c == '"') dentro = !dentro;
      if (c == ',' && !dentro) {
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    return out;
  }

  std::mt19937 caso_;
};

struct coppia {
  std::string nome;
  std::string linea;
  std::string treno;
};

std::vector<coppia> coppie() {
  std::vector<coppia> out{{"embedded", incorporata(righe_linea()), incorporata(righe_treno())}};
  for (const std::int32_t km : {1, 7, 31}) {
    banco::sorgenti_generate g = banco::genera_percorso(km);
    out.push_back({"generated " + std::to_string(km) + " km", std::move(g.linea), std::move(g.treno)});
  }
  return out;
}

std::string formattata(const std::string& testo, tipo_sorgente tipo) {
  const esito_formato e = formatta_sorgente(testo, tipo);
  EXPECT_FALSE(e.rifiuto) << *e.rifiuto;
  return e.testo;
}

// The three binary files the compile command writes for a pair, by name.
std::map<std::string, std::string> compilati(const std::string& linea, const std::string& treno) {
  temp_folder t;
  write_file(t.path() / "Ardena_VelmoraCle_linea.txt", linea);
  write_file(t.path() / "Ardena_VelmoraCle_4713-.txt", treno);
  const auto r = run_tool_in_process(
      {"compile", "Ardena_VelmoraCle_linea.txt", "Ardena_VelmoraCle_4713-.txt", "-o", "out"}, t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return folder_entries(t.path() / "out");
}

TEST(FormatoGenerato, ScrambledBlanksFormatAsTheTidySourceAndCompileTheSame) {
  for (const coppia& c : coppie()) {
    SCOPED_TRACE(c.nome);
    const std::string linea_tidy = formattata(c.linea, tipo_sorgente::linea);
    const std::string treno_tidy = formattata(c.treno, tipo_sorgente::treno);
    for (const std::uint32_t seme : {1U, 2U, 3U, 20260101U}) {
      SCOPED_TRACE("seed " + std::to_string(seme));
      scompigliatore scompiglia(seme);
      const std::string linea = scompiglia(c.linea);
      const std::string treno = scompiglia(c.treno);
      ASSERT_NE(linea, c.linea);
      const std::string linea_fatta = formattata(linea, tipo_sorgente::linea);
      const std::string treno_fatta = formattata(treno, tipo_sorgente::treno);
      EXPECT_EQ(linea_fatta, linea_tidy);
      EXPECT_EQ(treno_fatta, treno_tidy);
      const auto prima = compilati(linea, treno);
      ASSERT_EQ(prima.size(), 3U);
      EXPECT_TRUE(prima == compilati(linea_fatta, treno_fatta));
    }
  }
}

TEST(FormatoGenerato, FormattingIsIdempotentAndKeepsTheEmbeddedSourcesAsTheyAre) {
  for (const coppia& c : coppie()) {
    SCOPED_TRACE(c.nome);
    for (const auto& [tipo, testo] :
         {std::pair{tipo_sorgente::linea, c.linea}, std::pair{tipo_sorgente::treno, c.treno}}) {
      const esito_formato una = formatta_sorgente(testo, tipo);
      ASSERT_FALSE(una.rifiuto) << *una.rifiuto;
      const esito_formato due = formatta_sorgente(una.testo, tipo);
      EXPECT_FALSE(due.cambiato);
      EXPECT_EQ(due.testo, una.testo);
      if (c.nome == "embedded") {
        EXPECT_FALSE(una.cambiato);
      }
    }
  }
}

}  // namespace
}  // namespace scen::tool

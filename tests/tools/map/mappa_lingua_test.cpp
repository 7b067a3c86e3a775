// scenario-tool map in the reader's language: the static map's titles,
// legend, labels and tooltips, each looked for in English and in Italian,
// the line kilometres written the reader's way.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/language_choice.h"
#include "support/tool_in_process.h"
#include "support/tool_runs.h"

namespace scen {
namespace {

using test::language_choice;
using test_util::read_file;
using test_util::run_tool_in_process;
using test_util::temp_folder;

struct parola {
  const char* dove;
  std::string inglese;
  std::string italiano;
};

// Texts of the embedded scenario's map, as the SVG holds them.
const std::vector<parola> parole{
    {"legend", ">Legend</text>", ">Legenda</text>"},
    {"legend entry", ">station zone</text>", ">zona di stazione</text>"},
    {"legend entry", ">rising / falling</text>", ">salita / discesa</text>"},
    {"plan view", ">Plan view</text>", ">Planimetria</text>"},
    {"long section", ">Long section</text>", ">Profilo</text>"},
    {"strip", ">Gradient</text>", ">Pendenza</text>"},
    {"axis", ">line km</text>", ">km di linea</text>"},
    {"counts", "19 stations", "19 stazioni"},
    {"signal tooltip", "<title>signal at 15700 m (km 67.200) (cell ", "<title>segnale a 15700 m (km 67+200) (cella "},
    {"slowdown tooltip", "<title>slowdown 70 km/h from 36500 m (km 46.400) to 37000 m",
     "<title>rallentamento a 70 km/h da 36500 m (km 46+400) a 37000 m"},
};

TEST(MapLanguage, TheMapsWordsInEnglishAndInItalian) {
  temp_folder dir;
  test_util::compila_incorporato(dir.path());
  ASSERT_EQ(run_tool_in_process({"map", ".", "-o", "en.svg"}, dir.path()).status, 0);
  {
    const language_choice it{language::italian};
    ASSERT_EQ(run_tool_in_process({"map", ".", "-o", "it.svg"}, dir.path()).status, 0);
  }
  const std::string en = read_file(dir.path() / "en.svg");
  const std::string it = read_file(dir.path() / "it.svg");
  for (const parola& p : parole) {
    SCOPED_TRACE(p.dove);
    EXPECT_NE(en.find(p.inglese), std::string::npos) << p.inglese;
    EXPECT_NE(it.find(p.italiano), std::string::npos) << p.italiano;
    EXPECT_EQ(it.find(p.inglese), std::string::npos) << p.inglese;
  }
  // The legend's last entry, longer words and all, still starts inside
  // the page with room for its word.
  const std::regex ultima("<text x=\"([0-9.]+)\"[^>]*>aderenza</text>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(it, m, ultima));
  EXPECT_LT(std::stod(m[1]) + 8 * 8, 2400 - 50) << m[1];
}

}  // namespace
}  // namespace scen

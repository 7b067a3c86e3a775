/*
 * Checks how testo_chilometrica writes metres as a line kilometre in each language: Italian joins
 * kilometres and metres with "+", English with ".", rounding to whole metres, so 999.6 gives km
 * 1+000.
 */
#include "model/chilometri.h"

#include <gtest/gtest.h>

#include "support/language_choice.h"

namespace scen {
namespace {

TEST(Chilometrica, LineKilometreIsWrittenTheLanguagesWay) {
  struct row {
    double metres;
    const char* italian;
    const char* english;
  };
  for (const row r :
       {row{46150, "km 46+150", "km 46.150"}, row{0, "km 0+000", "km 0.000"}, row{999.6, "km 1+000", "km 1.000"},
        row{-1250, "km -1+250", "km -1.250"}, row{7, "km 0+007", "km 0.007"}}) {
    {
      const test::language_choice l(language::italian);
      EXPECT_EQ(testo_chilometrica(r.metres), r.italian);
    }
    const test::language_choice l(language::english);
    EXPECT_EQ(testo_chilometrica(r.metres), r.english);
  }
}

}  // namespace
}  // namespace scen

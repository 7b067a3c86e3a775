// A translated message in the sources' code page: the catalog's UTF-8
// becomes Windows-1252, and bytes that were never UTF-8 pass unchanged.
#include "model/testo_tradotto.h"

#include <gtest/gtest.h>

#include <string>

namespace scen {
namespace {

struct conversione {
  const char* utf8;
  const char* cp1252;
};

const conversione conversioni[] = {
    {"plain ASCII, {} m", "plain ASCII, {} m"},
    {"\xC3\xA8 gi\xC3\xA0 pi\xC3\xB9 perch\xC3\xA9", "\xE8 gi\xE0 pi\xF9 perch\xE9"},  // è già più perché
    {"\xC2\xA0no-break", "\xA0no-break"},                                              // U+00A0
    {"\xE2\x82\xAC \xE2\x80\x99 \xE2\x80\x94 \xE2\x80\xA6", "\x80 \x92 \x97 \x85"},    // € ’ — …
    {"\xE2\x86\x92", "?"},                                                             // → is not in the code page
    {"\xF0\x9F\x9A\x86", "?"},                                                         // nor is a train
    {"SALV\xC0NTO", "SALV\xC0NTO"},                                                    // already Windows-1252
    {"\xE8\xE0", "\xE8\xE0"},                                                          // a lead byte with no follower
    {"\xC3", "\xC3"},                                                                  // cut short
};

TEST(In1252, EachCharacterBecomesItsByte) {
  for (const conversione& c : conversioni) EXPECT_EQ(in_1252(c.utf8), std::string(c.cp1252)) << c.utf8;
}

}  // namespace
}  // namespace scen

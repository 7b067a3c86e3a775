#include "platform/message_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/language_system.h"

namespace scen {
namespace {

using namespace std::string_literals;
using entries = std::vector<std::pair<std::string, std::string>>;

void put_word(std::string& out, std::uint32_t w, bool big_endian) {
  for (int k = 0; k < 4; ++k) {
    const int shift = big_endian ? 24 - 8 * k : 8 * k;
    out.push_back(static_cast<char>((w >> shift) & 0xFF));
  }
}

// A catalog in the compiled layout, as msgfmt writes one: the originals
// sorted, each string ended by a NUL, no hash table.
std::string mo_of(entries e, bool big_endian = false) {
  std::sort(e.begin(), e.end());
  const auto n = static_cast<std::uint32_t>(e.size());
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * n;
  std::uint32_t at = translations + 8 * n;
  std::string head;
  std::string tables;
  std::string strings;
  for (const int column : {0, 1}) {
    for (const auto& [original, translation] : e) {
      const std::string& s = column == 0 ? original : translation;
      put_word(tables, static_cast<std::uint32_t>(s.size()), big_endian);
      put_word(tables, at, big_endian);
      strings += s;
      strings.push_back('\0');
      at += static_cast<std::uint32_t>(s.size()) + 1;
    }
  }
  for (const std::uint32_t w : {0x950412deU, 0U, n, originals, translations, 0U, 0U}) put_word(head, w, big_endian);
  return head + tables + strings;
}

const entries sample{
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"unknown key \"{}\"", "chiave \"{}\" sconosciuta"},
    // Literals of std::string: a plural entry holds its forms past a NUL.
    {"{} signal\0{} signals"s, "{} segnale\0{} segnali"s},
    {"not translated", ""},
    {"a", "una"},
};

TEST(MessageCatalog, FindsTranslationsAndPluralFormsInEitherByteOrder) {
  for (const bool big : {false, true}) {
    const std::string mo = mo_of(sample, big);
    const message_catalog c{mo};
    ASSERT_EQ(c.size(), sample.size()) << big;
    EXPECT_STREQ(c.find("unknown key \"{}\""), "chiave \"{}\" sconosciuta");
    EXPECT_STREQ(c.find("a"), "una");
    EXPECT_STREQ(c.find_plural("{} signal", 1), "{} segnale");
    EXPECT_STREQ(c.find_plural("{} signal", 0), "{} segnali");
    EXPECT_STREQ(c.find_plural("{} signal", 2), "{} segnali");
    // Absent, untranslated, the header's empty key, a prefix of a key.
    for (const char* none : {"b", "not translated", "", "unknown key", "{} signals"}) {
      EXPECT_EQ(c.find(none), nullptr) << none;
    }
    EXPECT_EQ(c.find_plural("missing", 2), nullptr);
  }
}

// A catalog cut anywhere, or with any byte changed, is read without a crash
// and without reading outside it: it is whole, or empty, or its strings
// still end inside it.
TEST(MessageCatalog, DamagedCatalogsAreReadSafely) {
  const std::string mo = mo_of(sample);
  for (std::size_t cut = 0; cut < mo.size(); ++cut) {
    const std::string part = mo.substr(0, cut);
    const message_catalog c{part};
    EXPECT_EQ(c.size(), 0U) << "cut at " << cut;
    EXPECT_EQ(c.find("a"), nullptr);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    std::string changed = mo;
    changed[random() % changed.size()] = static_cast<char>(random() & 0xFF);
    const message_catalog c{changed};
    for (std::size_t i = 0; i < c.size(); ++i) {
      const std::string_view t = c.translation(i);
      ASSERT_GE(t.data(), changed.data());
      ASSERT_LT(t.data() + t.size(), changed.data() + changed.size());
    }
    (void)c.find("unknown key \"{}\"");
    (void)c.find_plural("{} signal", 3);
  }
  EXPECT_EQ(message_catalog{std::string(40, '\0')}.size(), 0U);
}

// The {} fields of a message, numbered as fmt numbers them: automatic
// fields count from 0, explicit ones keep their number. The formatting
// after a colon belongs to the field.
std::multiset<std::string> fields_of(std::string_view text) {
  std::multiset<std::string> out;
  int automatic = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      ++i;
      continue;
    }
    if (text[i] != '{') continue;
    const std::size_t end = text.find('}', i);
    if (end == std::string_view::npos) {
      out.insert("unclosed");
      break;
    }
    std::string field(text.substr(i + 1, end - i - 1));
    const std::size_t colon = field.find(':');
    std::string index = field.substr(0, colon);
    const std::string formatting = colon == std::string::npos ? "" : field.substr(colon);
    if (index.empty()) index = std::to_string(automatic++);
    out.insert(index + formatting);
    i = end;
  }
  return out;
}

// Every translation of the catalog the programs carry has the fields of its
// English message, no more and no fewer: a translation that lost one would
// make the message throw when it is shown.
TEST(MessageCatalog, EveryTranslationKeepsTheFieldsOfItsMessage) {
  const message_catalog& c = compiled_in_italian();
  for (std::size_t i = 0; i < c.size(); ++i) {
    const std::string_view original = c.original(i);
    if (original.empty()) continue;
    const std::string_view singular = original.substr(0, original.find('\0'));
    const std::string_view plural =
        original.find('\0') == std::string_view::npos ? singular : original.substr(original.find('\0') + 1);
    std::string_view forms = c.translation(i);
    int form = 0;
    while (true) {
      const std::string_view one = forms.substr(0, forms.find('\0'));
      const std::string_view english = form == 0 ? singular : plural;
      EXPECT_EQ(fields_of(one), fields_of(english)) << "\"" << english << "\" → \"" << one << "\"";
      if (one.size() == forms.size()) break;
      forms.remove_prefix(one.size() + 1);
      ++form;
    }
  }
}

// The catalog's plural rule is the one the reader applies.
TEST(MessageCatalog, CompiledInCatalogHasThePluralRuleTheReaderApplies) {
  const message_catalog& c = compiled_in_italian();
  ASSERT_GT(c.size(), 0U);
  ASSERT_TRUE(c.original(0).empty()) << "the header comes first";
  EXPECT_NE(c.translation(0).find("Plural-Forms: nplurals=2; plural=(n != 1);"), std::string_view::npos);
  EXPECT_NE(c.translation(0).find("charset=UTF-8"), std::string_view::npos);
}

}  // namespace
}  // namespace scen

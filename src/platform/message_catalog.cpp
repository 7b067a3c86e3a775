#include "platform/message_catalog.h"

namespace scen {
namespace {

constexpr std::uint32_t magic = 0x950412de;

std::uint32_t word_at(std::string_view b, std::size_t at, bool big_endian) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])); };
  return big_endian ? byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)
                    : byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

// The first NUL-ended part: an original's singular.
std::string_view first_part(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

// Layout: magic, revision, count, offset of the originals' table, offset of
// the translations' table (then a hash table we do not use). Each table
// holds count pairs (length, offset) of NUL-ended strings; the originals are
// sorted.
message_catalog::message_catalog(std::string_view mo) {
  if (mo.size() < 20) return;
  bool big = false;
  if (word_at(mo, 0, false) != magic) {
    if (word_at(mo, 0, true) != magic) return;
    big = true;
  }
  if (word_at(mo, 4, big) >> 16 != 0) return;  // a major revision we do not know
  const std::uint32_t n = word_at(mo, 8, big);
  const std::uint32_t o = word_at(mo, 12, big);
  const std::uint32_t t = word_at(mo, 16, big);
  const auto table_fits = [&](std::uint32_t at) { return at % 4 == 0 && at <= mo.size() && (mo.size() - at) / 8 >= n; };
  if (!table_fits(o) || !table_fits(t)) return;
  mo_ = mo;
  big_endian_ = big;
  originals_ = o;
  translations_ = t;
  count_ = n;
  // Every string must lie inside and end with its NUL, and the originals
  // must be sorted, or the catalog is not used at all.
  for (std::uint32_t i = 0; i < n; ++i) {
    for (const std::uint32_t table : {o, t}) {
      const std::uint32_t length = word_at(mo, table + 8 * i, big);
      const std::uint32_t at = word_at(mo, table + 8 * i + 4, big);
      if (at > mo.size() || mo.size() - at <= length || mo[at + length] != '\0') {
        *this = message_catalog{};
        return;
      }
    }
    if (i > 0 && !(first_part(original(i - 1)) < first_part(original(i)))) {
      *this = message_catalog{};
      return;
    }
  }
}

std::string_view message_catalog::string_at(std::uint32_t table, std::size_t i) const {
  const std::uint32_t length = word_at(mo_, table + 8 * i, big_endian_);
  const std::uint32_t at = word_at(mo_, table + 8 * i + 4, big_endian_);
  return mo_.substr(at, length);
}

std::string_view message_catalog::original(std::size_t i) const { return string_at(originals_, i); }
std::string_view message_catalog::translation(std::size_t i) const { return string_at(translations_, i); }

std::optional<std::size_t> message_catalog::index_of(std::string_view english) const {
  std::size_t low = 0;
  std::size_t high = count_;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const std::string_view key = first_part(original(mid));
    if (key < english) {
      low = mid + 1;
    } else if (english < key) {
      high = mid;
    } else {
      // An empty translation is an untranslated entry; the empty original
      // is the catalog's header, no message.
      if (english.empty() || translation(mid).empty()) return std::nullopt;
      return mid;
    }
  }
  return std::nullopt;
}

const char* message_catalog::find(std::string_view english) const {
  const auto i = index_of(english);
  return i ? translation(*i).data() : nullptr;
}

const char* message_catalog::find_plural(std::string_view singular, std::uint64_t count) const {
  const auto i = index_of(singular);
  if (!i) return nullptr;
  const std::string_view forms = translation(*i);
  if (count == 1) return forms.data();
  const std::size_t end_of_first = forms.find('\0');
  // An entry with one form only serves every count.
  return end_of_first == std::string_view::npos ? forms.data() : forms.data() + end_of_first + 1;
}

}  // namespace scen

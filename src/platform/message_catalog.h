// A translators' catalog in the compiled (.mo) layout, read in place: the
// programs carry their catalogs compiled in, where no gettext is there to
// load one (Windows) or none is installed beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace scen {

class message_catalog {
 public:
  message_catalog() = default;
  // Reads `mo`, which must outlive the catalog. A damaged or foreign
  // catalog is read as an empty one: every message stays English.
  explicit message_catalog(std::string_view mo);

  // The translation of `english`, or nullptr when the catalog has none.
  const char* find(std::string_view english) const;
  // The translation for `count` of a message with a plural (the plural rule
  // of both our languages: one form for 1, the other for every other count).
  const char* find_plural(std::string_view singular, std::uint64_t count) const;

  // Every entry in the catalog's order, for the checks of its translations:
  // the original (singular, NUL, plural for a plural entry) and the
  // translation (forms separated by NUL).
  std::size_t size() const { return count_; }
  std::string_view original(std::size_t i) const;
  std::string_view translation(std::size_t i) const;

 private:
  std::string_view string_at(std::uint32_t table, std::size_t i) const;
  std::optional<std::size_t> index_of(std::string_view english) const;

  std::string_view mo_;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
  bool big_endian_ = false;
};

}  // namespace scen

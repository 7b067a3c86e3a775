/*
 * Holds a source as Windows-1252 bytes with an index of line starts and the offsets of characters
 * the code page lacks. It converts between protocol positions and byte offsets, and between paths
 * and file URIs. Every change to the bytes goes through sostituisci or modifica, each ending in
 * indicizza, so lookups read an index of the current bytes.
 */
#include "lsp/documento.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "platform/path_text.h"

namespace scen::tool::lsp {

void testo_sorgente::sostituisci(std::string_view utf8) {
  // Cleared first so only the new text's characters are listed.
  estranei_.clear();
  byte_ = byte_1252_da_utf8(utf8, &estranei_);
  indicizza();
}

void testo_sorgente::modifica(posizione da, posizione a, std::string_view utf8) {
  // Both offsets are taken on the old text, before any byte moves.
  std::size_t inizio = offset(da);
  std::size_t fine = offset(a);
  if (fine < inizio) std::swap(inizio, fine);
  std::vector<carattere_estraneo> nuovi;
  const std::string inserito = byte_1252_da_utf8(utf8, &nuovi);
  // Replacing bytes 10 to 14 with 6 bytes gives +2: an entry at 20 moves to 22, one at 12 goes
  // with the replaced bytes, and a new one at 3 of the insert lands at 13.
  const std::ptrdiff_t spostamento =
      static_cast<std::ptrdiff_t>(inserito.size()) - static_cast<std::ptrdiff_t>(fine - inizio);
  std::vector<carattere_estraneo> estranei;
  for (const carattere_estraneo& e : estranei_) {
    if (e.offset < inizio) estranei.push_back(e);
  }
  for (carattere_estraneo e : nuovi) {
    e.offset += inizio;
    estranei.push_back(e);
  }
  for (carattere_estraneo e : estranei_) {
    if (e.offset >= fine) {
      e.offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.offset) + spostamento);
      estranei.push_back(e);
    }
  }
  // Done only after the offsets above were read through the old line index.
  byte_.replace(inizio, fine - inizio, inserito);
  estranei_ = std::move(estranei);
  indicizza();
}

void testo_sorgente::indicizza() {
  inizi_.assign(1, 0);
  for (std::size_t i = 0; i < byte_.size(); ++i) {
    // CR LF ends one line, and a lone CR or LF each ends one too: for "a\r\nb\nc" the starts are
    // 0, 3 and 5.
    if (byte_[i] == '\r' && i + 1 < byte_.size() && byte_[i + 1] == '\n') ++i;
    if (byte_[i] == '\r' || byte_[i] == '\n') inizi_.push_back(i + 1);
  }
}

std::string_view testo_sorgente::riga(std::size_t n) const {
  if (n >= inizi_.size()) return {};
  const std::size_t inizio = inizi_[n];
  std::size_t fine = n + 1 < inizi_.size() ? inizi_[n + 1] : byte_.size();
  while (fine > inizio && (byte_[fine - 1] == '\n' || byte_[fine - 1] == '\r')) --fine;
  return std::string_view(byte_).substr(inizio, fine - inizio);
}

std::size_t testo_sorgente::offset(posizione p) const {
  if (p.riga < 0) return 0;
  if (static_cast<std::size_t>(p.riga) >= inizi_.size()) return byte_.size();
  const std::size_t n = static_cast<std::size_t>(p.riga);
  const std::size_t lunga = riga(n).size();
  // A negative character counts as 0, and one past the line's content stops at its end, never
  // inside the line end.
  return inizi_[n] + std::min(static_cast<std::size_t>(std::max<std::int64_t>(p.carattere, 0)), lunga);
}

posizione testo_sorgente::posizione_di(std::size_t offset) const {
  offset = std::min(offset, byte_.size());
  const auto dopo = std::upper_bound(inizi_.begin(), inizi_.end(), offset);
  const auto n = static_cast<std::size_t>(dopo - inizi_.begin()) - 1;
  return {static_cast<std::int64_t>(n), static_cast<std::int64_t>(offset - inizi_[n])};
}

std::vector<std::pair<posizione, char32_t>> testo_sorgente::estranei() const {
  std::vector<std::pair<posizione, char32_t>> out;
  out.reserve(estranei_.size());
  for (const carattere_estraneo& e : estranei_) out.emplace_back(posizione_di(e.offset), e.codice);
  return out;
}

namespace {

int cifra_esadecimale(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::filesystem::path> percorso_da_uri(std::string_view uri) {
  constexpr std::string_view schema = "file://";
  if (uri.size() < schema.size() || !std::equal(schema.begin(), schema.end(), uri.begin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
      }))
    return std::nullopt;
  uri.remove_prefix(schema.size());
  // "file://host/share/x" names a share; "file:///x" a local path.
  const bool locale = uri.starts_with('/');
  std::string testo;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // Decoding follows the host check; a % not followed by two hex digits stays as it is, while
    // "%20" becomes a space.
    if (uri[i] == '%' && i + 2 < uri.size()) {
      const int alta = cifra_esadecimale(uri[i + 1]), bassa = cifra_esadecimale(uri[i + 2]);
      if (alta >= 0 && bassa >= 0) {
        testo.push_back(static_cast<char>(alta * 16 + bassa));
        i += 2;
        continue;
      }
    }
    testo.push_back(uri[i]);
  }
#ifdef _WIN32
  // "/c:/x" is the drive path "c:/x"; a host is a UNC share.
  if (locale && testo.size() >= 3 && testo[2] == ':') testo.erase(0, 1);
  if (!locale) testo = "//" + testo;
#else
  // Outside Windows a share cannot be named, so a URI with a host gives nothing.
  if (!locale) return std::nullopt;
#endif
  return path_from_utf8(testo);
}

std::string uri_da_percorso(const std::filesystem::path& p) {
  // Normalised first so "." and ".." parts do not reach the URI.
  std::string testo = utf8_of(p.lexically_normal());
#ifdef _WIN32
  std::replace(testo.begin(), testo.end(), '\\', '/');
  // Prepended, not inserted: GCC 12 warns of an overlap in insert(0, ...).
  if (testo.size() >= 2 && testo[1] == ':') testo = "/" + testo;
#endif
  std::string uri = "file://";
  for (const char ch : testo) {
    const auto c = static_cast<unsigned char>(ch);
    // Every other byte, each byte of a multibyte UTF-8 letter included, is written as %XX in
    // upper-case hex.
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri.push_back(ch);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri;
}

}  // namespace scen::tool::lsp

/*
 * Reads and writes framed protocol messages. leggi_messaggio pulls header lines one at a time,
 * picks out Content-Length by a case-blind, blank-trimmed name match, then reads exactly that many
 * body bytes. For an oversized message it drops those bytes instead, so the stream stays on a
 * message boundary. No state is kept between calls: the stream's position is all one read leaves
 * for the next.
 */
#include "lsp/canale.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>
#include <string_view>

namespace scen::tool::lsp {
namespace {

// One header line, CR LF or LF ended; nothing at the end of the stream.
// A line longer than any header is cut short and the rest dropped.
std::optional<std::string> riga_intestazione(std::istream& in) {
  // Bounds the memory a header line that never ends can take; bytes past 8192 are still read, then
  // dropped, so the stream reaches the line end.
  constexpr std::size_t lunghezza_massima = 8192;
  std::string riga;
  int c = 0;
  bool letto = false;
  while ((c = in.get()) != std::char_traits<char>::eof()) {
    letto = true;
    if (c == '\n') break;
    if (riga.size() < lunghezza_massima) riga.push_back(static_cast<char>(c));
  }
  // Only a stream that gave no byte counts as ended; a last line with no newline is still
  // returned.
  if (!letto) return std::nullopt;
  if (!riga.empty() && riga.back() == '\r') riga.pop_back();
  return riga;
}

bool uguali_senza_maiuscole(std::string_view a, std::string_view b) {
  // The casts keep bytes above 127, negative as char, within what tolower accepts.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view senza_spazi(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Drops `n` bytes of the stream; false when it ended first.
bool salta(std::istream& in, std::size_t n) {
  char blocco[65536];
  while (n > 0) {
    const auto parte = static_cast<std::streamsize>(std::min(n, sizeof blocco));
    in.read(blocco, parte);
    if (in.gcount() != parte) return false;
    n -= static_cast<std::size_t>(parte);
  }
  return true;
}

}  // namespace

messaggio_letto leggi_messaggio(std::istream& in, std::size_t massimo) {
  messaggio_letto m;
  std::optional<std::size_t> lunghezza;
  bool intestazione_vista = false;
  bool lunghezza_errata = false;
  // Blank lines before a header block are no block at all.
  for (;;) {
    const std::optional<std::string> riga = riga_intestazione(in);
    if (!riga) {
      // A stream that ends before any header line is a plain end, the default stato::fine; ending
      // after one is a broken block.
      if (intestazione_vista) {
        m.esito = messaggio_letto::stato::intestazione_errata;
        m.motivo = "the stream ended inside a header block";
      }
      return m;
    }
    if (riga->empty()) {
      if (intestazione_vista) break;
      continue;
    }
    intestazione_vista = true;
    const std::size_t due_punti = riga->find(':');
    // Lines with no colon and other headers are skipped; with several Content-Length lines the
    // last valid one wins, whatever bad ones stand beside it.
    if (due_punti == std::string::npos) continue;
    if (!uguali_senza_maiuscole(senza_spazi(std::string_view(*riga).substr(0, due_punti)), "Content-Length")) continue;
    const std::string_view valore = senza_spazi(std::string_view(*riga).substr(due_punti + 1));
    std::size_t n = 0;
    const auto [fine, errore] = std::from_chars(valore.data(), valore.data() + valore.size(), n);
    // from_chars into an unsigned size_t rejects a sign and the end check rejects trailing bytes,
    // so "12abc" or "-5" is no length.
    if (errore != std::errc() || fine != valore.data() + valore.size() || valore.empty()) {
      lunghezza_errata = true;
    } else {
      lunghezza = n;
    }
  }
  if (!lunghezza) {
    m.esito = messaggio_letto::stato::intestazione_errata;
    m.motivo = lunghezza_errata ? "the Content-Length header is not a number of bytes"
                                : "the header block has no Content-Length";
    return m;
  }
  if (*lunghezza > massimo) {
    m.esito = messaggio_letto::stato::troppo_grande;
    m.motivo = fmt::format("a message of {} bytes is larger than the {} bytes the server reads", *lunghezza, massimo);
    // Skipping keeps the next call at the next header; if the stream ends inside the body the
    // result turns to stato::fine, keeping the reason.
    if (!salta(in, *lunghezza)) m.esito = messaggio_letto::stato::fine;
    return m;
  }
  m.corpo.resize(*lunghezza);
  in.read(m.corpo.data(), static_cast<std::streamsize>(*lunghezza));
  if (static_cast<std::size_t>(in.gcount()) != *lunghezza) {
    m.esito = messaggio_letto::stato::fine;
    // A body cut short is dropped whole and reads as the end of the stream.
    m.corpo.clear();
    return m;
  }
  m.esito = messaggio_letto::stato::ok;
  return m;
}

bool scrivi_messaggio(std::ostream& out, const std::string& json) {
  // json.size() counts bytes, which is what Content-Length measures.
  out << "Content-Length: " << json.size() << "\r\n\r\n" << json;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace scen::tool::lsp

/*
 * `lettore_campi` reads a source as a stream of comma-separated fields. It tracks the line, the
 * 1-based column and the byte offset of each field. A line end closes a field the way a comma
 * does, and blank lines and line ends before a field are skipped, so a field can come from a later
 * line. Every field read is recorded in `campi_`, and quoted-text oddities are recorded in
 * `eventi_`. A number that is malformed or out of range throws `guasto_campo` with the field's
 * place and text.
 */
#include "compiler/lettore.h"

#include <fmt/format.h>

#include <limits>

#include "model/accesso.h"
#include "model/testo.h"
#include "model/testo_tradotto.h"

namespace scen {
namespace {

bool vuoto(char c) { return c == ' ' || c == '\t'; }
bool fine_riga(char c) { return c == '\r' || c == '\n'; }
bool cifra(char c) { return c >= '0' && c <= '9'; }

std::string nome_di(const char* campo) { return cp1252::tr(campo ? campo : mark_tr("a value")); }

}  // namespace

// Throws only if the source is already used up when a field is asked for. The place it reports is
// the current position, with the column counted from 1.
void lettore_campi::controlla_non_finito(const char* campo) const {
  if (!fine_file()) return;
  const campo_letto dove{riga_, static_cast<std::int32_t>(pos_ - inizio_riga_) + 1, pos_, pos_};
  throw guasto_campo(cp1252::trf("the source ends where {} was expected", nome_di(campo)), dove, {});
}

// Must be called with `pos_` on a CR or LF. `riga_` and `inizio_riga_` change only here, so
// columns stay correct after any kind of line end.
void lettore_campi::consuma_fine_riga() {
  // CR LF counts as one line end, like a lone CR or a lone LF.
  if (byte_[pos_] == '\r' && pos_ + 1 < byte_.size() && byte_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++riga_;
  inizio_riga_ = pos_;
}

void lettore_campi::salta_vuoti() {
  while (!fine_file() && vuoto(byte_[pos_])) ++pos_;
}

// Blanks and line ends alike, so the next field may start on a later line.
void lettore_campi::salta_vuoti_e_fine_riga() {
  while (!fine_file()) {
    if (vuoto(byte_[pos_])) {
      ++pos_;
    } else if (fine_riga(byte_[pos_])) {
      consuma_fine_riga();
    } else {
      break;
    }
  }
}

// The comma or line end that ends a field goes with it.
void lettore_campi::consuma_separatore() {
  // At the end of the source there is no separator to consume.
  if (fine_file()) return;
  if (byte_[pos_] == ',') {
    ++pos_;
  } else if (fine_riga(byte_[pos_])) {
    consuma_fine_riga();
  }
}

// Records which line the field starts on, after the blanks and line ends before it were skipped.
campo_letto lettore_campi::inizia_campo() {
  riga_campo_ = riga_;
  return {riga_, static_cast<std::int32_t>(pos_ - inizio_riga_) + 1, pos_, pos_};
}

// Moves to the start of line `riga` + 1, or to the end of the source.
void lettore_campi::salta_oltre_riga(std::int32_t riga) {
  while (!fine_file() && riga_ <= riga) {
    if (fine_riga(byte_[pos_])) {
      consuma_fine_riga();
    } else {
      ++pos_;
    }
  }
}

// The check comes before the skip. A source that is already at its end throws, while one where
// only blanks or line ends remain records an empty field at its end and returns `nullopt`. Callers
// then give an empty text or 0.
std::optional<campo_letto> lettore_campi::apri_campo(const char* campo) {
  controlla_non_finito(campo);
  salta_vuoti_e_fine_riga();
  campo_letto dove = inizia_campo();
  dove.nome = campo;
  if (!fine_file()) return dove;
  campi_.push_back(dove);
  return std::nullopt;
}

std::string lettore_campi::leggi_testo(const char* campo) {
  std::optional<campo_letto> aperto = apri_campo(campo);
  if (!aperto) return {};
  campo_letto& dove = *aperto;

  // A quoted text runs to the next quote even across line ends, and the quotes themselves are not
  // part of the text.
  if (byte_[pos_] == '"') {
    ++pos_;
    const std::size_t inizio = pos_;
    bool a_capo = false;
    while (!fine_file() && byte_[pos_] != '"') {
      if (fine_riga(byte_[pos_])) {
        consuma_fine_riga();  // a quoted text may span lines; keep counting them
        a_capo = true;
      } else {
        ++pos_;
      }
    }
    std::string testo(byte_.substr(inizio, pos_ - inizio));
    dove.fine = pos_;
    // Reaching the end of the source means the closing quote never came, so the text holds the
    // rest of the source.
    const bool chiuso = !fine_file();
    if (chiuso) ++pos_;  // the closing quote
    if (!chiuso) {
      eventi_.push_back({evento_virgolette::tipo::non_chiuso, dove, {}});
    } else if (a_capo) {
      eventi_.push_back({evento_virgolette::tipo::su_piu_righe, dove, {}});
    }
    // Whatever follows the closing quote up to the separator is not part of the field.
    salta_vuoti();
    const campo_letto coda{riga_, static_cast<std::int32_t>(pos_ - inizio_riga_) + 1, pos_, pos_};
    while (!fine_file() && byte_[pos_] != ',' && !fine_riga(byte_[pos_])) ++pos_;
    // The tail is trimmed of trailing blanks, so a finding is raised only when something other
    // than blanks follows the closing quote.
    std::size_t fine_coda = pos_;
    while (fine_coda > coda.inizio && vuoto(byte_[fine_coda - 1])) --fine_coda;
    if (fine_coda > coda.inizio) {
      eventi_.push_back(
          {evento_virgolette::tipo::coda_ignorata, dove, {coda.riga, coda.colonna, coda.inizio, fine_coda}});
    }
    consuma_separatore();
    campi_.push_back(dove);
    return testo;
  }

  // An unquoted text runs to a comma or line end and is trimmed of trailing blanks. Blanks inside
  // it are kept.
  const std::size_t inizio = pos_;
  while (!fine_file() && byte_[pos_] != ',' && !fine_riga(byte_[pos_])) ++pos_;
  std::size_t fine = pos_;
  while (fine > inizio && vuoto(byte_[fine - 1])) --fine;
  dove.fine = fine;
  consuma_separatore();
  campi_.push_back(dove);
  return std::string(byte_.substr(inizio, fine - inizio));
}

std::int64_t lettore_campi::leggi_numero(const char* nome) {
  std::optional<campo_letto> aperto = apri_campo(nome);
  if (!aperto) return 0;
  campo_letto& dove = *aperto;
  // A comma right at the start is an empty field, read as 0. At a line end no such empty field can
  // occur, because `apri_campo` has already skipped on to the next line.
  if (byte_[pos_] == ',') {  // an empty field
    ++pos_;
    campi_.push_back(dove);
    return 0;
  }

  const std::size_t inizio = pos_;
  while (!fine_file() && byte_[pos_] != ',' && !vuoto(byte_[pos_]) && !fine_riga(byte_[pos_])) ++pos_;
  const std::string_view campo = byte_.substr(inizio, pos_ - inizio);
  dove.fine = pos_;
  campi_.push_back(dove);
  // Blanks after a number, then the comma or line end that closes it: "12 ," is one field.
  salta_vuoti();
  consuma_separatore();

  const auto non_numero = [&] {
    return guasto_campo(cp1252::trf("expected a whole number for {}, found \"{}\"", nome_di(nome), campo), dove,
                        std::string(campo));
  };
  std::size_t i = 0;
  bool negativo = false;
  if (campo[0] == '+' || campo[0] == '-') {
    negativo = campo[0] == '-';
    i = 1;
  }
  if (i == campo.size()) throw non_numero();
  // Anything beyond the 32-bit range fails later; stop counting well before 64 bits overflow.
  constexpr std::int64_t tetto = std::int64_t{1} << 40;
  std::int64_t valore = 0;
  for (; i < campo.size(); ++i) {
    if (!cifra(campo[i])) throw non_numero();
    if (valore < tetto) valore = valore * 10 + (campo[i] - '0');
  }
  return negativo ? -valore : valore;
}

template <typename T>
T lettore_campi::stretto(std::int64_t v, const char* campo) {
  // The message quotes the field just read, which is always the last one in `campi_`. For example,
  // `leggi_8` on "300" reports "from 0 to 255".
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
    const campo_letto& dove = campi_.back();
    const std::string testo(byte_.substr(dove.inizio, dove.fine - dove.inizio));
    throw guasto_campo(cp1252::trf("expected a whole number from {} to {} for {}, found \"{}\"",
                                   std::int64_t{std::numeric_limits<T>::min()},
                                   std::int64_t{std::numeric_limits<T>::max()}, nome_di(campo), testo),
                       dove, testo);
  }
  return static_cast<T>(v);
}

std::int32_t lettore_campi::leggi_32(const char* campo) { return stretto<std::int32_t>(leggi_numero(campo), campo); }
std::int16_t lettore_campi::leggi_16(const char* campo) { return stretto<std::int16_t>(leggi_numero(campo), campo); }
std::uint8_t lettore_campi::leggi_8(const char* campo) { return stretto<std::uint8_t>(leggi_numero(campo), campo); }

bool contiene(std::string_view testo, std::string_view parola) { return testo.find(parola) != std::string_view::npos; }

// Both sides are lower-cased, so "Lunghezza Percorso" contains "lunghezza".
bool contiene_senza_maiuscole(std::string_view testo, std::string_view parola) {
  return minuscole(testo).find(minuscole(parola)) != std::string::npos;
}

}  // namespace scen

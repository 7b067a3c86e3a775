/*
 * Holds the fixed table of error codes with their English message templates and whether each
 * carries a position, and turns a code plus a position into text. Lookup is a linear scan of the
 * table. messaggio_errore fills the template as it stands, while testo_errore first passes the
 * template through the Windows-1252 translation catalog and then fills it. Codes absent from the
 * table, such as 14 or 23, get a generic unknown-code text instead of failing.
 */
#include "model/codici_errore.h"

#include <fmt/format.h>

#include <array>

#include "model/testo_tradotto.h"

namespace scen {
namespace {

// The bool is true exactly for the templates that hold a {pos} placeholder, and each of those
// holds it once.
constexpr std::array<voce_errore, 26> errori{{
    {1, mark_tr("route length is above 1000000 m"), false},
    {2, mark_tr("a kilometric zone's start or progressive is not a multiple of 50 m"), false},
    {3, mark_tr("cab-signal repetition start is not a multiple of 50 m"), false},
    {4, mark_tr("cab-signal repetition end is not a multiple of 50 m"), false},
    {5, mark_tr("cab-signal repetition key names neither 4 nor 9 codes"), false},
    {6, mark_tr("indication board at {pos} m stands on a cell that already holds an object"), true},
    {7, mark_tr("code line at {pos} m stands on a cell that already holds an object"), true},
    {8, mark_tr("station position {pos} m is not a multiple of 50 m"), true},
    {9, mark_tr("station at {pos} m has a length that is not a multiple of 100 m"), true},
    {10, mark_tr("the station table is full (stations meet the indication board texts)"), false},
    {11, mark_tr("no free cell for a code point before the signal at {pos} m ahead of a slowdown warning board"), true},
    {12, mark_tr("no free cell for an approach code point of the slowdown starting near {pos} m"), true},
    {13, mark_tr("no free cell for a code point near {pos} m along or after a slowdown"), true},
    {15, mark_tr("position {pos} m is too close to the end of the track (100 m before it, 800 m for a station)"), true},
    {16, mark_tr("signal at {pos} m stands on a cell that already holds an object"), true},
    {17, mark_tr("slowdown at {pos} m: its warning board falls on a cell that already holds an object"), true},
    {18, mark_tr("slowdown at {pos} m: its start falls on a cell that already holds an object"), true},
    {19, mark_tr("slowdown at {pos} m: its end falls on a cell that already holds an object"), true},
    {20, mark_tr("slowdown at {pos} m: the four cells before its warning board are not free"), true},
    {21, mark_tr("maximum-speed board at {pos} m stands on a cell that already holds an object"), true},
    {22, mark_tr("station at {pos} m starts less than 350 m after the end of the previous station"), true},
    {24, mark_tr("a station's zone ends at 100 m or before, so its end marker would fall on cell 1 or before"), false},
    {25,
     mark_tr(
         "run-time failure: a value outside the model or its field, an unreadable number, or a read past the end of a "
         "source"),
     false},
    {101, mark_tr("route source not found"), false},
    {102, mark_tr("the route source has no \"[generale]\" line before its last field"), false},
    {103, mark_tr("curve key without a digit 1 to 6, or the plan view passes metre 1000000"), false},
}};

}  // namespace

std::span<const voce_errore> tabella_errori() { return errori; }

// Linear scan; returns the address of the static entry, which lives for the whole program, or
// nullptr when no code matches.
const voce_errore* cerca_errore(std::int32_t codice) {
  for (const auto& e : errori) {
    if (e.codice == codice) return &e;
  }
  return nullptr;
}

std::string messaggio_errore(std::int32_t codice, std::int32_t posizione) {
  const voce_errore* e = cerca_errore(codice);
  if (e == nullptr) return fmt::format("unknown error code {}", codice);
  std::string testo(e->messaggio);
  // Only the first {pos} is replaced, 5 being its length: code 8 with 36725 gives "station
  // position 36725 m is not a multiple of 50 m". Codes without the placeholder ignore posizione.
  const auto at = testo.find("{pos}");
  if (at != std::string::npos) testo.replace(at, 5, std::to_string(posizione));
  return testo;
}

std::string testo_errore(std::int32_t codice, std::int32_t posizione) {
  const voce_errore* e = cerca_errore(codice);
  if (e == nullptr) return cp1252::trf("unknown error code {}", codice);
  // The table's texts are marked for the catalog where they stand.
  std::string testo = cp1252::tr(std::string(e->messaggio).c_str());
  // Substitution follows translation, so the catalog is looked up by the unfilled template; a
  // translation that drops {pos} leaves the position out.
  const auto at = testo.find("{pos}");
  if (at != std::string::npos) testo.replace(at, 5, std::to_string(posizione));
  return testo;
}

}  // namespace scen

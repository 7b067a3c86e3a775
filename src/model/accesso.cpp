/*
 * Gives checked access to the model's track cells, station table entries and plan view, and
 * narrows 64-bit values to the widths of their stored fields. Each accessor tests its index
 * against the model before touching it and throws guasto_esecuzione with a translated message
 * instead of reaching outside. The narrowing helpers share one template that throws when a value
 * leaves the target type's range, naming the field so callers can act on it.
 */
#include "model/accesso.h"

#include <fmt/format.h>

#include <limits>

#include "model/testo_tradotto.h"

namespace scen {
namespace {

// Throws while the model has no cell vector yet, so every cell access below fails the same way
// before the track exists.
std::vector<cella>& celle(modello& m) {
  if (!m.percorso) throw guasto_esecuzione(cp1252::tr("the track cells do not exist yet (no route length line)"));
  return *m.percorso;
}

template <typename T>
T adatta(std::int64_t v, const char* campo, const char* tipo) {
  // Both bounds are compared in 64 bits: in_8(300, ...) fails because 255 is the top of uint8_t,
  // and in_16(-40000, ...) fails below -32768.
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
    throw guasto_esecuzione(cp1252::trf("value {} does not fit {} ({})", v, cp1252::tr(campo), cp1252::tr(tipo)),
                            campo);
  }
  return static_cast<T>(v);
}

}  // namespace

cella& cella_di(modello& m, std::int64_t indice) {
  auto& c = celle(m);
  if (indice < 0 || indice >= static_cast<std::int64_t>(c.size())) {
    // Marked as outside the track, with no field name; the range shown ends at size minus one.
    throw guasto_esecuzione(
        cp1252::trf("cell {} is outside the track (0 to {})", indice, static_cast<std::int64_t>(c.size()) - 1), nullptr,
        true);
  }
  return c[static_cast<std::size_t>(indice)];
}

const cella& cella_di(const modello& m, std::int64_t indice) { return cella_di(const_cast<modello&>(m), indice); }

stazione& voce_di(modello& m, std::int64_t indice) {
  if (indice < 0 || indice >= numero_stazioni) {
    throw guasto_esecuzione(cp1252::trf("entry {} is outside the station table (0 to 86)", indice));
  }
  return m.stazioni[static_cast<std::size_t>(indice)];
}

piano& piano_al_metro(modello& m, std::int64_t metro, int coordinata) {
  if (!m.planimetria) throw guasto_esecuzione(cp1252::tr("the plan view does not exist"));
  if (metro < 0 || metro > m.planimetria->ultimo_metro() || coordinata < 0 || coordinata > 1) {
    throw guasto_esecuzione(
        cp1252::trf("metre {} is outside the plan view (0 to {})", metro, m.planimetria->ultimo_metro()));
  }
  return *m.planimetria;
}

std::int16_t in_16(std::int64_t v, const char* campo) {
  return adatta<std::int16_t>(v, campo, mark_tr("16-bit signed"));
}
std::uint8_t in_8(std::int64_t v, const char* campo) {
  return adatta<std::uint8_t>(v, campo, mark_tr("8-bit unsigned"));
}
std::int32_t in_32(std::int64_t v, const char* campo) {
  return adatta<std::int32_t>(v, campo, mark_tr("32-bit signed"));
}

const std::string& in_testo(const std::string& t, const char* campo) {
  // 0xFFFF is the largest length a 16-bit count holds; a text that fits comes back unchanged.
  if (t.size() > 0xFFFF) {
    throw guasto_esecuzione(
        cp1252::trf("a text of {} bytes does not fit {} (at most 65535 bytes)", t.size(), cp1252::tr(campo)), campo);
  }
  return t;
}

}  // namespace scen

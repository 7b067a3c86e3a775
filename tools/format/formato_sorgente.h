// The canonical layout of a route or train source: what `scenario-tool fmt`
// writes, and what an editor may apply to a buffer. Only blanks and line ends
// change: every line ends with CR LF, blank lines go, the blanks around each
// comma are those of the embedded sources (the columns of each key's line as
// the program writes them), and every other byte, Windows-1252 letters
// included, stays as it is.
//
// A source that cannot be read as fields (a value that is no number where
// the compile reads one, a quoted text left open or running over a line end,
// no "[generale]" in a route source) is left as it is, with the reason; so is
// one whose fields, read again by the compiler's own reader after the
// layout, would not be the same fields in the same order, and, when the
// other source of the pair is given, one lint finds an error in. Formatting
// a formatted text changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scen::tool {

enum class tipo_sorgente : std::uint8_t { linea, treno };

// The kind a file's name gives, letter case aside: "..._linea.txt" a route
// source, "...-.txt" a train source; nothing for any other name.
std::optional<tipo_sorgente> tipo_da_nome(std::string_view nome_file);
// The kind the text shows by its keys and section headers, as compile and
// lint judge a pair given the wrong way round (both sources open with
// "[generale]", so the header alone tells nothing); nothing when unclear.
std::optional<tipo_sorgente> tipo_da_testo(std::string_view byte);
// The name first, then the text.
std::optional<tipo_sorgente> tipo_di(std::string_view nome_file, std::string_view byte);

struct esito_formato {
  // The formatted bytes; when refused, the input as it is.
  std::string testo;
  bool cambiato = false;
  // Why the source is left as it is, in the author's terms ("line 12: ...").
  std::optional<std::string> rifiuto;
};

// With `altra`, the other source of the pair, the pair is first checked as
// lint checks it, and a source with an error of its own is left as it is.
esito_formato formatta_sorgente(std::string_view byte, tipo_sorgente tipo,
                                std::optional<std::string_view> altra = std::nullopt);

// The first line (from 1) where two texts differ, their line ends counted as
// part of the line; nothing when they are the same bytes.
std::optional<std::int32_t> prima_riga_diversa(std::string_view prima, std::string_view dopo);

}  // namespace scen::tool

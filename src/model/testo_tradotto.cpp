/*
 * Converts UTF-8 text to Windows-1252 bytes. in_1252 decodes the sequence that each lead byte
 * starts, and byte_di maps the resulting code point to its byte, with "?" for a character outside
 * the code page. Malformed or stray bytes are copied unchanged.
 */
#include "model/testo_tradotto.h"

#include <array>
#include <utility>

namespace scen {
namespace {

// The code page's bytes 0x80 to 0x9F that stand for characters outside Latin-1.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> speciali{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
    {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
    {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
    {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

char byte_di(char32_t c) {
  // Code points below 0x80, and those from 0xA0 to 0xFF, keep their value as the byte. For
  // example, U+00E9 gives the byte 0xE9. Any other code point is looked up in speciali.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (const auto& [carattere, b] : speciali) {
    if (carattere == c) return static_cast<char>(b);
  }
  return '?';
}

}  // namespace

std::string in_1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone fixes the sequence length, and 0xC0, 0xC1 and 0xF5 upward count as
    // single bytes. For example, 0xC3 0xA9 has length 2: c starts at 0x03, then (0x03 << 6) | 0x29
    // gives 0xE9.
    const std::size_t n = b0 >= 0xC2 && b0 <= 0xDF   ? 2
                          : b0 >= 0xE0 && b0 <= 0xEF ? 3
                          : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                     : 1;
    bool sequenza = n > 1 && i + n <= utf8.size();
    char32_t c = n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t j = 1; sequenza && j < n; ++j) {
      const auto b = static_cast<unsigned char>(utf8[i + j]);
      sequenza = (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    // A sequence cut off by the end of the text, or holding a byte that is not a continuation
    // byte, copies only its lead byte. Decoding then resumes at the next byte.
    if (!sequenza) {
      out += utf8[i++];
      continue;
    }
    out += byte_di(c);
    i += n;
  }
  return out;
}

}  // namespace scen

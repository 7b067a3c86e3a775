# Writes the file INPUT as a C++ source OUTPUT whose function FUNCTION (in
# namespace scen) returns its bytes as a std::string_view.
file(READ ${INPUT} hex HEX)
# 32 bytes to a line, each byte as 0x.., for every compiler's line limits.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
       "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Made at build time; do not edit.\n#include <string_view>\n\nnamespace scen {\n\n"
     "std::string_view ${FUNCTION}() {\n  static const unsigned char bytes[] = {\n${bytes}0};\n"
     "  return {reinterpret_cast<const char*>(bytes), sizeof bytes - 1};\n}\n\n}  // namespace scen\n")

# Turns a file into a C++ source holding its bytes as one string literal, which compilers read
# far faster than a list of numbers. Run at build time:
#   cmake -DINPUT=font.ttf -DOUTPUT=Font.cpp -DSYMBOL=kEmbeddedFont -P EmbedFile.cmake
# The source defines qb::SYMBOL (bytes) and qb::SYMBOLSize (length, without the literal's NUL).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
# 64 bytes to a line, then every byte as \xNN.
string(REPEAT "[0-9a-f]" 128 line)
string(REGEX REPLACE "(${line})" "\\1\"\n\"" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/EmbedFile.cmake; do not edit.\n"
  "#include <cstddef>\n"
  "namespace qb {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "alignas(16) const unsigned char ${SYMBOL}[] =\n\"${hex}\";\n"
  "const std::size_t ${SYMBOL}Size = ${bytes};\n"
  "}  // namespace qb\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# Writes OUT, a C++ source defining one byte array per file: FILES is a '|'-separated list
# of "symbol=path" pairs; each gives `extern const unsigned char symbol[]` and
# `extern const int symbol_size`. Run with cmake -P.
set(_text "// Generated from the files in resources/; do not edit.\n")
string(REPLACE "|" ";" _pairs "${FILES}")
foreach(_pair IN LISTS _pairs)
  string(REPLACE "=" ";" _parts "${_pair}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _path)
  file(READ "${_path}" _hex HEX)
  string(LENGTH "${_hex}" _len)
  math(EXPR _size "${_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(APPEND _text "extern const unsigned char ${_name}[] = {${_bytes}};\n")
  string(APPEND _text "extern const int ${_name}_size = ${_size};\n")
endforeach()
file(WRITE "${OUT}" "${_text}")

# Writes OUT: the module-definition file IN followed by the exported symbols of the address
# book's classes QrvAddressBook and QrvXMLAddrBook (members, static members, vtables and type
# information) found in LIBRARY by NM, the way the Linux module's version script exports
# them. Run with cmake -P.
file(READ "${IN}" _text)
execute_process(COMMAND "${NM}" --defined-only -g "${LIBRARY}"
  OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" _lines "${_symbols}")
set(_exports)
foreach(_line IN LISTS _lines)
  # "00000000 T __ZN14QrvXMLAddrBookC2Ev": 32-bit names carry one extra leading underscore.
  if(_line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) _(_Z(N|NK|TV|TI|TS)14Qrv(AddressBook|XMLAddrBook)[^ ]*)$")
    set(_name "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 MATCHES "^[TtW]$")
      list(APPEND _exports "  ${_name}")
    else()
      list(APPEND _exports "  ${_name} DATA")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES _exports)
list(SORT _exports)
list(JOIN _exports "\n" _joined)
file(WRITE "${OUT}" "${_text}${_joined}\n")

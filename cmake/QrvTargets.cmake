# One static library per subsystem: every .cpp below src/<dir>/ belongs to qrv_<dir>. The
# subsystems are layers, lowest first; each library links only the layer right below it (and
# so, through it, every lower one), never one above. addin and addrbook share a layer and do
# not use each other. A test program links only its own subsystem's library, so a reference
# to a layer above fails to link; tools/check_layers.cmake refuses such an #include before the
# libraries build.
set(QRV_SUBSYSTEMS model platform support analyzers thumbprints capture net addin addrbook host)
set(QRV_LAYER_BELOW_platform model)
set(QRV_LAYER_BELOW_support platform)
set(QRV_LAYER_BELOW_analyzers support)
set(QRV_LAYER_BELOW_thumbprints analyzers)
set(QRV_LAYER_BELOW_capture thumbprints)
set(QRV_LAYER_BELOW_net capture)
set(QRV_LAYER_BELOW_addin net)
set(QRV_LAYER_BELOW_addrbook net)
set(QRV_LAYER_BELOW_host addin addrbook)

# The include check runs before any library is compiled and again whenever a source changes.
file(GLOB_RECURSE _qrv_layer_sources CONFIGURE_DEPENDS
  ${QRV_SOURCE_DIR}/src/*.cpp ${QRV_SOURCE_DIR}/src/*.h ${QRV_SOURCE_DIR}/src/*.inc)
set(_qrv_layer_stamp ${CMAKE_BINARY_DIR}/check_layers.stamp)
add_custom_command(OUTPUT ${_qrv_layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DQRV_SOURCE_DIR=${QRV_SOURCE_DIR}
    "-DQRV_LAYERS=model:platform:support:analyzers:thumbprints:capture:net:addin,addrbook:host:apps"
    -DSTAMP=${_qrv_layer_stamp} -P ${QRV_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${_qrv_layer_sources} ${QRV_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking that includes run down the layers" VERBATIM)
add_custom_target(qrv_check_layers DEPENDS ${_qrv_layer_stamp})

# libcurl, libmicrohttpd and libcrypto are opened with dlopen when first used
# (src/net/NetLibraries.h), so that start-up does not pay for their relocation: only their
# headers are used at build time, nothing of the program links them.
add_library(qrv_net_headers INTERFACE)
if(NOT WIN32)
  foreach(_lib CURL::libcurl PkgConfig::MHD OpenSSL::Crypto)
    get_target_property(_dirs ${_lib} INTERFACE_INCLUDE_DIRECTORIES)
    if(_dirs)
      target_include_directories(qrv_net_headers SYSTEM INTERFACE ${_dirs})
    endif()
  endforeach()
endif()

# The libraries every subsystem may use, by platform. On Windows these are the system's own
# import libraries (code pages, XmlLite, WinInet, bcrypt, the registry, COM, the shell).
if(WIN32)
  # mingw-w64 has XmlLite's header but no import library: one is made from cmake/xmllite.def.
  set(_xmllite_lib ${CMAKE_BINARY_DIR}/libxmllite.a)
  add_custom_command(OUTPUT ${_xmllite_lib}
    COMMAND i686-w64-mingw32-dlltool -k -d ${QRV_SOURCE_DIR}/cmake/xmllite.def -l ${_xmllite_lib}
    DEPENDS ${QRV_SOURCE_DIR}/cmake/xmllite.def VERBATIM)
  add_custom_target(qrv_xmllite_implib DEPENDS ${_xmllite_lib})
  add_library(qrv_xmllite INTERFACE)
  target_link_libraries(qrv_xmllite INTERFACE ${_xmllite_lib})
  add_dependencies(qrv_xmllite qrv_xmllite_implib)
  set(QRV_PLATFORM_LIBS ZLIB::ZLIB Threads::Threads qrv_xmllite wininet bcrypt dbghelp shell32
    ole32 oleaut32 uuid advapi32 shlwapi ws2_32 crypt32)
else()
  set(QRV_PLATFORM_LIBS ZLIB::ZLIB EXPAT::EXPAT qrv_net_headers PkgConfig::PCRE2 PkgConfig::GSF
    Threads::Threads ${CMAKE_DL_LIBS})
endif()

# The sources of a subsystem for this build: everything below src/<dir>/ but the other
# platform's folder (posix/ or windows/).
function(qrv_platform_sources out dir)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(_keep)
  foreach(_src IN LISTS _all)
    if(WIN32 AND _src MATCHES "/posix/")
      continue()
    elseif(NOT WIN32 AND _src MATCHES "/windows/")
      continue()
    endif()
    list(APPEND _keep ${_src})
  endforeach()
  set(${out} ${_keep} PARENT_SCOPE)
endfunction()

function(qrv_subsystem name)
  qrv_platform_sources(_srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT _srcs)
    set(_srcs ${QRV_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qrv_${name} STATIC ${_srcs})
  target_include_directories(qrv_${name} PUBLIC ${QRV_SOURCE_DIR}/src)
  target_compile_definitions(qrv_${name} PUBLIC
    QRV_SOURCE_DIR="${QRV_SOURCE_DIR}" QRV_DATA_DIR="${QRV_SOURCE_DIR}/data")
  foreach(_below IN LISTS QRV_LAYER_BELOW_${name})
    target_link_libraries(qrv_${name} PUBLIC qrv_${_below})
  endforeach()
  target_link_libraries(qrv_${name} PUBLIC ${QRV_PLATFORM_LIBS})
  add_dependencies(qrv_${name} qrv_check_layers)
endfunction()

# The libraries a program needs, from the folders its sources #include ("model/...",
# "thumbprints/..."): each named folder's library, which brings the layers below it.
function(qrv_link_included target)
  set(_libs)
  foreach(_src IN LISTS ARGN)
    file(STRINGS ${_src} _lines REGEX "^#include \"[a-z]+/")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" _dir "${_line}")
      if(_dir IN_LIST QRV_SUBSYSTEMS)
        list(APPEND _libs qrv_${_dir})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _libs)
  target_link_libraries(${target} PRIVATE ${_libs})
endfunction()

# Tests of one subsystem: tests/<dir>/*.cpp make the executable test_<dir>.
# One CTest entry per test case on Linux. Under Wine each process costs about a second, so a
# Windows test program is one entry that runs all its cases; the runner reads GoogleTest's own
# summary, because a program that cannot start can still leave Wine with exit code 0.
function(qrv_add_test_program target)
  if(WIN32)
    # GCC 12 at -O2 reports overlapping copies inside std::string's own inline code where the
    # tests build strings from literals: a false alarm of that compiler, silenced for tests.
    target_compile_options(${target} PRIVATE -Wno-restrict)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
      LABELS windows)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endfunction()

function(qrv_test_dir name)
  qrv_platform_sources(_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  if(NOT _srcs)
    return()
  endif()
  add_executable(test_${name} ${_srcs} ${QRV_SOURCE_DIR}/tests/TestHome.cpp)
  if(TARGET qrv_${name})
    target_link_libraries(test_${name} PRIVATE qrv_${name})
  else()
    # The programs' tests (tests/apps) run the built qrv and link no library.
    target_compile_definitions(test_${name} PRIVATE
      QRV_SOURCE_DIR="${QRV_SOURCE_DIR}" QRV_DATA_DIR="${QRV_SOURCE_DIR}/data")
    if(TARGET qrv)
      add_dependencies(test_${name} qrv)
    endif()
  endif()
  # Tests compare against libcrypto's digests and ciphers: they link it, the program does not.
  # The Windows build has no libcrypto: those comparisons are made by the Linux build.
  if(WIN32)
    target_link_libraries(test_${name} PRIVATE gtest gmock gtest_main)
  else()
    target_link_libraries(test_${name} PRIVATE OpenSSL::Crypto GTest::gtest GTest::gmock
      GTest::gtest_main)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    QRV_TEST_DATA="${QRV_SOURCE_DIR}/tests/data" QRV_SHARED_DIR="${QRV_SHARED_DIR}"
    QRV_SOURCE_DIR="${QRV_SOURCE_DIR}"
    QRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  qrv_add_test_program(test_${name})
endfunction()

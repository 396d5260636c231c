# One static library per subsystem: every .cpp below src/<dir>/ belongs to qrv_<dir>.
# Subsystems call into each other in both directions at link level (support uses the
# model's strings, the model traces through support), so programs and tests link the
# whole set through one rescanned link group: qrv::all.
set(QRV_SUBSYSTEMS platform support model analyzers thumbprints capture net addrbook addin host)

# libcurl, libmicrohttpd and libcrypto are opened with dlopen when first used
# (src/net/NetLibraries.h), so that start-up does not pay for their relocation: only their
# headers are used at build time, nothing of the program links them.
add_library(qrv_net_headers INTERFACE)
foreach(_lib CURL::libcurl PkgConfig::MHD OpenSSL::Crypto)
  get_target_property(_dirs ${_lib} INTERFACE_INCLUDE_DIRECTORIES)
  if(_dirs)
    target_include_directories(qrv_net_headers SYSTEM INTERFACE ${_dirs})
  endif()
endforeach()

function(qrv_subsystem name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    set(_srcs ${QRV_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qrv_${name} STATIC ${_srcs})
  target_include_directories(qrv_${name} PUBLIC ${QRV_SOURCE_DIR}/src)
  target_compile_definitions(qrv_${name} PUBLIC
    QRV_SOURCE_DIR="${QRV_SOURCE_DIR}" QRV_DATA_DIR="${QRV_SOURCE_DIR}/data")
  target_link_libraries(qrv_${name} PUBLIC
    ZLIB::ZLIB EXPAT::EXPAT qrv_net_headers PkgConfig::PCRE2 PkgConfig::GSF
    Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# Tests of one subsystem: tests/<dir>/*.cpp make the executable test_<dir>.
function(qrv_test_dir name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(test_${name} ${_srcs} ${QRV_SOURCE_DIR}/tests/TestHome.cpp)
  # Tests compare against libcrypto's digests and ciphers: they link it, the program does not.
  target_link_libraries(test_${name} PRIVATE qrv_all OpenSSL::Crypto GTest::gtest GTest::gmock
    GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    QRV_TEST_DATA="${QRV_SOURCE_DIR}/tests/data" QRV_SHARED_DIR="${QRV_SHARED_DIR}"
    QRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

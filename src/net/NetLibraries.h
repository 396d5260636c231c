// The network and reporting libraries, loaded when first used rather than at start-up.
//
// libcurl (the HTTP client) and libmicrohttpd (the report sink) bring a few dozen shared
// libraries with them, and libcrypto (DES of the report identity) is large; linking them
// would make every run of the program pay for their relocation although most runs never
// touch the network or build a report. Instead each library is opened
// with dlopen at the first call of its loader and the functions our code calls are resolved
// with dlsym into a table. Types and constants still come from the libraries' own headers.
//
// Loading happens once per process (thread-safe). When the library or one of its functions
// is missing, the loader returns null and, every time it is asked, the same reason: the
// library's name and the dynamic loader's message. The handle is never closed: the tables
// stay valid for the life of the process.
#pragma once

#include <curl/curl.h>
#include <microhttpd.h>
#include <openssl/des.h>

#include <string>

constexpr const char* kCurlSoname = "libcurl.so.4";
constexpr const char* kMhdSoname = "libmicrohttpd.so.12";
constexpr const char* kCryptoSoname = "libcrypto.so.3";

// The libcurl functions the HTTP client calls. setopt and getinfo are variadic, as declared.
struct CurlApi {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
};

// The libmicrohttpd functions the report sink (and the https test server) call.
struct MhdApi {
  decltype(&::MHD_start_daemon) start_daemon;
  decltype(&::MHD_stop_daemon) stop_daemon;
  decltype(&::MHD_get_daemon_info) get_daemon_info;
  decltype(&::MHD_is_feature_supported) is_feature_supported;
  decltype(&::MHD_lookup_connection_value) lookup_connection_value;
  decltype(&::MHD_get_connection_info) get_connection_info;
  decltype(&::MHD_create_response_from_buffer) create_response_from_buffer;
  decltype(&::MHD_add_response_header) add_response_header;
  decltype(&::MHD_queue_response) queue_response;
  decltype(&::MHD_destroy_response) destroy_response;
};

// The libcrypto functions of the report identity (the block cipher; the key derivation is
// the project's own, net/DesBlock.h). Written out rather than taken with decltype: the
// single-DES declarations are marked deprecated, the types are not.
struct CryptoApi {
  void (*des_set_key_unchecked)(const_DES_cblock* key, DES_key_schedule* schedule);
  void (*des_ecb_encrypt)(const_DES_cblock* input, DES_cblock* output, DES_key_schedule* ks,
                          int enc);
};

// The loaded table, or null with the reason in *error (when error is not null).
const CurlApi* LoadCurl(std::string* error);
const MhdApi* LoadMhd(std::string* error);
const CryptoApi* LoadCrypto(std::string* error);

// Test hook: while a name is set, the loader opens that library instead, at every call and
// without touching the process-wide table (so a missing library can be simulated after the
// real one was loaded); null restores the real library. Not meant to race with loading.
void SetCurlSonameForTest(const char* soname);
void SetMhdSonameForTest(const char* soname);
void SetCryptoSonameForTest(const char* soname);

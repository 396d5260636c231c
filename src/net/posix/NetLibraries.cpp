// Run-time loading of libcurl, libmicrohttpd and libcrypto: dlopen once, dlsym every function we call.
#include "net/NetLibraries.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

// Resolves functions of one opened library into typed slots, keeping the first failure.
class Binder {
 public:
  // The handle is only borrowed and never closed here; soname must outlive the binder because only
  // the pointer is kept.
  Binder(void* handle, const char* soname) : m_handle(handle), m_soname(soname) {}

  template <typename F>
  bool operator()(F& slot, const char* name) {
    dlerror();  // clear any stale message
    void* symbol = dlsym(m_handle, name);
    if (symbol == nullptr) {
      // dlsym may return null without setting an error, hence the fallback message naming the
      // function.
      const char* why = dlerror();
      m_error = std::string("cannot load ") + m_soname + ": " +
                (why != nullptr ? why : std::string("no function ") + name);
      return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
  }
  const std::string& Error() const { return m_error; }

 private:
  void* m_handle;
  const char* m_soname;
  std::string m_error;
};

// The && chain stops at the first missing function, so Error() names that function; slots filled
// before it are discarded with the caller's local copy.
bool BindAll(Binder& bind, CurlApi& api) {
  return bind(api.global_init, "curl_global_init") && bind(api.easy_init, "curl_easy_init") &&
         bind(api.easy_cleanup, "curl_easy_cleanup") && bind(api.easy_reset, "curl_easy_reset") &&
         bind(api.easy_setopt, "curl_easy_setopt") &&
         bind(api.easy_perform, "curl_easy_perform") &&
         bind(api.easy_getinfo, "curl_easy_getinfo") &&
         bind(api.easy_strerror, "curl_easy_strerror") &&
         bind(api.slist_append, "curl_slist_append") &&
         bind(api.slist_free_all, "curl_slist_free_all") && bind(api.url, "curl_url") &&
         bind(api.url_set, "curl_url_set") && bind(api.url_get, "curl_url_get") &&
         bind(api.url_cleanup, "curl_url_cleanup") && bind(api.free, "curl_free");
}

bool BindAll(Binder& bind, MhdApi& api) {
  return bind(api.start_daemon, "MHD_start_daemon") &&
         bind(api.stop_daemon, "MHD_stop_daemon") &&
         bind(api.get_daemon_info, "MHD_get_daemon_info") &&
         bind(api.is_feature_supported, "MHD_is_feature_supported") &&
         bind(api.lookup_connection_value, "MHD_lookup_connection_value") &&
         bind(api.get_connection_info, "MHD_get_connection_info") &&
         bind(api.create_response_from_buffer, "MHD_create_response_from_buffer") &&
         bind(api.add_response_header, "MHD_add_response_header") &&
         bind(api.queue_response, "MHD_queue_response") &&
         bind(api.destroy_response, "MHD_destroy_response");
}

bool BindAll(Binder& bind, CryptoApi& api) {
  return bind(api.des_set_key_unchecked, "DES_set_key_unchecked") &&
         bind(api.des_ecb_encrypt, "DES_ecb_encrypt");
}

// What a library needs once its functions are known.
bool Initialise(CurlApi& api, const char* soname, std::string* error) {
  // For the cached library this runs once per process, because Open is reached through call_once;
  // with a test soname it runs on every load.
  CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT);
  if (code == CURLE_OK) return true;
  *error = std::string("cannot initialise ") + soname + ": " + api.easy_strerror(code);
  return false;
}

// These libraries need no set-up beyond resolving their functions.
bool Initialise(MhdApi&, const char*, std::string*) { return true; }
bool Initialise(CryptoApi&, const char*, std::string*) { return true; }

// Opens soname and fills api; on failure nothing of it stays open and *error says why.
template <typename Api>
bool Open(const char* soname, Api& api, std::string* error) {
  // RTLD_NOW: a library with a missing dependency fails here, not at some later call.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = std::string("cannot load ") + soname + ": " + (why != nullptr ? why : "not found");
    return false;
  }
  // Functions are resolved into a local, so the caller's api is left untouched unless every step
  // succeeds.
  Api resolved{};
  Binder bind(handle, soname);
  if (!BindAll(bind, resolved)) {
    *error = bind.Error();
    dlclose(handle);
    return false;
  }
  if (!Initialise(resolved, soname, error)) {
    dlclose(handle);
    return false;
  }
  api = resolved;
  return true;
}

// State for one library. The normal path caches its outcome (loaded, api, error) for good, failure
// included. The test fields let a test point the loader at another file.
template <typename Api>
struct Library {
  explicit Library(const char* name) : soname(name) {}
  const char* soname;
  std::once_flag once;
  bool loaded = false;
  Api api{};
  std::string error;
  // Atomic, so a setter on one thread is seen by a later Load on another.
  std::atomic<const char*> testSoname{nullptr};
  std::mutex testLock;
  Api testApi{};
};

Library<CurlApi> g_curl(kCurlSoname);
Library<MhdApi> g_mhd(kMhdSoname);
Library<CryptoApi> g_crypto(kCryptoSoname);

template <typename Api>
const Api* Load(Library<Api>& library, std::string* error) {
  // While a test soname is set, every call opens that library again under testLock and overwrites
  // testApi, bypassing the cache.
  if (const char* other = library.testSoname.load()) {
    std::lock_guard<std::mutex> guard(library.testLock);
    std::string why;
    if (Open(other, library.testApi, &why)) return &library.testApi;
    if (error != nullptr) *error = why;
    return nullptr;
  }
  // Only the first caller opens the library, and concurrent callers wait for it. A failure is
  // remembered, so later calls return the same error without retrying.
  std::call_once(library.once, [&library] {
    library.loaded = Open(library.soname, library.api, &library.error);
  });
  if (library.loaded) return &library.api;
  if (error != nullptr) *error = library.error;
  return nullptr;
}

}  // namespace

const CurlApi* LoadCurl(std::string* error) { return Load(g_curl, error); }

const MhdApi* LoadMhd(std::string* error) { return Load(g_mhd, error); }

const CryptoApi* LoadCrypto(std::string* error) { return Load(g_crypto, error); }

// Storing nullptr returns LoadCurl to the cached library.
void SetCurlSonameForTest(const char* soname) { g_curl.testSoname.store(soname); }

void SetMhdSonameForTest(const char* soname) { g_mhd.testSoname.store(soname); }

void SetCryptoSonameForTest(const char* soname) { g_crypto.testSoname.store(soname); }

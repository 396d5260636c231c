// The module's platform pieces on POSIX (see ModulePlatform.h): the path from the dynamic
// loader, the registration script built into the module, and the type library's keys written
// as the platform's type-library registration writes them.
#include "addin/ModulePlatform.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/ComponentAbi.h"

extern const unsigned char kRegistrationScriptRgs[];
extern const int kRegistrationScriptRgs_size;

namespace {

constexpr const char kTypeLibName[] = "QrvOutlookHelper 1.0 Type Library";
constexpr const char kTypeLibVersion[] = "1.0";
// The automation marshaller every dual interface of a registered type library names.
constexpr const char kAutomationProxyStub[] = "{00020424-0000-0000-C000-000000000046}";
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4A);

std::string TypeLibKey() { return std::string("TypeLib\\") + kAddinLibidText; }
std::string InterfaceKey() { return std::string("Interface\\") + kOutlookAddinIidText; }

// Writes keys with their values; false from the first failure on.
struct KeyWriter {
  RegistryStore& store;
  bool ok = true;
  void Key(const std::string& key, const std::string& defaultValue) { String(key, "", defaultValue); }
  void String(const std::string& key, const char* name, const std::string& value) {
    ok = ok && store.CreateKey(RegistryRoot::kClassesRoot, key) &&
         store.WriteValue(RegistryRoot::kClassesRoot, key, name, RegistryValue::String(value)) ==
             RegistryStatus::kOk;
  }
};

bool Remove(RegistryStore& store, const std::string& key) {
  return store.DeleteKey(RegistryRoot::kClassesRoot, key) != RegistryStatus::kFailed;
}

}  // namespace

std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

std::string_view RegistrationScriptText() {
  return {reinterpret_cast<const char*>(kRegistrationScriptRgs),
          static_cast<size_t>(kRegistrationScriptRgs_size)};
}

HRESULT RegisterModuleTypeLib(RegistryStore& store, const std::string& modulePath) {
  KeyWriter w{store};
  std::string version = TypeLibKey() + "\\" + kTypeLibVersion;
  w.Key(version, kTypeLibName);
  w.Key(version + "\\0\\win32", modulePath);
  w.Key(version + "\\FLAGS", "0");
  w.Key(version + "\\HELPDIR", modulePath.substr(0, modulePath.rfind('/') + 1));
  w.Key(InterfaceKey(), "IOutlookAddin");
  w.Key(InterfaceKey() + "\\ProxyStubClsid", kAutomationProxyStub);
  w.Key(InterfaceKey() + "\\ProxyStubClsid32", kAutomationProxyStub);
  w.Key(InterfaceKey() + "\\TypeLib", kAddinLibidText);
  w.String(InterfaceKey() + "\\TypeLib", "Version", kTypeLibVersion);
  return w.ok ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

HRESULT UnregisterModuleTypeLib(RegistryStore& store) {
  bool ok = Remove(store, TypeLibKey());
  ok = Remove(store, InterfaceKey()) && ok;
  return ok ? S_OK : E_FAIL;
}

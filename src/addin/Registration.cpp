// Registration of the add-in module: the class under its program ids, its type library, and
// the per-user entry that makes Outlook load it at start-up. Applied to the platform
// registry; parent keys (CLSID, TypeLib, Interface, ...\Outlook\Addins) are never removed.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/ComponentAbi.h"
#include "platform/Registry.h"

namespace {

constexpr const char kProgId[] = "QrvOutlookHelper.OutlookAddin.1";
constexpr const char kVersionIndependentProgId[] = "QrvOutlookHelper.OutlookAddin";
constexpr const char kClassName[] = "OutlookAddin Class";
constexpr const char kAddinsKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins";
constexpr const char kProductName[] = "Zelvo Quorvane Plivet for Outlook";
// The add-in's dual interface IOutlookAddin, described by the type library.
constexpr const char kInterfaceIidText[] = "{5D0B8E4A-2C71-4F93-B6A8-3E9F01C2D745}";
constexpr const char kTypeLibName[] = "QrvOutlookHelper 1.0 Type Library";
constexpr const char kTypeLibVersion[] = "1.0";
// The automation marshaller every dual interface of a registered type library names.
constexpr const char kAutomationProxyStub[] = "{00020424-0000-0000-C000-000000000046}";

constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);

std::string ClsidKey() { return std::string("CLSID\\") + kAddinClsidText; }
std::string TypeLibKey() { return std::string("TypeLib\\") + kAddinLibidText; }
std::string InterfaceKey() { return std::string("Interface\\") + kInterfaceIidText; }
std::string AddinKey() { return std::string(kAddinsKey) + "\\" + kVersionIndependentProgId; }

// The absolute path of this module.
std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

// Writes one key with its values; false on the first failure.
struct KeyWriter {
  RegistryStore& store;
  RegistryRoot root;
  bool ok = true;
  void Key(const std::string& key, const char* defaultValue = nullptr) {
    if (defaultValue != nullptr) String(key, "", defaultValue);  // creates the key too
    else ok = ok && store.CreateKey(root, key);
  }
  void String(const std::string& key, const char* name, const std::string& value) {
    ok = ok && store.CreateKey(root, key) &&
         store.WriteValue(root, key, name, RegistryValue::String(value)) == RegistryStatus::kOk;
  }
  void Dword(const std::string& key, const char* name, uint32_t value) {
    ok = ok && store.CreateKey(root, key) &&
         store.WriteValue(root, key, name, RegistryValue::Dword(value)) == RegistryStatus::kOk;
  }
};

bool RegisterClass(RegistryStore& store, const std::string& module) {
  KeyWriter w{store, RegistryRoot::kClassesRoot};
  w.Key(kProgId, kClassName);
  w.Key(std::string(kProgId) + "\\CLSID", kAddinClsidText);
  w.Key(kVersionIndependentProgId, kClassName);
  w.Key(std::string(kVersionIndependentProgId) + "\\CLSID", kAddinClsidText);
  w.Key(std::string(kVersionIndependentProgId) + "\\CurVer", kProgId);
  // The class entry is replaced whole.
  if (w.ok) store.DeleteKey(RegistryRoot::kClassesRoot, ClsidKey());
  std::string clsid = ClsidKey();
  w.Key(clsid, kClassName);
  w.Key(clsid + "\\ProgID", kProgId);
  w.Key(clsid + "\\VersionIndependentProgID", kVersionIndependentProgId);
  w.Key(clsid + "\\Programmable");
  w.Key(clsid + "\\InprocServer32", module.c_str());
  w.String(clsid + "\\InprocServer32", "ThreadingModel", "Apartment");
  w.Key(clsid + "\\TypeLib", kAddinLibidText);
  return w.ok;
}

bool RegisterTypeLib(RegistryStore& store, const std::string& module) {
  KeyWriter w{store, RegistryRoot::kClassesRoot};
  std::string version = TypeLibKey() + "\\" + kTypeLibVersion;
  w.Key(version, kTypeLibName);
  w.Key(version + "\\0\\win32", module.c_str());
  w.Key(version + "\\FLAGS", "0");
  std::string dir = module.substr(0, module.rfind('/') + 1);
  w.Key(version + "\\HELPDIR", dir.c_str());
  w.Key(InterfaceKey(), "IOutlookAddin");
  w.Key(InterfaceKey() + "\\ProxyStubClsid", kAutomationProxyStub);
  w.Key(InterfaceKey() + "\\ProxyStubClsid32", kAutomationProxyStub);
  w.Key(InterfaceKey() + "\\TypeLib", kAddinLibidText);
  w.String(InterfaceKey() + "\\TypeLib", "Version", kTypeLibVersion);
  return w.ok;
}

bool RegisterAddin(RegistryStore& store) {
  KeyWriter w{store, RegistryRoot::kCurrentUser};
  std::string key = AddinKey();
  w.String(key, "FriendlyName", kProductName);
  w.String(key, "Description", kProductName);
  w.Dword(key, "LoadBehavior", 3);  // load at start-up, currently loaded
  w.Dword(key, "CommandLineSafe", 0);
  return w.ok;
}

// Removing what is not there is not a failure.
bool Remove(RegistryStore& store, RegistryRoot root, const std::string& key) {
  return store.DeleteKey(root, key) != RegistryStatus::kFailed;
}

}  // namespace

extern "C" {

HRESULT DllRegisterServer() {
  try {
    std::string module = ModulePath();
    if (module.empty()) return SELFREG_E_CLASS;
    RegistryStore& store = PlatformRegistry();
    if (!RegisterClass(store, module)) return SELFREG_E_CLASS;
    if (!RegisterTypeLib(store, module)) return static_cast<HRESULT>(0x80029C4A);  // TYPE_E_CANTLOADLIBRARY
    if (!RegisterAddin(store)) return SELFREG_E_CLASS;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT DllUnregisterServer() {
  try {
    RegistryStore& store = PlatformRegistry();
    bool ok = Remove(store, RegistryRoot::kClassesRoot, kProgId);
    ok = Remove(store, RegistryRoot::kClassesRoot, kVersionIndependentProgId) && ok;
    ok = Remove(store, RegistryRoot::kClassesRoot, ClsidKey()) && ok;
    ok = Remove(store, RegistryRoot::kClassesRoot, TypeLibKey()) && ok;
    ok = Remove(store, RegistryRoot::kClassesRoot, InterfaceKey()) && ok;
    ok = Remove(store, RegistryRoot::kCurrentUser, AddinKey()) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // extern "C"

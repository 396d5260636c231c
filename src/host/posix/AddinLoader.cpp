// Add-in loading (see AddinLoader.h).
#include "host/posix/AddinLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Registry.h"

namespace {

// The add-in list is read from HKEY_CURRENT_USER only; ProgIDs and CLSIDs come from
// HKEY_CLASSES_ROOT.
constexpr const char kAddinsKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins";
// LoadBehavior must equal 3 exactly; other values and a missing value skip the add-in.
constexpr uint32_t kLoadAtStartup = 3;
constexpr int32_t kConnectAtStartup = 0;   // ext_cm_Startup
constexpr int32_t kDisconnectHostShutdown = 0;  // ext_dm_HostShutdown
constexpr int kUnloadPollMs = 20;

// A missing value gives an empty string. Data is cut at its first NUL, so a terminated REG_SZ
// loses its terminator.
std::string ReadString(RegistryRoot root, const std::string& key, const char* name) {
  RegistryValue value;
  if (PlatformRegistry().ReadValue(root, key, name, &value) != RegistryStatus::kOk) return std::string();
  std::string text = value.data;
  size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}

}  // namespace

std::string RegisteredModuleOf(const std::string& clsidText) {
  // The empty value name reads the key's default value, which holds the module path.
  return ReadString(RegistryRoot::kClassesRoot, "CLSID\\" + clsidText + "\\InprocServer32", "");
}

AddinLoader::~AddinLoader() { UnloadAll(); }

bool AddinLoader::Load(const std::string& name, QrvDispatch* application, LoadedAddin* out,
                       std::string* reason) {
  // The ProgID's CLSID subkey default value gives the class id text.
  std::string clsidText = ReadString(RegistryRoot::kClassesRoot, name + "\\CLSID", "");
  if (clsidText.empty()) {
    *reason = "the ProgID " + name + " names no CLSID in HKEY_CLASSES_ROOT";
    return false;
  }
  QrvIid clsid{};
  if (!ParseIidText(clsidText.c_str(), &clsid)) {
    *reason = "the CLSID " + clsidText + " is not a class id";
    return false;
  }
  out->modulePath = RegisteredModuleOf(clsidText);
  if (out->modulePath.empty()) {
    *reason = "HKEY_CLASSES_ROOT\\CLSID\\" + clsidText + "\\InprocServer32 names no module";
    return false;
  }
  // RTLD_NOW resolves every symbol at load time, so unresolved imports fail here rather than
  // later. RTLD_LOCAL keeps the module's symbols out of the global namespace.
  out->module = dlopen(out->modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (out->module == nullptr) {
    const char* error = dlerror();
    *reason = std::string("cannot load ") + out->modulePath + ": " + (error ? error : "unknown error");
    return false;
  }
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(out->module, "DllGetClassObject"));
  QrvClassFactory* factory = nullptr;
  // A module without DllGetClassObject is reported as E_NOINTERFACE.
  HRESULT hr = getClassObject == nullptr
                   ? E_NOINTERFACE
                   : getClassObject(&clsid, &kIidClassFactory, reinterpret_cast<void**>(&factory));
  // A negative HRESULT is a failure. The module is closed again before returning.
  if (hr < 0 || factory == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "no class factory (DllGetClassObject: 0x%08X)", static_cast<uint32_t>(hr));
    *reason = text;
    dlclose(out->module);
    return false;
  }
  hr = factory->CreateInstance(nullptr, &kIidExtensibility, reinterpret_cast<void**>(&out->addin));
  // The factory is released right after CreateInstance, whether or not that call succeeded.
  factory->Release();
  if (hr < 0 || out->addin == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "the object cannot be created (0x%08X)", static_cast<uint32_t>(hr));
    *reason = text;
    dlclose(out->module);
    return false;
  }
  out->name = name;
  // The OnConnection result is only recorded; Load returns true whatever it is.
  out->connectResult = out->addin->OnConnection(application, kConnectAtStartup, nullptr, nullptr);
  return true;
}

int AddinLoader::LoadAll(QrvDispatch* application) {
  int connected = 0;
  for (const std::string& name : PlatformRegistry().ListSubkeys(RegistryRoot::kCurrentUser, kAddinsKey)) {
    std::string key = std::string(kAddinsKey) + "\\" + name;
    RegistryValue behavior;
    if (PlatformRegistry().ReadValue(RegistryRoot::kCurrentUser, key, "LoadBehavior", &behavior) !=
            RegistryStatus::kOk ||
        RegistryValueToDword(behavior) != kLoadAtStartup)
      continue;
    LoadedAddin loaded;
    std::string reason;
    if (!Load(name, application, &loaded, &reason)) {
      std::fprintf(stderr, "HKEY_CURRENT_USER\\%s: %s\n", key.c_str(), reason.c_str());
      continue;
    }
    // The count includes every add-in that Load accepted, including those whose connectResult is
    // an error.
    m_addins.push_back(loaded);
    ++connected;
  }
  return connected;
}

bool AddinLoader::UnloadAll() {
  bool clean = true;
  for (LoadedAddin& loaded : m_addins) {
    if (loaded.addin != nullptr) {
      loaded.addin->OnDisconnection(kDisconnectHostShutdown, nullptr);
      loaded.addin->Release();
      loaded.addin = nullptr;
    }
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(loaded.module, "DllCanUnloadNow"));
    // Polls every 20 ms, up to 12000 ms, so about 600 calls at most.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnloadWaitMs);
    while (canUnload != nullptr && canUnload() != S_OK) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kUnloadPollMs));
    }
    // Checked again because the loop also ends on the deadline.
    if (canUnload == nullptr || canUnload() == S_OK) {
      dlclose(loaded.module);
    } else {
      std::fprintf(stderr, "%s: still busy after %d ms; left loaded\n", loaded.modulePath.c_str(), kUnloadWaitMs);
      clean = false;  // unloading code that still runs would crash the process
    }
    // The handle is dropped even when the module stays loaded.
    loaded.module = nullptr;
  }
  // Emptied so the destructor's second call does nothing.
  m_addins.clear();
  return clean;
}

void* AddinLoader::Symbol(const char* name) const {
  for (const LoadedAddin& loaded : m_addins)
    if (loaded.module != nullptr) return dlsym(loaded.module, name);
  return nullptr;
}

// Loading add-ins the way Outlook does: the registry's
// HKEY_CURRENT_USER\Software\Microsoft\Office\Outlook\Addins lists them; each one with
// LoadBehavior 3 is followed from its ProgID to its CLSID and the module of InprocServer32
// (HKEY_CLASSES_ROOT), loaded with dlopen, created through its DllGetClassObject class
// factory and connected (OnConnection) to the application. Shutdown disconnects and
// releases each add-in, waits (bounded) until its module says it can be unloaded, and
// unloads it. An add-in that cannot be loaded or created is reported on standard error with
// its registry path and the loader's reason; the others go on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ComponentAbi.h"

// How long shutdown waits for a module's background work (its reports) before unloading
// anyway is refused: the report limit and a margin for the last answer.
constexpr int32_t kUnloadWaitMs = 12000;

struct LoadedAddin {
  std::string name;        // the Addins subkey ("QrvOutlookHelper.OutlookAddin")
  std::string modulePath;
  void* module = nullptr;  // dlopen handle
  QrvExtensibility* addin = nullptr;
  HRESULT connectResult = S_OK;
};

class AddinLoader {
 public:
  AddinLoader() = default;
  ~AddinLoader();  // unloads what is still loaded
  AddinLoader(const AddinLoader&) = delete;
  AddinLoader& operator=(const AddinLoader&) = delete;

  // Loads and connects every registered add-in with LoadBehavior 3; returns how many are
  // connected. Failures go to standard error.
  int LoadAll(QrvDispatch* application);
  // Disconnects, releases, waits for and unloads every add-in. False when a module still
  // had work after kUnloadWaitMs (it is then left loaded).
  bool UnloadAll();

  const std::vector<LoadedAddin>& Addins() const { return m_addins; }
  // A symbol of the first loaded module, or null.
  void* Symbol(const char* name) const;

 private:
  bool Load(const std::string& name, QrvDispatch* application, LoadedAddin* out, std::string* reason);
  std::vector<LoadedAddin> m_addins;
};

// The module registered for a class id text ("{...}"), from HKEY_CLASSES_ROOT; empty when
// not registered.
std::string RegisteredModuleOf(const std::string& clsidText);

// Registration of the add-in module: the class under its program ids, its type library, and
// the per-user entry that makes Outlook load it at start-up. The keys come from the module's
// registration script (resources/QrvOutlookHelper.rgs, RegistrationScript.h); the type
// library's keys from the platform (ModulePlatform.h). The class is registered first, then
// the type library, then the Outlook entry; unregistering goes the same way. Parent keys
// (CLSID, TypeLib, Interface, ...\Outlook\Addins) are never removed.
#include <string>
#include <vector>

#include "addin/ModulePlatform.h"
#include "addin/RegistrationScript.h"
#include "platform/ComponentAbi.h"
#include "platform/Registry.h"

namespace {

constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);

// The script with the module's path and the product's ids put in; false when it cannot be
// read (a damaged module).
bool LoadScript(const std::string& module, std::vector<RegistrationRoot>* roots) {
  RegistrationReplacements replacements{
      {"MODULE", module}, {"CLSID", kAddinClsidText}, {"LIBID", kAddinLibidText}};
  return ParseRegistrationScript(RegistrationScriptText(), replacements, roots, nullptr);
}

bool IsClassesRoot(const RegistrationRoot& root) { return root.root == RegistryRoot::kClassesRoot; }

}  // namespace

extern "C" {

HRESULT QRV_COMCALL DllRegisterServer() {
  try {
    std::string module = ModulePath();
    std::vector<RegistrationRoot> roots;
    if (module.empty() || !LoadScript(module, &roots)) return SELFREG_E_CLASS;
    RegistryStore& store = PlatformRegistry();
    for (const RegistrationRoot& root : roots)
      if (IsClassesRoot(root) && !ApplyRegistration(root, store)) return SELFREG_E_CLASS;
    HRESULT hr = RegisterModuleTypeLib(store, module);
    if (hr < 0) return hr;
    for (const RegistrationRoot& root : roots)
      if (!IsClassesRoot(root) && !ApplyRegistration(root, store)) return SELFREG_E_CLASS;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT QRV_COMCALL DllUnregisterServer() {
  try {
    std::vector<RegistrationRoot> roots;
    // The module path only appears in values: any text serves to find the keys.
    if (!LoadScript("", &roots)) return SELFREG_E_CLASS;
    RegistryStore& store = PlatformRegistry();
    bool ok = true;
    for (const RegistrationRoot& root : roots)
      if (IsClassesRoot(root)) ok = RemoveRegistration(root, store) && ok;
    ok = UnregisterModuleTypeLib(store) >= 0 && ok;
    for (const RegistrationRoot& root : roots)
      if (!IsClassesRoot(root)) ok = RemoveRegistration(root, store) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // extern "C"

// The module's platform pieces on Windows (see ModulePlatform.h): the path of the DLL, its
// "REGISTRY" resource, and the type library registered by the platform's automation
// library from the module's own TYPELIB resource.
#include "addin/ModulePlatform.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "addin/ModuleResources.h"
#include "addin/windows/ThisModule.h"
#include "platform/ComponentAbi.h"
#include "platform/windows/WideText.h"

namespace {

constexpr DWORD kMaxModulePath = 32768;  // the longest path the file system names
constexpr WORD kTypeLibMajor = 1;        // the type library's version 1.0
constexpr WORD kTypeLibMinor = 0;

}  // namespace

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

std::wstring ThisModuleFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(ThisModule(), name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    if (name.size() >= kMaxModulePath) return {};
    name.resize(name.size() * 2);  // cut: try a larger buffer
  }
}

GUID GuidOf(const QrvIid& iid) {
  GUID guid;
  static_assert(sizeof guid == sizeof iid.bytes);
  std::memcpy(&guid, iid.bytes, sizeof guid);
  return guid;
}

GUID GuidOfText(const char* text) {
  QrvIid iid{};
  ParseIidText(text, &iid);
  return GuidOf(iid);
}

// In the system code page, as every path the registry holds.
std::string ModulePath() { return NarrowAcp(ThisModuleFileName()); }

std::string_view RegistrationScriptText() {
  HMODULE module = ThisModule();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(QRV_IDR_REGISTRATION), L"REGISTRY");
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  DWORD size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  return {static_cast<const char*>(bytes), size};
}

// The platform writes TypeLib\{libid} and Interface\{iid} itself, from the library's own
// description.
HRESULT RegisterModuleTypeLib(RegistryStore&, const std::string& modulePath) {
  std::wstring path = WidenAcp(modulePath);
  if (path.empty()) return E_INVALIDARG;
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  std::wstring helpDir = path.substr(0, path.find_last_of(L"\\/") + 1);
  hr = RegisterTypeLib(library, path.data(), helpDir.data());
  library->Release();
  return hr;
}

HRESULT UnregisterModuleTypeLib(RegistryStore& store) {
  // Not registered (any more) is what was asked for; the platform would call it an error.
  if (!store.KeyExists(RegistryRoot::kClassesRoot, std::string("TypeLib\\") + kAddinLibidText)) return S_OK;
  return UnRegisterTypeLib(GuidOfText(kAddinLibidText), kTypeLibMajor, kTypeLibMinor, LANG_NEUTRAL, SYS_WIN32);
}

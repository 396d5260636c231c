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

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                 nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(),
                      size);
  return out;
}

std::string ModulePath() { return WideToUtf8(ThisModuleFileName()); }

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
  std::wstring path = Utf8ToWide(modulePath);
  if (path.empty()) return E_INVALIDARG;
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  std::wstring helpDir = path.substr(0, path.find_last_of(L"\\/") + 1);
  hr = RegisterTypeLib(library, path.data(), helpDir.data());
  library->Release();
  return hr;
}

HRESULT UnregisterModuleTypeLib(RegistryStore&) {
  QrvIid libid{};
  if (!ParseIidText(kAddinLibidText, &libid)) return E_UNEXPECTED;
  GUID guid;
  static_assert(sizeof guid == sizeof libid.bytes);
  std::memcpy(&guid, libid.bytes, sizeof guid);
  HRESULT hr = UnRegisterTypeLib(guid, kTypeLibMajor, kTypeLibMinor, LANG_NEUTRAL, SYS_WIN32);
  // Not registered (any more) is what was asked for.
  if (hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_LIBNOTREGISTERED) return S_OK;
  return hr;
}

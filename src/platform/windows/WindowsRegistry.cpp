/*
 * Implements the registry store with the Win32 "W" calls. Every path and name is widened with
 * WidenAcp, and each method opens its own scoped Key with only the access it needs. Win32 codes
 * are folded by StatusOf into ok, not found or failed. String values are written as wide bytes and
 * turned back into narrow bytes by FromStored. ReadStored does the sized read for both ReadValue
 * and ListValues, and each enumeration walks indexes from 0 until the first code that is not
 * success.
 */
#include "platform/windows/WindowsRegistry.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/windows/WideText.h"

namespace {

// Serves as both the buffer size and the starting length of each enumeration call, which replaces
// the length with the found name's character count without its terminator.
constexpr DWORD kMaxNameChars = 16384;  // the longest value name the registry allows, + 1

// Any value besides the two named roots, kCurrentUser included, falls through to
// HKEY_CURRENT_USER.
HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kCurrentUser:
      break;
  }
  return HKEY_CURRENT_USER;
}

// Only these three types are converted between wide storage and narrow bytes; every other type
// passes through as raw bytes.
bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// An open key, closed when the object goes.
class Key {
 public:
  // On failure the handle stays null and the Win32 code is kept, so callers can tell a missing key
  // from other errors.
  Key(RegistryRoot root, std::string_view subkey, REGSAM access) {
    m_status = RegOpenKeyExW(RootKey(root), WidenAcp(subkey).c_str(), 0, access, &m_key);
    if (m_status != ERROR_SUCCESS) m_key = nullptr;
  }
  ~Key() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY Get() const { return m_key; }
  LONG Status() const { return m_status; }

 private:
  HKEY m_key = nullptr;
  LONG m_status = ERROR_SUCCESS;
};

// Both not-found codes mean kNotFound; every other failure, ERROR_MORE_DATA included, is kFailed.
RegistryStatus StatusOf(LONG code) {
  if (code == ERROR_SUCCESS) return RegistryStatus::kOk;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return RegistryStatus::kNotFound;
  return RegistryStatus::kFailed;
}

// The stored bytes of a value as the interface holds them (strings narrowed).
RegistryValue FromStored(DWORD type, const std::string& bytes) {
  RegistryValue value;
  value.type = type;
  if (!IsStringType(type)) {
    value.data = bytes;
    return value;
  }
  // The bytes are copied into wide characters rather than read in place, so the byte buffer need
  // not be aligned for wchar_t. An odd trailing byte is dropped: 7 bytes give 3 characters. A
  // stored terminator is narrowed along with the rest.
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  value.data = NarrowAcp(wide);
  return value;
}

// Reads one value of an open key; kNotFound when it is missing.
RegistryStatus ReadStored(HKEY key, const std::wstring& name, RegistryValue* out) {
  // The first query passes no buffer, so it only learns the type and the size in bytes.
  DWORD type = REG_NONE, size = 0;
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  // The value may change between the two calls: ask again while it grows.
  for (int attempt = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++attempt) {
    // size is the byte count the last call reported; after ERROR_MORE_DATA it holds the new,
    // larger size.
    std::string bytes(size, '\0');
    status = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(bytes.data()), &size);
    if (status == ERROR_SUCCESS) {
      // On success size is the number of bytes actually written, which may be fewer than were
      // allocated.
      bytes.resize(size);
      // out may be null, which turns the read into an existence test.
      if (out != nullptr) *out = FromStored(type, bytes);
      return RegistryStatus::kOk;
    }
    // Gives up after six filling calls (attempts 0 to 5). A missing value, or any other error,
    // leaves the loop with its own code.
    if (status != ERROR_MORE_DATA || attempt > 4) break;
  }
  return StatusOf(status);
}

}  // namespace

// An empty subkey names the root itself, which counts as existing without opening anything.
bool WindowsRegistry::KeyExists(RegistryRoot root, std::string_view subkey) {
  if (subkey.empty()) return true;
  return Key(root, subkey, KEY_READ).Get() != nullptr;
}

// Creates the key and any missing parents, or opens it when it exists. The handle only shows
// success, so it is closed at once.
bool WindowsRegistry::CreateKey(RegistryRoot root, std::string_view subkey) {
  if (subkey.empty()) return true;
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(RootKey(root), WidenAcp(subkey).c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                                nullptr);
  if (status != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

RegistryStatus WindowsRegistry::DeleteKey(RegistryRoot root, std::string_view subkey) {
  if (subkey.empty()) return RegistryStatus::kFailed;  // a root is never deleted
  // Checking first makes a missing key report kNotFound, whatever the tree deletion would have
  // returned.
  if (!KeyExists(root, subkey)) return RegistryStatus::kNotFound;
  std::wstring wide = WidenAcp(subkey);
  LONG status = RegDeleteTreeW(RootKey(root), wide.c_str());
  // Some systems leave the emptied key itself: delete it as well.
  if (status == ERROR_SUCCESS && KeyExists(root, subkey))
    status = RegDeleteKeyW(RootKey(root), wide.c_str());
  // A failure of either deletion is mapped, so a key that vanished in between reports kNotFound.
  return status == ERROR_SUCCESS ? RegistryStatus::kOk : StatusOf(status);
}

// Names come in enumeration order. The loop stops at the first code that is not success, which is
// the normal end but also any error. A key that cannot be opened gives an empty list.
std::vector<std::string> WindowsRegistry::ListSubkeys(RegistryRoot root,
                                                      std::string_view subkey) {
  std::vector<std::string> names;
  Key key(root, subkey, KEY_READ);
  if (key.Get() == nullptr) return names;
  std::wstring name(kMaxNameChars, L'\0');
  for (DWORD index = 0;; ++index) {
    // Reset on each round because the call overwrites it with the found name's length.
    DWORD length = kMaxNameChars;
    LONG status = RegEnumKeyExW(key.Get(), index, name.data(), &length, nullptr, nullptr,
                                nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names.push_back(NarrowAcp(std::wstring_view(name.data(), length)));
  }
  return names;
}

RegistryStatus WindowsRegistry::ReadValue(RegistryRoot root, std::string_view subkey,
                                          std::string_view name, RegistryValue* out) {
  Key key(root, subkey, KEY_QUERY_VALUE);
  if (key.Get() == nullptr) return StatusOf(key.Status());
  return ReadStored(key.Get(), WidenAcp(name), out);
}

RegistryStatus WindowsRegistry::WriteValue(RegistryRoot root, std::string_view subkey,
                                           std::string_view name, const RegistryValue& value) {
  // Only writes into a key that already exists; a missing subkey is reported as kNotFound and is
  // not created.
  Key key(root, subkey, KEY_SET_VALUE);
  if (key.Get() == nullptr) return StatusOf(key.Status());
  std::wstring wideName = WidenAcp(name);
  LONG status;
  // The whole of value.data is widened, an embedded terminator included, and written as wide
  // bytes. For example "ab\0" becomes 3 wide characters, or 6 bytes.
  if (IsStringType(value.type)) {
    std::wstring wide = WidenAcp(value.data);
    status = RegSetValueExW(key.Get(), wideName.c_str(), 0, value.type,
                            reinterpret_cast<const BYTE*>(wide.data()),
                            static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
  } else {
    status = RegSetValueExW(key.Get(), wideName.c_str(), 0, value.type,
                            reinterpret_cast<const BYTE*>(value.data.data()),
                            static_cast<DWORD>(value.data.size()));
  }
  // Every write failure is kFailed, unlike reads, which can report kNotFound.
  return status == ERROR_SUCCESS ? RegistryStatus::kOk : RegistryStatus::kFailed;
}

RegistryStatus WindowsRegistry::DeleteValue(RegistryRoot root, std::string_view subkey,
                                            std::string_view name) {
  Key key(root, subkey, KEY_SET_VALUE);
  if (key.Get() == nullptr) return StatusOf(key.Status());
  return StatusOf(RegDeleteValueW(key.Get(), WidenAcp(name).c_str()));
}

// Each named value is read in full through ReadStored. A value whose read fails, for example
// because it was deleted meanwhile, is skipped without ending the list.
std::vector<std::pair<std::string, RegistryValue>> WindowsRegistry::ListValues(
    RegistryRoot root, std::string_view subkey) {
  std::vector<std::pair<std::string, RegistryValue>> values;
  Key key(root, subkey, KEY_QUERY_VALUE);
  if (key.Get() == nullptr) return values;
  std::wstring name(kMaxNameChars, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxNameChars;
    LONG status = RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, nullptr,
                                nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    // Copied because the next enumeration overwrites the buffer and ReadStored needs a terminated
    // wide name.
    std::wstring valueName(name.data(), length);
    RegistryValue value;
    if (ReadStored(key.Get(), valueName, &value) == RegistryStatus::kOk)
      values.emplace_back(NarrowAcp(valueName), std::move(value));
  }
  return values;
}

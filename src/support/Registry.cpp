/*
 * Wraps the platform registry store with the add-in's HKEY_CURRENT_USER string and DWORD helpers,
 * plus value deletion and key creation. Each function turns a null subkey or value name into an
 * empty view before calling the store. Both writers call MakeSureRegistryPathExists first, so a
 * missing key is created before the value is set. The readers reset their output first, so on a
 * false result out is empty or 0.
 */
#include "support/Registry.h"

#include <string_view>

#include "model/QrvString.h"

namespace {

std::string_view View(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool ReadStrFromRegistryHKCU(const char* subkey, const char* valueName, QrvString& out) {
  out.Clear();
  RegistryValue value;
  if (PlatformRegistry().ReadValue(RegistryRoot::kCurrentUser, View(subkey), View(valueName),
                                   &value) != RegistryStatus::kOk)
    return false;
  // The data must fit the buffer, and the text with its terminator too (data that is not
  // terminated gets the terminator after its last byte).
  if (value.data.size() > static_cast<size_t>(kRegistryStringBufferSize)) return false;
  std::string_view text(value.data);
  // The text ends at the first zero byte, or at the end of the data when there is none: data
  // "abc\0\0" gives abc.
  text = text.substr(0, text.find('\0'));
  if (text.size() >= static_cast<size_t>(kRegistryStringBufferSize)) return false;
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
  // A value that exists but holds empty text still reads as false.
  return !out.IsEmpty();
}

bool ReadDWORDFromRegistryHKCU(const char* subkey, const char* valueName, uint32_t& out) {
  out = 0;
  RegistryValue value;
  if (PlatformRegistry().ReadValue(RegistryRoot::kCurrentUser, View(subkey), View(valueName),
                                   &value) != RegistryStatus::kOk)
    return false;
  if (value.type != kRegDword || value.data.size() != 4) return false;
  out = RegistryValueToDword(value);
  return true;
}

bool WriteStrToRegistryHKCU(const char* subkey, const char* valueName, const char* text) {
  if (text == nullptr) return false;
  if (!MakeSureRegistryPathExists(RegistryRoot::kCurrentUser, subkey)) return false;
  return PlatformRegistry().WriteValue(RegistryRoot::kCurrentUser, View(subkey), View(valueName),
                                       RegistryValue::String(text)) == RegistryStatus::kOk;
}

bool WriteDWORDToRegistryHKCU(const char* subkey, const char* valueName, uint32_t value) {
  if (!MakeSureRegistryPathExists(RegistryRoot::kCurrentUser, subkey)) return false;
  return PlatformRegistry().WriteValue(RegistryRoot::kCurrentUser, View(subkey), View(valueName),
                                       RegistryValue::Dword(value)) == RegistryStatus::kOk;
}

bool DeleteValueFromRegistry(RegistryRoot root, const char* subkey, const char* valueName) {
  RegistryStore& store = PlatformRegistry();
  if (!store.KeyExists(root, View(subkey))) return false;
  // Only kFailed counts as failure, so any other status, such as a missing value, gives true.
  return store.DeleteValue(root, View(subkey), View(valueName)) != RegistryStatus::kFailed;
}

bool MakeSureRegistryPathExists(RegistryRoot root, const char* subkey) {
  std::string_view path = View(subkey);
  if (path.empty()) return true;
  RegistryStore& store = PlatformRegistry();
  return store.KeyExists(root, path) || store.CreateKey(root, path);
}

/*
 * Builds the raw bytes of registry values, names the roots, and chooses the process-wide store.
 * PlatformRegistry hands out the store that SetPlatformRegistry installed; otherwise it hands out
 * the platform's own store, which is created as a function-local static on the first call.
 */
#include "platform/Registry.h"

#ifdef _WIN32
#include "platform/windows/WindowsRegistry.h"
#else
#include "platform/RegistryFile.h"
#endif

const char* RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RegistryRoot::kCurrentUser:
      return "HKEY_CURRENT_USER";
    case RegistryRoot::kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
  }
  // Reached only for a value outside the three enumerators.
  return "HKEY_CURRENT_USER";
}

RegistryValue RegistryValue::String(std::string_view text) {
  RegistryValue value;
  value.type = kRegSz;
  value.data.assign(text);
  value.data.push_back('\0');
  return value;
}

RegistryValue RegistryValue::Dword(uint32_t v) {
  RegistryValue value;
  value.type = kRegDword;
  // Least significant byte first: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return value;
}

uint32_t RegistryValueToDword(const RegistryValue& value) {
  uint32_t v = 0;
  // Bytes beyond the fourth are ignored; the two bytes 34 12 read as 0x1234.
  for (size_t i = 0; i < 4 && i < value.data.size(); ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
  return v;
}

namespace {

RegistryStore* g_installed = nullptr;

}  // namespace

RegistryStore& PlatformRegistry() {
#ifdef _WIN32
  static WindowsRegistry system;
#else
  static RegistryFile system;  // located through the environment at every operation
#endif
  // Installing null makes the static store answer again.
  return g_installed != nullptr ? *g_installed : system;
}

void SetPlatformRegistry(RegistryStore* store) { g_installed = store; }

std::vector<std::pair<std::string, RegistryValue>> RegistryStore::ListValues(RegistryRoot,
                                                                             std::string_view) {
  return {};
}

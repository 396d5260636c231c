// WindowsRegistry: the RegistryStore of the Windows build, the system registry itself.
// Key paths and value names are system-code-page texts, widened for the "W" calls; string
// values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are stored wide and read back narrowed, so a
// RegistryValue holds them as bytes of the system code page with their terminator, as the
// store's interface promises. Other types are stored as their raw bytes. The 32-bit build
// sees the registry views the system gives 32-bit processes.
#pragma once

#include "platform/Registry.h"

class WindowsRegistry : public RegistryStore {
 public:
  bool KeyExists(RegistryRoot root, std::string_view subkey) override;
  bool CreateKey(RegistryRoot root, std::string_view subkey) override;
  RegistryStatus DeleteKey(RegistryRoot root, std::string_view subkey) override;
  std::vector<std::string> ListSubkeys(RegistryRoot root, std::string_view subkey) override;
  RegistryStatus ReadValue(RegistryRoot root, std::string_view subkey, std::string_view name,
                           RegistryValue* out) override;
  RegistryStatus WriteValue(RegistryRoot root, std::string_view subkey, std::string_view name,
                            const RegistryValue& value) override;
  RegistryStatus DeleteValue(RegistryRoot root, std::string_view subkey,
                             std::string_view name) override;
  std::vector<std::pair<std::string, RegistryValue>> ListValues(RegistryRoot root,
                                                                std::string_view subkey) override;
};

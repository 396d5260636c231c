// The platform registry: a tree of keys under three roots, each key holding named values of
// a type (string, DWORD, binary, ...). Key paths are backslash-separated below the root
// ("SOFTWARE\\Quorvane\\..."); key and value names compare without regard to ASCII case,
// as the platform does; the empty value name is the key's default value.
//
// RegistryStore is the interface the system reaches the registry through; RegistryFile
// (platform/RegistryFile.h) is its POSIX implementation, WindowsRegistry
// (platform/windows/WindowsRegistry.h) the system registry of the Windows build. Every operation reports failure
// only through its result: none throws, logs or retries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class RegistryRoot {
  kClassesRoot,   // HKEY_CLASSES_ROOT
  kCurrentUser,   // HKEY_CURRENT_USER
  kLocalMachine,  // HKEY_LOCAL_MACHINE
};

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE".
const char* RegistryRootName(RegistryRoot root);

// Value types with the platform's published numbers.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;
constexpr uint32_t kRegQword = 11;

// A value as the platform stores it: its type and its raw data bytes. A string written by
// WriteString holds the text and its terminating zero byte; a DWORD holds 4 bytes,
// least significant first.
struct RegistryValue {
  uint32_t type = kRegNone;
  std::string data;

  static RegistryValue String(std::string_view text);  // kRegSz, text + terminator
  static RegistryValue Dword(uint32_t value);          // kRegDword, 4 bytes
};

// The first 4 data bytes read least significant first (missing bytes count as 0).
uint32_t RegistryValueToDword(const RegistryValue& value);

enum class RegistryStatus {
  kOk,
  kNotFound,  // the key or the value does not exist
  kFailed,    // the store could not be read or written, or the name is not storable
};

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;

  // True when the key exists. The empty subkey is the root, which always exists.
  virtual bool KeyExists(RegistryRoot root, std::string_view subkey) = 0;
  // Creates the key with every missing intermediate key; true when it exists afterwards.
  virtual bool CreateKey(RegistryRoot root, std::string_view subkey) = 0;
  // Deletes the key with its values and subkeys. kNotFound when it did not exist.
  virtual RegistryStatus DeleteKey(RegistryRoot root, std::string_view subkey) = 0;
  // Names of the direct subkeys (their last path component), in the store's order.
  virtual std::vector<std::string> ListSubkeys(RegistryRoot root, std::string_view subkey) = 0;

  // kOk with *out filled, kNotFound when the key or value is missing.
  virtual RegistryStatus ReadValue(RegistryRoot root, std::string_view subkey,
                                   std::string_view name, RegistryValue* out) = 0;
  // Sets the value of an existing key (kNotFound when the key does not exist).
  virtual RegistryStatus WriteValue(RegistryRoot root, std::string_view subkey,
                                    std::string_view name, const RegistryValue& value) = 0;
  // kOk when deleted, kNotFound when the key or the value does not exist.
  virtual RegistryStatus DeleteValue(RegistryRoot root, std::string_view subkey,
                                     std::string_view name) = 0;
  // The key's values (name, value) in the store's order; empty when the key is missing.
  // A store that cannot list answers empty (the default).
  virtual std::vector<std::pair<std::string, RegistryValue>> ListValues(RegistryRoot root,
                                                                        std::string_view subkey);
};

// The process-wide store: by default the system registry on Windows, elsewhere a
// RegistryFile at the location the environment names (re-read at every operation, so
// $QRV_REGISTRY may change between calls). Installing a
// store (not owned) replaces it; null restores the default. Not meant to race with use.
RegistryStore& PlatformRegistry();
void SetPlatformRegistry(RegistryStore* store);

// The add-in's registry functions: strings and DWORDs under HKEY_CURRENT_USER, value
// deletion and key creation, on top of the platform registry (platform/Registry.h).
//
// Every function reports failure only through its result; none logs, throws or retries.
// A null subkey means the root itself; a null value name means the key's default value.
//
// Values of the product key (kProductKey):
//   "Install Path"       string  installation directory (installer)
//   "LoggingLevel"       DWORD   log level 0-3 (installer, or 1 written at start-up)
//   "KTRV ES URL"        string  the service's login address
//   "Update Server URL"  string  base address of the update server (installer)
//   "configVersion"      string  configuration version held
//   "nextConfigVersion"  string  version to adopt; deleted once adopted
#pragma once

#include <cstdint>

#include "platform/Registry.h"

class QrvString;

// The product key below HKEY_CURRENT_USER.
inline constexpr const char kProductKey[] = "SOFTWARE\\Quorvane\\Zelvo Quorvane Plivet for Outlook";

// A string value is read into a buffer of this size with its terminator, so values of up to
// 999 bytes are supported; a longer value reads as missing.
constexpr int32_t kRegistryStringBufferSize = 1000;

// Empties out, then reads the value whatever its type (its data up to the first zero byte).
// True when out is not empty; false for a missing key or value or a value longer than 999
// bytes.
bool ReadStrFromRegistryHKCU(const char* subkey, const char* valueName, QrvString& out);
// out = 0, then true only for an existing value of type REG_DWORD that is 4 bytes long.
bool ReadDWORDFromRegistryHKCU(const char* subkey, const char* valueName, uint32_t& out);
// Creates the key when missing and sets the value as REG_SZ with its terminator (REG_DWORD,
// 4 bytes). True when every step succeeded; false for a null text.
bool WriteStrToRegistryHKCU(const char* subkey, const char* valueName, const char* text);
bool WriteDWORDToRegistryHKCU(const char* subkey, const char* valueName, uint32_t value);
// True when the value was deleted or did not exist; false when the key does not exist or
// the deletion failed.
bool DeleteValueFromRegistry(RegistryRoot root, const char* subkey, const char* valueName);
// True for an empty subkey or an existing key; otherwise creates the key with every missing
// intermediate key and is false only when that fails.
bool MakeSureRegistryPathExists(RegistryRoot root, const char* subkey);

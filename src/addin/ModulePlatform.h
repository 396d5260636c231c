// What the add-in module needs from its platform to register itself and to answer for its
// type library: its own file, its registration script, and the platform's type-library
// registration. One implementation per platform (posix/, windows/).
#pragma once

#include <string>
#include <string_view>

#include "platform/HResult.h"
#include "platform/Registry.h"

// The module's absolute path (on Windows in the system code page), or empty when it cannot
// be told.
std::string ModulePath();

// The text of the module's registration script (resources/QrvOutlookHelper.rgs), which lives
// as long as the module; empty when the module carries none.
std::string_view RegistrationScriptText();

// Registers the module's type library for the module at modulePath; S_OK or the failure.
HRESULT RegisterModuleTypeLib(RegistryStore& store, const std::string& modulePath);
// Removes the type library's registration; S_OK also when it was not registered.
HRESULT UnregisterModuleTypeLib(RegistryStore& store);

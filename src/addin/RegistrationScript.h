// The module's registration script (resources/QrvOutlookHelper.rgs), in the registrar's
// text form:
//
//   HKCR                                   a root: HKCR, HKCU, HKLM or their long names
//   {
//     NoRemove CLSID                       a key that unregistering keeps
//     {
//       ForceRemove %CLSID% = s 'Text'     replaced whole when registering; default value
//       {
//         val ThreadingModel = s 'Apartment'   a named value: s 'text' or d 'number'
//       }
//     }
//   }
//
// Names are bare words or 'quoted' texts; inside quotes '' is one quote. %NAME% is replaced
// by the value the caller gives for NAME (%% is one percent sign), in names and in values.
// Registering applies the keys in script order: a ForceRemove key is deleted first, every key
// is created with its default value and its named values, then its subkeys. Unregistering
// deletes every key not marked NoRemove with all below it and descends into the NoRemove ones.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

struct RegistrationKey {
  std::string name;
  bool noRemove = false;
  bool forceRemove = false;
  bool hasDefault = false;
  RegistryValue defaultValue;
  std::vector<std::pair<std::string, RegistryValue>> values;  // in script order
  std::vector<RegistrationKey> subkeys;                       // in script order
};

struct RegistrationRoot {
  RegistryRoot root;
  std::vector<RegistrationKey> keys;
};

using RegistrationReplacements = std::map<std::string, std::string>;

// Parses the script with the replacements. False with a reason (and the line it names) when
// the text is not a well-formed script or names an unknown replacement; *out is then empty.
bool ParseRegistrationScript(std::string_view text, const RegistrationReplacements& replacements,
                             std::vector<RegistrationRoot>* out, std::string* error);

// Writes the root's keys into the store; false at the first write that fails.
bool ApplyRegistration(const RegistrationRoot& root, RegistryStore& store);
// Removes the root's keys from the store (keys that are not there are no failure); false when
// a deletion failed (the others are still tried).
bool RemoveRegistration(const RegistrationRoot& root, RegistryStore& store);

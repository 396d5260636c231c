// RegistryFile: the registry kept in one per-user text file in the registry editor's format
// (platform/RegistryDocument.h). The three roots (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_CLASSES_ROOT) all live in this one file.
//
// Location: $QRV_REGISTRY when set, else $XDG_CONFIG_HOME/quorvane/registry.reg (an unset or
// relative $XDG_CONFIG_HOME means ~/.config). Missing directories are created (mode 0700)
// by the first write; a missing file reads as an empty registry.
//
// Writes: each change takes an advisory lock (flock on "<file>.lock"), re-reads the file
// under the lock, applies the change and replaces the file atomically (a temporary file in
// the same directory, fsync, rename, fsync of the directory), so processes and threads
// writing at the same time lose nothing. Reads take no lock: they always see one complete
// version of the file.
//
// A malformed file is reported once on stderr (path, line, reason) and reads as empty. The
// first write after that keeps it as "<file>.bad-<YYYYmmdd-HHMMSS>" before writing a new
// file, so a file is never replaced by one holding less without a copy of it. A file that
// cannot be read (other than missing) makes every write fail.
#pragma once

#include <functional>
#include <string>

#include "platform/Registry.h"
#include "platform/RegistryDocument.h"

class RegistryFile : public RegistryStore {
 public:
  // The location is taken from the environment at every operation.
  RegistryFile() = default;
  // A fixed location.
  explicit RegistryFile(std::string path) : m_path(std::move(path)) {}

  // Where the environment puts the file; empty when no home directory can be found.
  static std::string DefaultPath();
  std::string Path() const { return m_path.empty() ? DefaultPath() : m_path; }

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

 private:
  enum class Load { kOk, kMissing, kMalformed, kError };
  // A change to the document: returns the operation's status and sets *changed when the
  // file must be rewritten.
  using Change = std::function<RegistryStatus(RegistryDocument& doc, bool* changed)>;

  static Load Read(const std::string& path, RegistryDocument* doc);
  RegistryStatus Modify(const Change& change);

  std::string m_path;
};

// Helpers of the Windows services tests: a scratch directory below the system's temporary
// folder (removed at the end), a scratch registry key below HKCU\Software (deleted at the
// end), and this test program started again as a child for one test.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "\\" + name; }

 private:
  std::string m_path;
};

// "Software\QrvTest-<pid>-<n>" below HKEY_CURRENT_USER, deleted with everything below it.
class ScratchKey {
 public:
  ScratchKey();
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  const std::string& Subkey() const { return m_subkey; }

 private:
  std::string m_subkey;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);

// Runs this program with --gtest_filter=filter and the variable name=value in its
// environment; the child's exit code (or -1 when it could not be started or did not end
// within limitMs).
int RunSelf(const std::string& filter, const char* name, const std::string& value,
            DWORD limitMs);

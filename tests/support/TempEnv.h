// Test helper: a temporary directory removed at the end, and environment variables restored
// to what they were.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../TestTempDir.h"

class TempEnv {
 public:
  // On POSIX, mkdtemp fills in the XXXXXX of the writable array and creates the directory; if it
  // fails, m_dir stays empty and the destructor skips removal. On Windows the path comes from the
  // TestTempDir member instead.
  TempEnv() {
#ifdef _WIN32
    m_dir = m_temp.Path();
#else
    char pattern[] = "/tmp/qrv-support-XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_dir = pattern;
#endif
  }
  ~TempEnv() {
    // Restores in the reverse order of saving, so a name saved twice gets its earliest saved value
    // last. For example, Set("A","1") then Set("A","2") saves the original and then "1"; the
    // reverse walk applies "1" and then the original.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second) {
        SetVariable(it->first.c_str(), it->second->c_str());
      } else {
        UnsetVariable(it->first.c_str());
      }
    }
    // The error_code overload of remove_all reports failure through ignored instead of throwing
    // out of the destructor.
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  const std::filesystem::path& Dir() const { return m_dir; }

  void Set(const char* name, const std::string& value) {
    Save(name);
    SetVariable(name, value.c_str());
  }
  void Unset(const char* name) {
    Save(name);
    UnsetVariable(name);
  }

  static std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Spit(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

 private:
#ifdef _WIN32
  static void SetVariable(const char* name, const char* value) { _putenv_s(name, value); }
  static void UnsetVariable(const char* name) { _putenv_s(name, ""); }  // "" removes it
  TestTempDir m_temp{"qrv-support"};
#else
  static void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }
  static void UnsetVariable(const char* name) { unsetenv(name); }
#endif
  // Called before every change. A variable that is absent at that moment is stored as nullopt, so
  // the destructor unsets it rather than setting it to an empty string.
  void Save(const char* name) {
    const char* v = std::getenv(name);
    m_saved.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
  }

  std::filesystem::path m_dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

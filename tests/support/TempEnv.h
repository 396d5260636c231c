// Test helper: a temporary directory removed at the end, and environment variables restored
// to what they were.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class TempEnv {
 public:
  TempEnv() {
    char pattern[] = "/tmp/qrv-support-XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_dir = pattern;
  }
  ~TempEnv() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  const std::filesystem::path& Dir() const { return m_dir; }

  void Set(const char* name, const std::string& value) {
    Save(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Save(name);
    unsetenv(name);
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
  void Save(const char* name) {
    const char* v = std::getenv(name);
    m_saved.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
  }

  std::filesystem::path m_dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

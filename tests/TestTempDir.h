// A fresh directory for one test's files below the system's temporary folder (TMPDIR, or
// the user's Temp folder on Windows), removed with everything in it when the object goes.
// Paths use '/' on every platform (Windows takes it as well as '\').
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TestTempDir {
 public:
  explicit TestTempDir(const char* prefix) {
    static constexpr int kAttempts = 100;  // names already taken are skipped
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int i = 0; i < kAttempts && m_path.empty(); ++i) {
      const std::filesystem::path candidate =
          base / (std::string(prefix) + "_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) m_path = candidate.generic_string();
    }
  }
  ~TestTempDir() {
    if (m_path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TestTempDir(const TestTempDir&) = delete;
  TestTempDir& operator=(const TestTempDir&) = delete;

  // Empty when no directory could be made.
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

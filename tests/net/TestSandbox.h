// A private world for one test: temporary directories for the user's data folder, the
// all-users data folder, HOME and the registry file, set through the environment and put
// back afterwards. Header-only so that the tests of other subsystems can use it too.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/QrvDirs.h"
#include "support/Registry.h"

class TestSandbox {
 public:
  TestSandbox() {
    char pattern[] = "/tmp/qrv_net_XXXXXX";
    root = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    userData = root + "/xdg";
    common = root + "/common";
    home = root + "/home";
    for (const std::string& dir : {userData, common, home}) mkdir(dir.c_str(), 0755);
    Set("XDG_DATA_HOME", userData);
    Set("QRV_COMMON_APPDATA", common);
    Set("HOME", home);
    Set("QRV_REGISTRY", root + "/registry.reg");
  }
  ~TestSandbox() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
    RemoveDirectoryTree(root.c_str());
  }
  TestSandbox(const TestSandbox&) = delete;
  TestSandbox& operator=(const TestSandbox&) = delete;

  void Set(const char* name, const std::string& value) {
    const char* old = getenv(name);
    m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
    setenv(name, value.c_str(), 1);
  }
  bool SetProductString(const char* name, const std::string& value) {
    return WriteStrToRegistryHKCU(kProductKey, name, value.c_str());
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string root, userData, common, home;

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> m_saved;
};

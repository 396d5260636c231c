// Linked into every test program and fuzz target: before any test runs, the user's folders, the common
// application data, the registry file and npm's cache point into a fresh temporary directory,
// so that no test (nor a program it starts) writes into the home or system folders of the
// machine it runs on. The directory is removed when the test program ends; forked children
// leave it alone.
#ifdef _WIN32
#include <process.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestTempDir.h"

namespace {

#ifdef _WIN32
// The Windows build reads its folders from the shell (the Wine prefix under Wine); the
// variables are set all the same for the code that reads them.
void SetVariable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
int ProcessId() { return _getpid(); }
#else
void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
int ProcessId() { return static_cast<int>(getpid()); }
#endif

class TestHome {
 public:
  TestHome() : m_owner(ProcessId()) {
#ifdef _WIN32
    m_dir = m_temp.Path();
#else
    char pattern[] = "/tmp/qrv-home-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    m_dir = pattern;
#endif
    if (m_dir.empty()) return;
    std::filesystem::create_directories(m_dir + "/home");
    std::filesystem::create_directories(m_dir + "/common");
    SetVariable("HOME", m_dir + "/home");
    SetVariable("XDG_DATA_HOME", m_dir + "/home/.local/share");
    SetVariable("XDG_CONFIG_HOME", m_dir + "/home/.config");
    SetVariable("QRV_COMMON_APPDATA", m_dir + "/common");
    SetVariable("QRV_REGISTRY", m_dir + "/registry.reg");
    SetVariable("npm_config_cache", m_dir + "/npm-cache");
  }
  ~TestHome() {
#ifndef _WIN32
    if (m_dir.empty() || ProcessId() != m_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
#endif
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

 private:
  int m_owner;
#ifdef _WIN32
  TestTempDir m_temp{"qrv-home"};  // no fork on Windows: removed with the object
#endif
  std::string m_dir;
};

const TestHome g_home;

}  // namespace

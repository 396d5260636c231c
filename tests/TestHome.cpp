// Linked into every test program and fuzz target: before any test runs, the user's folders, the common
// application data, the registry file and npm's cache point into a fresh temporary directory,
// so that no test (nor a program it starts) writes into the home or system folders of the
// machine it runs on. The directory is removed when the test program ends; forked children
// leave it alone. (On Windows the shell folders and the registry are the system's own; only
// the environment's folders are moved.)
#ifdef _WIN32
#include <process.h>
#include <stdlib.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

#ifdef _WIN32
int ProcessId() { return _getpid(); }
void SetVariable(const char* name, const std::string& value) {
  _putenv_s(name, value.c_str());
}
// A new directory below the system's temporary folder.
std::string MakeTempDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir =
        base / ("qrv-home-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt));
    if (std::filesystem::create_directory(dir, error)) return dir.string();
  }
  return {};
}
#else
int ProcessId() { return getpid(); }
void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
std::string MakeTempDir() {
  char pattern[] = "/tmp/qrv-home-XXXXXX";
  return mkdtemp(pattern) != nullptr ? pattern : "";
}
#endif

class TestHome {
 public:
  TestHome() : m_owner(ProcessId()) {
    m_dir = MakeTempDir();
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
    if (m_dir.empty() || ProcessId() != m_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

 private:
  int m_owner;
  std::string m_dir;
};

const TestHome g_home;

}  // namespace

// Linked into every test program and fuzz target: before any test runs, the user's folders, the common
// application data, the registry file and npm's cache point into a fresh temporary directory,
// so that no test (nor a program it starts) writes into the home or system folders of the
// machine it runs on. The directory is removed when the test program ends; forked children
// leave it alone.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestHome {
 public:
  TestHome() : m_owner(getpid()) {
    char pattern[] = "/tmp/qrv-home-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    m_dir = pattern;
    std::filesystem::create_directories(m_dir + "/home");
    std::filesystem::create_directories(m_dir + "/common");
    setenv("HOME", (m_dir + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir + "/home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/home/.config").c_str(), 1);
    setenv("QRV_COMMON_APPDATA", (m_dir + "/common").c_str(), 1);
    setenv("QRV_REGISTRY", (m_dir + "/registry.reg").c_str(), 1);
    setenv("npm_config_cache", (m_dir + "/npm-cache").c_str(), 1);
  }
  ~TestHome() {
    if (m_dir.empty() || getpid() != m_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

 private:
  pid_t m_owner;
  std::string m_dir;
};

const TestHome g_home;

}  // namespace

// The address book tests' fixture: a private world for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "../support/TempEnv.h"
#include "addrbook/QrvAddrBook.h"
#include "platform/Registry.h"
#include "support/QrvShimServices.h"

namespace addrbooktest {

namespace fs = std::filesystem;

constexpr abAddrInfoSource kSource = abAddrInfoSourceNone;

// Every test runs in a private world: registry file, data folder and a shared install
// directory of its own, so the books' layout never reaches the machine's directories.
class AddrBook : public ::testing::Test {
 protected:
  // The environment is in place before a derived fixture constructs its books: the first
  // book lays out the shared folders wherever the environment points.
  AddrBook() {
    env.Set("QRV_REGISTRY", (env.Dir() / "registry.reg").string());
    env.Set("XDG_DATA_HOME", (env.Dir() / "xdg").string());
    env.Set("QRV_COMMON_APPDATA", (env.Dir() / "common").string());
    fs::create_directories(env.Dir() / "xdg");
    RegistryStore& registry = PlatformRegistry();
    EXPECT_TRUE(registry.CreateKey(RegistryRoot::kLocalMachine, "Software\\Velquist"));
    EXPECT_EQ(registry.WriteValue(RegistryRoot::kLocalMachine, "Software\\Velquist", "installpath",
                                  RegistryValue::String((env.Dir() / "shared").string())),
              RegistryStatus::kOk);
  }

  std::string Path(const char* name) const { return (env.Dir() / name).string(); }
  // The file the shared layout names: user data / addrbk / all / emailaddr.xml.
  fs::path SharedFile() const { return env.Dir() / "xdg" / "Velquist" / "addrbk" / "all" / "emailaddr.xml"; }

  static std::string Line(const char* address, const char* attributes) {
    return std::string("<addr ") + attributes + ">" + address + "</addr>\n";
  }
  static std::string File(const std::string& lines) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<contents>\n" + lines +
           "</contents>\n";
  }

  TempEnv env;
};

class TestServices : public QrvShimServices {
 public:
  explicit TestServices(std::string path) : QrvShimServices("test"), m_path(std::move(path)) {}
  int32_t Reserved43(const char*) override { return 0; }
  bool FindDataFile(QrvString& out, const char* subdir, const char* fileName, const char*,
                    bool) override {
    asked = std::string(subdir) + "/" + fileName;
    out = m_path.c_str();
    return true;
  }
  std::string asked;

 private:
  std::string m_path;
};

}  // namespace addrbooktest

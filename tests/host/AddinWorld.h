// Test world for the add-in in its host: a scratch registry, data folders and shell log, a
// profile of Maildir stores, the real report sink on loopback, and the real module
// (libQrvOutlookHelper.so) registered and loaded through the stand-in as Outlook loads it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempEnv.h"
#include "host/posix/AddinLoader.h"
#include "host/posix/MaildirStore.h"
#include "host/posix/OutlookHost.h"
#include "net/ReportSink.h"
#include "platform/ComponentAbi.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

inline std::string ModulePath() { return std::string(QRV_BINARY_DIR) + "/src/addin/libQrvOutlookHelper.so"; }
inline std::string QrvPath() { return std::string(QRV_BINARY_DIR) + "/src/apps/qrv"; }
inline std::string SampleDir() { return std::string(QRV_SOURCE_DIR) + "/data/samples"; }

constexpr const char kTestProductKey[] = "SOFTWARE\\Quorvane\\Zelvo Quorvane Plivet for Outlook";

class AddinWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    root = env.Dir();
    env.Set("QRV_REGISTRY", (root / "registry.reg").string());
    env.Set("XDG_DATA_HOME", (root / "data").string());
    env.Set("XDG_CONFIG_HOME", (root / "config").string());
    env.Set("QRV_COMMON_APPDATA", (root / "common").string());
    env.Set("QRV_SHELL_LOG", (root / "shell.log").string());
    fs::create_directories(root / "data" / "Quorvane");
    fs::create_directories(root / "common");
    fs::create_directories(root / "install");
    ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
    SetString("Install Path", (root / "install").string());
    // The start-up's configuration update stays on loopback (a closed port) unless a sink runs.
    SetString("Update Server URL", "http://127.0.0.1:1/");
    PlatformRegistry().WriteValue(RegistryRoot::kCurrentUser, kTestProductKey, "LoggingLevel",
                                  RegistryValue::Dword(3));
  }
  void TearDown() override {
    loader.reset();
    host.reset();
    if (sink) sink->Stop();
  }

  // One of the module's own entry points, called through dlopen.
  static HRESULT CallModule(const char* entry) {
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return E_FAIL;
    auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(module, entry));
    HRESULT hr = fn != nullptr ? fn() : E_NOINTERFACE;
    dlclose(module);
    return hr;
  }
  void SetString(const char* name, const std::string& value) {
    PlatformRegistry().CreateKey(RegistryRoot::kCurrentUser, kTestProductKey);
    PlatformRegistry().WriteValue(RegistryRoot::kCurrentUser, kTestProductKey, name, RegistryValue::String(value));
  }
  std::string GetString(const char* name) {
    RegistryValue value;
    if (PlatformRegistry().ReadValue(RegistryRoot::kCurrentUser, kTestProductKey, name, &value) != RegistryStatus::kOk)
      return "(missing)";
    return value.data.substr(0, value.data.find('\0'));
  }

  // The real sink on a free loopback port; reports go there.
  void StartSink() {
    ReportSinkOptions options;
    options.port = 0;
    options.outputPath = (root / "reports.jsonl").string();
    sink = std::make_unique<ReportSink>(options);
    std::string error;
    ASSERT_TRUE(sink->Start(&error)) << error;
    SetString("Report Server Host", "127.0.0.1:" + std::to_string(sink->Port()));
    SetString("Update Server URL", "http://127.0.0.1:" + std::to_string(sink->Port()));
  }

  // A Maildir folder below the profile (created) and a message file in it.
  fs::path Folder(const std::string& relative) {
    fs::path path = root / "profile" / relative;
    EXPECT_TRUE(MakeMaildir(path.string()));
    return path;
  }
  fs::path Put(const fs::path& folder, const std::string& name, const std::string& bytes, bool read = false) {
    fs::path path = folder / (read ? "cur" : "new") / (read ? name + ":2,S" : name);
    TempEnv::Spit(path, bytes);
    return path;
  }
  static std::string Sample(const std::string& name) { return TempEnv::Slurp(fs::path(SampleDir()) / name); }

  // Starts the host on the stores and loads the registered add-in.
  void Start(const std::vector<std::string>& stores, const std::string& version = "") {
    host = std::make_unique<OutlookHost>(stores);
    if (!version.empty()) host->SetVersion(version);
    loader = std::make_unique<AddinLoader>();
    ASSERT_EQ(loader->LoadAll(host->Application()), 1);
  }
  // Captions of the add-in bar's buttons, and their faces.
  std::vector<std::string> Buttons(std::vector<std::string>* faces = nullptr) {
    std::vector<std::string> captions;
    HostCommandBar* bar = host->CommandBars().Find("QrvOutlookHelper");
    if (bar == nullptr) return captions;
    for (HostControl* control : bar->Controls()) {
      captions.push_back(control->View().caption);
      if (faces != nullptr) faces->push_back(control->View().face);
    }
    return captions;
  }
  size_t Reports() {
    std::string text = TempEnv::Slurp(root / "reports.jsonl");
    size_t n = 0;
    for (size_t at = text.find("\"kind\":\"report\""); at != std::string::npos; at = text.find("\"kind\":\"report\"", at + 1)) ++n;
    return n;
  }
  std::string Log() {
    return TempEnv::Slurp(root / "data" / "Quorvane" / "Zelvo Quorvane Plivet for Outlook" / "PlivetForOutlook.log");
  }

  TempEnv env;
  fs::path root;
  std::unique_ptr<ReportSink> sink;
  std::unique_ptr<OutlookHost> host;
  std::unique_ptr<AddinLoader> loader;
};

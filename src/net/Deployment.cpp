// Deployment settings read from the product key.
#include "net/Deployment.h"

#include <string>

#include "platform/Registry.h"

const char* const kProductKeyPath = "SOFTWARE\\Quorvane\\Zelvo Quorvane Plivet for Outlook";
const char* const kDefaultReportServerHost = "127.0.0.1:18225";
const char* const kDefaultHelpServerHost = "127.0.0.1:18225";

namespace {
constexpr size_t kMaxRegistryText = 999;  // registry strings are read into 1,000 bytes
}

QrvString ReadProductKeyString(const char* valueName) {
  RegistryValue value;
  if (PlatformRegistry().ReadValue(RegistryRoot::kCurrentUser, kProductKeyPath, valueName,
                                   &value) != RegistryStatus::kOk)
    return QrvString();
  size_t end = value.data.find('\0');
  if (end == std::string::npos) end = value.data.size();
  if (end > kMaxRegistryText) return QrvString();
  return QrvString(value.data.data(), static_cast<int32_t>(end));
}

static QrvString HostSetting(const char* valueName, const char* fallback) {
  QrvString host = ReadProductKeyString(valueName);
  host.Trim();
  return host.IsEmpty() ? QrvString(fallback) : host;
}

QrvString GetReportServerHost() { return HostSetting("Report Server Host", kDefaultReportServerHost); }

QrvString GetHelpServerHost() { return HostSetting("Help Server Host", kDefaultHelpServerHost); }

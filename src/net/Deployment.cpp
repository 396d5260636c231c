// Deployment settings read from the product key.
#include "net/Deployment.h"

#include "support/Registry.h"

const char* const kProductKeyPath = kProductKey;
const char* const kDefaultReportServerHost = "127.0.0.1:18225";
const char* const kDefaultHelpServerHost = "127.0.0.1:18225";

QrvString ReadProductKeyString(const char* valueName) {
  QrvString value;
  if (!ReadStrFromRegistryHKCU(kProductKey, valueName, value)) value.Clear();
  return value;
}

static QrvString HostSetting(const char* valueName, const char* fallback) {
  QrvString host = ReadProductKeyString(valueName);
  host.Trim();
  return host.IsEmpty() ? QrvString(fallback) : host;
}

QrvString GetReportServerHost() { return HostSetting("Report Server Host", kDefaultReportServerHost); }

QrvString GetHelpServerHost() { return HostSetting("Help Server Host", kDefaultHelpServerHost); }

// The add-in's host services.
#include "addin/COutlookShimServices.h"

#include "analyzers/IpAddressClasses.h"
#include "model/QrvHashTable.h"
#include "net/Deployment.h"
#include "net/ThumbprintReport.h"

// The engine created next reads the private-address list from the gateway's data directory
// when the machine has one.
COutlookShimServices::COutlookShimServices() : QrvShimServices("OutlookHelperShim", nullptr, 0) {
  Utils::UseServerPrivateIpList();
}

COutlookShimServices::~COutlookShimServices() = default;

bool COutlookShimServices::GetInstallDir(QrvString& out) {
  out = ReadProductKeyString("Install Path");
  return !out.IsEmpty();
}

// No test of the directory: the engine only builds paths from it.
bool COutlookShimServices::GetPluginsDir(QrvString& out) {
  out = ReadProductKeyString("Install Path");
  if (out.IsEmpty()) return false;
  // The platform's own separator goes before "plugins" ("/opt/x" gives "/opt/x/plugins"
  // here), as the directory layout joins every path; a fixed backslash would name a file.
  out.EnsureTrailingSlash();
  out.Append("plugins");
  return true;
}

int32_t COutlookShimServices::Reserved43(const char*) { return 0; }

void COutlookShimServices::ReportThumbprints(QrvStringMap* table) {
  SubmitThumbprintReport(table);
}

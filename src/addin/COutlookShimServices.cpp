// The add-in's host services.
#include "addin/COutlookShimServices.h"

#include "model/QrvHashTable.h"
#include "net/ThumbprintReport.h"

COutlookShimServices::COutlookShimServices() : QrvShimServices("OutlookHelperShim", nullptr, 0) {}

COutlookShimServices::~COutlookShimServices() = default;

bool COutlookShimServices::GetInstallDir(QrvString& out) {
  out.Clear();
  return false;
}

bool COutlookShimServices::GetPluginsDir(QrvString& out) {
  out.Clear();
  return false;
}

int32_t COutlookShimServices::Reserved43(const char*) { return 0; }

void COutlookShimServices::ReportThumbprints(QrvStringMap* table) {
  SubmitThumbprintReport(table);
}

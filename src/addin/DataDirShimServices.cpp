/*
 * Fixes the data directory once at construction; each data-file lookup joins and checks a path
 * under it.
 */
#include "addin/DataDirShimServices.h"

DataDirShimServices::DataDirShimServices(std::string dataDir)
    : m_dataDir(ShimDataDir(std::move(dataDir))) {}

bool DataDirShimServices::GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) {
  return ShimDataDirFilePath(m_dataDir, out, subdir, fileName);
}

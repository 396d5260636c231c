#include "addin/DataDirShimServices.h"

#include <cstdlib>
#include <sys/stat.h>

DataDirShimServices::DataDirShimServices(std::string dataDir) : m_dataDir(std::move(dataDir)) {
  if (m_dataDir.empty()) {
    const char* env = std::getenv("QRV_DATA_DIR");
    m_dataDir = env != nullptr && *env != '\0' ? env : QRV_DATA_DIR;
  }
}

bool DataDirShimServices::GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) {
  out.Assign(m_dataDir.c_str());
  for (const char* part : {subdir, fileName}) {
    if (part == nullptr || *part == '\0') continue;
    out.EnsureTrailingSlash();
    out.Append(part);
  }
  struct stat info;
  return stat(out.CStr(), &info) == 0;
}

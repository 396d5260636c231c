// Host services for runs outside Outlook (the qrv program, tests, benchmarks, fuzzing): the
// add-in's host services, except that data files come from one data directory (subdirectories
// "collab", "common", ...) instead of the install directory's "PluginDefault".
#pragma once

#include <string>

#include "addin/COutlookShimServices.h"

class DataDirShimServices : public COutlookShimServices {
 public:
  // dataDir empty: $QRV_DATA_DIR when set, else the data directory of this source tree.
  explicit DataDirShimServices(std::string dataDir = std::string());
  // dataDir / subdir / fileName (empty parts skipped); true when that file exists.
  bool GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) override;

 private:
  std::string m_dataDir;
};

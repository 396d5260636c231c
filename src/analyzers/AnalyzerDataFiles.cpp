/*
 * Resolves the analyzers' data directory and the two file paths built under it. A process-wide
 * override, guarded by one mutex, is chosen first, then a non-empty $QRV_DATA_DIR, then the
 * compiled-in QRV_DATA_DIR.
 */
#include "analyzers/AnalyzerDataFiles.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::mutex& DirLock() {
  static std::mutex lock;
  return lock;
}

std::string& DirOverride() {
  static std::string dir;
  return dir;
}

// The lock is taken only inside AnalyzerDataDir, so Join holds none while it appends; a directory
// already ending in "/" gets no second separator.
QrvString Join(const char* subdir, const char* name) {
  QrvString path = AnalyzerDataDir();
  if (!path.EndsWith("/")) path.AppendChar(QrvString::kPathSeparator);
  path.Append(subdir);
  path.AppendChar(QrvString::kPathSeparator);
  path.Append(name);
  return path;
}

}  // namespace

void SetAnalyzerDataDir(const char* dir) {
  std::lock_guard<std::mutex> guard(DirLock());
  DirOverride() = dir != nullptr ? dir : "";
}

QrvString AnalyzerDataDir() {
  std::lock_guard<std::mutex> guard(DirLock());
  if (!DirOverride().empty()) return QrvString(DirOverride().c_str());
  const char* fromEnvironment = std::getenv("QRV_DATA_DIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return QrvString(fromEnvironment);
  return QrvString(QRV_DATA_DIR);
}

QrvString NumericMatchPath() { return Join("common", "numeric_match.xml"); }
QrvString ExtendedUrlsPath() { return Join("collab", "extended_urls.xml"); }

// Registry strings and the gateway's directories (disk space and service state are the
// platform's: posix/ and windows/SystemQueries.cpp).
#include "support/SystemUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "support/FileUtils.h"
#include "support/UtilsTrace.h"

namespace {

const char* const kServerKey = "Software\\VelquistGembrel";
const char* const kServerInstallValue = "installPath";

std::mutex g_cacheLock;
QrvString g_installPath;  // empty until found
QrvString g_dataDir;

// Turns the other platform's separators into this one's and drops trailing separators.
void NormalizeSeparators(QrvString& path) {
#ifdef _WIN32
  constexpr char kForeign = '/', kOwn = '\\';
#else
  constexpr char kForeign = '\\', kOwn = QrvString::kPathSeparator;
#endif
  for (int32_t i = 0; i < path.Length(); ++i)
    if (path.CharAt(i) == kForeign) path.SetCharAt(i, kOwn);
  if (path.Length() > 1) path.RemoveTrailingSlashes();
}

}  // namespace

namespace Utils {

bool GetServerInstallPath(QrvString& out) {
  {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    if (!g_installPath.IsEmpty()) {
      out = g_installPath;
      return true;
    }
  }
  QrvString path;
  if (!myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, kServerInstallValue, &path))
    return false;
  NormalizeSeparators(path);
  // A key without the value reads as an empty path: a success, but nothing is cached.
  if (path.IsEmpty()) {
    out = path;
    return true;
  }
  std::lock_guard<std::mutex> guard(g_cacheLock);
  g_installPath = path;
  out = path;
  return true;
}

bool GetServerDataDir(QrvString& out) {
  {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    if (!g_dataDir.IsEmpty()) {
      out = g_dataDir;
      return true;
    }
  }
  QrvString path;
  // An empty install path is no install path: datadir.xml is never looked for at the root.
  if (!GetServerInstallPath(path) || path.IsEmpty()) return false;
  path.EnsureTrailingSlash();
  path.Append("datadir.xml");
  QrvString* text = ReadFileFromDisk(path.CStr());
  if (text == nullptr) return false;
  QrvString dir;
  int32_t open = text->Find("<datadir>");
  int32_t close = open >= 0 ? text->Find("</datadir>", open) : -1;
  if (close >= 0) {
    int32_t start = open + static_cast<int32_t>(strlen("<datadir>"));
    text->Substring(dir, start, close - start);
  }
  delete text;
  if (dir.Length() <= 1) return false;
  NormalizeSeparators(dir);
  std::lock_guard<std::mutex> guard(g_cacheLock);
  g_dataDir = dir;
  out = dir;
  return true;
}

void ResetServerPathCaches() {
  std::lock_guard<std::mutex> guard(g_cacheLock);
  g_installPath.Clear();
  g_dataDir.Clear();
}

}  // namespace Utils

bool myReadStrFromRegistry(RegistryRoot root, const char* subkey, const char* valueName,
                           QrvString* out) {
  if (subkey == nullptr || valueName == nullptr || out == nullptr) {
    fprintf(stderr, "ERROR: bad arg to myReadStrFromRegistry\n");
    return false;
  }
  out->Clear();
  RegistryStore& registry = PlatformRegistry();
  if (!registry.KeyExists(root, subkey)) return false;
  RegistryValue value;
  if (registry.ReadValue(root, subkey, valueName, &value) != RegistryStatus::kOk) return true;
  size_t end = value.data.find('\0');
  if (end == std::string::npos) end = value.data.size();
  if (end >= static_cast<size_t>(kRegistryValueBufferSize)) return false;  // does not fit
  out->Assign(value.data.data(), static_cast<int32_t>(end));
  return true;
}

// Modification times, the file system's clock, unique names and watched files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "model/QrvDateTime.h"
#include "model/AsciiClass.h"
#include "support/FileUtils.h"
#include "support/UtilsTrace.h"

namespace {

constexpr int kHostNameSize = 256;  // gethostname buffer; longer names are cut

std::atomic<uint32_t> g_uniqueCounter{0};

// The file is opened without blocking (a FIFO in its place must not hang the caller).
int OpenForQuery(const char* path) {
  if (path == nullptr) return -1;
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

namespace Utils {

int64_t GetFileModTime(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

int64_t GetFileModTime(const char* path) {
  int fd = OpenForQuery(path);
  if (fd < 0) return -1;
  int64_t result = GetFileModTime(fd);
  close(fd);
  return result;
}

int64_t GetFileModTimeNanos(const char* path) {
  int fd = OpenForQuery(path);
  if (fd < 0) return -1;
  struct stat st;
  int64_t result = -1;
  if (fstat(fd, &st) == 0)
    result = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  close(fd);
  return result;
}

void FormatFileModTime(const char* path, QrvString& out) {
  out.Clear();
  int64_t seconds = GetFileModTime(path);
  if (seconds < 0) return;
  FormatTimeMillis(seconds * 1000, out);
}

int64_t GetFileSystemTime(const char* prefix) {
  if (prefix == nullptr) return 0;
  char unique[kUniqueNameSize];
  if (!MakeUniqueName(unique, sizeof unique)) return 0;
  QrvString path(prefix);
  path.Append(".");
  path.Append(unique);
  path.Append(".time");
  int fd = open(path.CStr(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  int64_t now = GetFileModTime(fd);
  close(fd);
  unlink(path.CStr());
  return now > 0 ? now : 0;
}

bool MakeUniqueName(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = '\0';
  uint32_t counter = ++g_uniqueCounter;
  QrvString time;
  GetTimestampUtc(time);
  char host[kHostNameSize] = {};
  if (gethostname(host, sizeof host - 1) != 0) return false;
  for (char* p = host; *p != '\0'; ++p) {
    if (*p == '.') {
      *p = '\0';
      break;
    }
    *p = ascii::ToLower(*p);
  }
  snprintf(buffer, static_cast<size_t>(size), "%s.%s.%lu.%lu.%d", host, time.CStr(),
           static_cast<unsigned long>(getpid()), static_cast<unsigned long>(gettid()),
           static_cast<int>(counter));
  return true;
}

}  // namespace Utils

WatchedFile::WatchedFile(const char* path, int64_t initialModTime)
    : m_path(path),
      m_modTime(initialModTime != 0 ? initialModTime : Utils::GetFileModTime(path)) {}

bool WatchedFile::HasChanged() {
  int64_t now = Utils::GetFileModTime(m_path.CStr());
  bool changed = now != m_modTime;
  m_modTime = now;
  return changed;
}

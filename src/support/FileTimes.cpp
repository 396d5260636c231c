// Modification times, the file system's clock, unique names and watched files.
#include <atomic>
#include <cstdio>

#include "model/QrvDateTime.h"
#include "model/AsciiClass.h"
#include "support/FileUtils.h"
#include "support/NativeFiles.h"
#include "support/UtilsTrace.h"

namespace {

constexpr int kHostNameSize = 256;  // host name buffer; longer names are cut

// Advanced on each call, so two names made in the same thread within one timestamp still differ.
std::atomic<uint32_t> g_uniqueCounter{0};

// Gives -1 for no file or a failed stat. With nanos the seconds are scaled: 2 s and 5 ns give
// 2000000005.
int64_t ModTimeOf(NativeFiles::Handle file, bool nanos) {
  NativeFiles::FileInfo info;
  if (file == NativeFiles::kNoFile || !NativeFiles::StatHandle(file, &info)) return -1;
  return nanos ? info.modSeconds * 1000000000 + info.modNanos : info.modSeconds;
}

// The file is opened without blocking (a FIFO in its place must not hang the caller).
int64_t ModTimeOfPath(const char* path, bool nanos) {
  NativeFiles::Handle file = NativeFiles::OpenForQuery(path);
  if (file == NativeFiles::kNoFile) return -1;
  int64_t result = ModTimeOf(file, nanos);
  NativeFiles::Close(file);
  return result;
}

}  // namespace

namespace Utils {

int64_t GetFileModTime(int fd) { return ModTimeOf(NativeFiles::FromDescriptor(fd), false); }

int64_t GetFileModTime(const char* path) { return ModTimeOfPath(path, false); }

int64_t GetFileModTimeNanos(const char* path) { return ModTimeOfPath(path, true); }

void FormatFileModTime(const char* path, QrvString& out) {
  out.Clear();
  int64_t seconds = GetFileModTime(path);
  // A missing file leaves out empty rather than formatting -1.
  if (seconds < 0) return;
  FormatTimeMillis(seconds * 1000, out);
}

// Reads the file system's own clock by creating a uniquely named file beside prefix, taking its
// modification time and removing it; 0 means no time could be measured.
int64_t GetFileSystemTime(const char* prefix) {
  if (prefix == nullptr) return 0;
  char unique[kUniqueNameSize];
  if (!MakeUniqueName(unique, sizeof unique)) return 0;
  QrvString path(prefix);
  path.Append(".");
  path.Append(unique);
  path.Append(".time");
  NativeFiles::Handle file = NativeFiles::CreateExclusive(path.CStr());
  if (file == NativeFiles::kNoFile) return 0;
  int64_t now = ModTimeOf(file, false);
  NativeFiles::Close(file);
  NativeFiles::RemoveFile(path.CStr());
  // A zero or negative time also counts as a failure and gives 0.
  return now > 0 ? now : 0;
}

bool MakeUniqueName(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = '\0';
  // Taken before anything can fail, so even a failed call uses up a counter value.
  uint32_t counter = ++g_uniqueCounter;
  QrvString time;
  GetTimestampUtc(time);
  char host[kHostNameSize] = {};
  if (!NativeFiles::HostName(host, sizeof host)) return false;
  // Keeps only the host name's first label, lowercased: "Host.Lan" gives "host".
  for (char* p = host; *p != '\0'; ++p) {
    if (*p == '.') {
      *p = '\0';
      break;
    }
    *p = ascii::ToLower(*p);
  }
  // snprintf cuts the name to size - 1 characters plus a terminator, so a small buffer still
  // returns true with a shortened name.
  snprintf(buffer, static_cast<size_t>(size), "%s.%s.%lu.%lu.%d", host, time.CStr(),
           NativeFiles::ProcessId(), NativeFiles::ThreadId(), static_cast<int>(counter));
  return true;
}

}  // namespace Utils

// An initial time of 0 means reading it now; a file that is missing then starts at -1.
WatchedFile::WatchedFile(const char* path, int64_t initialModTime)
    : m_path(path),
      m_modTime(initialModTime != 0 ? initialModTime : Utils::GetFileModTime(path)) {}

// Each call compares against the time seen last and stores the new one, so one change is reported
// once. A file appearing or disappearing counts too, since missing reads as -1.
bool WatchedFile::HasChanged() {
  int64_t now = Utils::GetFileModTime(m_path.CStr());
  bool changed = now != m_modTime;
  m_modTime = now;
  return changed;
}

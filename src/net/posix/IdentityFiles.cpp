// The platform part of the installation identity on POSIX: random GUIDs from the kernel and
// the atomic replacement of a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "net/InstallationIdentity.h"
#include "support/QrvDirs.h"

namespace {

// Sixteen random bytes make one GUID; printed as 32 hex digits and 4 hyphens, that is 36
// characters.
constexpr int kGuidBytes = 16;

// A write may take only part of the buffer, so this loops until every byte is written. An
// interrupted call is retried. An error, or a write that takes nothing, returns false so the
// caller can discard the temporary file.
bool WriteAll(int fd, const char* data, int32_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, static_cast<size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<int32_t>(n);
  }
  return true;
}

}  // namespace

// Fills the bytes from the kernel's random source, looping over short reads and retrying on EINTR.
// Any other failure returns false, so a partly random GUID is never produced.
bool NewGuidText(QrvString& out) {
  uint8_t g[kGuidBytes];
  size_t got = 0;
  while (got < sizeof g) {
    ssize_t n = getrandom(g + got, sizeof g - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  g[6] = static_cast<uint8_t>((g[6] & 0x0f) | 0x40);  // version 4: random
  g[8] = static_cast<uint8_t>((g[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // The 36 characters plus the terminator need 37 bytes, which fits in 40.
  char text[40];
  snprintf(text, sizeof text,
           "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[0], g[1],
           g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14],
           g[15]);
  return out.Assign(text);
}

// Writes to a new temporary file next to path, syncs it, then renames it over path, so a reader
// sees either the old whole file or the new one. Zero length with null data is accepted and yields
// an empty file.
bool WriteFileAtomically(const char* path, const char* data, int32_t length) {
  if (path == nullptr || path[0] == '\0' || (data == nullptr && length > 0) || length < 0)
    return false;
  QrvString temp(path);
  temp.Append(".XXXXXX");
  // mkstemp replaces the six X characters in the buffer in place and creates the file, hence the
  // chmod before the rename.
  int fd = mkstemp(temp.Buffer());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, length) && fsync(fd) == 0;
  // close runs even after a failed write, and its result is folded in, so an error reported only
  // at close also fails the call.
  ok = close(fd) == 0 && ok;
  if (ok) {
    chmod(temp.CStr(), 0644);
    ok = rename(temp.CStr(), path) == 0;
  }
  if (!ok) {
    // On any failure the temporary file is removed and path keeps its old content.
    unlink(temp.CStr());
    return false;
  }
  QrvString dir(path);
  // Syncing the directory is best effort: the file has already been replaced, so a failure here
  // still returns true.
  if (ParentDir(dir)) {  // make the rename itself durable
    int dirFd = open(dir.CStr(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
  }
  return true;
}

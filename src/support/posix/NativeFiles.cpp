// The utility group's file-system calls on POSIX: descriptors opened close-on-exec.
#include "support/NativeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "model/QrvString.h"
#include "support/FileUtils.h"

namespace NativeFiles {

namespace {

// Copies the stat fields FileInfo keeps; the modification time stays split into whole seconds and
// nanoseconds, and device plus inode number identify the file.
void Fill(const struct stat& st, FileInfo* out) {
  out->isDirectory = S_ISDIR(st.st_mode);
  out->isRegular = S_ISREG(st.st_mode);
  out->size = static_cast<int64_t>(st.st_size);
  out->modSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  out->modNanos = static_cast<int64_t>(st.st_mtim.tv_nsec);
  out->device = static_cast<uint64_t>(st.st_dev);
  out->fileNumber = static_cast<uint64_t>(st.st_ino);
}

int Fd(Handle file) { return static_cast<int>(file); }

constexpr size_t kCopyChunk = 64 * 1024;  // bytes per read when a move has to copy

// Synchronises the directory that holds path, so a finished rename survives a power loss.
void SyncParentDirectory(const char* path) {
  // The directory is the text before the last '/': "/a/b" gives "/a", "/b" gives "/" (slash 0
  // keeps the root), a bare "b" gives "." Failures are ignored, as the rename has already
  // happened.
  QrvString dir(path);
  int32_t slash = dir.FindLast('/');
  if (slash < 0)
    dir = ".";
  else
    dir.SetLength(slash == 0 ? 1 : slash);
  int fd = open(dir.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool CopyBytes(int in, int out) {
  char buffer[kCopyChunk];
  for (;;) {
    // A read of 0 bytes is end of file; EINTR repeats the read, and any other error stops with
    // errno set.
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

// The move across file systems: copy beside the target, sync, move into place, then remove
// the source. The source stays when anything fails.
bool MoveAcross(const char* from, const char* to, bool noReplace) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  char unique[Utils::kUniqueNameSize];
  // When the source is not a regular file or no unique name can be made, errno is set back to
  // EXDEV, the error the rename gave.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !Utils::MakeUniqueName(unique, sizeof unique)) {
    close(in);
    errno = EXDEV;
    return false;
  }
  QrvString temp(to);
  temp.Append(".");
  temp.Append(unique);
  // The copy goes to "<to>.<unique>" beside the target, created with O_EXCL so no existing file is
  // reused, with the source's permission bits.
  int out = open(temp.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  // The data is synced before the rename, so the target only ever names bytes already on disk; a
  // failing close also counts as failure.
  bool ok = CopyBytes(in, out) && fsync(out) == 0;
  ok = (close(out) == 0) && ok;
  close(in);
  if (ok && Rename(temp.CStr(), to, noReplace)) {
    unlink(from);
    return true;
  }
  // errno is kept across the unlink of the copy so the caller sees why the copy or rename failed.
  int code = errno;
  unlink(temp.CStr());
  errno = code;
  return false;
}

}  // namespace

bool StatPath(const char* path, FileInfo* out) {
  struct stat st;
  // stat follows symbolic links; out may be null to test only that the path can be stat'ed.
  if (path == nullptr || stat(path, &st) != 0) return false;
  if (out != nullptr) Fill(st, out);
  return true;
}

bool StatHandle(Handle file, FileInfo* out) {
  struct stat st;
  if (file < 0 || fstat(Fd(file), &st) != 0) return false;
  if (out != nullptr) Fill(st, out);
  return true;
}

bool SameFileAndTime(const FileInfo& a, const FileInfo& b) {
  // Only device, file number and whole seconds are compared; size and modNanos play no part.
  return a.device == b.device && a.fileNumber == b.fileNumber && a.modSeconds == b.modSeconds;
}

Handle OpenForQuery(const char* path) {
  if (path == nullptr) return kNoFile;
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

Handle OpenReadWrite(const char* path) { return open(path, O_RDWR | O_CLOEXEC); }

Handle CreateExclusive(const char* path) {
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

Handle OpenAppend(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void Close(Handle file) {
  if (file >= 0) close(Fd(file));
}

Handle FromDescriptor(int fd) { return fd < 0 ? kNoFile : fd; }

bool WriteAt(Handle file, int64_t offset, const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    // pwrite leaves the file position alone, writing at offset plus what is done; a return of 0
    // counts as failure so the loop cannot spin.
    ssize_t n = pwrite(Fd(file), p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(Handle file, const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(Fd(file), p + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Sync(Handle file) { return fsync(Fd(file)) == 0; }

bool RemoveFile(const char* path) { return unlink(path) == 0; }
bool MakeDirectory(const char* path, bool ownerOnly) {
  return mkdir(path, ownerOnly ? 0700 : 0777) == 0;
}
bool RemoveEmptyDirectory(const char* path) { return rmdir(path) == 0; }

bool Rename(const char* from, const char* to, bool noReplace) {
  if (!noReplace) return rename(from, to) == 0;
  // EINVAL or ENOSYS means the file system or kernel lacks RENAME_NOREPLACE; only those fall back
  // to link, and an existing target (EEXIST) fails here.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: link fails when the target exists.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

bool MoveOver(const char* from, const char* to, bool noReplace) {
  bool moved = Rename(from, to, noReplace);
  // Only EXDEV, a rename across file systems, turns into a copy; the parent is synced after either
  // way of moving.
  if (!moved && errno == EXDEV) moved = MoveAcross(from, to, noReplace);
  if (moved) SyncParentDirectory(to);
  return moved;
}

bool HardLink(const char* existing, const char* newName) { return link(existing, newName) == 0; }

int LastError() { return errno; }
const char* ErrorText(int code) { return strerror(code); }
bool IsNotFound(int code) { return code == ENOENT; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
unsigned long ThreadId() { return static_cast<unsigned long>(gettid()); }

bool HostName(char* buffer, size_t size) {
  if (buffer == nullptr || size < 2) return false;
  // gethostname gets size-1 bytes, so the last byte stays '\0' even when the name is cut short.
  buffer[size - 1] = '\0';
  return gethostname(buffer, size - 1) == 0;
}

bool DomainName(char* buffer, size_t size) {
  if (buffer == nullptr || size < 2) return false;
  buffer[size - 1] = '\0';
  return getdomainname(buffer, size - 1) == 0;
}

uint32_t TickCount() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Milliseconds of the monotonic clock cut to 32 bits, so the count wraps about every 49.7 days
  // (2^32 ms).
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

void SleepFor(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  // 1500 ms gives {1 s, 500,000,000 ns}; nanosleep writes the time left into delay, so after a
  // signal the loop sleeps only the rest.
  struct timespec delay = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

}  // namespace NativeFiles

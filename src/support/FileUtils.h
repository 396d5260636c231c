// File utilities of the engine library: whole-file read and write with diagnostics, delete,
// directory creation, moves (atomic replace, fail-if-exists, retries), modification times,
// the file system's own clock, unique names for temporary files, watched files and a
// tracing realloc.
//
// Every function reports failure through its result (null, false, -1 or 0 as stated) and
// through traces to the trace sink (model/QrvTrace.h, lines "utils(LINE) Function: ...");
// none throws. Times are seconds since 1970 (UTC) unless stated otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/QrvString.h"

namespace Utils {

// Whole file plus a terminating zero byte, malloc'd (the caller frees it); *outLength is the
// number of bytes read. Null for a null argument, a missing or unreadable file, anything but
// a regular file (a directory, a FIFO, a device), or a file too large for a 32-bit length.
// A file that shrinks while it is read gives the bytes that arrived (traced); the rest of
// the buffer is zero.
char* ReadFileFromDisk(const char* path, int32_t* outLength);
// The same as a new QrvString (the caller deletes it); null on failure.
QrvString* ReadFileFromDisk(const char* path);

// fread with diagnosis of short reads (ferror and "zero but not EOF" are traced; end of file
// is not). Returns the count of items read.
size_t logfread(void* buffer, size_t size, size_t count, FILE* file, const char* path);

// Writes length bytes to a new or truncated file. False for null arguments, a negative
// length, or when the file cannot be opened or fully written.
bool WriteFileToDisk(const char* path, const void* bytes, int32_t length);

// Deletes a file; with report, failures are traced. False for null or when unlink fails.
bool DeleteFileA(const char* path, bool report);

// Moves from over to. With failIfExists an existing target makes the move fail and is left
// untouched (no window in which a target appearing meanwhile is replaced). Across file
// systems the file is copied into the target's directory first, so the target is still
// replaced in one step. The target's directory is synchronised before returning true.
bool MoveFileReplace(const char* from, const char* to, bool failIfExists);
// Up to retries + 1 attempts of MoveFileReplace (replace allowed), sleeping 1,000 ms after
// every failed attempt (the last one included); true at the first success.
bool MoveFileWithRetries(const char* from, const char* to, int32_t retries);
constexpr int32_t kMoveRetryDelayMs = 1000;  // pause after a failed move attempt

// The sleep used by MoveFileWithRetries and the lock back-off. A test installs its own to
// count or skip pauses; null restores the real sleep.
using SleepFn = void (*)(int32_t milliseconds);
void SetSleepHook(SleepFn hook);
void SleepMillis(int32_t milliseconds);

// Last modification time of an open descriptor or of a file (opened read-only, without
// blocking, for the query); -1 when it cannot be opened or queried.
int64_t GetFileModTime(int fd);
int64_t GetFileModTime(const char* path);
// The same with the nanoseconds of the time (seconds * 1e9 + ns); -1 on failure.
int64_t GetFileModTimeNanos(const char* path);
// "%Y%m%d%H%M%S" of the modification time in UTC; out is emptied when it cannot be read.
void FormatFileModTime(const char* path, QrvString& out);

// The file system's idea of now: the modification time of a file created as
// prefix + "." + unique name + ".time" and deleted at once. 0 on failure. Used to judge lock
// files without trusting the local clock.
int64_t GetFileSystemTime(const char* prefix);

// "host.YYYYMMDDhhmmss.pid.tid.counter" (host cut at its first '.', lower-cased), cut to
// size - 1 bytes and zero-terminated. False for a null or empty buffer or when the host name
// cannot be read. Distinct for every call of the process (the counter is process-wide).
bool MakeUniqueName(char* buffer, int32_t size);
constexpr int32_t kUniqueNameSize = 256;  // room for any unique name

// realloc with traces. A failure with size > 0 gives null and frees the old block when
// freeOnFailure; size 0 gives null and leaves the block to the caller.
void* QrvRealloc(void* pointer, size_t size, bool freeOnFailure);

}  // namespace Utils

// Creates a directory and its missing parents; a trailing '/' is ignored. False when a
// level cannot be made because its parent is missing (or the path is null or empty).
bool makedir(const char* path);

// A file whose modification time is watched: HasChanged reads the time (-1 when the file is
// missing), stores it and reports whether it differs from the stored one.
class WatchedFile {
 public:
  // initialModTime 0 takes the file's current modification time.
  WatchedFile(const char* path, int64_t initialModTime);
  bool HasChanged();
  const QrvString& Path() const { return m_path; }
  int64_t ModTime() const { return m_modTime; }

 private:
  QrvString m_path;
  int64_t m_modTime = 0;
};

// The file-system calls of the utility group that differ by platform, each with the same
// meaning on both: descriptors and POSIX calls (posix/NativeFiles.cpp), handles and the
// Win32 file API with paths converted from the system code page (windows/NativeFiles.cpp).
// The routines above them (lock files, modification times, directory layout) are written
// once on these.
//
// Every call reports failure through its result; LastError() then gives the platform's own
// error number (errno, or GetLastError), which is what traces print.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NativeFiles {

// The separators of a path: '/' on POSIX; '\\' and '/' on Windows.
inline bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// An open file: a descriptor on POSIX, a HANDLE on Windows; kNoFile when none.
using Handle = intptr_t;
constexpr Handle kNoFile = -1;

// What a stat tells. The identity (device and file number) tells two names of one file
// apart from two files.
struct FileInfo {
  bool isDirectory = false;
  bool isRegular = false;
  int64_t size = 0;
  int64_t modSeconds = 0;   // last write, seconds since 1970 (UTC)
  int64_t modNanos = 0;     // the nanoseconds within that second
  uint64_t device = 0;
  uint64_t fileNumber = 0;
};

// Follows links. False when the path does not exist or cannot be queried.
bool StatPath(const char* path, FileInfo* out);
bool StatHandle(Handle file, FileInfo* out);
// True when both describe the same file with the same modification second.
bool SameFileAndTime(const FileInfo& a, const FileInfo& b);

// Read-only, without blocking on a FIFO; for queries.
Handle OpenForQuery(const char* path);
// Read and write, the file must exist.
Handle OpenReadWrite(const char* path);
// Creates the file; fails when it exists. Owner read and write only.
Handle CreateExclusive(const char* path);
// Opens for appending (created when missing, owner read and write only).
Handle OpenAppend(const char* path);
void Close(Handle file);
// The file behind a C runtime descriptor (kNoFile for a bad one); not a new handle.
Handle FromDescriptor(int fd);

// Writes all of the bytes (at offset, or at the end for an appending handle).
bool WriteAt(Handle file, int64_t offset, const void* bytes, size_t length);
bool WriteAll(Handle file, const void* bytes, size_t length);
// Commits the file's data to the disk.
bool Sync(Handle file);

bool RemoveFile(const char* path);
// One directory-creation call; ownerOnly keeps others out where the platform has modes
// (0700 instead of 0777 less the umask).
bool MakeDirectory(const char* path, bool ownerOnly = false);
bool RemoveEmptyDirectory(const char* path);
// Renames; with noReplace an existing target makes it fail.
bool Rename(const char* from, const char* to, bool noReplace);
// Moves a file over another: the target is replaced in one step (not at all with
// noReplace, when it exists); across file systems the bytes are copied beside the target
// first. The target's directory is committed to the disk before true is returned.
bool MoveOver(const char* from, const char* to, bool noReplace);
// A second name for a file (false where the file system has none).
bool HardLink(const char* existing, const char* newName);

// The error number of the last failed call of this thread.
int LastError();
// The platform's text for an error number of LastError.
const char* ErrorText(int code);
// The error numbers "does not exist" and "exists already" of this platform.
bool IsNotFound(int code);

// Process and thread ids as the platform numbers them; the machine's host name.
unsigned long ProcessId();
unsigned long ThreadId();
bool HostName(char* buffer, size_t size);
// The machine's DNS domain (may be empty, or "(none)" on POSIX).
bool DomainName(char* buffer, size_t size);

// Milliseconds of a monotonic clock (wraps at 32 bits).
uint32_t TickCount();
void SleepFor(int32_t milliseconds);

}  // namespace NativeFiles

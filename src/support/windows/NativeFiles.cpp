// The utility group's file-system calls on Windows: the Win32 file API with paths widened
// from the system code page; handles are never inherited by child processes.
#include "support/NativeFiles.h"

#include <windows.h>
#include <winsock2.h>

#include <io.h>

#include <cstdio>
#include <mutex>

#include "platform/windows/WideText.h"

namespace NativeFiles {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601, so subtracting this constant moves the origin to
// the Unix epoch and FillTime yields Unix seconds.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;  // 1601 to 1970
constexpr int64_t k100nsPerSecond = 10000000;
// Every open shares read, write and delete, so other openers of the same file are not shut out and
// the file can be renamed or deleted while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Handle and HANDLE convert by reinterpreting the bits; FromH maps INVALID_HANDLE_VALUE to kNoFile
// so callers test one sentinel only.
HANDLE H(Handle file) { return reinterpret_cast<HANDLE>(file); }
Handle FromH(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<Handle>(h);
}

// Splits the tick count into whole seconds and nanoseconds since 1970. Integer division truncates
// toward zero, so before 1970 the remainder is negative and one second is borrowed: ticks of -1
// give seconds 0 and rest -1, corrected to seconds -1 and modNanos 999999900.
void FillTime(const FILETIME& time, FileInfo* out) {
  int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  ticks -= kUnixEpochIn100ns;
  int64_t seconds = ticks / k100nsPerSecond;
  int64_t rest = ticks % k100nsPerSecond;
  if (rest < 0) {
    --seconds;
    rest += k100nsPerSecond;
  }
  out->modSeconds = seconds;
  out->modNanos = rest * 100;
}

// A null path fails without setting an error, while a path that widens to an empty string sets
// ERROR_INVALID_NAME so LastError has a reason. With no security attributes passed, the handle is
// not inheritable by child processes.
Handle Open(const char* path, DWORD access, DWORD disposition, DWORD flags) {
  if (path == nullptr) return kNoFile;
  std::wstring wide = WidenAcp(path);
  if (wide.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return kNoFile;
  }
  return FromH(CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr));
}

}  // namespace

// A null out only tests that the handle can be queried. isRegular needs a disk-type handle that is
// not a directory. Volume serial number and file index together identify the file whatever path
// reached it, which SameFileAndTime relies on.
bool StatHandle(Handle file, FileInfo* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (file == kNoFile || !GetFileInformationByHandle(H(file), &info)) return false;
  if (out == nullptr) return true;
  out->isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out->isRegular = !out->isDirectory && GetFileType(H(file)) == FILE_TYPE_DISK;
  out->size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  FillTime(info.ftLastWriteTime, out);
  out->device = info.dwVolumeSerialNumber;
  out->fileNumber = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool StatPath(const char* path, FileInfo* out) {
  // Directories open only with backup semantics; no access is asked for, only attributes.
  Handle file = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == kNoFile) return false;
  // Closing the handle can overwrite the thread's last error, so the error left by StatHandle is
  // saved and restored for LastError.
  bool ok = StatHandle(file, out);
  DWORD error = GetLastError();
  CloseHandle(H(file));
  SetLastError(error);
  return ok;
}

// Only identity and whole seconds of the modification time are compared; size and nanoseconds are
// ignored, so two writes within one second compare equal.
bool SameFileAndTime(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.fileNumber == b.fileNumber && a.modSeconds == b.modSeconds;
}

// Backup semantics lets a directory be opened as well as a file.
Handle OpenForQuery(const char* path) {
  return Open(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

Handle OpenReadWrite(const char* path) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

// CREATE_NEW fails when the name already exists, so only one caller can create a given file.
Handle CreateExclusive(const char* path) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

Handle OpenAppend(const char* path) {
  // Append-only access makes every write go to the end of the file in one step.
  return Open(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

void Close(Handle file) {
  if (file != kNoFile) CloseHandle(H(file));
}

// Maps a C runtime descriptor to its OS handle; a negative descriptor or a -1 from _get_osfhandle
// gives kNoFile.
Handle FromDescriptor(int fd) {
  if (fd < 0) return kNoFile;
  intptr_t h = _get_osfhandle(fd);
  return h == -1 ? kNoFile : h;
}

// Each piece carries its own absolute offset in an OVERLAPPED, so the writes do not use the file
// pointer. Pieces are capped at 0x40000000 bytes because WriteFile takes a DWORD count, so 3 GiB
// goes out in three writes. A write of zero bytes counts as failure, so the loop cannot spin.
bool WriteAt(Handle file, int64_t offset, const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    OVERLAPPED at = {};
    uint64_t position = static_cast<uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD chunk = length - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length - done);
    DWORD written = 0;
    if (!WriteFile(H(file), p + done, chunk, &written, &at) || written == 0) return false;
    done += written;
  }
  return true;
}

// Like WriteAt, but each piece goes to the current position, which for an OpenAppend handle is the
// end of the file.
bool WriteAll(Handle file, const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    DWORD chunk = length - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length - done);
    DWORD written = 0;
    if (!WriteFile(H(file), p + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

bool Sync(Handle file) { return FlushFileBuffers(H(file)) != 0; }

bool RemoveFile(const char* path) {
  if (path == nullptr) return false;
  return DeleteFileW(WidenAcp(path).c_str()) != 0;
}

// The flag argument is ignored. CreateDirectoryW creates only the last component and fails when a
// parent is missing or the name exists.
bool MakeDirectory(const char* path, bool) {
  if (path == nullptr) return false;
  return CreateDirectoryW(WidenAcp(path).c_str(), nullptr) != 0;
}

bool RemoveEmptyDirectory(const char* path) {
  if (path == nullptr) return false;
  return RemoveDirectoryW(WidenAcp(path).c_str()) != 0;
}

// Without noReplace an existing target is replaced; with it the move fails when the target exists.
bool Rename(const char* from, const char* to, bool noReplace) {
  if (from == nullptr || to == nullptr) return false;
  DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
  if (!noReplace) flags |= MOVEFILE_REPLACE_EXISTING;
  return MoveFileExW(WidenAcp(from).c_str(), WidenAcp(to).c_str(), flags) != 0;
}

// MoveFileEx copies across volumes itself, and write-through returns only once the move
// is on the disk.
bool MoveOver(const char* from, const char* to, bool noReplace) {
  return Rename(from, to, noReplace);
}

bool HardLink(const char* existing, const char* newName) {
  if (existing == nullptr || newName == nullptr) return false;
  // CreateHardLinkW takes the new name first, so the arguments are passed in the reverse of this
  // function's order.
  return CreateHardLinkW(WidenAcp(newName).c_str(), WidenAcp(existing).c_str(), nullptr) != 0;
}

int LastError() { return static_cast<int>(GetLastError()); }

// The text is per thread, so the pointer stays valid until the same thread calls again. Trailing
// CR, LF and spaces are trimmed, and a code with no system message gives "error N".
const char* ErrorText(int code) {
  thread_local char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  if (n == 0) std::snprintf(text, sizeof text, "error %d", code);
  else text[n] = '\0';
  return text;
}

bool IsNotFound(int code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }
unsigned long ThreadId() { return GetCurrentThreadId(); }

bool HostName(char* buffer, size_t size) {
  if (buffer == nullptr || size < 2) return false;
  // The socket library must be started before the host name can be asked for; it stays
  // started for the life of the process.
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
  // The last byte is zeroed and gethostname is offered only size - 1 bytes, so the buffer always
  // ends in a terminator.
  buffer[size - 1] = '\0';
  return gethostname(buffer, static_cast<int>(size - 1)) == 0;
}

bool DomainName(char* buffer, size_t size) {
  if (buffer == nullptr || size < 2) return false;
  DWORD length = static_cast<DWORD>(size);
  return GetComputerNameExA(ComputerNameDnsDomain, buffer, &length) != 0;
}

// Milliseconds since system start in 32 bits; the count wraps, so intervals should be taken as
// unsigned differences.
uint32_t TickCount() { return GetTickCount(); }

// Zero and negative durations return at once without sleeping.
void SleepFor(int32_t milliseconds) {
  if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace NativeFiles

// Whole-file read and write, delete, directory creation and the tracing realloc.
#include "support/FileUtils.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/NativeFiles.h"
#include "support/UtilsTrace.h"

namespace {

constexpr int32_t kReadSlack = 10;          // bytes allocated beyond the file's size
constexpr size_t kErrorTextLimit = 200;     // strerror text in a logfread trace is cut here
constexpr int32_t kMaxMakedirPath = 4096;   // makedir works on a copy of at most this size

// "file = [path] result of stat = -1 stat failed with error N strerror=[text]" and friends
// are built as one text and traced with "%s", so a path with '%' stays harmless.
void TraceRead(const QrvString& text) {
  UTILS_TRACE(kTraceError, "Utils::ReadFileFromDisk", "%s", text.CStr());
}

// One failed step of the read, traced as "file = [path]<measure> = <value> <failure>"
// followed by " N strerror=[text]" for an errno, or " N" for a second number.
struct ReadFailure {
  enum Tail { kNoTail, kErrno, kSystemError, kNumber };
  const char* measure;
  int64_t value;
  const char* failure;
  Tail tail = kNoTail;
  int64_t tailValue = 0;
};

void TraceRead(const char* path, const ReadFailure& f) {
  QrvString text("file = [");
  text.Append(path);
  text.Append("]");
  text.Append(f.measure);
  text.Append(" = ");
  text.AppendInt(f.value);
  text.Append(" ");
  text.Append(f.failure);
  if (f.tail != ReadFailure::kNoTail) {
    text.Append(" ");
    text.AppendInt(f.tailValue);
  }
  if (f.tail == ReadFailure::kErrno || f.tail == ReadFailure::kSystemError) {
    int code = static_cast<int>(f.tailValue);
    text.Append(" strerror=[");
    text.Append(f.tail == ReadFailure::kErrno ? strerror(code) : NativeFiles::ErrorText(code));
    text.Append("]");
  }
  TraceRead(text);
}

}  // namespace

namespace Utils {

char* ReadFileFromDisk(const char* path, int32_t* outLength) {
  if (path == nullptr) {
    UTILS_TRACE(kTraceError, "Utils::ReadFileFromDisk", "%s", "NULL filename");
    return nullptr;
  }
  if (outLength == nullptr) {
    QrvString text("NULL len for file = [");
    text.Append(path);
    text.Append("]");
    TraceRead(text);
    return nullptr;
  }
  *outLength = 0;
  NativeFiles::FileInfo st;
  if (!NativeFiles::StatPath(path, &st)) {
    TraceRead(path, {" result of stat", -1, "stat failed with error", ReadFailure::kSystemError,
                     NativeFiles::LastError()});
    return nullptr;
  }
  if (st.size < 0 || st.size > INT32_MAX - kReadSlack) {
    TraceRead(path, {"  size", st.size, "too large"});
    return nullptr;
  }
  int32_t size = static_cast<int32_t>(st.size);
  char* buffer = static_cast<char*>(malloc(static_cast<size_t>(size) + kReadSlack));
  if (buffer == nullptr) {
    TraceRead(path, {"  size", size, "malloc failed"});
    return nullptr;
  }
  // Only regular files: a directory has no bytes, a FIFO or device could block or never end.
  FILE* file = nullptr;
  if (st.isRegular)
    file = fopen(path, "rb");
  else
    errno = st.isDirectory ? EISDIR : EINVAL;
  if (file == nullptr) {
    TraceRead(path, {"  size", size, "fopen failed with error", ReadFailure::kErrno, errno});
    free(buffer);
    return nullptr;
  }
  size_t n = logfread(buffer, 1, static_cast<size_t>(size), file, path);
  if (n < static_cast<size_t>(size)) {
    TraceRead(path, {"  number of bytes read", static_cast<int64_t>(n),
                     "does not match number requested", ReadFailure::kNumber, size});
  }
  fclose(file);
  // Bytes that never arrived are zeroed, so the text ends where the data ends.
  memset(buffer + n, 0, static_cast<size_t>(size) - n + 1);
  *outLength = static_cast<int32_t>(n);
  return buffer;
}

QrvString* ReadFileFromDisk(const char* path) {
  int32_t length = 0;
  char* bytes = ReadFileFromDisk(path, &length);
  if (bytes == nullptr) return nullptr;
  QrvString* text = new QrvString(bytes, length);
  free(bytes);
  if (text->Length() != length) {  // no memory for the copy
    delete text;
    return nullptr;
  }
  return text;
}

size_t logfread(void* buffer, size_t size, size_t count, FILE* file, const char* path) {
  if (buffer == nullptr || file == nullptr) return 0;
  clearerr(file);
  size_t n = fread(buffer, size, count, file);
  if (n == count) return n;
  if (ferror(file)) {
    int code = errno;
    char reason[kErrorTextLimit + 1] = {};
    strncpy(reason, strerror(code), kErrorTextLimit);
    UTILS_TRACE(kTraceError, "Utils::logfread",
                "Utils::logfread, file=[%s] fread resulted in ferror, errno=%d, strerror=%s, "
                "_doserrno=%d",
                path != nullptr ? path : "", code, reason, code);
  } else if (!feof(file)) {
    UTILS_TRACE(kTraceError, "Utils::logfread",
                "Utils::logfread, file=[%s] fread returned zero, but not EOF",
                path != nullptr ? path : "");
  }
  return n;
}

bool WriteFileToDisk(const char* path, const void* bytes, int32_t length) {
  if (path == nullptr || bytes == nullptr || length < 0) return false;
  FILE* file = fopen(path, "wb");
  if (file == nullptr) {
    int code = errno;
    UTILS_TRACE(kTraceError, "Utils::WriteFileToDisk",
                "Utils::WriteFileToDisk: file = [%s] fopen failed with error %d strerror=[%s]",
                path, code, strerror(code));
    return false;
  }
  size_t n = fwrite(bytes, 1, static_cast<size_t>(length), file);
  // A full disk may only show when the buffered bytes are flushed.
  if (n == static_cast<size_t>(length) && fflush(file) != 0) n = 0;
  if (n < static_cast<size_t>(length)) {
    int code = errno;
    UTILS_TRACE(kTraceError, "Utils::WriteFileToDisk",
                "Utils::WriteFileToDisk: errno=%d strerror=[%s] file=[%s] number of bytes "
                "written %zu does not match number of bytes requested %d  Check available "
                "disk space.",
                code, strerror(code), path, n, length);
    fclose(file);
    return false;
  }
  return fclose(file) == 0;
}

bool DeleteFileA(const char* path, bool report) {
  if (path == nullptr) {
    if (report) UTILS_TRACE(kTraceError, "Utils::DeleteFileA", "%s", "NULL fileName");
    return false;
  }
  if (NativeFiles::RemoveFile(path)) return true;
  if (report)
    UTILS_TRACE(kTraceWarning, "Utils::DeleteFileA", "Failed to Delete file [%s], error: %d",
                path, NativeFiles::LastError());
  return false;
}

void* QrvRealloc(void* pointer, size_t size, bool freeOnFailure) {
  if (size == 0) {
    UTILS_TRACE(kTraceMethod, "Utils::QrvRealloc", "realloc called with %zu bytes to ptr=%p",
                size, pointer);
    return nullptr;
  }
  // The old address is only printed, never used, once realloc has run.
  const uintptr_t old = reinterpret_cast<uintptr_t>(pointer);
  void* grown = realloc(pointer, size);
  if (grown == nullptr) {
    UTILS_TRACE(kTraceError, "Utils::QrvRealloc", "FAILED to realloc %zu bytes to ptr=%p", size,
                pointer);
    if (freeOnFailure) {
      UTILS_TRACE(kTraceError, "Utils::QrvRealloc", "Freeing original ptr=%p", pointer);
      free(pointer);
    }
    return nullptr;
  }
  if (reinterpret_cast<uintptr_t>(grown) == old)
    UTILS_TRACE(kTraceProgress, "Utils::QrvRealloc",
                "Success: realloc called with %zu bytes to ptr=%#" PRIxPTR ", returning same ptr",
                size, old);
  else
    UTILS_TRACE(kTraceProgress, "Utils::QrvRealloc",
                "Success: realloc called with %zu bytes to ptr=%#" PRIxPTR
                ", returning NEW ptr=%p",
                size, old, grown);
  return grown;
}

}  // namespace Utils

bool makedir(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  size_t length = strlen(path);
  if (length >= static_cast<size_t>(kMaxMakedirPath)) return false;
  char copy[kMaxMakedirPath];
  memcpy(copy, path, length + 1);
  if (length > 1 && NativeFiles::IsPathSeparator(copy[length - 1])) copy[--length] = '\0';
  if (NativeFiles::MakeDirectory(copy)) return true;
  // Make each level in turn; a level that exists already is fine, a missing parent is not.
  for (size_t i = 1; i <= length; ++i) {
    if (i < length && !NativeFiles::IsPathSeparator(copy[i])) continue;
    char saved = copy[i];
    copy[i] = '\0';
    bool made = NativeFiles::MakeDirectory(copy);
    int code = NativeFiles::LastError();
    copy[i] = saved;
    if (!made && NativeFiles::IsNotFound(code)) {
      UTILS_TRACE(kTraceError, "makedir", "couldn't create directory %s", path);
      return false;
    }
  }
  // A level that failed for another reason (a file in the way, no permission) leaves no
  // directory: that is a failure too. Success is reported only when the directory is there,
  // since callers go on to write files into it.
  NativeFiles::FileInfo st;
  if (NativeFiles::StatPath(copy, &st) && st.isDirectory) return true;
  UTILS_TRACE(kTraceError, "makedir", "couldn't create directory %s", path);
  return false;
}

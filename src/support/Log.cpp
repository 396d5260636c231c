#include "support/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int kTimestampSize = 64;  // "%d-%d-%d %d:%d:%d:%d" of any int values fits

// Keeps errno (and on Windows the thread's last-error value) as the caller left them,
// across every path out of a logging call.
class ErrnoKeeper {
 public:
#ifdef _WIN32
  ErrnoKeeper() : m_saved(errno), m_lastError(GetLastError()) {}
  ~ErrnoKeeper() {
    errno = m_saved;
    SetLastError(m_lastError);
  }
#else
  ErrnoKeeper() : m_saved(errno) {}
  ~ErrnoKeeper() { errno = m_saved; }
#endif
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

 private:
  int m_saved;
#ifdef _WIN32
  DWORD m_lastError;
#endif
};

// Opening modes: binary, and not inherited by child processes.
#ifdef _WIN32
constexpr const char* kModeTruncate = "wbN";
constexpr const char* kModeAppend = "abN";
#else
constexpr const char* kModeTruncate = "wbe";
constexpr const char* kModeAppend = "abe";
#endif

// This thread's call site, recorded by SetCaller and read by the entry point it calls next.
thread_local char t_callerFile[kLogCallerFileSize];
thread_local int t_callerLine;

const char* LevelName(int entryLevel) {
  switch (entryLevel) {
    case kLogError:
      return "Error";
    case kLogInfo:
      return "Info";
    default:
      return "DevInfo";
  }
}

void FormatTimestamp(char (&out)[kTimestampSize]) {
#ifdef _WIN32
  SYSTEMTIME local;
  GetLocalTime(&local);
  std::snprintf(out, sizeof out, "%d-%d-%d %d:%d:%d:%d", local.wYear, local.wMonth, local.wDay,
                local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
#else
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  std::snprintf(out, sizeof out, "%d-%d-%d %d:%d:%d:%d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_nsec / 1000000));
#endif
}

void WriteEntry(QrvLog* log, int entryLevel, const char* format, va_list args) {
  if (log == nullptr) return;
  log->Write(entryLevel, format, args);
}

std::atomic<QrvLog*> g_log{nullptr};

// Closes and frees the log when the module is unloaded (an unloaded module's memory would
// otherwise stay allocated with nothing pointing at it). A log never used is not made here.
struct CloseAtUnload {
  ~CloseAtUnload() { delete g_log.exchange(nullptr); }
} g_closeAtUnload;

}  // namespace

QrvLog::~QrvLog() { Close(); }

QrvLog& QrvTheLog() {
  QrvLog* log = g_log.load();
  if (log != nullptr) return *log;
  auto* created = new QrvLog();
  if (g_log.compare_exchange_strong(log, created)) return *created;
  delete created;  // another thread was first
  return *log;
}

bool QrvLog::TakeTurn() {
  ErrnoKeeper keep;
  std::unique_lock<std::mutex> lock(m_turnMutex);
  if (!m_turnFreed.wait_for(lock, std::chrono::milliseconds(kLogTurnWaitMs),
                            [this] { return m_turnFree; }))
    return false;
  m_turnFree = false;
  return true;
}

void QrvLog::GiveTurn() {
  ErrnoKeeper keep;
  {
    std::lock_guard<std::mutex> lock(m_turnMutex);
    m_turnFree = true;
  }
  m_turnFreed.notify_one();
}

void QrvLog::SetCaller(const char* file, int line) {
  const char* base = file != nullptr ? file : "";
  for (const char* p = base; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::snprintf(t_callerFile, sizeof t_callerFile, "%s", base);
  t_callerLine = line;
}

void QrvLog::Write(int entryLevel, const char* format, va_list args) {
  ErrnoKeeper keep;
  int level = Level();
  if (level >= entryLevel && format != nullptr) {
    char message[kLogMessageBufferSize] = {};
    std::vsnprintf(message, sizeof message, format, args);
    // One call, one line.
    for (char* p = message; *p != '\0'; ++p)
      if (*p == '\r' || *p == '\n') *p = '|';
    WriteLine(LevelName(entryLevel), message, level);
  }
  GiveTurn();
}

void QrvLog::WriteLine(const char* levelName, const char* message, int level) {
  std::shared_lock<std::shared_mutex> lock(m_fileLock);
  if (m_file == nullptr) return;
  char timestamp[kTimestampSize];
  FormatTimestamp(timestamp);
  // Write and flush errors are ignored: a failing log never disturbs the caller.
  if (level >= kLogDevInfo) {
    std::fprintf(m_file, "%s\t%s\t%s, %d\t%s\r\n", timestamp, levelName, t_callerFile,
                 t_callerLine, message);
  } else {
    std::fprintf(m_file, "%s\t%s\t%s\r\n", timestamp, levelName, message);
  }
  std::fflush(m_file);
}

bool QrvLog::Open(const char* path, bool truncate) {
  ErrnoKeeper keep;
  std::unique_lock<std::shared_mutex> lock(m_fileLock);
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
  m_path = path != nullptr ? path : "";
  if (path == nullptr) return false;
  // Binary mode: the bytes (CR LF included) are written exactly as formatted.
  m_file = std::fopen(path, truncate ? kModeTruncate : kModeAppend);
  return m_file != nullptr;
}

void QrvLog::Close() {
  ErrnoKeeper keep;
  std::unique_lock<std::shared_mutex> lock(m_fileLock);
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

bool QrvLog::IsOpen() const {
  std::shared_lock<std::shared_mutex> lock(m_fileLock);
  return m_file != nullptr;
}

std::string QrvLog::Path() const {
  std::shared_lock<std::shared_mutex> lock(m_fileLock);
  return m_path;
}

void AssertLogError(QrvLog* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteEntry(log, kLogError, format, args);
  va_end(args);
}

void AssertLogInfo(QrvLog* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteEntry(log, kLogInfo, format, args);
  va_end(args);
}

void AssertLogDevInfo(QrvLog* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteEntry(log, kLogDevInfo, format, args);
  va_end(args);
}

// The add-in's log: one plain-text file per user, opened at start-up by QrvInitLogging
// (support/LogInit.h), with a level read from the registry. The add-in's own code writes one
// line per call at the levels Error (1), Info (2) and DevInfo (3):
//
//   LOG_ERROR("COutlookAddin::JunkMessage pmapThumbprint items=%d", count);
//
// Line layout depends on the configured level, not on the level of the line:
//   level 1 and 2: "<timestamp>\t<level name>\t<message>\r\n"
//   level 3:       "<timestamp>\t<level name>\t<caller file>, <caller line>\t<message>\r\n"
// The timestamp is local time "year-month-day hour:minute:second:millisecond", each field in
// decimal without leading zeros. CR and LF in a message become '|', so a call always writes
// exactly one line; a message is cut to 2,047 bytes. The file is flushed after every line.
//
// Logging never disturbs the caller: a missing or failing file drops the line silently, and
// errno is the same after every call as before it. Writers take turns (at most 10 ms of
// waiting; after that a writer goes ahead anyway, so logging never blocks longer). The call
// site (file base name and line) is recorded per thread, so writers that go ahead without
// the turn still write their own call site.
#pragma once

#include "model/PrintfFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>

// Configured levels and the levels of the three entry points.
enum QrvLogLevel {
  kLogOff = 0,
  kLogError = 1,
  kLogInfo = 2,
  kLogDevInfo = 3,
};

constexpr int kLogMessageBufferSize = 2048;  // a message is cut to 2,047 bytes
constexpr int kLogCallerFileSize = 260;      // the caller file's base name keeps 259 bytes
constexpr int kLogTurnWaitMs = 10;           // longest wait for the turn; then write anyway

class QrvLog {
 public:
  QrvLog() = default;
  ~QrvLog();
  QrvLog(const QrvLog&) = delete;
  QrvLog& operator=(const QrvLog&) = delete;

  // Step 1 of a call site: waits at most kLogTurnWaitMs for the turn and takes it; false
  // when the time passed (the caller goes ahead anyway). The turn is created free.
  bool TakeTurn();
  // Frees the turn (whoever holds it) and wakes one waiter.
  void GiveTurn();
  // Step 2: records this thread's call site; file is cut to the part after the last '/' or
  // '\\'. Null gives "".
  void SetCaller(const char* file, int line);

  // Step 3 (the entry points): when the level admits entryLevel, formats and writes one
  // line; in every case gives the turn back.
  void Write(int entryLevel, const char* format, va_list args);

  // Opens path for appending ("ab"), or empties it first ("wb") with truncate; an open file
  // is closed first. False (no file) when the open fails.
  bool Open(const char* path, bool truncate);
  void Close();
  bool IsOpen() const;
  std::string Path() const;
  void SetLevel(int level) { m_level.store(level); }
  int Level() const { return m_level.load(); }

 private:
  void WriteLine(const char* levelName, const char* message, int level);

  // The turn: free or taken, with waiters woken when it is given back.
  std::mutex m_turnMutex;
  std::condition_variable m_turnFreed;
  bool m_turnFree = true;

  // The file is replaced only under the exclusive lock; writers share it.
  mutable std::shared_mutex m_fileLock;
  FILE* m_file = nullptr;
  std::string m_path;
  std::atomic<int> m_level{kLogOff};
};

// The process-wide log, alive from first use until the process ends (the file is closed
// when the module is unloaded).
QrvLog& QrvTheLog();

// The entry points: format and write one line when the log's level admits it (Error: levels
// 1-3, Info: 2-3, DevInfo: 3), then give the turn back. A null log does nothing.
void AssertLogError(QrvLog* log, const char* format, ...) QRV_PRINTF(2, 3);
void AssertLogInfo(QrvLog* log, const char* format, ...) QRV_PRINTF(2, 3);
void AssertLogDevInfo(QrvLog* log, const char* format, ...)
    QRV_PRINTF(2, 3);

// A call site in three steps: take the turn, record the call site, call the entry point.
#define QRV_LOG_AT(entryPoint, ...)                 \
  do {                                              \
    QrvLog& qrvLog_ = QrvTheLog();                  \
    qrvLog_.TakeTurn();                             \
    qrvLog_.SetCaller(__FILE__, __LINE__);          \
    entryPoint(&qrvLog_, __VA_ARGS__);              \
  } while (0)

#define LOG_ERROR(...) QRV_LOG_AT(AssertLogError, __VA_ARGS__)
#define LOG_INFO(...) QRV_LOG_AT(AssertLogInfo, __VA_ARGS__)
#define LOG_DEVINFO(...) QRV_LOG_AT(AssertLogDevInfo, __VA_ARGS__)

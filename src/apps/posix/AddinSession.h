// A run of the Outlook stand-in with the registered add-in loaded, for the qrv commands that
// drive the add-in: the host on the given stores, the add-in loaded and connected as
// Outlook does, what became of each item the add-in handled, and the shutdown.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/CommandLine.h"
#include "host/posix/AddinLoader.h"
#include "host/posix/OutlookHost.h"

// The options of every command that runs the host with the add-in.
inline constexpr QrvOption kStoreOption = {
    "store", 0, "DIR", "a mail store: a directory tree of Maildirs (repeatable; required)"};
inline constexpr QrvOption kHostVersionOption = {
    "version", 0, "TEXT", "the host's version text (default 11.0)"};

// The module qrv registers by default: $QRV_MODULE, else libQrvOutlookHelper.so beside the
// qrv program, in ../lib, or in the build tree's ../addin; empty when none exists.
std::string DefaultModulePath();

// What happened to one item during the session.
struct ItemTrace {
  bool messageTaken = false;  // the add-in asked for its message
  int64_t firstReport = -1;   // reports started from then on belong to it ...
  int64_t endReport = -1;     // ... up to here (exclusive)
  std::string movedTo;
  std::string moveError;
};

class AddinSession {
 public:
  AddinSession(const std::vector<std::string>& stores, const std::string& version);
  ~AddinSession();

  OutlookHost& Host() { return m_host; }
  // Loads the registered add-ins; false (with a line on standard error) when none connected.
  bool Load();
  // Waits until every report started so far has an outcome, at most kUnloadWaitMs.
  void WaitForReports();
  // The outcome of report index (0 in flight, HTTP status, -1 none); -1 without the module's
  // report export.
  int32_t ReportStatus(int64_t index) const;
  int64_t ReportCount() const;
  // Disconnects and unloads; false when a module could not be unloaded.
  bool Unload();

  std::map<std::string, ItemTrace>& Traces() { return m_traces; }
  // Called after each item the add-in moved or failed to move (for a progress line).
  void SetProgress(std::function<void(const std::string& path)> progress) { m_progress = std::move(progress); }

 private:
  void Observe(const std::string& path, const char* event, const std::string& detail);

  OutlookHost m_host;
  AddinLoader m_loader;
  QrvReportCountFn m_reportCount = nullptr;
  QrvReportStatusFn m_reportStatus = nullptr;
  std::map<std::string, ItemTrace> m_traces;  // by the item's path before it moved
  std::string m_current;                      // the item whose message was taken last
  std::function<void(const std::string& path)> m_progress;
};

// Installs SIGINT / SIGTERM handlers that set a flag (for qrv watch).
void InstallStopSignals();
bool StopRequested();

// A run of the stand-in with the add-in loaded (see AddinSession.h).
#include "apps/posix/AddinSession.h"

#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/posix/MaildirStore.h"

namespace {

constexpr const char kModuleName[] = "libQrvOutlookHelper.so";
constexpr int kReportPollMs = 20;
// Set only by OnStopSignal and read only by StopRequested; volatile sig_atomic_t is the type a
// signal handler may write and the main code may then read.
volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

std::string ProgramDir() {
  char path[PATH_MAX];
  // readlink does not add a terminating NUL, so one byte is kept free for the one written below; a
  // failing or empty result gives an empty directory.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  path[n] = '\0';
  std::string text(path);
  // Keeps everything before the last slash, so "/opt/qrv/bin/qrv" gives "/opt/qrv/bin".
  return text.substr(0, text.rfind('/'));
}

}  // namespace

std::string DefaultModulePath() {
  const char* env = std::getenv("QRV_MODULE");
  if (env != nullptr && env[0] != '\0') return env;
  std::string dir = ProgramDir();
  // Candidates are tried in this order and the first one AbsolutePath turns into a non-empty path
  // wins; with an empty ProgramDir they are rooted at "/".
  for (const char* relative : {"/", "/../lib/", "/../addin/"}) {
    std::string candidate = AbsolutePath(dir + relative + kModuleName);
    if (!candidate.empty()) return candidate;
  }
  return std::string();
}

AddinSession::AddinSession(const std::vector<std::string>& stores, const std::string& version)
    : m_host(stores) {
  if (!version.empty()) m_host.SetVersion(version);
  // The lambda captures this, so every item event the host reports goes to Observe on this
  // session.
  m_host.SetItemObserver([this](const std::string& path, const char* event, const std::string& detail) {
    Observe(path, event, detail);
  });
}

AddinSession::~AddinSession() { Unload(); }

bool AddinSession::Load() {
  if (m_loader.LoadAll(m_host.Application()) == 0) {
    std::fprintf(stderr, "qrv: no add-in could be loaded from the registry (run qrv register first)\n");
    return false;
  }
  // Either symbol may be missing and come back null; ReportCount then gives 0 and ReportStatus -1.
  m_reportCount = reinterpret_cast<QrvReportCountFn>(m_loader.Symbol("QrvReportCount"));
  m_reportStatus = reinterpret_cast<QrvReportStatusFn>(m_loader.Symbol("QrvReportStatus"));
  return true;
}

int64_t AddinSession::ReportCount() const { return m_reportCount != nullptr ? m_reportCount() : 0; }

int32_t AddinSession::ReportStatus(int64_t index) const {
  return m_reportStatus != nullptr ? m_reportStatus(index) : -1;
}

void AddinSession::Observe(const std::string& path, const char* event, const std::string& detail) {
  std::string what(event);
  // Report indices are split among items by this count: if it is 3 when A's message is taken and 5
  // when B's is, A owns reports [3,5) and B's range stays open (-1) from 5.
  int64_t now = ReportCount();
  if (what == "mapi") {
    if (!m_current.empty()) m_traces[m_current].endReport = now;
    ItemTrace& trace = m_traces[path];
    trace.messageTaken = true;
    trace.firstReport = now;
    trace.endReport = -1;
    m_current = path;
    return;
  }
  ItemTrace& trace = m_traces[path];
  if (path == m_current) trace.endReport = now;  // the report starts before the move
  if (what == "moved") trace.movedTo = detail;
  if (what == "move-failed") trace.moveError = detail;
  // Called for every event other than "mapi", not only for "moved".
  if (m_progress) m_progress(path);
}

void AddinSession::WaitForReports() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnloadWaitMs);
  for (;;) {
    bool pending = false;
    // ReportCount is read again on each pass, so reports started during the wait are checked too;
    // the scan stops at the first one still in flight (status 0).
    for (int64_t i = 0; i < ReportCount() && !pending; ++i) pending = ReportStatus(i) == 0;
    // At the deadline it returns even with reports still pending.
    if (!pending || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kReportPollMs));
  }
}

bool AddinSession::Unload() {
  // Cleared before unloading, so the report accessors never call into a module that is gone.
  m_reportCount = nullptr;
  m_reportStatus = nullptr;
  return m_loader.UnloadAll();
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return g_stop != 0; }

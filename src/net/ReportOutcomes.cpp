// Report outcomes (see ReportOutcomes.h).
#include "net/ReportOutcomes.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<int32_t>& Statuses() {
  static auto* statuses = new std::vector<int32_t>();  // never destroyed: threads may outlive exit
  return *statuses;
}
int64_t g_count = 0;

}  // namespace

int64_t ReportOutcomeBegin() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_count < kMaxRecordedReports) Statuses().push_back(0);
  return g_count++;
}

void ReportOutcomeEnd(int64_t index, int32_t status) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (index >= 0 && index < static_cast<int64_t>(Statuses().size())) Statuses()[index] = status;
}

int64_t ReportOutcomeCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_count;
}

int32_t ReportOutcomeStatus(int64_t index) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (index < 0 || index >= static_cast<int64_t>(Statuses().size())) return -1;
  return Statuses()[index];
}

// Report outcomes (see ReportOutcomes.h).
#include "net/ReportOutcomes.h"

#include <mutex>

namespace {

// Static storage, never freed or destroyed: a report thread may end while the program exits,
// and a module keeps nothing on the heap after it is unloaded. Pages never written stay free.
std::mutex g_lock;
int32_t g_statuses[kMaxRecordedReports];
int64_t g_count = 0;

bool Recorded(int64_t index) { return index >= 0 && index < g_count && index < kMaxRecordedReports; }

}  // namespace

int64_t ReportOutcomeBegin() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_count < kMaxRecordedReports) g_statuses[g_count] = 0;
  return g_count++;
}

void ReportOutcomeEnd(int64_t index, int32_t status) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (Recorded(index)) g_statuses[index] = status;
}

int64_t ReportOutcomeCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_count;
}

int32_t ReportOutcomeStatus(int64_t index) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Recorded(index) ? g_statuses[index] : -1;
}

/*
 * Hands jobs to worker threads under one mutex and passes the results to emit on the calling
 * thread, in job order. Workers take the next job index, compute it unlocked, and store the result
 * in a deque slot at its distance from the emitted count. The caller waits for the front slot,
 * pops it and emits it unlocked.
 */
#include "apps/OrderedWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr size_t kAheadPerWorker = 4;  // results a worker may leave waiting for their turn

}  // namespace

void RunInOrder(size_t count, int workers, const std::function<JobResult(size_t)>& compute,
                const std::function<void(size_t, JobResult&)>& emit) {
  if (workers <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) {
      JobResult result = compute(i);
      emit(i, result);
    }
    return;
  }
  // With 3 workers the window is 12: a job is handed out only while it is fewer than 12 past the
  // first job not yet emitted, which bounds the deque.
  const size_t window = kAheadPerWorker * static_cast<size_t>(workers);
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::optional<JobResult>> pending;  // results of jobs emitted .. emitted + size
  size_t next = 0;     // the next job to hand out
  size_t emitted = 0;  // jobs handed to emit
  auto work = [&] {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      changed.wait(guard, [&] { return next >= count || next < emitted + window; });
      if (next >= count) return;
      const size_t job = next++;
      // With 3 emitted, taking job 5 grows the deque to 3 slots, so job 5 has its slot at index 2.
      if (pending.size() < next - emitted) pending.resize(next - emitted);
      guard.unlock();
      JobResult result = compute(job);
      guard.lock();
      pending[job - emitted] = std::move(result);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  const size_t started = std::min(static_cast<size_t>(workers), count);  // no idle threads
  for (size_t w = 0; w < started; ++w) threads.emplace_back(work);
  {
    std::unique_lock<std::mutex> guard(lock);
    while (emitted < count) {
      changed.wait(guard, [&] { return !pending.empty() && pending.front().has_value(); });
      JobResult result = std::move(*pending.front());
      pending.pop_front();
      ++emitted;
      // Raising emitted moves the window on, so waiting workers must be woken.
      changed.notify_all();
      guard.unlock();
      emit(emitted - 1, result);
      guard.lock();
    }
  }
  for (std::thread& thread : threads) thread.join();
}

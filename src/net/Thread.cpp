// Thread start, completion and the process-wide list of started threads.
#include "net/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/CrashHandler.h"

struct Thread::Exit {
  bool done = false;  // guarded by the list's lock
};

namespace {

struct Record {
  std::thread thread;
  std::shared_ptr<Thread::Exit> exit;
  bool report = false;
};

struct ThreadList {
  std::mutex lock;
  std::condition_variable changed;
  std::list<Record> records;
};

std::atomic<ThreadList*> g_list{nullptr};

ThreadList& List() {
  ThreadList* list = g_list.load();
  if (list != nullptr) return *list;
  auto* created = new ThreadList;
  if (g_list.compare_exchange_strong(list, created)) return *created;
  delete created;  // another thread was first
  return *list;
}

// At the end of the program or module the list goes when no thread is left in it; while
// threads may still end (a program leaving with reports in flight) it stays.
struct FreeListAtUnload {
  ~FreeListAtUnload() {
    ThreadList* list = g_list.load();
    if (list == nullptr) return;
    Thread::ReapFinished();
    {
      std::lock_guard<std::mutex> guard(list->lock);
      if (!list->records.empty()) return;
    }
    delete g_list.exchange(nullptr);
  }
} g_freeListAtUnload;

// Waits on the list until pred holds or the time passes (-1: no limit).
template <class Pred>
bool WaitOnList(std::unique_lock<std::mutex>& lock, int32_t milliseconds, Pred pred) {
  ThreadList& list = List();
  if (milliseconds < 0) {
    list.changed.wait(lock, pred);
    return true;
  }
  return list.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), pred);
}

}  // namespace

Thread::~Thread() = default;

bool Thread::Start() {
  ReapFinished();
  ThreadList& list = List();
  std::lock_guard<std::mutex> guard(list.lock);
  if (m_running.load() != 0 || (m_exit != nullptr && !m_exit->done)) return false;
  auto exit = std::make_shared<Exit>();
  Record record;
  record.exit = exit;
  record.report = m_countsAsReport;
  // The object is complete before the thread exists: an auto-deleting thread may have
  // ended and deleted it by the time std::thread returns, so nothing of it is touched after.
  std::shared_ptr<Exit> previous = std::move(m_exit);
  m_exit = exit;
  try {
    record.thread = std::thread(&Thread::Routine, this, exit);
  } catch (const std::system_error&) {
    m_exit = std::move(previous);
    return false;
  }
  list.records.push_back(std::move(record));
  return true;
}

// The object may be gone (auto-delete) once Run has returned; only exit is used then.
void Thread::Routine(Thread* self, std::shared_ptr<Exit> exit) {
  CrashAltStack altStack;  // the crash handler runs on it, also when this thread's stack is full
  self->m_running.fetch_add(1);
  self->Run();
  self->m_running.fetch_sub(1);
  if (self->m_autoDelete) delete self;
  ThreadList& list = List();
  {
    std::lock_guard<std::mutex> guard(list.lock);
    exit->done = true;
  }
  list.changed.notify_all();
}

bool Thread::Wait(int32_t milliseconds) {
  std::shared_ptr<Exit> exit = m_exit;
  if (exit == nullptr) return false;
  std::unique_lock<std::mutex> lock(List().lock);
  return WaitOnList(lock, milliseconds, [&] { return exit->done; });
}

int32_t Thread::ReapFinished() {
  ThreadList& list = List();
  std::list<Record> ended;
  int32_t reports = 0;
  {
    std::lock_guard<std::mutex> guard(list.lock);
    for (auto it = list.records.begin(); it != list.records.end();) {
      auto next = std::next(it);
      if (it->exit->done && it->thread.get_id() != std::this_thread::get_id()) {
        ended.splice(ended.end(), list.records, it);
      } else if (it->report) {
        ++reports;
      }
      it = next;
    }
  }
  for (Record& record : ended) record.thread.join();
  return reports;
}

int32_t Thread::ReportsInFlight() { return ReapFinished(); }

int32_t Thread::LiveCount() {
  ReapFinished();
  ThreadList& list = List();
  std::lock_guard<std::mutex> guard(list.lock);
  return static_cast<int32_t>(list.records.size());
}

bool Thread::WaitForReports(int32_t milliseconds) {
  {
    ThreadList& list = List();
    std::unique_lock<std::mutex> lock(list.lock);
    WaitOnList(lock, milliseconds, [&] {
      for (const Record& record : list.records)
        if (record.report && !record.exit->done) return false;
      return true;
    });
  }
  return ReapFinished() == 0;
}

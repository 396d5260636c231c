// Runs count jobs on a number of worker threads and hands their results to one consumer in
// job order, so that the output of N workers is byte-identical to that of one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// What a job produces for the consumer: text for standard output and standard error, and
// flags the consumer counts.
struct JobResult {
  std::string out;
  std::string err;
  bool failed = false;       // the message could not be read or handled
  bool reported = false;     // a report was attempted
  bool reportFailed = false; // ... and failed
};

// compute(i) runs on a worker (workers at the same time on different i); emit(i, result)
// runs on the calling thread, for i = 0, 1, ... in order. At most a few results per worker
// wait for their turn, so memory stays bounded however many jobs there are. workers <= 1
// runs everything on the calling thread.
void RunInOrder(size_t count, int workers, const std::function<JobResult(size_t)>& compute,
                const std::function<void(size_t, JobResult&)>& emit);

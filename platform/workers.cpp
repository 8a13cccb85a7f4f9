// Worker threads for a writer's independent jobs. Threads are started for each call and joined
// before it returns: nothing outlives the call, so a process that forks (the tool's batch workers)
// never inherits a pool it cannot use. Starting a thread costs tens of microseconds, against the
// milliseconds of the jobs that are worth handing out.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "kavlib1/host.h"

namespace {

// More workers than this gained nothing for the PNG writer's bands: a drawing's rows are a few
// bands, and memory bandwidth is shared.
constexpr unsigned kMostWorkers = 8;

unsigned g_workers = 0;  // 0: the default

unsigned DefaultWorkers() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  return static_cast<unsigned>(std::clamp(cpus, 1, static_cast<int>(kMostWorkers)));
}

// Jobs taken in turn by every thread of one call.
struct Batch {
  KavJob job;
  void* context;
  size_t count;
  std::atomic<size_t> next{0};

  void Run(unsigned worker) {
    for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed))
      job(context, i, worker);
  }
};

}  // namespace

void KavSetWorkerThreads(unsigned count) {
  g_workers = std::min(count, 256u);
}

unsigned KavGetWorkerThreads(void) {
  if (g_workers == 0) g_workers = DefaultWorkers();
  return g_workers;
}

void KavRunJobs(KavJob job, void* context, size_t count) {
  if (!job || count == 0) return;
  Batch batch{job, context, count};
  const size_t threads = std::min<size_t>(KavGetWorkerThreads(), count);
  std::vector<std::thread> others;
  try {
    others.reserve(threads - 1);
    for (unsigned w = 1; w < threads; ++w) others.emplace_back([&batch, w] { batch.Run(w); });
  } catch (...) {
    // No memory or no thread: the threads started and the calling one do the rest.
  }
  batch.Run(0);
  for (std::thread& t : others) t.join();
}

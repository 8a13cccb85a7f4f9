// Worker threads for a writer's independent jobs. Each call starts its own threads, detached: the
// call returns once every job has run, without waiting for a thread that the system started late
// (here a thread now and then starts milliseconds after it was asked for, when its jobs have long
// been done by the others). Such a thread finds no job left and ends; it holds only the call's
// shared count, never the caller's memory. Nothing is kept between calls, so a process that forks
// (the tool's batch workers) inherits no threads it cannot use. The calling thread starts one
// thread, which starts the rest, so that the caller is at its own jobs after one thread's start
// (some 50 us here) rather than after all of them.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

// One call's jobs, taken in turn by every thread that comes; shared with the threads, which may
// outlive the call.
struct Batch {
  KavJob job;
  void* context;
  size_t count;
  unsigned threads;                 // workers asked for, the calling thread among them
  std::atomic<size_t> next{0};      // the next job to take
  std::atomic<unsigned> worker{1};  // the next worker number to give a thread
  std::mutex mutex;
  std::condition_variable finished;
  size_t done = 0;  // jobs run, under `mutex`

  Batch(KavJob j, void* c, size_t n, unsigned t) : job(j), context(c), count(n), threads(t) {}

  void Run(unsigned w) {
    size_t ran = 0;
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1), ++ran) job(context, i, w);
    if (ran == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    done += ran;
    if (done == count) finished.notify_one();
  }
};

void Start(const std::shared_ptr<Batch>& batch);

void Work(std::shared_ptr<Batch> batch, bool starter) {
  const unsigned w = batch->worker.fetch_add(1);
  // The first thread starts the others, unless the jobs are all taken by then.
  if (starter)
    for (unsigned k = 2; k < batch->threads && batch->next.load() < batch->count; ++k) Start(batch);
  batch->Run(w);
}

void Start(const std::shared_ptr<Batch>& batch) {
  try {
    std::thread(Work, batch, false).detach();
  } catch (...) {
    // No thread: the others do its jobs.
  }
}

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
  const auto threads = static_cast<unsigned>(std::min<size_t>(KavGetWorkerThreads(), count));
  if (threads == 1) {
    for (size_t i = 0; i < count; ++i) job(context, i, 0);
    return;
  }
  std::shared_ptr<Batch> batch;
  try {
    batch = std::make_shared<Batch>(job, context, count, threads);
    std::thread(Work, batch, true).detach();
  } catch (...) {
    // No memory or no thread: what there is runs here.
  }
  if (!batch) {
    for (size_t i = 0; i < count; ++i) job(context, i, 0);
    return;
  }
  batch->Run(0);
  std::unique_lock<std::mutex> lock(batch->mutex);
  batch->finished.wait(lock, [&] { return batch->done == batch->count; });
}

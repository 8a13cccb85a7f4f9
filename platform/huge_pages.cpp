#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <time.h>

#include <atomic>

namespace kav::platform {

namespace {

// Memory given back stays the machine's until the guest's next report of its free pages to the
// host, which comes every few seconds at the soonest here.
constexpr int64_t kStillOwnNs = 1'000'000'000;

// When 2 MiB or more was last given back (CLOCK_MONOTONIC), 0 for never.
std::atomic<int64_t> last_unmapped{0};

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

uint8_t* MapHugeAligned(size_t bytes) {
  // Map 2 MiB more than asked and give back the parts before and after the aligned run.
  void* p = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = start + bytes + kHugePage;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  AdviseHugePages(reinterpret_cast<void*>(aligned), bytes);
  return reinterpret_cast<uint8_t*>(aligned);
}

void UnmapHugeAligned(void* p, size_t bytes) {
  munmap(p, bytes);
  NoteUnmapped(bytes);
}

void AdviseHugePages(void* p, size_t bytes) {
  const int64_t last = last_unmapped.load(std::memory_order_relaxed);
  // Only advice: where the kernel has no 2 MiB pages to give, the mapping gets small ones.
  if (last > 0 && Now() - last < kStillOwnNs) madvise(p, bytes, MADV_HUGEPAGE);
}

void NoteUnmapped(size_t bytes) {
  if (bytes >= kHugePage) last_unmapped.store(Now(), std::memory_order_relaxed);
}

}  // namespace kav::platform

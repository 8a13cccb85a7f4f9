#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/global_memory.h"
#include "platform/huge_pages.h"
#include "platform/sanitizer.h"

// Under AddressSanitizer (gcc names it one way, clang the other) a large block's pages are
// poisoned around it: the page before it and the bytes after its end are red zones, so a read or
// write outside it is reported as on the C heap, and a kept mapping is poisoned whole until it
// serves again. A block of many megabytes that a header asks for costs only the pages touched: a
// kept mapping's untouched pages are not cleared.
#if defined(KAV_ASAN)
#include <sanitizer/asan_interface.h>
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

namespace kav::platform {
namespace {

// From this size on a block gets its own pages.
constexpr uint32_t kMappedThreshold = 128 * 1024;

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t RoundToPages(size_t bytes) {
  size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

// From kHugePage on a block's mapping is aligned to 2 MiB, for 2 MiB pages where they pay
// (huge_pages.h says when).

// Under the sanitizer: a page of red zone, the block's pages and another page of red zone.
// From 2 MiB on, aligned and advised as MapPages does.
uint8_t* MapGuarded(size_t bytes) {
  const size_t page = PageSize();
  const bool huge = bytes >= kHugePage;
  const size_t slack = huge ? kHugePage : 0;
  void* p =
      mmap(nullptr, bytes + 2 * page + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t end = start + bytes + 2 * page + slack;
  uintptr_t at = start + page;
  if (huge) {
    at = (at + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (at - page > start) munmap(p, at - page - start);
    if (end > at + bytes + page)
      munmap(reinterpret_cast<void*>(at + bytes + page), end - (at + bytes + page));
    AdviseHugePages(reinterpret_cast<void*>(at), bytes);
  }
  auto* data = reinterpret_cast<uint8_t*>(at);
  ASAN_POISON_MEMORY_REGION(data - page, page);
  ASAN_POISON_MEMORY_REGION(data + bytes, page);  // a block of whole pages has a red zone too
  return data;
}

void UnmapGuarded(uint8_t* data, size_t capacity) {
  // The shadow must be clean for whatever is mapped here next.
  const size_t page = PageSize();
  ASAN_UNPOISON_MEMORY_REGION(data - page, capacity + 2 * page);
  munmap(data - page, capacity + 2 * page);
}

uint8_t* MapPages(size_t bytes) {
  if (kSanitized) return MapGuarded(bytes);
  if (bytes < kHugePage) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  return MapHugeAligned(bytes);
}

// Mappings of freed blocks, kept for the next block of about their size: clearing pages that are
// already mapped costs a tenth of what the kernel's faults on fresh ones cost, and a process that
// frees a picture and reads the next (a batch, a fuzzer) asks for the same sizes again and again.
// A few, and only so much memory, so that a freed picture does not stay resident for long.
struct FreedMapping {
  uint8_t* data = nullptr;
  size_t capacity = 0;
};
constexpr size_t kKeptMappings = 4;
constexpr size_t kKeptBytes = size_t{64} << 20;

struct FreedMappings {
  std::array<FreedMapping, kKeptMappings> kept{};
  size_t bytes = 0;
};

FreedMappings& Freed() {
  static FreedMappings freed;
  return freed;
}

// A kept mapping of at least `cap` bytes and not much more, taken out of the list.
FreedMapping TakeFreed(size_t cap) {
  FreedMappings& f = Freed();
  for (FreedMapping& m : f.kept) {
    if (m.data && m.capacity >= cap && m.capacity - cap <= cap / 4) {
      FreedMapping taken = m;
      m = {};
      f.bytes -= taken.capacity;
      return taken;
    }
  }
  return {};
}

void UnmapPages(uint8_t* data, size_t capacity) {
  if (kSanitized)
    UnmapGuarded(data, capacity);
  else
    munmap(data, capacity);
  NoteUnmapped(capacity);
}

// Clears the first `bytes` of a kept mapping for its next block (whatever lies past them is
// cleared when a reallocation reaches it). Only the pages that are resident are written: the
// others were never touched or are in swap, and MADV_DONTNEED makes them read as zero without
// faulting them in. So a block that a header sized at megabytes, of which a short file filled a
// few pages, costs those pages again and not its size (a clear of the whole mapping faulted in
// every page: 17 ms for 6 MiB here, against 2 us for mincore). Resident pages are cleared, not
// given back: MADV_DONTNEED and the kernel's clearing of the fresh 2 MiB pages cost three times
// the memset.
void ClearKept(uint8_t* data, size_t bytes) {
  ASAN_UNPOISON_MEMORY_REGION(data, bytes);
  const size_t page = PageSize();
  const size_t length = RoundToPages(bytes);
  auto clear = [&](size_t from, size_t to) { std::memset(data + from, 0, std::min(to, bytes) - from); };
  unsigned char resident[4096];
  for (size_t at = 0; at < length;) {
    const size_t span = std::min(length - at, sizeof resident * page);
    if (mincore(data + at, span, resident) != 0) {
      clear(at, at + span);
      at += span;
      continue;
    }
    const size_t pages = span / page;
    for (size_t i = 0; i < pages;) {
      const bool in = resident[i] & 1;
      size_t run = i + 1;
      while (run < pages && (resident[run] & 1) == in) ++run;
      const size_t from = at + i * page, to = at + run * page;
      if (in || madvise(data + from, to - from, MADV_DONTNEED) != 0) clear(from, to);
      i = run;
    }
    at += span;
  }
}

void Unmap(uint8_t* data, size_t capacity) {
  ASAN_POISON_MEMORY_REGION(data, capacity);  // kept or not, nothing may touch it now
  FreedMappings& f = Freed();
  if (capacity <= kKeptBytes) {
    // Make room, giving back the mappings at the front of the list first.
    size_t slot = 0;
    while (f.kept.back().data || f.bytes + capacity > kKeptBytes) {
      FreedMapping& oldest = f.kept.front();
      if (oldest.data) {
        UnmapPages(oldest.data, oldest.capacity);
        f.bytes -= oldest.capacity;
      }
      std::rotate(f.kept.begin(), f.kept.begin() + 1, f.kept.end());
      f.kept.back() = {};
    }
    while (f.kept[slot].data) ++slot;
    f.kept[slot] = {data, capacity};
    f.bytes += capacity;
    return;
  }
  UnmapPages(data, capacity);
}

}  // namespace

bool BlockStorage::Allocate(uint32_t bytes) {
  if (bytes >= kMappedThreshold) {
    size_t cap = RoundToPages(bytes);
    FreedMapping reused = TakeFreed(cap);
    if (reused.data) {
      ClearKept(reused.data, bytes);
      data = reused.data;
      capacity = reused.capacity;
    } else {
      data = MapPages(cap);
      if (!data) return false;
      capacity = cap;
    }
    mapped = true;
    ASAN_POISON_MEMORY_REGION(data + bytes, capacity - bytes);
  } else {
    size_t cap = bytes == 0 ? 1 : bytes;
    auto* p = static_cast<uint8_t*>(std::calloc(cap, 1));
    if (!p) return false;
    data = p;
    capacity = cap;
    mapped = false;
  }
  size = bytes;
  return true;
}

bool BlockStorage::Resize(uint32_t bytes) {
  if (bytes <= capacity) {
    // Shrinking, or growing within what is reserved: bytes past the old size may hold what an
    // earlier, larger size left there, and new bytes must read as zero.
    if (mapped) {
      ASAN_UNPOISON_MEMORY_REGION(data, bytes);
      ASAN_POISON_MEMORY_REGION(data + bytes, capacity - bytes);
    }
    if (bytes > size) std::memset(data + size, 0, bytes - size);
    size = bytes;
    return true;
  }
  if (!kSanitized && mapped && bytes >= kMappedThreshold) {
    size_t cap = RoundToPages(bytes);
    void* p = mremap(data, capacity, cap, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    data = static_cast<uint8_t*>(p);
    if (cap >= kHugePage) AdviseHugePages(data, cap);
    // Pages added by mremap are fresh and zero; the tail of the old last page is not.
    std::memset(data + size, 0, capacity - size);
    capacity = cap;
    size = bytes;
    return true;
  }
  BlockStorage grown;
  if (!grown.Allocate(bytes)) return false;
  std::memcpy(grown.data, data, size);
  Release();
  *this = grown;
  return true;
}

void BlockStorage::Release() {
  if (!data) return;
  if (mapped) {
    Unmap(data, capacity);
  } else {
    std::free(data);
  }
  data = nullptr;
  size = 0;
  capacity = 0;
  mapped = false;
}

}  // namespace kav::platform

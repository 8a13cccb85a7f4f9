// Large buffers for writers: memory that is written whole soon after it is asked for (a PNG
// writer's filtered rows). From 256 KiB on such a buffer is a mapping of its own, aligned for 2 MiB
// pages, which it gets where they pay (huge_pages.h says when); a writer has one at a time, so what
// lies beyond the buffer costs nothing. Under AddressSanitizer (either compiler's) it comes from
// the C++ heap, whose red zones catch a write past its end.

#include <cstddef>
#include <cstdint>
#include <new>

#include "kavlib1/host.h"
#include "platform/huge_pages.h"
#include "platform/sanitizer.h"

namespace {

#if defined(KAV_ASAN)
constexpr size_t kMappedFrom = SIZE_MAX;
#else
constexpr size_t kMappedFrom = size_t{256} << 10;
#endif

size_t MappedSize(size_t bytes) {
  return (bytes + kav::platform::kHugePage - 1) & ~(kav::platform::kHugePage - 1);
}

}  // namespace

void* KavAllocateBuffer(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kav::platform::kHugePage) return nullptr;
  if (bytes < kMappedFrom) return ::operator new(bytes, std::nothrow);
  return kav::platform::MapHugeAligned(MappedSize(bytes));
}

void KavFreeBuffer(void* buffer, size_t bytes) {
  if (!buffer) return;
  if (bytes < kMappedFrom)
    ::operator delete(buffer);
  else
    kav::platform::UnmapHugeAligned(buffer, MappedSize(bytes));
}

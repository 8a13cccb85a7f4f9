#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/global_memory.h"

namespace kav::platform {
namespace {

// From this size on a block gets its own pages. Under AddressSanitizer every block comes from the
// C heap instead, so that a write past any block's end hits a red zone.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kMappedThreshold = UINT32_MAX;
#else
constexpr uint32_t kMappedThreshold = 128 * 1024;
#endif

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t RoundToPages(size_t bytes) {
  size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

uint8_t* MapPages(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

}  // namespace

bool BlockStorage::Allocate(uint32_t bytes) {
  if (bytes >= kMappedThreshold) {
    size_t cap = RoundToPages(bytes);
    uint8_t* p = MapPages(cap);
    if (!p) return false;
    data = p;
    capacity = cap;
    mapped = true;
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
    if (bytes > size) std::memset(data + size, 0, bytes - size);
    size = bytes;
    return true;
  }
  if (mapped && bytes >= kMappedThreshold) {
    size_t cap = RoundToPages(bytes);
    void* p = mremap(data, capacity, cap, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    data = static_cast<uint8_t*>(p);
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
    munmap(data, capacity);
  } else {
    std::free(data);
  }
  data = nullptr;
  size = 0;
  capacity = 0;
  mapped = false;
}

}  // namespace kav::platform

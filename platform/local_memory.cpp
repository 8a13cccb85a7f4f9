#include <new>

#include "kavlib1/kernel.h"
#include "platform/faults.h"
#include "platform/global_memory.h"
#include "platform/local_heap.h"

namespace kav::platform {
namespace {

constexpr uint32_t kHeapLimit = 0x10000;
constexpr uint32_t kBlockOverhead = 4;  // each block's size word and handle slot

struct Heap {
  uint32_t size = 0;
  uint32_t used = 0;
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

uint32_t Footprint(uint32_t bytes) {
  return ((bytes + 3u) & ~3u) + kBlockOverhead;
}

struct LocalBlock : Object {
  static constexpr ObjectKind kKind = ObjectKind::kLocal;
  BlockStorage storage;
  uint16_t locks = 0;
  uint32_t footprint = 0;  // heap bytes this block accounts for
  ~LocalBlock() override {
    TheHeap().used -= footprint;
    storage.Release();
  }
};

// Grows the heap in steps of its current size until `need` more bytes fit, or gives up at 64 KiB.
bool Reserve(uint32_t need) {
  Heap& h = TheHeap();
  if (h.size == 0) return false;
  uint32_t wanted = h.used + need;
  if (wanted > kHeapLimit) return false;
  while (h.size < wanted) h.size = h.size * 2 < kHeapLimit ? h.size * 2 : kHeapLimit;
  return true;
}

}  // namespace

bool LocalInit(UINT initial_size) {
  if (initial_size == 0) return false;
  Heap& h = TheHeap();
  if (h.size < initial_size) h.size = initial_size;
  return true;
}

uint32_t LocalHeapSize() {
  return TheHeap().size;
}
uint32_t LocalHeapUsed() {
  return TheHeap().used;
}

}  // namespace kav::platform

using kav::platform::Find;
using kav::platform::LocalBlock;

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  (void)flags;  // every block is zero-filled and reached through its handle
  if (kav::platform::CallFails(KAV_CALL_LOCAL_ALLOC)) return 0;
  uint32_t need = kav::platform::Footprint(bytes);
  if (!kav::platform::Reserve(need)) return 0;
  auto* block = new (std::nothrow) LocalBlock;
  if (!block) return 0;
  std::unique_ptr<kav::platform::Object> owned(block);
  if (!block->storage.Allocate(bytes)) return 0;
  block->footprint = need;
  kav::platform::TheHeap().used += need;
  try {
    return kav::platform::AddObject(LocalBlock::kKind, std::move(owned));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

LPVOID LocalLock(HLOCAL handle) {
  if (kav::platform::CallFails(KAV_CALL_LOCAL_LOCK)) return nullptr;
  LocalBlock* block = Find<LocalBlock>(handle);
  if (!block) return nullptr;
  if (block->locks < 0xFF) ++block->locks;
  return block->storage.data;
}

BOOL LocalUnlock(HLOCAL handle) {
  LocalBlock* block = Find<LocalBlock>(handle);
  if (!block || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks != 0 ? TRUE : FALSE;
}

HLOCAL LocalFree(HLOCAL handle) {
  return kav::platform::RemoveObject(handle, LocalBlock::kKind) ? 0 : handle;
}

UINT LocalSize(HLOCAL handle) {
  LocalBlock* block = Find<LocalBlock>(handle);
  return block ? static_cast<UINT>(block->storage.size) : 0;
}

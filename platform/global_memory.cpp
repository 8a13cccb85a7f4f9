#include "platform/global_memory.h"

#include <new>

#include "kavlib1/host.h"
#include "kavlib1/kernel.h"
#include "platform/faults.h"

namespace kav::platform {
namespace {

uint32_t& Ceiling() {
  static uint32_t ceiling = 256u * 1024u * 1024u;
  return ceiling;
}

uint32_t& LocksHeld() {
  static uint32_t locks = 0;
  return locks;
}

}  // namespace

GlobalBlock::~GlobalBlock() {
  LocksHeld() -= locks;
  storage.Release();
}

uint32_t GlobalLocksHeld() {
  return LocksHeld();
}

size_t GlobalExtentAt(const void* p) {
  if (!p) return 0;
  auto at = reinterpret_cast<uintptr_t>(p);
  size_t extent = kUnknownExtent;
  bool at_an_end = false;  // just past the last byte of a block: nothing to read there
  ForEach(ObjectKind::kGlobal, [&](HANDLE, Object* object) {
    const BlockStorage& s = static_cast<GlobalBlock*>(object)->storage;
    auto begin = reinterpret_cast<uintptr_t>(s.data);
    if (!s.data || at < begin || at > begin + s.size) return;
    if (at < begin + s.size) {
      extent = begin + s.size - at;
    } else {
      at_an_end = true;
    }
  });
  return extent == kUnknownExtent && at_an_end ? 0 : extent;
}

}  // namespace kav::platform

using kav::platform::Find;
using kav::platform::GlobalBlock;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (kav::platform::CallFails(KAV_CALL_GLOBAL_ALLOC)) return 0;
  if (bytes > kav::platform::Ceiling()) return 0;
  auto* block = new (std::nothrow) GlobalBlock;
  if (!block) return 0;
  std::unique_ptr<kav::platform::Object> owned(block);
  if (!block->storage.Allocate(bytes)) return 0;
  block->flags = static_cast<UINT>(flags & ~GMEM_MODIFY);
  try {
    return kav::platform::AddObject(GlobalBlock::kKind, std::move(owned));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags) {
  if (kav::platform::CallFails(KAV_CALL_GLOBAL_REALLOC)) return 0;
  GlobalBlock* block = Find<GlobalBlock>(handle);
  if (!block) return 0;
  if (flags & GMEM_MODIFY) {
    block->flags = static_cast<UINT>(flags & ~GMEM_MODIFY);
    return handle;
  }
  if (bytes > kav::platform::Ceiling()) return 0;
  return block->storage.Resize(bytes) ? handle : 0;
}

LPVOID GlobalLock(HGLOBAL handle) {
  if (kav::platform::CallFails(KAV_CALL_GLOBAL_LOCK)) return nullptr;
  GlobalBlock* block = Find<GlobalBlock>(handle);
  if (!block) return nullptr;
  if (block->locks < 0xFF) {
    ++block->locks;
    ++kav::platform::LocksHeld();
  }
  return block->storage.data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  GlobalBlock* block = Find<GlobalBlock>(handle);
  if (!block || block->locks == 0) return FALSE;
  --block->locks;
  --kav::platform::LocksHeld();
  return block->locks != 0 ? TRUE : FALSE;
}

// Frees the block whatever its lock count: a block is never left behind because a path forgot an
// unlock before it freed it.
HGLOBAL GlobalFree(HGLOBAL handle) {
  return kav::platform::RemoveObject(handle, GlobalBlock::kKind) ? 0 : handle;
}

DWORD GlobalSize(HGLOBAL handle) {
  GlobalBlock* block = Find<GlobalBlock>(handle);
  return block ? block->storage.size : 0;
}

UINT GlobalFlags(HGLOBAL handle) {
  GlobalBlock* block = Find<GlobalBlock>(handle);
  return block ? static_cast<UINT>(block->locks & GMEM_LOCKCOUNT) : 0;
}

void KavSetBlockCeiling(uint32_t bytes) {
  kav::platform::Ceiling() = bytes;
}
uint32_t KavGetBlockCeiling(void) {
  return kav::platform::Ceiling();
}

#include "platform/handle_table.h"

#include <array>
#include <vector>

namespace kav::platform {
namespace {

struct Entry {
  std::unique_ptr<Object> object;
  ObjectKind kind = ObjectKind::kNone;
  bool stock = false;
};

constexpr uint32_t kHandleCount = 0x10000;
// Values below 32 are never handed out: module handles below HINSTANCE_ERROR are error codes.
constexpr uint32_t kFirstHandle = HINSTANCE_ERROR;

struct Table {
  std::vector<Entry> entries = std::vector<Entry>(kHandleCount);
  uint32_t next = kFirstHandle;
  std::array<uint32_t, static_cast<size_t>(ObjectKind::kCount)> live{};
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

HANDLE AddObject(ObjectKind kind, std::unique_ptr<Object> object, bool stock) {
  Table& t = TheTable();
  if (!object || kind == ObjectKind::kNone || kind == ObjectKind::kCount) return 0;
  for (uint32_t tries = kFirstHandle; tries < kHandleCount; ++tries) {
    uint32_t index = t.next;
    t.next = t.next + 1 < kHandleCount ? t.next + 1 : kFirstHandle;
    Entry& e = t.entries[index];
    if (e.kind != ObjectKind::kNone) continue;
    e.object = std::move(object);
    e.kind = kind;
    e.stock = stock;
    if (!stock) ++t.live[static_cast<size_t>(kind)];
    return static_cast<HANDLE>(index);
  }
  return 0;
}

Object* FindObject(HANDLE handle, ObjectKind kind) {
  if (handle == 0) return nullptr;
  Entry& e = TheTable().entries[handle];
  return e.kind == kind ? e.object.get() : nullptr;
}

ObjectKind KindOf(HANDLE handle) {
  return handle == 0 ? ObjectKind::kNone : TheTable().entries[handle].kind;
}

bool IsStock(HANDLE handle) {
  return handle != 0 && TheTable().entries[handle].stock;
}

bool RemoveObject(HANDLE handle, ObjectKind kind) {
  if (handle == 0) return false;
  Table& t = TheTable();
  Entry& e = t.entries[handle];
  if (e.kind != kind || e.stock) return false;
  // Detach before destroying, so that a destructor that looks at the table sees the slot free.
  std::unique_ptr<Object> doomed = std::move(e.object);
  e.kind = ObjectKind::kNone;
  --t.live[static_cast<size_t>(kind)];
  doomed.reset();
  return true;
}

uint32_t LiveCount(ObjectKind kind) {
  return TheTable().live[static_cast<size_t>(kind)];
}

namespace detail {
uint32_t TableSize() {
  return kHandleCount;
}
Object* ObjectAt(uint32_t index, ObjectKind kind) {
  Entry& e = TheTable().entries[index];
  return e.kind == kind ? e.object.get() : nullptr;
}
}  // namespace detail

}  // namespace kav::platform

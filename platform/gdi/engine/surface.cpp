#include "platform/gdi/engine/surface.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "kavlib1/host.h"
#include "platform/huge_pages.h"
#include "platform/sanitizer.h"

namespace kav::platform {

namespace {

// A drawing's surface is cleared and then drawn on: the kernel's faults on its fresh pages are much
// of the time of a large drawing. From 1 MiB on the pixels get a mapping of their own, which comes
// cleared (the heap's memory would be cleared twice), aligned for 2 MiB pages, which it gets where
// they pay (huge_pages.h says when); at most half of it lies beyond the pixels, and what is never
// touched costs nothing. Under AddressSanitizer (either compiler's) they come from the C++ heap,
// so that a write past the end hits a red zone.
#if defined(KAV_ASAN)
constexpr size_t kMappedFrom = SIZE_MAX;
#else
constexpr size_t kMappedFrom = kHugePage / 2;
#endif

size_t MappedSize(size_t bytes) {
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kMappedFrom) return ::operator new(bytes);
  uint8_t* p = MapHugeAligned(MappedSize(bytes));
  if (!p) throw std::bad_alloc();
  return p;
}

bool PixelMemoryComesZeroed(size_t bytes) {
  return bytes >= kMappedFrom;
}

void FreePixelMemory(void* p, size_t bytes) {
  if (bytes < kMappedFrom)
    ::operator delete(p);
  else
    UnmapHugeAligned(p, MappedSize(bytes));
}

bool Surface::Allocate(int w, int h) {
  // The old pixels go first, so that new ones come from new memory.
  decltype(pixels)().swap(pixels);
  width = height = 0;
  if (w <= 0 || h <= 0) return false;
  uint64_t bytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * sizeof(Pixel);
  if (bytes > KavGetBlockCeiling()) return false;
  try {
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A fresh mapping is black already; clearing it again would write every page twice (the
  // drawing's white is the next pass over them).
  static_assert(kBlack == 0);
  if (!PixelMemoryComesZeroed(static_cast<size_t>(bytes))) std::fill(pixels.begin(), pixels.end(), kBlack);
  width = w;
  height = h;
  return true;
}

Pixel NearestMonochrome(Pixel p) {
  // Squared distances to black and to white, compared: sum(c^2) against sum((255-c)^2).
  int to_black = 0, to_white = 0;
  for (int c : {RedOf(p), GreenOf(p), BlueOf(p)}) {
    to_black += c * c;
    to_white += (255 - c) * (255 - c);
  }
  return to_white <= to_black ? kWhite : kBlack;
}

void Surface::Settle(Pixel* row, size_t count) const {
  if (!monochrome) return;
  for (size_t i = 0; i < count; ++i) {
    Pixel p = row[i] & 0xFFFFFF;
    row[i] = p == kBlack || p == kWhite ? p : NearestMonochrome(p);
  }
}

}  // namespace kav::platform

// Pixel surfaces: what the screen and every bitmap draw on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "kavlib1/wintypes.h"

namespace kav::platform {

// A pixel is 0x00RRGGBB, so that in memory it reads blue, green, red, 0 like an RGBQUAD. The raster
// operations work on these bits as they are.
using Pixel = uint32_t;

inline constexpr Pixel kBlack = 0x000000;
inline constexpr Pixel kWhite = 0xFFFFFF;

inline Pixel PixelOf(BYTE red, BYTE green, BYTE blue) {
  return static_cast<Pixel>(red) << 16 | static_cast<Pixel>(green) << 8 | blue;
}
inline BYTE RedOf(Pixel p) {
  return static_cast<BYTE>(p >> 16);
}
inline BYTE GreenOf(Pixel p) {
  return static_cast<BYTE>(p >> 8);
}
inline BYTE BlueOf(Pixel p) {
  return static_cast<BYTE>(p);
}

// Memory for a surface's pixels: from 1 MiB on, a mapping of 2 MiB pages (surface.cpp says why).
void* AllocatePixelMemory(size_t bytes);  // throws std::bad_alloc
void FreePixelMemory(void* p, size_t bytes);
// True when AllocatePixelMemory(bytes) gives a fresh mapping, whose pixels are 0 (black) already.
bool PixelMemoryComesZeroed(size_t bytes);

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreePixelMemory(p, n * sizeof(T)); }
  // Pixels made without a value are left as the memory has them: Surface::Allocate clears only
  // what does not come cleared.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const {
    return true;
  }
};

// A true-colour surface of rows from the top down. A monochrome surface (that of a 1-bit bitmap)
// holds only black and white: whatever is drawn on it becomes the nearer of the two.
struct Surface {
  int width = 0;
  int height = 0;
  bool monochrome = false;
  std::vector<Pixel, PixelAllocator<Pixel>> pixels;

  // Black pixels; false (and empty) when the size is not positive, the pixels would exceed the
  // platform's block ceiling, or memory runs out.
  bool Allocate(int w, int h);
  Pixel* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const Pixel* Row(int y) const {
    return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  }
  // Makes the pixels of one row black or white when the surface is monochrome.
  void Settle(Pixel* row, size_t count) const;
};

// The nearer of black and white.
Pixel NearestMonochrome(Pixel p);

}  // namespace kav::platform

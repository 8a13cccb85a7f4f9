// The packed-DIB header model: header kinds, colour-table arithmetic and row sizes.
#pragma once

#include <cstring>

#include "kavlib1/wintypes.h"

namespace kav {

inline constexpr DWORD kInfoHeaderSize = 40;
inline constexpr DWORD kCoreHeaderSize = 12;

// A header is a core header when its first 32-bit field is 12; any other value makes it an info
// header.
inline bool IsCoreHeader(const void* header) {
  DWORD size;
  std::memcpy(&size, header, sizeof size);
  return size == kCoreHeaderSize;
}

// The count brought up to a multiple of 4, with 32-bit wrap-around.
DWORD AlignToLong(DWORD count);

// Bytes of one scan line, ((width x bits + 31) / 32) x 4, in 32-bit signed arithmetic that wraps as
// two's complement, the division truncating.
DWORD DibRowSize(LONG width, WORD bit_count);

// Row size x height, wrapping the same way.
DWORD DibImageSize(LONG width, LONG height, WORD bit_count);

// Colour-table entries for a bit count: 2, 16, 256, or 0 for any other (no table).
WORD ColorsForBitCount(WORD bit_count);

}  // namespace kav

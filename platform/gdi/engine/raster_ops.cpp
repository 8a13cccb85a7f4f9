#include "platform/gdi/engine/raster_ops.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace kav::platform {
namespace {

// With the pattern fixed for a whole run, the operation is one of source and destination alone:
// for each of the four combinations of s and d, a mask that is all ones where the table gives 1
// for that combination and the pattern's bit there.
struct SourceDestinationMasks {
  Pixel m[4];  // indexed by s << 1 | d
  SourceDestinationMasks(BYTE table, Pixel pattern) {
    for (unsigned sd = 0; sd < 4; ++sd) {
      Pixel when_p1 = (table >> (4 + sd)) & 1 ? 0xFFFFFF : 0;
      Pixel when_p0 = (table >> sd) & 1 ? 0xFFFFFF : 0;
      m[sd] = (pattern & when_p1) | (~pattern & when_p0);
    }
  }
  Pixel operator()(Pixel s, Pixel d) const {
    return ((s & ((d & m[3]) | (~d & m[2]))) | (~s & ((d & m[1]) | (~d & m[0])))) & 0xFFFFFF;
  }
};

}  // namespace

void FillPixels(Pixel* out, size_t n, Pixel c) {
  if (n < 16) {
    for (size_t i = 0; i < n; ++i) out[i] = c;
    return;
  }
  // A long run through the C library's wide fill, which stores as wide as the processor can
  // (a pixel is as wide as a wchar_t here).
  static_assert(sizeof(wchar_t) == sizeof(Pixel));
  std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(c), n);
}

Pixel Rop3(BYTE table, Pixel pattern, Pixel source, Pixel destination) {
  return SourceDestinationMasks(table, pattern)(source, destination);
}

void ApplyRop(BYTE table, Pixel pattern, const Pixel* src, Pixel* dst, size_t n) {
  if (table == 0xCC && src) {  // SRCCOPY
    std::memcpy(dst, src, n * sizeof(Pixel));
    return;
  }
  // The operations that give one value whatever is under them: PATCOPY, BLACKNESS, WHITENESS.
  if (table == 0xF0 || table == 0x00 || table == 0xFF) {
    FillPixels(dst, n, table == 0xF0 ? pattern & 0xFFFFFF : table == 0 ? 0 : 0xFFFFFF);
    return;
  }
  SourceDestinationMasks op(table, pattern & 0xFFFFFF);
  if (!src) {
    for (size_t i = 0; i < n; ++i) dst[i] = op(0, dst[i]);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = op(src[i], dst[i]);
}

}  // namespace kav::platform

namespace kav::platform {

void ApplyRopPatterned(BYTE table, const Pixel* pattern, int32_t width, int32_t phase, const Pixel* src,
                       Pixel* dst, size_t n) {
  // The eight minterms of (p, s, d) that the table sets, each all ones or all zeros.
  Pixel m[8];
  for (unsigned k = 0; k < 8; ++k) m[k] = (table >> k) & 1 ? 0xFFFFFF : 0;
  int32_t at = phase;
  for (size_t i = 0; i < n; ++i) {
    const Pixel p = pattern[at], s = src ? src[i] : 0, d = dst[i];
    const Pixel np = ~p, ns = ~s, nd = ~d;
    dst[i] = ((np & ns & nd & m[0]) | (np & ns & d & m[1]) | (np & s & nd & m[2]) | (np & s & d & m[3]) |
              (p & ns & nd & m[4]) | (p & ns & d & m[5]) | (p & s & nd & m[6]) | (p & s & d & m[7])) &
             0xFFFFFF;
    if (++at == width) at = 0;
  }
}

}  // namespace kav::platform

#include "platform/gdi/engine/surface_rgb.h"

#include <bit>
#include <cstring>

#include "platform/cpu_features.h"

#if defined(__x86_64__)
#include <tmmintrin.h>
#define KAV_RGB_SHUFFLE 1
#endif

namespace kav::platform {
namespace {

// Pixels [from, count) a pixel at a time: 0x00RRGGBB byte-swapped and shifted reads red, green,
// blue, 0 in memory, four bytes stored a pixel, each store's last byte overwritten by the next.
// The last pixel goes by bytes.
void PixelsToRgbFrom(const Pixel* in, size_t from, size_t count, uint8_t* rgb) {
  size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 1 < count; ++i) {
      const uint32_t v = __builtin_bswap32(in[i]) >> 8;
      std::memcpy(rgb + 3 * i, &v, 4);
    }
  }
  for (; i < count; ++i) {
    rgb[3 * i] = RedOf(in[i]);
    rgb[3 * i + 1] = GreenOf(in[i]);
    rgb[3 * i + 2] = BlueOf(in[i]);
  }
}

#if KAV_RGB_SHUFFLE
// Four pixels at a time by one byte shuffle (SSSE3, which every x86-64 of the last fifteen years
// has; the baseline the build targets has not): 16 bytes in, 12 out, each 16-byte store's last 4
// overwritten by the next. Gives the pixels done.
__attribute__((target("ssse3"))) size_t PixelsToRgbShuffled(const Pixel* in, size_t count, uint8_t* rgb) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  size_t i = 0;
  // The store reaches 4 bytes past the pixels it writes: it stops where that would pass the end.
  for (; i + 6 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * i), _mm_shuffle_epi8(v, order));
  }
  return i;
}
#endif

}  // namespace

void PixelsToRgb(const Pixel* in, size_t count, uint8_t* rgb) {
  size_t done = 0;
#if KAV_RGB_SHUFFLE
  static const bool shuffle = HasSsse3();
  if (shuffle) done = PixelsToRgbShuffled(in, count, rgb);
#endif
  PixelsToRgbFrom(in, done, count, rgb);
}

}  // namespace kav::platform

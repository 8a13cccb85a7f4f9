#include "import/tiff_rows.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kav {
namespace {

// Bytes one source pixel becomes in an enlarged row (f even, a multiple of 8 at one bit).
uint64_t EnlargedPixelBytes(WORD bit_count, DWORD factor) {
  switch (bit_count) {
    case 1:
      return factor >> 3;
    case 4:
      return factor >> 1;
    case 8:
      return factor;
    case 24:
      return uint64_t{factor} * 3;
    default:
      return 0;
  }
}

// Pixels of a scanline that lie wholly within its bytes.
uint64_t PixelsWithin(DWORD scan_size, WORD bit_count) {
  switch (bit_count) {
    case 1:
      return uint64_t{scan_size} * 8;
    case 4:
      return uint64_t{scan_size} * 2;
    case 8:
      return scan_size;
    case 24:
      return scan_size / 3;
    default:
      return 0;
  }
}

DWORD Smallest(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t m = a < b ? a : b;
  return static_cast<DWORD>(m < c ? m : c);
}

// The last 24-bit pixel when the scanline ends inside it: its missing bytes count as 0.
void CutRgbPixel(const BYTE* at, DWORD have, BYTE bgr[3]) {
  bgr[0] = 0;
  bgr[1] = have > 1 ? at[1] : 0;
  bgr[2] = have > 0 ? at[0] : 0;
}

// Runs of an enlarged row, each source pixel's bytes repeated. A run of at most a word (24 bytes
// at 24 bits) is stored in whole 8-byte words, reaching past it into bytes that the next runs or
// the row's padding write again; the runs whose words would reach past the row's end, and longer
// runs, are stored exactly. (A memset a pixel cost more than the row's bytes, and in the fuzzer's
// instrumented build every turn of a loop costs a call: these rows were its slowest inputs.)
constexpr size_t kWord = 8;

void StoreLittleWord(BYTE* at, uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(at, &word, kWord);
}

// Pixels, of the `n` from `out` on, whose `stored` bytes from their run's start stay before `end`.
DWORD PixelsWithRoom(const BYTE* out, const BYTE* end, size_t run, size_t stored, DWORD n) {
  const auto room = static_cast<size_t>(end - out);
  const uint64_t fit = room < stored ? 0 : (room - stored) / run + 1;
  return fit < n ? static_cast<DWORD>(fit) : n;
}

// The byte that pixel `p` of a 1, 4 or 8-bit scanline becomes in an enlarged row.
template <WORD kBits>
BYTE RunByte(const BYTE* scan, DWORD p) {
  if constexpr (kBits == 8) return scan[p];
  if constexpr (kBits == 4) return static_cast<BYTE>(((scan[p >> 1] >> ((~p & 1u) << 2)) & 0x0Fu) * 0x11u);
  return ((scan[p >> 3] >> (7u - (p & 7u))) & 1u) ? 0xFF : 0;
}

template <WORD kBits>
BYTE* ByteRuns(BYTE* out, const BYTE* end, const BYTE* scan, DWORD n, size_t run) {
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  DWORD p = 0;
  if (run <= kWord) {
    const DWORD worded = PixelsWithRoom(out, end, run, kWord, n);
    for (; p + 4 <= worded; p += 4, out += 4 * run) {
      const uint64_t a = RunByte<kBits>(scan, p) * kEveryByte, b = RunByte<kBits>(scan, p + 1) * kEveryByte;
      const uint64_t c = RunByte<kBits>(scan, p + 2) * kEveryByte,
                     d = RunByte<kBits>(scan, p + 3) * kEveryByte;
      std::memcpy(out, &a, kWord);
      std::memcpy(out + run, &b, kWord);
      std::memcpy(out + 2 * run, &c, kWord);
      std::memcpy(out + 3 * run, &d, kWord);
    }
    for (; p < worded; ++p, out += run) {
      const uint64_t a = RunByte<kBits>(scan, p) * kEveryByte;
      std::memcpy(out, &a, kWord);
    }
  }
  for (; p < n; ++p, out += run) std::memset(out, RunByte<kBits>(scan, p), run);
  return out;
}

// One 24-bit pixel's run stored exactly: the pixel, then the bytes made so far copied after them.
void PixelRunExactly(BYTE* out, size_t run, BYTE blue, BYTE green, BYTE red) {
  out[0] = blue;
  out[1] = green;
  out[2] = red;
  for (size_t made = 3; made < run;) {
    const size_t more = made < run - made ? made : run - made;
    std::memcpy(out + made, out, more);
    made += more;
  }
}

// Runs of 24-bit pixels from red, green, blue (and, `kStride` 4, alpha, passed over); then the
// pixel the scanline ends inside of, when `cut_bytes` (1 or 2) of it are there.
template <size_t kStride>
BYTE* PixelRuns(BYTE* out, const BYTE* end, const BYTE* in, DWORD n, DWORD cut_bytes, size_t run) {
  constexpr size_t kPeriod = 3 * kWord;  // a pixel's 3 bytes repeat in 3 words
  DWORD p = 0;
  if (run <= kPeriod) {
    const DWORD worded = PixelsWithRoom(out, end, run, kPeriod, n);
    for (; p < worded; ++p, in += kStride, out += run) {
      // Blue, green, red, blue, ... in little-endian words.
      const uint64_t t = in[2] | uint64_t{in[1]} << 8 | uint64_t{in[0]} << 16;
      StoreLittleWord(out, t | t << 24 | t << 48);
      StoreLittleWord(out + kWord, t >> 16 | t << 8 | t << 32 | t << 56);
      StoreLittleWord(out + 2 * kWord, t >> 8 | t << 16 | t << 40);
    }
  }
  for (; p < n; ++p, in += kStride, out += run) PixelRunExactly(out, run, in[2], in[1], in[0]);
  if (cut_bytes != 0) {
    BYTE bgr[3];
    CutRgbPixel(in, cut_bytes, bgr);
    PixelRunExactly(out, run, bgr[0], bgr[1], bgr[2]);
    out += run;
  }
  return out;
}

uint32_t LoadLittle32(const BYTE* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

void StoreLittle32(BYTE* at, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(at, &v, sizeof v);
}

// Red, green, blue, alpha as blue, green, red (and alpha), in little-endian numbers.
uint32_t BlueGreenRed(uint32_t rgba) {
  return (rgba & 0xFF) << 16 | (rgba & 0xFF00) | (rgba >> 16 & 0xFF);
}
uint32_t BlueGreenRedAlpha(uint32_t rgba) {
  return (rgba & 0xFF) << 16 | (rgba & 0xFF00FF00) | (rgba >> 16 & 0xFF);
}

// Red, green, blue turned to blue, green, red for the first of `pixels` pixels, as many as whole
// vectors take: 5 pixels a vector, 16 bytes loaded and 16 stored, of which the last is the next
// vector's first, written again with it (stores go forward). The vectors stop before the last
// pixel, so that nothing is read or written beyond the pixels. Returns the pixels turned.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) DWORD TurnRgbSsse3(BYTE* out, const BYTE* in, DWORD pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  DWORD p = 0;
  for (; p + 21 <= pixels; p += 20, in += 60, out += 60) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 15));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 30));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 45));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(a, order));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 15), _mm_shuffle_epi8(b, order));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 30), _mm_shuffle_epi8(c, order));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 45), _mm_shuffle_epi8(d, order));
  }
  for (; p + 6 <= pixels; p += 5, in += 15, out += 15) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(a, order));
  }
  return p;
}

DWORD TurnRgbInVectors(BYTE* out, const BYTE* in, DWORD pixels) {
  static const bool ssse3 = kav::platform::HasSsse3();
  return ssse3 ? TurnRgbSsse3(out, in, pixels) : 0;
}
#else
DWORD TurnRgbInVectors(BYTE*, const BYTE*, DWORD) {
  return 0;
}
#endif

// A raster row's pixels once each. Four bytes loaded and stored a pixel, four pixels a turn;
// without alpha each store's fourth byte is the next pixel's first, written again with it, and
// the last pixel is stored alone.
template <bool kAlpha>
void RgbaPixelsOnce(BYTE* out, const BYTE* in, DWORD width) {
  constexpr size_t kPixel = kAlpha ? 4 : 3;
  auto turn = [](uint32_t rgba) { return kAlpha ? BlueGreenRedAlpha(rgba) : BlueGreenRed(rgba); };
  const DWORD stored = kAlpha || width == 0 ? width : width - 1;  // pixels stored as four bytes
  DWORD p = 0;
  for (; p + 4 <= stored; p += 4, in += 16, out += 4 * kPixel) {
    const uint32_t a = LoadLittle32(in), b = LoadLittle32(in + 4);
    const uint32_t c = LoadLittle32(in + 8), d = LoadLittle32(in + 12);
    StoreLittle32(out, turn(a));
    StoreLittle32(out + kPixel, turn(b));
    StoreLittle32(out + 2 * kPixel, turn(c));
    StoreLittle32(out + 3 * kPixel, turn(d));
  }
  for (; p < stored; ++p, in += 4, out += kPixel) StoreLittle32(out, turn(LoadLittle32(in)));
  for (; p < width; ++p, in += 4, out += kPixel) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if constexpr (kAlpha) out[3] = in[3];
  }
}

}  // namespace

void BuildPlainRow(BYTE* row, DWORD row_size, const BYTE* scan, DWORD scan_size, DWORD width,
                   WORD bit_count) {
  if (bit_count != 24) {
    DWORD n = scan_size < row_size ? scan_size : row_size;
    std::memcpy(row, scan, n);
    std::memset(row + n, 0, row_size - n);
    return;
  }
  const uint64_t fit = row_size / 3;
  const DWORD whole = Smallest(width, PixelsWithin(scan_size, 24), fit);
  BYTE* out = row;
  const BYTE* in = scan;
  DWORD p = TurnRgbInVectors(out, in, whole);
  in += size_t{p} * 3;
  out += size_t{p} * 3;
  // Then one 4-byte load, a byte swap and one 4-byte store a pixel; the fourth byte each moves is
  // the next pixel's first, read and written again with it. The last pixel goes byte by byte:
  // the scan line and the row may end with it.
  for (; p + 1 < whole; ++p, in += 3, out += 3) {
    uint32_t rgb;
    std::memcpy(&rgb, in, sizeof rgb);
    const uint32_t bgr = __builtin_bswap32(rgb) >> 8;
    std::memcpy(out, &bgr, sizeof bgr);
  }
  for (; p < whole; ++p, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
  if (whole < width && whole < fit) {
    CutRgbPixel(in, scan_size - whole * 3, out);
    out += 3;
  }
  std::memset(out, 0, static_cast<size_t>(row + row_size - out));
}

void BuildEnlargedRow(BYTE* row, DWORD row_size, const BYTE* scan, DWORD scan_size, DWORD width,
                      WORD bit_count, DWORD factor) {
  const uint64_t pixel_bytes = EnlargedPixelBytes(bit_count, factor);
  if (pixel_bytes == 0) {
    std::memset(row, 0, row_size);
    return;
  }
  const uint64_t fit = row_size / pixel_bytes;
  const DWORD n = Smallest(width, PixelsWithin(scan_size, bit_count), fit);
  const auto run = static_cast<size_t>(pixel_bytes);
  const BYTE* const end = row + row_size;
  BYTE* out = row;
  switch (bit_count) {
    case 8:
      out = ByteRuns<8>(out, end, scan, n, run);
      break;
    case 4:
      out = ByteRuns<4>(out, end, scan, n, run);
      break;
    case 1:
      out = ByteRuns<1>(out, end, scan, n, run);
      break;
    case 24: {
      const DWORD cut = n < width && n < fit && scan_size > n * 3 ? scan_size - n * 3 : 0;
      out = PixelRuns<3>(out, end, scan, n, cut, run);
      break;
    }
    default:
      break;
  }
  std::memset(out, 0, static_cast<size_t>(end - out));
}

void KeepLeadingSamples(BYTE* scan, DWORD scan_size, DWORD width, WORD bits_per_sample, WORD samples,
                        WORD kept) {
  if (samples <= kept || kept == 0 || bits_per_sample == 0) return;
  const uint64_t stride_bits = uint64_t{samples} * bits_per_sample;
  const uint64_t pixels_within = uint64_t{scan_size} * 8 / stride_bits;
  const DWORD pixels = static_cast<DWORD>(width < pixels_within ? width : pixels_within);
  size_t end = 0;  // bytes of the reduced row
  if (bits_per_sample % 8 == 0) {
    const size_t keep = size_t{kept} * (bits_per_sample / 8u);
    const size_t stride = static_cast<size_t>(stride_bits / 8);
    const BYTE* in = scan;
    BYTE* out = scan;
    for (DWORD p = 0; p < pixels; ++p, in += stride)
      for (size_t k = 0; k < keep; ++k) *out++ = in[k];
    end = static_cast<size_t>(out - scan);
  } else if (8 % bits_per_sample == 0 && kept == 1) {
    // Samples of 1, 2 or 4 bits, the first of each pixel, packed from the most significant bit.
    const unsigned mask = (1u << bits_per_sample) - 1u;
    unsigned pending = 0, pending_bits = 0;
    uint64_t at = 0;  // bit position of the current pixel's first sample
    for (DWORD p = 0; p < pixels; ++p, at += stride_bits) {
      unsigned shift = 8u - bits_per_sample - static_cast<unsigned>(at & 7u);
      unsigned v = (scan[at >> 3] >> shift) & mask;
      pending = (pending << bits_per_sample) | v;
      pending_bits += bits_per_sample;
      if (pending_bits == 8) {
        scan[end++] = static_cast<BYTE>(pending);
        pending = 0;
        pending_bits = 0;
      }
    }
    if (pending_bits) scan[end++] = static_cast<BYTE>(pending << (8u - pending_bits));
  } else {
    return;  // no such layout reaches the row builders
  }
  std::memset(scan + end, 0, scan_size - end);
}

void BuildRgbaRow(BYTE* row, const BYTE* raster_row, DWORD width, DWORD factor, bool alpha) {
  const BYTE* in = raster_row;
  BYTE* out = row;
  if (factor == 1) {
    if (alpha)
      RgbaPixelsOnce<true>(out, in, width);
    else
      RgbaPixelsOnce<false>(out, in, width);
    return;
  }
  if (!alpha) {
    const size_t run = size_t{factor} * 3;
    PixelRuns<4>(out, row + run * width, in, width, 0, run);
    return;
  }
  // 4-byte pixels: two to a word.
  const size_t run = size_t{factor} * 4;
  for (DWORD p = 0; p < width; ++p, in += 4, out += run) {
    const uint64_t pixel = BlueGreenRedAlpha(LoadLittle32(in));
    const uint64_t two = pixel | pixel << 32;
    size_t i = 0;
    for (; i + kWord <= run; i += kWord) StoreLittleWord(out + i, two);
    if (i < run) StoreLittle32(out + i, static_cast<uint32_t>(pixel));
  }
}

void RepeatBelow(BYTE* top_end, uint64_t bytes, uint64_t times) {
  // The copies made so far, with the original, copied at once below them, doubling each time.
  for (uint64_t made = 1; made <= times;) {
    const uint64_t more = made < times + 1 - made ? made : times + 1 - made;
    std::memcpy(top_end - (made + more) * bytes, top_end - more * bytes, static_cast<size_t>(more * bytes));
    made += more;
  }
}

void RepeatFirstRow(BYTE* group, uint64_t row_size, DWORD rows) {
  // The rows made so far copied at once, doubling each time: a few copies, not one a row.
  for (DWORD made = 1; made < rows;) {
    const DWORD more = made < rows - made ? made : rows - made;
    std::memcpy(group + made * row_size, group, static_cast<size_t>(more * row_size));
    made += more;
  }
}

}  // namespace kav

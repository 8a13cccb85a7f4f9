#include "import/tiff_rows.h"

#include <cstdint>
#include <cstring>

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
  // Red, green, blue become blue, green, red by one 4-byte load, a byte swap and one 4-byte store
  // a pixel; the fourth byte each moves is the next pixel's first, read and written again with
  // it. The last pixel goes byte by byte: the scan line and the row may end with it.
  DWORD p = 0;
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
  BYTE* out = row;
  switch (bit_count) {
    case 8:
      for (DWORD p = 0; p < n; ++p, out += run) std::memset(out, scan[p], run);
      break;
    case 4:
      for (DWORD p = 0; p < n; ++p, out += run) {
        unsigned v = (scan[p >> 1] >> ((~p & 1u) << 2)) & 0x0Fu;
        std::memset(out, static_cast<int>(v * 0x11u), run);
      }
      break;
    case 1:
      for (DWORD p = 0; p < n; ++p, out += run) {
        unsigned bit = (scan[p >> 3] >> (7u - (p & 7u))) & 1u;
        std::memset(out, bit ? 0xFF : 0, run);
      }
      break;
    case 24: {
      const BYTE* in = scan;
      BYTE bgr[3];
      DWORD cut = n < width && n < fit && scan_size > n * 3 ? 1 : 0;
      for (DWORD p = 0; p < n + cut; ++p, in += 3) {
        if (p < n) {
          bgr[0] = in[2];
          bgr[1] = in[1];
          bgr[2] = in[0];
        } else {
          CutRgbPixel(in, scan_size - n * 3, bgr);
        }
        for (DWORD k = 0; k < factor; ++k, out += 3) std::memcpy(out, bgr, 3);
      }
      break;
    }
    default:
      break;
  }
  std::memset(out, 0, static_cast<size_t>(row + row_size - out));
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

}  // namespace kav

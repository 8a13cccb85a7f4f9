// PNG files written here, the deflate stream by libdeflate. libdeflate compresses a whole buffer at
// once and is several times faster than zlib at the same size; the container around it (signature,
// IHDR, PLTE, IDAT, IEND, each with its CRC) is a few bytes of our own. RGB pictures of at most 256
// colours are written as palette pictures (png_palette.cpp). Rows are filtered as the
// PNG standard advises: palette pictures not at all, RGB rows with the filter whose output
// has the smallest sum of magnitudes, which is what makes photographs compress well; palette rows
// only when a trial shows that filters help them.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dib_rows.h"
#include "drawing_png.h"
#include "kavlib1/host.h"
#include "kavlib1/kavlib1.hpp"
#include "png_deflate.h"
#include "png_palette.h"

namespace kavlib1 {

namespace {

constexpr uint8_t kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4;

void PutBe32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

// Appends one chunk: length, type, data, CRC of type and data.
void PutChunk(ByteVector* out, const char type[4], const uint8_t* data, size_t length) {
  const size_t at = out->size();
  out->resize(at + 12 + length);
  uint8_t* p = out->data() + at;
  PutBe32(p, static_cast<uint32_t>(length));
  std::memcpy(p + 4, type, 4);
  if (length) std::memcpy(p + 8, data, length);
  PutBe32(p + 8 + length, libdeflate_crc32(0, p + 4, 4 + length));
}

// The sum of a filtered row's bytes as signed magnitudes. |x| of a byte read as int8_t is the
// smaller of u and 256 - u of the same byte read unsigned, which vector code does in byte lanes;
// 2^24 bytes of at most 128 cannot overflow a 32-bit sum.
uint64_t Magnitude(const uint8_t* row, size_t n) {
  constexpr size_t kBlock = size_t{1} << 24;
  uint64_t total = 0;
  for (size_t start = 0; start < n; start += kBlock) {
    const size_t end = std::min(n, start + kBlock);
    uint32_t sum = 0;
    for (size_t i = start; i < end; ++i) {
      const uint8_t u = row[i], minus = static_cast<uint8_t>(-u);
      sum += u < minus ? u : minus;
    }
    total += sum;
  }
  return total;
}

// The Paeth predictor without branches, so that the compiler can do a row many bytes a step; its
// values (0 ... 510) fit 16-bit lanes, twice as many a step as 32-bit ones.
inline int16_t Paeth(int16_t a, int16_t b, int16_t c) {
  const int16_t pa = static_cast<int16_t>(std::abs(b - c)), pb = static_cast<int16_t>(std::abs(a - c));
  const int16_t pc = static_cast<int16_t>(std::abs(a + b - 2 * c));
  const int16_t ab = pa <= pb ? a : b;
  const int16_t min_ab = pa <= pb ? pa : pb;
  return min_ab <= pc ? ab : c;
}

// Writes row `cur` (with `prior` the row above, zeros for the first) filtered by `filter` into
// `out`, `n` bytes of pixels with `bpp` bytes per pixel (1 or 3).
template <size_t bpp>
void Filter(uint8_t filter, const uint8_t* cur, const uint8_t* prior, size_t n, uint8_t* out) {
  const size_t head = n < bpp ? n : bpp;
  switch (filter) {
    case kNone:
      std::memcpy(out, cur, n);
      break;
    case kSub:
      for (size_t i = 0; i < head; ++i) out[i] = cur[i];
      for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
      break;
    case kUp:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prior[i]);
      break;
    case kAverage:
      for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(cur[i] - (prior[i] >> 1));
      for (size_t i = bpp; i < n; ++i)
        out[i] = static_cast<uint8_t>(cur[i] - ((cur[i - bpp] + prior[i]) >> 1));
      break;
    default:
      for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(cur[i] - prior[i]);
      for (size_t i = bpp; i < n; ++i)
        out[i] = static_cast<uint8_t>(cur[i] - Paeth(cur[i - bpp], prior[i], prior[i - bpp]));
      break;
  }
}

void FilterRow(uint8_t filter, const uint8_t* cur, const uint8_t* prior, size_t n, size_t bpp, uint8_t* out) {
  if (bpp == 3)
    Filter<3>(filter, cur, prior, n, out);
  else
    Filter<1>(filter, cur, prior, n, out);
}

// Packs a row of one index per byte into `bits`-bit samples, the leftmost pixel in the high bits.
template <int bits>
void PackBits(const uint8_t* indices, size_t width, uint8_t* out) {
  constexpr size_t per_byte = 8 / bits;
  constexpr unsigned mask = (1u << bits) - 1;
  const size_t whole = width / per_byte;
  for (size_t i = 0; i < whole; ++i, indices += per_byte) {
    unsigned byte = 0;
    for (size_t k = 0; k < per_byte; ++k) byte = byte << bits | (indices[k] & mask);
    out[i] = static_cast<uint8_t>(byte);
  }
  if (const size_t rest = width - whole * per_byte) {
    unsigned byte = 0;
    for (size_t k = 0; k < per_byte; ++k) byte = byte << bits | (k < rest ? indices[k] & mask : 0);
    out[whole] = static_cast<uint8_t>(byte);
  }
}

void Pack(const uint8_t* indices, int width, int bits, uint8_t* out) {
  const size_t n = static_cast<size_t>(width);
  if (bits == 1)
    PackBits<1>(indices, n, out);
  else if (bits == 2)
    PackBits<2>(indices, n, out);
  else
    PackBits<4>(indices, n, out);
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

int DeflateLevel(PngLevel level) {
  switch (level) {
    case PngLevel::kFastest:
      return 1;
    case PngLevel::kSmallest:
      return 12;
    default:
      return 3;
  }
}

// zlib's level for rows compressed in bands (png_deflate.cpp). On the 2000 x 2000 picture of 216
// colours level 4 is as small as libdeflate's 3 (578,069 bytes against 577,485) and level 3 15 %
// larger and no faster; the fastest level takes zlib's fastest.
detail::BandLevel BandLevelOf(PngLevel level) {
  return level == PngLevel::kFastest ? detail::BandLevel{1, Z_DEFAULT_STRATEGY}
                                     : detail::BandLevel{4, Z_DEFAULT_STRATEGY};
}

enum class RowFilters { kUnfiltered, kAllPaeth, kAdaptive };

// Where the rows come from: the rows of Pixels, or a DIB's rows converted as they are needed.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Row y, the top row first; it stays in place until the row after next is asked for.
  virtual const uint8_t* Row(size_t y) = 0;
};

class PixelRows : public RowSource {
 public:
  PixelRows(const Pixels& p, size_t row) : p_(p), row_(row) {}
  const uint8_t* Row(size_t y) override { return p_.data.data() + y * row_; }

 private:
  const Pixels& p_;
  size_t row_;
};

// Each row converted into one of two buffers, so that a row and the one above it are at hand.
class ConvertedRows : public RowSource {
 public:
  ConvertedRows(const DibRows& dib, size_t row) : dib_(dib), rows_(2 * row), row_(row) {}
  const uint8_t* Row(size_t y) override {
    uint8_t* at = rows_.data() + (y & 1) * row_;
    dib_.Row(y, at);
    return at;
  }

 private:
  const DibRows& dib_;
  ByteVector rows_;
  size_t row_;
};

// A drawing surface's rows read into one of two buffers as they are needed, so that a writer
// never holds the picture's pixels a second time.
class SurfaceRows : public RowSource {
 public:
  SurfaceRows(HDC dc, size_t width) : dc_(dc), rows_(6 * width), row_(3 * width) {}
  const uint8_t* Row(size_t y) override {
    uint8_t* at = rows_.data() + (y & 1) * row_;
    if (!KavReadSurfaceRows(dc_, static_cast<int>(y), 1, at, row_)) read_all_ = false;
    return at;
  }
  bool read_all() const { return read_all_; }

 private:
  HDC dc_;
  ByteVector rows_;
  size_t row_;
  bool read_all_ = true;
};

// The same surface's rows as its pixel words (0x00RRGGBB), for the palette pass.
class SurfaceWords {
 public:
  SurfaceWords(HDC dc, size_t width) : dc_(dc), rows_(2 * width), width_(width) {}
  const uint32_t* Row(size_t y) {
    uint32_t* at = rows_.data() + (y & 1) * width_;
    if (!KavReadSurfaceWords(dc_, static_cast<int>(y), 1, at, width_)) read_all_ = false;
    return at;
  }
  bool read_all() const { return read_all_; }

 private:
  HDC dc_;
  std::vector<uint32_t> rows_;
  size_t width_;
  bool read_all_ = true;
};

// How the rows of a picture are laid out in the PNG's filtered stream.
struct Layout {
  const Pixels& p;  // the picture's facts; its data may be empty when `rows` converts them
  RowSource& rows;
  int depth;
  size_t out_row;  // bytes of a row in the PNG, without its filter-type byte
  size_t bpp;      // bytes per pixel that the filters look back
};

// The filter whose output has the smallest sum of magnitudes, as the PNG standard advises for
// pictures of continuous tone; the other filters' outputs are left in `scratch` (four rows).
uint8_t BestFilter(const uint8_t* cur, const uint8_t* prior, size_t n, size_t bpp, uint8_t* scratch) {
  uint8_t best = kNone;
  uint64_t best_sum = Magnitude(cur, n);
  for (uint8_t f = kSub; f <= kPaeth; ++f) {
    uint8_t* candidate = scratch + (f - 1) * n;
    FilterRow(f, cur, prior, n, bpp, candidate);
    const uint64_t sum = Magnitude(candidate, n);
    if (sum < best_sum) best_sum = sum, best = f;
  }
  return best;
}

// Filters rows [y0, y1) into `out`, each after its filter-type byte. `scratch` holds four rows.
void FilterRows(const Layout& l, RowFilters how, size_t y0, size_t y1, uint8_t* scratch, uint8_t* out) {
  const size_t n = l.out_row;
  std::vector<uint8_t> zeros(y0 == 0 && how != RowFilters::kUnfiltered ? n : 0, 0);
  const uint8_t* prior = y0 == 0 ? zeros.data() : l.rows.Row(y0 - 1);
  for (size_t y = y0; y < y1; ++y, out += n + 1) {
    const uint8_t* cur = l.rows.Row(y);
    if (how == RowFilters::kUnfiltered) {
      out[0] = kNone;
      if (l.depth == 8)
        std::memcpy(out + 1, cur, n);
      else
        Pack(cur, l.p.width, l.depth, out + 1);
    } else if (how == RowFilters::kAllPaeth) {
      out[0] = kPaeth;
      FilterRow(kPaeth, cur, prior, n, l.bpp, out + 1);
    } else {
      const uint8_t best = BestFilter(cur, prior, n, l.bpp, scratch);
      out[0] = best;
      std::memcpy(out + 1, best == kNone ? cur : scratch + (best - 1) * n, n);
    }
    prior = cur;
  }
}

// How a palette picture's rows are filtered, and the rows [y0, y1) of the trial that told, already
// filtered that way (with their filter-type bytes) when they are filtered at all.
struct Trial {
  RowFilters how = RowFilters::kUnfiltered;
  size_t y0 = 0, y1 = 0;
  ByteVector band;
};

// Filters help a palette picture only when neighbouring indices name neighbouring colours (a
// grey ramp, say); for most palettes they make it larger. A band of rows from the middle,
// compressed both ways at the fastest level, tells which: a sixteenth of the picture, from 32 to
// 256 KiB, as a band the size of a small picture would cost more than writing it.
Trial PaletteRowFilters(const Layout& l, uint8_t* scratch) {
  const size_t height = static_cast<size_t>(l.p.height), stride = l.out_row + 1;
  const size_t band_bytes = std::clamp(stride * height / 16, size_t{32} << 10, size_t{256} << 10);
  const size_t rows = std::min(height, std::max<size_t>(1, band_bytes / stride));
  Trial t;
  t.y0 = (height - rows) / 2;
  t.y1 = t.y0 + rows;
  Compressor fast(libdeflate_alloc_compressor(1));
  if (!fast) return t;
  ByteVector plain(rows * stride);
  t.band.resize(rows * stride);
  ByteVector packed(libdeflate_zlib_compress_bound(fast.get(), plain.size()));
  FilterRows(l, RowFilters::kUnfiltered, t.y0, t.y1, scratch, plain.data());
  const size_t plain_size =
      libdeflate_zlib_compress(fast.get(), plain.data(), plain.size(), packed.data(), packed.size());
  FilterRows(l, RowFilters::kAdaptive, t.y0, t.y1, scratch, t.band.data());
  const size_t filtered_size =
      libdeflate_zlib_compress(fast.get(), t.band.data(), t.band.size(), packed.data(), packed.size());
  if (filtered_size != 0 && filtered_size < plain_size)
    t.how = RowFilters::kAdaptive;
  else
    ByteVector().swap(t.band);
  return t;
}

// Filters the whole picture into `raw` the way `t` says, the trial's band copied, not filtered again.
void FilterPicture(const Layout& l, const Trial& t, uint8_t* scratch, uint8_t* raw) {
  const size_t height = static_cast<size_t>(l.p.height), stride = l.out_row + 1;
  if (t.band.empty()) {
    FilterRows(l, t.how, 0, height, scratch, raw);
    return;
  }
  FilterRows(l, t.how, 0, t.y0, scratch, raw);
  std::memcpy(raw + t.y0 * stride, t.band.data(), t.band.size());
  FilterRows(l, t.how, t.y1, height, scratch, raw + t.y1 * stride);
}

bool Writable(const Pixels& p) {
  return p.width > 0 && p.height > 0 &&
         (!p.indexed || p.bits == 1 || p.bits == 2 || p.bits == 4 || p.bits == 8);
}

size_t RowBytes(const Pixels& p) {
  return static_cast<size_t>(p.width) * (p.indexed ? 1 : 3);
}

// The filtered rows, written whole as soon as they are made: the platform's large buffers, whose
// 2 MiB pages the kernel fills in a fraction of the time of as many fresh 4 KiB ones.
class RowBufferFree {
 public:
  RowBufferFree() = default;
  explicit RowBufferFree(size_t bytes) : bytes_(bytes) {}
  // Rows in memory that stays its owner's (a drawing's own surface).
  static RowBufferFree Borrowed() { return RowBufferFree(0); }
  void operator()(uint8_t* p) const {
    if (bytes_) KavFreeBuffer(p, bytes_);
  }

 private:
  size_t bytes_ = 0;
};
using RowBuffer = std::unique_ptr<uint8_t[], RowBufferFree>;

RowBuffer NewRowBuffer(size_t bytes) {
  auto* p = static_cast<uint8_t*>(KavAllocateBuffer(bytes));
  if (!p) throw std::bad_alloc();
  return RowBuffer(p, RowBufferFree(bytes));
}

// The PNG file around `raw_size` bytes of filtered rows: signature, header, palette, the
// compressed rows in one IDAT chunk, end. `p` gives the picture's facts (its data is not read). The
// rows are let go once compressed, before the file is put together.
ByteVector Container(const Pixels& p, int depth, RowBuffer raw, size_t raw_size, PngLevel level,
                     std::string* error) {
  std::unique_ptr<uint8_t[]> stream;
  size_t packed = 0;
  if (p.indexed && level != PngLevel::kSmallest && raw_size >= detail::kBandedFrom &&
      KavGetWorkerThreads() > 1) {
    // A large palette picture's rows in bands on the workers. On one thread zlib's bands take
    // about 1.6 times libdeflate's whole call, so a single worker keeps that call. The smallest
    // level stays libdeflate's, whose level 12 no zlib level comes near, and so do RGB rows: on a
    // 2000 x 2000 photo zlib's level 4 is 12 % larger than libdeflate's 3, and its level 6, as
    // small, takes six times the time, which eight workers only just win back.
    const size_t stride = (static_cast<size_t>(p.width) * static_cast<size_t>(depth) + 7) / 8 + 1;
    detail::BandedStream banded = detail::DeflateBands(raw.get(), raw_size, stride, BandLevelOf(level));
    raw.reset();
    if (banded.size == 0) {
      *error = "no memory for the PNG writer";
      return {};
    }
    stream = std::move(banded.bytes);
    packed = banded.size;
  } else {
    Compressor compressor(libdeflate_alloc_compressor(DeflateLevel(level)));
    if (!compressor) {
      *error = "no memory for the PNG writer";
      return {};
    }
    // Left uninitialised: only what the compressor writes is read, and pages never touched are
    // neither cleared nor resident.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raw_size);
    stream.reset(new uint8_t[bound]);
    packed = libdeflate_zlib_compress(compressor.get(), raw.get(), raw_size, stream.get(), bound);
    raw.reset();
  }
  if (packed == 0 || packed > 0x7FFFFFFFu) {
    *error = "the PNG writer failed: the compressed rows do not fit one chunk";
    return {};
  }
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ByteVector png(kSignature, kSignature + 8);
  const size_t palette_bytes = p.indexed ? 3 * (size_t{1} << depth) : 0;
  png.reserve(8 + 25 + 12 + palette_bytes + 12 + packed + 12);
  uint8_t ihdr[13];
  PutBe32(ihdr, static_cast<uint32_t>(p.width));
  PutBe32(ihdr + 4, static_cast<uint32_t>(p.height));
  ihdr[8] = static_cast<uint8_t>(depth);
  ihdr[9] = p.indexed ? 3 : 2;  // palette, or RGB
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  PutChunk(&png, "IHDR", ihdr, sizeof ihdr);
  if (p.indexed) {
    // PNG palettes hold at most 2^depth entries, and every index must have one: the table is cut
    // or padded with black to that length, so indices and colours stay as the DIB has them.
    uint8_t plte[3 * 256] = {};
    for (size_t i = 0; i < palette_bytes / 3 && i < p.palette.size(); ++i) {
      plte[3 * i] = p.palette[i].rgbRed;
      plte[3 * i + 1] = p.palette[i].rgbGreen;
      plte[3 * i + 2] = p.palette[i].rgbBlue;
    }
    PutChunk(&png, "PLTE", plte, palette_bytes);
  }
  PutChunk(&png, "IDAT", stream.get(), packed);  // one chunk for the whole stream
  PutChunk(&png, "IEND", nullptr, 0);
  return png;
}

// The PNG of the picture `p` describes, its rows from `rows`. `done` (the pixels `rows` reads, when
// they are the encoder's own) is emptied once the rows are filtered, before the stream is made.
ByteVector Encode(const Pixels& p, RowSource& rows, Pixels* done, std::string* error, PngLevel level) {
  const int depth = p.indexed ? p.bits : 8;
  const size_t width = static_cast<size_t>(p.width), height = static_cast<size_t>(p.height);
  const size_t in_row = RowBytes(p);
  Layout layout{p, rows, depth, p.indexed ? (width * static_cast<size_t>(depth) + 7) / 8 : in_row,
                p.indexed ? size_t{1} : size_t{3}};
  try {
    ByteVector scratch(4 * layout.out_row);
    Trial trial;
    if (!p.indexed)
      trial.how = level == PngLevel::kFastest ? RowFilters::kAllPaeth : RowFilters::kAdaptive;
    else if (depth == 8 && level != PngLevel::kFastest)
      trial = PaletteRowFilters(layout, scratch.data());
    // Every byte of the filtered rows is written, so they are left uninitialised.
    const size_t raw_size = (layout.out_row + 1) * height;
    RowBuffer raw = NewRowBuffer(raw_size);
    FilterPicture(layout, trial, scratch.data(), raw.get());
    ByteVector().swap(trial.band);
    if (done) ByteVector().swap(done->data);
    return Container(p, depth, std::move(raw), raw_size, level, error);
  } catch (const std::bad_alloc&) {
    *error = "no memory for the PNG writer";
    return {};
  }
}

// Rows of one byte a pixel at a stride of their own, as the indices in the buffer of filtered rows.
class StridedRows : public RowSource {
 public:
  StridedRows(const uint8_t* first, size_t stride) : first_(first), stride_(stride) {}
  const uint8_t* Row(size_t y) override { return first_ + y * stride_; }

 private:
  const uint8_t* first_;
  size_t stride_;
};

// Filters 8-bit rows in place, each after its filter-type byte, from the bottom up so that the row
// above is still as it was; the trial's band is copied in.
void FilterInPlace(uint8_t* raw, size_t stride, size_t height, const Trial& t, uint8_t* scratch) {
  const size_t n = stride - 1;
  const std::vector<uint8_t> zeros(n, 0);
  for (size_t y = height; y-- > 0;) {
    uint8_t* row = raw + y * stride;
    if (y >= t.y0 && y < t.y1) {
      std::memcpy(row, t.band.data() + (y - t.y0) * stride, stride);
      continue;
    }
    const uint8_t best = BestFilter(row + 1, y ? row + 1 - stride : zeros.data(), n, 1, scratch);
    row[0] = best;
    if (best != kNone) std::memcpy(row + 1, scratch + (best - 1) * n, n);
  }
}

// A palette pass: writes the indices (see IndexFewColours) to the place and stride it is given.
using Indexer = std::function<bool(uint8_t* out, size_t stride, std::vector<RGBQUAD>* palette)>;

// The palette pass over RGB rows.
Indexer RgbIndexer(int width, int height, const detail::RgbRows& rgb) {
  return [width, height, &rgb](uint8_t* out, size_t stride, std::vector<RGBQUAD>* palette) {
    return detail::IndexFewColours(width, height, rgb, out, stride, palette);
  };
}

// An RGB picture of at most 256 colours, written as a palette picture of the same pixels. Its
// indices go straight into the buffer of filtered rows, one byte a pixel after each row's
// filter-type byte, and are packed or filtered there: one buffer of the picture's size, not a
// picture of indices and a buffer besides. False (and nothing written) for more colours; `done`
// as for Encode, emptied once the picture is indexed. `raw`, when given, is that buffer.
bool EncodeFewColours(int width, int height, const Indexer& index, Pixels* done, PngLevel level,
                      ByteVector* png, std::string* error, RowBuffer raw = {}) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height), wide = w + 1;
  if (!raw) raw = NewRowBuffer(wide * h);
  Pixels facts;
  facts.width = width;
  facts.height = height;
  facts.indexed = true;
  if (!index(raw.get() + 1, wide, &facts.palette)) return false;
  if (done) ByteVector().swap(done->data);
  const size_t n = facts.palette.size();
  const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  facts.bits = depth;
  const size_t stride = (w * static_cast<size_t>(depth) + 7) / 8 + 1;
  if (depth < 8) {
    // Packed rows are shorter: each lands at or before its indices, ahead of any not yet read.
    for (size_t y = 0; y < h; ++y) {
      uint8_t* to = raw.get() + y * stride;
      to[0] = kNone;
      Pack(raw.get() + y * wide + 1, width, depth, to + 1);
    }
  } else {
    StridedRows indices(raw.get() + 1, wide);
    Layout layout{facts, indices, 8, w, 1};
    ByteVector scratch(4 * w);
    const Trial trial = level == PngLevel::kFastest ? Trial{} : PaletteRowFilters(layout, scratch.data());
    if (trial.how == RowFilters::kUnfiltered)
      for (size_t y = 0; y < h; ++y) raw[y * wide] = kNone;
    else
      FilterInPlace(raw.get(), wide, h, trial, scratch.data());
  }
  *png = Container(facts, depth, std::move(raw), stride * h, level, error);
  return true;
}

// A picture whose pixels are all in memory; `release`, when given, is that picture, let go once
// its rows are filtered.
ByteVector EncodePixels(const Pixels& p, Pixels* release, std::string* error, PngLevel level) {
  if (!Writable(p) || p.data.size() != RowBytes(p) * static_cast<size_t>(p.height)) {
    *error = "it has no pixels to write";
    return {};
  }
  if (!p.indexed) {
    try {
      const size_t row = RowBytes(p);
      ByteVector png;
      const detail::RgbRows rgb = [&p, row](size_t y) { return p.data.data() + y * row; };
      if (EncodeFewColours(p.width, p.height, RgbIndexer(p.width, p.height, rgb), release, level, &png,
                           error))
        return png;
    } catch (const std::bad_alloc&) {
      *error = "no memory for the PNG writer";
      return {};
    }
  }
  PixelRows rows(p, RowBytes(p));
  return Encode(p, rows, release, error, level);
}

// The surface's pixels as an RGB picture, read a row at a time as they are filtered.
ByteVector EncodeSurfaceRgb(HDC dc, int width, int height, std::string* error, PngLevel level) {
  SurfaceRows rows(dc, static_cast<size_t>(width));
  Pixels facts;
  facts.width = width;
  facts.height = height;
  facts.bits = 24;
  ByteVector png = Encode(facts, rows, nullptr, error, level);
  if (!rows.read_all()) {
    *error = "the drawing cannot be read back";
    return {};
  }
  return png;
}

}  // namespace

ByteVector EncodePng(const Pixels& p, std::string* error, PngLevel level) {
  return EncodePixels(p, nullptr, error, level);
}

// Written as EncodePng writes the pixels KavReadSurface gives, without them: each row is read from
// the surface when the writer comes to it.
ByteVector EncodeSurfacePng(HDC dc, std::string* error, PngLevel level) {
  int width = 0, height = 0;
  if (!KavGetSurfaceSize(dc, &width, &height) || width <= 0 || height <= 0) {
    *error = "it has no pixels to write";
    return {};
  }
  try {
    // The palette pass reads the surface's pixel words as they are; a picture of more colours is
    // read again as RGB rows.
    SurfaceWords words(dc, static_cast<size_t>(width));
    const Indexer index = [&](uint8_t* out, size_t stride, std::vector<RGBQUAD>* palette) {
      return detail::IndexFewColourWords(
          width, height, [&words](size_t y) { return words.Row(y); }, out, stride, palette);
    };
    ByteVector png;
    const bool few = EncodeFewColours(width, height, index, nullptr, level, &png, error);
    if (!words.read_all()) {
      *error = "the drawing cannot be read back";
      return {};
    }
    return few ? png : EncodeSurfaceRgb(dc, width, height, error, level);
  } catch (const std::bad_alloc&) {
    *error = "no memory for the PNG writer";
    return {};
  }
}

ByteVector detail::EncodeDrawingPng(HDC dc, std::string* error, PngLevel level) {
  int width = 0, height = 0;
  DWORD* words = KavSurfacePixelWords(dc, &width, &height);
  if (!words) {
    *error = "it has no pixels to write";
    return {};
  }
  try {
    // The indices take a quarter of the words' memory and a row's byte: the filtered rows are made
    // and compressed there, with no fresh memory of the picture's size.
    const Indexer index = [&](uint8_t*, size_t, std::vector<RGBQUAD>* palette) {
      return detail::IndexFewColourWordsInPlace(width, height, words, palette);
    };
    RowBuffer raw(reinterpret_cast<uint8_t*>(words), RowBufferFree::Borrowed());
    ByteVector png;
    if (EncodeFewColours(width, height, index, nullptr, level, &png, error, std::move(raw))) return png;
    return EncodeSurfaceRgb(dc, width, height, error, level);
  } catch (const std::bad_alloc&) {
    *error = "no memory for the PNG writer";
    return {};
  }
}

// An uncompressed DIB's rows are converted as they are filtered, and the decoded pixels of any
// other are let go once filtered: a conversion then holds the DIB, the filtered rows and the
// stream, not a second copy of the picture besides.
ByteVector EncodePng(HGLOBAL dib, std::string* error, PngLevel level) {
  Pixels pixels;
  std::string why;
  DibRows in_place(dib, &pixels, &why);
  if (in_place && Writable(pixels)) {
    try {
      ConvertedRows rows(in_place, RowBytes(pixels));
      ByteVector png;
      const detail::RgbRows rgb = [&rows](size_t y) { return rows.Row(y); };
      if (!pixels.indexed &&
          EncodeFewColours(pixels.width, pixels.height, RgbIndexer(pixels.width, pixels.height, rgb), nullptr,
                           level, &png, error))
        return png;
      return Encode(pixels, rows, nullptr, error, level);
    } catch (const std::bad_alloc&) {
      *error = "no memory for the PNG writer";
      return {};
    }
  }
  if (!DecodeDib(dib, &pixels, error)) return {};
  return EncodePixels(pixels, &pixels, error, level);
}

}  // namespace kavlib1

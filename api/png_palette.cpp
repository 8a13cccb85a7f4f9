// Most drawings (metafiles played on a white page, screens of windows) have a few dozen colours.
// As a palette picture such a drawing is a third of the bytes to filter and compress before
// packing, and a quarter to an eighth after: a much faster and smaller PNG of the same pixels.
// The colours are found in one pass that stops at the 257th, so a photograph costs a row or two.
#include "png_palette.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kavlib1::detail {

namespace {

// An open-addressed table of up to 256 colours in 1024 slots, so probes stay short.
class ColourTable {
 public:
  ColourTable() { std::memset(keys_, 0, sizeof keys_); }

  // The index of `colour` (0xRRGGBB), added if new; -1 when the table already holds 256 others.
  int Find(uint32_t colour) {
    const uint32_t key = colour | 0x1000000u;  // 0 marks a free slot
    uint32_t slot = (colour * 0x9E3779B1u) >> (32 - kBits);
    for (;; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == key) return indices_[slot];
      if (keys_[slot] == 0) break;
    }
    if (count_ == 256) return -1;
    keys_[slot] = key;
    indices_[slot] = static_cast<uint8_t>(count_);
    colours_[count_] = colour;
    return count_++;
  }

  int count() const { return count_; }
  uint32_t colour(int i) const { return colours_[i]; }

 private:
  static constexpr int kBits = 10;
  static constexpr uint32_t kSlots = 1u << kBits;
  uint32_t keys_[kSlots];
  uint8_t indices_[kSlots];
  uint32_t colours_[256];
  int count_ = 0;
};

// Of eight bytes loaded from memory and XORed with eight others, the number before the first
// that differs.
int FirstByteSet(uint64_t differ) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(differ) / 8;
  return std::countl_zero(differ) / 8;
}

// Of two pixel words loaded from memory as one and XORed with two others, the number before the
// first that differs (0 or 1).
size_t FirstPixelSet(uint64_t differ) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(differ) / 32;
  return std::countl_zero(differ) / 32;
}

// The table's colours in the order they were found, as RGBQUADs.
void PaletteOf(const ColourTable& table, std::vector<RGBQUAD>* palette) {
  const int n = table.count();
  palette->resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const uint32_t c = table.colour(i);
    (*palette)[static_cast<size_t>(i)] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                          static_cast<uint8_t>(c >> 16), 0};
  }
}

}  // namespace

bool IndexFewColours(int picture_width, int height, const RgbRows& row_at, uint8_t* out, size_t stride,
                     std::vector<RGBQUAD>* palette) {
  if (picture_width <= 0 || height <= 0) return false;
  const size_t width = static_cast<size_t>(picture_width), row_bytes = 3 * width;
  ColourTable table;
  // Runs of one colour are the rule in a drawing, and so are rows the same as the one above: such a
  // row is one comparison and one copy. Within a row, the pixels that repeat the one before are
  // counted by comparing the bytes with those one pixel back, sixteen or eight at a time, and only a pixel
  // that differs from the one before is looked up.
  uint32_t last = 0xFFFFFFFFu;  // the colour of the pixel before, and its index
  uint8_t index = 0;
  const uint8_t* above = nullptr;
  for (size_t y = 0; y < static_cast<size_t>(height); ++y, out += stride) {
    const uint8_t* in = row_at(y);
    const bool repeated = above && std::memcmp(in, above, row_bytes) == 0;
    above = in;
    if (repeated) {
      std::memcpy(out, out - stride, width);
      continue;
    }
    for (size_t x = 0; x < width;) {
      if (x > 0) {
        const size_t left = 3 * (width - x);
        const uint8_t* back_pixel = in - 3;  // the pixel before, which x > 0 guarantees
        size_t same = 0;
        // Sixteen bytes a step while they last, as runs are long, then eight.
        while (same + 16 <= left) {
          uint64_t back[2], here[2];
          std::memcpy(back, back_pixel + same, 16);
          std::memcpy(here, in + same, 16);
          if ((back[0] ^ here[0]) | (back[1] ^ here[1])) break;
          same += 16;
        }
        for (;;) {
          if (same + 8 > left) {
            while (same < left && back_pixel[same] == in[same]) ++same;
            break;
          }
          uint64_t back, here;
          std::memcpy(&back, back_pixel + same, 8);
          std::memcpy(&here, in + same, 8);
          if (const uint64_t differ = back ^ here) {
            same += static_cast<size_t>(FirstByteSet(differ));
            break;
          }
          same += 8;
        }
        if (const size_t run = same / 3) {
          std::memset(out + x, index, run);
          x += run, in += 3 * run;
          if (x == width) break;
        }
      }
      const uint32_t colour = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
      if (colour != last) {
        const int found = table.Find(colour);
        if (found < 0) return false;
        last = colour;
        index = static_cast<uint8_t>(found);
      }
      out[x] = index;
      x += 1, in += 3;
    }
  }
  PaletteOf(table, palette);
  return true;
}

namespace {

// The pixel a pass over pixel words stopped at, for a 257th colour.
struct Stop {
  size_t y = 0, x = 0;
};

// The palette pass over pixel words (see IndexFewColourWords). `in_place` when the indices are
// written over the words themselves: the first row's indices then lie over its own words, which
// the second row cannot be compared with.
template <typename RowAt>
bool IndexWords(size_t width, size_t height, const RowAt& row_at, uint8_t* out, size_t stride, bool in_place,
                ColourTable* table, Stop* stop) {
  // As IndexFewColours, a pixel a word: a run is followed four pixels a step by comparing two words
  // of two pixels each with the run's colour (the top bytes masked off). Only a pixel of another
  // colour than the run's and the one before it is looked up: text and lines are two colours in
  // turn.
  constexpr uint64_t kMask = 0x00FFFFFF00FFFFFFull;
  uint32_t last = 0xFFFFFFFFu, other = 0xFFFFFFFFu;  // no pixel's colour has a top byte
  uint8_t index = 0, other_index = 0;
  const uint32_t* above = nullptr;
  for (size_t y = 0; y < height; ++y, out += stride) {
    const uint32_t* in = row_at(y);
    const bool repeated = above && std::memcmp(in, above, 4 * width) == 0;
    above = in_place && y == 0 ? nullptr : in;
    if (repeated) {
      std::memcpy(out, out - stride, width);
      continue;
    }
    for (size_t x = 0; x < width;) {
      const uint32_t colour = in[x] & 0xFFFFFFu;
      if (colour != last) {
        if (colour == other) {
          std::swap(last, other);
          std::swap(index, other_index);
        } else {
          const int found = table->Find(colour);
          if (found < 0) {
            *stop = {y, x};
            return false;
          }
          other = last, other_index = index;
          last = colour, index = static_cast<uint8_t>(found);
        }
      }
      out[x++] = index;
      const uint64_t pair = uint64_t{colour} << 32 | colour;
      const uint32_t four = index * 0x01010101u;
      // Four indices are stored at each step, also at the one where the run ends: the pixels after
      // its end get theirs next. The end is the first pixel of the four that differs. In place, the
      // first row's first run goes a pixel at a time: four indices from its second pixel on would lie
      // over that pixel's word, which is read again when the run ends there.
      const bool stepwise = in_place && y == 0 && x == 1;
      bool ended = false;
      while (!stepwise && x + 4 <= width) {
        uint64_t a, b;
        std::memcpy(&a, in + x, 8);
        std::memcpy(&b, in + x + 2, 8);
        std::memcpy(out + x, &four, 4);
        const uint64_t differ_a = (a ^ pair) & kMask, differ_b = (b ^ pair) & kMask;
        if (differ_a | differ_b) {
          x += differ_a ? FirstPixelSet(differ_a) : 2 + FirstPixelSet(differ_b);
          ended = true;
          break;
        }
        x += 4;
      }
      while (!ended && x < width && (in[x] & 0xFFFFFFu) == colour) out[x++] = index;
    }
  }
  return true;
}

}  // namespace

bool IndexFewColourWords(int picture_width, int height, const PixelWordRows& row_at, uint8_t* out,
                         size_t stride, std::vector<RGBQUAD>* palette) {
  if (picture_width <= 0 || height <= 0) return false;
  ColourTable table;
  Stop stop;
  if (!IndexWords(static_cast<size_t>(picture_width), static_cast<size_t>(height), row_at, out, stride, false,
                  &table, &stop))
    return false;
  PaletteOf(table, palette);
  return true;
}

bool IndexFewColourWordsInPlace(int picture_width, int height, uint32_t* words,
                                std::vector<RGBQUAD>* palette) {
  if (picture_width <= 0 || height <= 0) return false;
  const size_t width = static_cast<size_t>(picture_width), stride = width + 1;
  // Pixel p's index goes to byte p + p / width + 1 (row y's to y * (width + 1) + 1 on): within or
  // before its own word, which has been read by then, so that no word is written over unread.
  auto* bytes = reinterpret_cast<uint8_t*>(words);
  ColourTable table;
  Stop stop;
  const auto row_at = [words, width](size_t y) -> const uint32_t* { return words + y * width; };
  if (IndexWords(width, static_cast<size_t>(height), row_at, bytes + 1, stride, true, &table, &stop)) {
    PaletteOf(table, palette);
    return true;
  }
  // The pixels before the stop become words again from the last back: each word is written over
  // indices of that pixel and later ones, which are read by then. The rest of the picture was only
  // read.
  for (size_t y = stop.y + 1; y-- > 0;) {
    const uint8_t* indices = bytes + y * stride + 1;
    uint32_t* row = words + y * width;
    for (size_t x = y == stop.y ? stop.x : width; x-- > 0;) row[x] = table.colour(indices[x]);
  }
  return false;
}

}  // namespace kavlib1::detail

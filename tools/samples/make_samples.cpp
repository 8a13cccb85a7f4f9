// Writes the sample pictures of samples/: small files in every format and layout the library reads,
// each assembled here field by field from a few drawn pictures. Run it as
//   kavlib1-make-samples DIR
// to (re)create the files in DIR. The output depends on nothing but this program, so the files in the
// repository can always be made again byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian assembly.
struct Writer {
  Bytes b;
  Writer& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Writer& u16(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Writer& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Writer& raw(const Bytes& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Writer& fill(size_t n, uint8_t v = 0) {
    b.insert(b.end(), n, v);
    return *this;
  }
  void put16(size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }
  size_t size() const { return b.size(); }
};

struct Rgb {
  uint8_t r, g, b;
};

// The pictures. Coordinates are from the top left; every sample of one depth shows the same picture,
// so that a reader of one format can be checked against a reader of another.
constexpr int kWidth = 62;  // odd multiples of 2 give every depth a padded row
constexpr int kHeight = 46;

int Mono(int x, int y) {
  int dx = x - kWidth / 2, dy = y - kHeight / 2;
  int inside = dx * dx + dy * dy < 18 * 18 ? 1 : 0;
  return (((x / 8) + (y / 8)) & 1) ^ inside;
}

int Sixteen(int x, int y) {
  return ((x + y / 2) / 4) & 15;
}

int TwoFiftySix(int x, int y) {
  double dx = x - kWidth / 2.0 + 0.5, dy = y - kHeight / 2.0 + 0.5;
  // Bands three pixels wide, each a colour from elsewhere in the palette: rows of runs and steps.
  return (static_cast<int>(std::sqrt(dx * dx + dy * dy) / 3.0) * 23 + 7) & 255;
}

Rgb TrueColour(int x, int y) {
  auto r = static_cast<uint8_t>(x * 255 / (kWidth - 1));
  auto g = static_cast<uint8_t>(y * 255 / (kHeight - 1));
  return {r, g, static_cast<uint8_t>(255 - (r + g) / 2)};
}

std::vector<Rgb> MonoPalette() {
  return {{0, 0, 0}, {255, 255, 255}};
}

std::vector<Rgb> SixteenPalette() {
  return {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
          {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
          {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
}

std::vector<Rgb> TwoFiftySixPalette() {
  std::vector<Rgb> p;
  for (int i = 0; i < 256; ++i) {
    // A warm-to-cold ramp with a sawtooth in blue, so that neighbouring rings differ.
    p.push_back({static_cast<uint8_t>(255 - i), static_cast<uint8_t>((i * 3) & 255),
                 static_cast<uint8_t>(i < 128 ? i * 2 : (255 - i) * 2)});
  }
  return p;
}

// A picture of palette indices at some depth.
struct IndexedPicture {
  int bits;
  std::function<int(int, int)> index;
  std::vector<Rgb> palette;
};

IndexedPicture Indexed(int bits) {
  switch (bits) {
    case 1:
      return {1, Mono, MonoPalette()};
    case 4:
      return {4, Sixteen, SixteenPalette()};
    default:
      return {8, TwoFiftySix, TwoFiftySixPalette()};
  }
}

// Packs one row of indices (bits 1, 4, 8) or colours (16 as 5-5-5, 24 as blue, green, red, 32 as
// blue, green, red, 0) into `row`, most significant pixel first, padded with zeros to `row_bytes`.
Bytes PackRow(const IndexedPicture* pic, int bits, int y, size_t row_bytes) {
  Bytes row(row_bytes, 0);
  for (int x = 0; x < kWidth; ++x) {
    const auto ux = static_cast<size_t>(x);
    if (bits > 8) {
      Rgb c = TrueColour(x, y);
      if (bits == 16) {
        uint32_t v =
            static_cast<uint32_t>(c.r >> 3) << 10 | static_cast<uint32_t>(c.g >> 3) << 5 | (c.b >> 3u);
        row[ux * 2] = static_cast<uint8_t>(v), row[ux * 2 + 1] = static_cast<uint8_t>(v >> 8);
      } else {
        const size_t at = ux * static_cast<size_t>(bits / 8);
        row[at] = c.b, row[at + 1] = c.g, row[at + 2] = c.r;
      }
      continue;
    }
    auto v = static_cast<unsigned>(pic->index(x, y));
    size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << (8 - static_cast<size_t>(bits) - bit % 8)));
  }
  return row;
}

size_t DibRowBytes(int bits) {
  return ((static_cast<size_t>(kWidth) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

// Windows run-length coding of rows of indices, 8 or 4 bits a pixel: runs of 3 or more pixels as
// (count, value), other stretches of 3 or more in absolute mode padded to a word, and the one or two
// pixels left over as short runs (at 4 bits a run of two alternates its two nibbles).
Bytes EncodeRunLengths(const std::vector<std::vector<uint8_t>>& rows_bottom_up, int bits) {
  Writer w;
  auto pack = [&](const std::vector<uint8_t>& row, size_t from, size_t to) {
    Bytes out;
    for (size_t k = from; k < to; ++k) {
      if (bits == 8)
        out.push_back(row[k]);
      else if ((k - from) % 2 == 0)
        out.push_back(static_cast<uint8_t>(row[k] << 4));
      else
        out.back() = static_cast<uint8_t>(out.back() | row[k]);
    }
    return out;
  };
  for (const auto& row : rows_bottom_up) {
    const size_t n = row.size();
    size_t i = 0;
    while (i < n) {
      size_t run = 1;
      while (i + run < n && run < 255 && row[i + run] == row[i]) ++run;
      if (run >= 3) {
        w.u8(static_cast<uint32_t>(run)).u8(bits == 8 ? row[i] : static_cast<uint32_t>(row[i] << 4 | row[i]));
        i += run;
        continue;
      }
      // Gather a literal stretch up to the next run of 3.
      size_t end = i;
      while (end < n && end - i < 255) {
        if (end + 2 < n && row[end] == row[end + 1] && row[end] == row[end + 2]) break;
        ++end;
      }
      const size_t len = end - i;
      if (len >= 3) {
        Bytes literal = pack(row, i, end);
        w.u8(0).u8(static_cast<uint32_t>(len)).raw(literal);
        if (literal.size() & 1) w.u8(0);
      } else if (bits == 8) {
        for (size_t k = i; k < end; ++k) w.u8(1).u8(row[k]);
      } else {
        w.u8(static_cast<uint32_t>(len)).raw(pack(row, i, end));
      }
      i = end;
    }
    w.u8(0).u8(0);  // end of line
  }
  w.u8(0).u8(1);  // end of bitmap
  return w.b;
}

enum class Header { kInfo, kCore };

enum class Coding { kNone, kRunLengths, kTopDown };

// A packed DIB: header, colour table, bottom-up bits (run-length coded at 8 or 4 bits, or top row
// first behind a negative height, when asked).
Bytes PackedDib(int bits, Header header, Coding coding = Coding::kNone) {
  IndexedPicture pic = Indexed(bits);
  const bool rle = coding == Coding::kRunLengths;
  Bytes image;
  if (rle) {
    std::vector<std::vector<uint8_t>> rows;
    for (int y = kHeight - 1; y >= 0; --y) {
      rows.emplace_back();
      for (int x = 0; x < kWidth; ++x) rows.back().push_back(static_cast<uint8_t>(pic.index(x, y)));
    }
    image = EncodeRunLengths(rows, bits);
  } else {
    const bool top_down = coding == Coding::kTopDown;
    for (int i = 0; i < kHeight; ++i) {
      Bytes r = PackRow(&pic, bits, top_down ? i : kHeight - 1 - i, DibRowBytes(bits));
      image.insert(image.end(), r.begin(), r.end());
    }
  }
  Writer w;
  if (header == Header::kCore) {
    w.u32(12).u16(kWidth).u16(kHeight).u16(1).u16(static_cast<uint32_t>(bits));
    if (bits <= 8)
      for (const Rgb& c : pic.palette) w.u8(c.b).u8(c.g).u8(c.r);
  } else {
    uint32_t colours = bits > 8 ? 0 : static_cast<uint32_t>(pic.palette.size());
    const uint32_t height =
        coding == Coding::kTopDown ? static_cast<uint32_t>(-kHeight) : static_cast<uint32_t>(kHeight);
    w.u32(40).u32(kWidth).u32(height).u16(1).u16(static_cast<uint32_t>(bits));
    w.u32(rle ? (bits == 8 ? 1 : 2) : 0).u32(static_cast<uint32_t>(image.size()));
    w.u32(2835).u32(2835);  // 72 dots per inch
    w.u32(colours).u32(colours);
    if (bits <= 8)
      for (const Rgb& c : pic.palette) w.u8(c.b).u8(c.g).u8(c.r).u8(0);
  }
  w.raw(image);
  return w.b;
}

Bytes BmpFile(const Bytes& dib) {
  uint32_t header = 0;
  std::memcpy(&header, dib.data(), 4);
  uint32_t colours_bytes = 0;
  uint32_t bits = header == 12 ? static_cast<uint32_t>(dib[10] | dib[11] << 8)
                               : static_cast<uint32_t>(dib[14] | dib[15] << 8);
  if (bits <= 8) colours_bytes = (header == 12 ? 3u : 4u) << bits;
  Writer w;
  w.u8('B')
      .u8('M')
      .u32(static_cast<uint32_t>(14 + dib.size()))
      .u16(0)
      .u16(0)
      .u32(14 + header + colours_bytes);
  w.raw(dib);
  return w.b;
}

// PCX run-length coding of one scan line (all its planes): runs up to 63, and a single byte of
// 0xC0 or above written as a run of one.
void EncodePcxLine(const Bytes& line, Writer& w) {
  size_t i = 0;
  while (i < line.size()) {
    size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) w.u8(0xC0 | static_cast<uint32_t>(run));
    w.u8(line[i]);
    i += run;
  }
}

enum class PcxLayout { kMono, kThreePlanes, kFourPlanes, kFourBitPacked, kEightBit, kTrueColour };

Bytes PcxFile(PcxLayout layout) {
  int bpp = 1, planes = 1;
  IndexedPicture pic = Indexed(1);
  switch (layout) {
    case PcxLayout::kMono:
      break;
    case PcxLayout::kThreePlanes:  // 8 colours: the 16-colour picture's low three bits
      planes = 3, pic = Indexed(4);
      break;
    case PcxLayout::kFourPlanes:
      planes = 4, pic = Indexed(4);
      break;
    case PcxLayout::kFourBitPacked:
      bpp = 4, pic = Indexed(4);
      break;
    case PcxLayout::kEightBit:
      bpp = 8, pic = Indexed(8);
      break;
    case PcxLayout::kTrueColour:
      bpp = 8, planes = 3;
      break;
  }
  size_t line_bits = static_cast<size_t>(kWidth) * static_cast<size_t>(bpp);
  size_t bytes_per_line = (line_bits + 15) / 16 * 2;  // even, as the format asks
  Writer w;
  w.u8(10).u8(5).u8(1).u8(static_cast<uint32_t>(bpp));
  w.u16(0).u16(0).u16(kWidth - 1).u16(kHeight - 1).u16(72).u16(72);
  std::vector<Rgb> header_palette(16, Rgb{0, 0, 0});
  if (layout != PcxLayout::kEightBit && layout != PcxLayout::kTrueColour)
    for (size_t i = 0; i < pic.palette.size(); ++i) header_palette[i] = pic.palette[i];
  for (const Rgb& c : header_palette) w.u8(c.r).u8(c.g).u8(c.b);
  w.u8(0).u8(static_cast<uint32_t>(planes)).u16(static_cast<uint32_t>(bytes_per_line));
  w.u16(1);  // palette information: colour
  w.fill(128 - w.size());
  for (int y = 0; y < kHeight; ++y) {
    Bytes line(bytes_per_line * static_cast<size_t>(planes), 0);
    for (int x = 0; x < kWidth; ++x) {
      auto ux = static_cast<size_t>(x);
      if (layout == PcxLayout::kTrueColour) {
        Rgb c = TrueColour(x, y);
        line[ux] = c.r;
        line[bytes_per_line + ux] = c.g;
        line[2 * bytes_per_line + ux] = c.b;
        continue;
      }
      auto v = static_cast<unsigned>(pic.index(x, y));
      if (layout == PcxLayout::kFourPlanes || layout == PcxLayout::kThreePlanes) {
        for (int p = 0; p < planes; ++p)
          if (v >> p & 1)
            line[static_cast<size_t>(p) * bytes_per_line + ux / 8] |= static_cast<uint8_t>(0x80 >> (ux % 8));
        continue;
      }
      size_t bit = ux * static_cast<size_t>(bpp);
      line[bit / 8] = static_cast<uint8_t>(line[bit / 8] | (v << (8 - static_cast<size_t>(bpp) - bit % 8)));
    }
    EncodePcxLine(line, w);
  }
  if (layout == PcxLayout::kEightBit) {
    w.u8(12);
    for (const Rgb& c : pic.palette) w.u8(c.r).u8(c.g).u8(c.b);
  }
  return w.b;
}

// PackBits coding of one row: literal stretches (n - 1, bytes) and runs (1 - n, byte).
void EncodePackBits(const Bytes& row, Bytes& out) {
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    size_t end = i;
    while (end < row.size() && end - i < 128 && !(end + 1 < row.size() && row[end] == row[end + 1])) ++end;
    out.push_back(static_cast<uint8_t>(end - i - 1));
    out.insert(out.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(end));
    i = end;
  }
}

enum class TiffLayout { kBilevelPackBits, kGrey8, kPalette4, kPalette8, kRgb24 };

// With `low_resolution`, the picture declares no absolute unit and 1 pixel per unit, which readers
// of the period enlarged to fill a good part of the screen.
Bytes TiffFile(TiffLayout layout, bool low_resolution = false) {
  const uint32_t resolution = low_resolution ? 1 : 72, unit = low_resolution ? 1 : 2;
  int bits = 8, samples = 1, photometric = 1;
  uint32_t compression = 1;
  switch (layout) {
    case TiffLayout::kBilevelPackBits:
      bits = 1, photometric = 0, compression = 32773;
      break;
    case TiffLayout::kGrey8:
      break;
    case TiffLayout::kPalette4:
      bits = 4, photometric = 3;
      break;
    case TiffLayout::kPalette8:
      photometric = 3;
      break;
    case TiffLayout::kRgb24:
      samples = 3, photometric = 2;
      break;
  }
  // The picture's rows, top first.
  Bytes strip;
  size_t row_bytes = (static_cast<size_t>(kWidth) * static_cast<size_t>(bits * samples) + 7) / 8;
  IndexedPicture pic = Indexed(layout == TiffLayout::kGrey8 || layout == TiffLayout::kRgb24 ? 1 : bits);
  for (int y = 0; y < kHeight; ++y) {
    Bytes row(row_bytes, 0);
    for (int x = 0; x < kWidth; ++x) {
      auto ux = static_cast<size_t>(x);
      if (layout == TiffLayout::kRgb24) {
        Rgb c = TrueColour(x, y);
        row[ux * 3] = c.r, row[ux * 3 + 1] = c.g, row[ux * 3 + 2] = c.b;
      } else if (layout == TiffLayout::kGrey8) {
        Rgb c = TrueColour(x, y);
        row[ux] = static_cast<uint8_t>((c.r * 3 + c.g * 6 + c.b) / 10);
      } else {
        // White is zero for the bilevel picture: ink where the mono picture is black.
        auto v = static_cast<unsigned>(pic.index(x, y));
        if (layout == TiffLayout::kBilevelPackBits) v ^= 1;
        size_t bit = ux * static_cast<size_t>(bits);
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << (8 - static_cast<size_t>(bits) - bit % 8)));
      }
    }
    if (compression == 32773)
      EncodePackBits(row, strip);
    else
      strip.insert(strip.end(), row.begin(), row.end());
  }

  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    Bytes value;  // the value's bytes; placed in the entry when they fit in 4
  };
  auto shorts = [](std::vector<uint32_t> v) {
    Writer w;
    for (uint32_t s : v) w.u16(s);
    return w.b;
  };
  auto longs = [](uint32_t v) { return Writer{}.u32(v).b; };
  auto rational = [](uint32_t n, uint32_t d) { return Writer{}.u32(n).u32(d).b; };
  std::vector<Entry> entries = {
      {256, 4, 1, longs(kWidth)},
      {257, 4, 1, longs(kHeight)},
      {258, 3, static_cast<uint32_t>(samples),
       shorts(std::vector<uint32_t>(static_cast<size_t>(samples), static_cast<uint32_t>(bits)))},
      {259, 3, 1, shorts({compression})},
      {262, 3, 1, shorts({static_cast<uint32_t>(photometric)})},
      {273, 4, 1, longs(0)},  // strip offset, set below
      {277, 3, 1, shorts({static_cast<uint32_t>(samples)})},
      {278, 4, 1, longs(kHeight)},
      {279, 4, 1, longs(static_cast<uint32_t>(strip.size()))},
      {282, 5, 1, rational(resolution, 1)},
      {283, 5, 1, rational(resolution, 1)},
      {284, 3, 1, shorts({1})},
      {296, 3, 1, shorts({unit})},
  };
  if (photometric == 3) {
    std::vector<uint32_t> map;
    std::vector<Rgb> p = pic.palette;
    for (int channel = 0; channel < 3; ++channel)
      for (const Rgb& c : p) map.push_back((channel == 0 ? c.r : channel == 1 ? c.g : c.b) * 257u);
    entries.push_back({320, 3, static_cast<uint32_t>(map.size()), shorts(map)});
  }
  // Layout: header, directory, the values that do not fit, the strip.
  size_t dir_size = 2 + entries.size() * 12 + 4;
  size_t extra = 8 + dir_size;
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(extra));
    if (e.value.size() > 4) extra += (e.value.size() + 1) / 2 * 2;
  }
  uint32_t strip_offset = static_cast<uint32_t>(extra);
  entries[5].value = longs(strip_offset);
  Writer w;
  w.u8('I').u8('I').u16(42).u32(8).u16(static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    w.u16(e.tag).u16(e.type).u32(e.count);
    if (e.value.size() <= 4) {
      w.raw(e.value).fill(4 - e.value.size());
    } else {
      w.u32(offsets[i]);
    }
  }
  w.u32(0);
  for (const Entry& e : entries)
    if (e.value.size() > 4) w.raw(e.value).fill(e.value.size() & 1);
  w.raw(strip);
  return w.b;
}

// A small metafile: a framed rectangle with an ellipse on it, in a 1000 x 600 window.
Bytes Metafile() {
  Writer records;
  uint32_t max_record = 0;
  auto record = [&](uint32_t function, std::vector<uint32_t> params) {
    auto words = static_cast<uint32_t>(3 + params.size());
    max_record = std::max(max_record, words);
    records.u32(words).u16(function);
    for (uint32_t p : params) records.u16(p);
  };
  record(0x020B, {0, 0});                      // SetWindowOrg(y, x)
  record(0x020C, {600, 1000});                 // SetWindowExt(y, x)
  record(0x02FC, {0, 0xC080, 0x0040, 0});      // CreateBrushIndirect: solid, RGB(128, 192, 64)
  record(0x012D, {0});                         // SelectObject(brush)
  record(0x02FA, {0, 12, 0, 0x3020, 0x0080});  // CreatePenIndirect: solid, width 12, RGB(32, 48, 128)
  record(0x012D, {1});                         // SelectObject(pen)
  record(0x041B, {550, 950, 50, 50});          // Rectangle(bottom, right, top, left)
  record(0x01F0, {0});                         // DeleteObject(brush)
  record(0x02FC, {0, 0x40F0, 0x00F0, 0});      // CreateBrushIndirect: solid, RGB(240, 64, 240)
  record(0x012D, {0});
  record(0x0418, {500, 800, 100, 200});  // Ellipse(bottom, right, top, left)
  record(0x0000, {});                    // end of the metafile
  Writer w;
  auto words = static_cast<uint32_t>((18 + records.size()) / 2);
  w.u16(1).u16(9).u16(0x0300).u32(words).u16(2).u32(max_record).u16(0);
  w.raw(records.b);
  return w.b;
}

Bytes PlaceableMetafile() {
  Writer w;
  w.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(1000).u16(600).u16(1000).u32(0);
  uint16_t checksum = 0;
  for (size_t i = 0; i < 20; i += 2) checksum = static_cast<uint16_t>(checksum ^ (w.b[i] | w.b[i + 1] << 8));
  w.u16(checksum);
  w.raw(Metafile());
  return w.b;
}

const char kNotes[] =
    "Notes from the picture archive\r\n"
    "\r\n"
    "These samples were drawn field by field by kavlib1-make-samples.\r\n"
    "Each format holds the same few pictures: rings of 256 colours,\r\n"
    "stripes of 16, a disc on a chequerboard and a colour gradient.\r\n";

// A clipboard file of one or more entries: header, 89-byte directory entries, the data.
Bytes ClipboardFile(const std::vector<std::pair<uint16_t, Bytes>>& formats) {
  Writer w;
  w.u16(0xC350).u16(static_cast<uint32_t>(formats.size()));
  size_t data = 4 + 89 * formats.size();
  for (const auto& [id, bytes] : formats) {
    w.u16(id).u32(static_cast<uint32_t>(bytes.size())).u32(static_cast<uint32_t>(data)).fill(79);
    data += bytes.size();
  }
  for (const auto& f : formats) w.raw(f.second);
  return w.b;
}

Bytes LogPalette(const std::vector<Rgb>& colours) {
  Writer w;
  w.u16(0x300).u16(static_cast<uint32_t>(colours.size()));
  for (const Rgb& c : colours) w.u8(c.r).u8(c.g).u8(c.b).u8(0);
  return w.b;
}

// A monochrome device-dependent bitmap: its BITMAP record, then top-down rows of whole words, bit
// set for white.
Bytes MonoBitmap() {
  uint32_t width_bytes = (kWidth + 15) / 16 * 2;
  Writer w;
  w.u16(0).u16(kWidth).u16(kHeight).u16(width_bytes).u8(1).u8(1).u32(0);
  IndexedPicture pic = Indexed(1);
  for (int y = 0; y < kHeight; ++y) w.raw(PackRow(&pic, 1, y, width_bytes));
  return w.b;
}

Bytes MetafilePictureData() {
  Writer w;
  w.u16(8).u16(2540).u16(1524).u16(0);  // MM_ANISOTROPIC, 1000 x 600 at 1000 per inch
  w.raw(Metafile());
  return w.b;
}

Bytes Text(const char* s) {
  return Bytes(s, s + std::strlen(s));
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kavlib1-make-samples DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"bmp-info-1bit.bmp", BmpFile(PackedDib(1, Header::kInfo))},
      {"bmp-info-4bit.bmp", BmpFile(PackedDib(4, Header::kInfo))},
      {"bmp-info-8bit.bmp", BmpFile(PackedDib(8, Header::kInfo))},
      {"bmp-info-24bit.bmp", BmpFile(PackedDib(24, Header::kInfo))},
      {"bmp-info-8bit-rle8.bmp", BmpFile(PackedDib(8, Header::kInfo, Coding::kRunLengths))},
      {"bmp-info-8bit-topdown.bmp", BmpFile(PackedDib(8, Header::kInfo, Coding::kTopDown))},
      {"bmp-info-4bit-rle4.bmp", BmpFile(PackedDib(4, Header::kInfo, Coding::kRunLengths))},
      {"bmp-info-16bit.bmp", BmpFile(PackedDib(16, Header::kInfo))},
      {"bmp-info-32bit.bmp", BmpFile(PackedDib(32, Header::kInfo))},
      {"bmp-core-1bit.bmp", BmpFile(PackedDib(1, Header::kCore))},
      {"bmp-core-4bit.bmp", BmpFile(PackedDib(4, Header::kCore))},
      {"bmp-core-8bit.bmp", BmpFile(PackedDib(8, Header::kCore))},
      {"bmp-core-24bit.bmp", BmpFile(PackedDib(24, Header::kCore))},
      {"dib-info-8bit.dib", PackedDib(8, Header::kInfo)},
      {"pcx-1bit.pcx", PcxFile(PcxLayout::kMono)},
      {"pcx-3planes.pcx", PcxFile(PcxLayout::kThreePlanes)},
      {"pcx-4planes.pcx", PcxFile(PcxLayout::kFourPlanes)},
      {"pcx-4bit.pcx", PcxFile(PcxLayout::kFourBitPacked)},
      {"pcx-8bit.pcx", PcxFile(PcxLayout::kEightBit)},
      {"pcx-24bit.pcx", PcxFile(PcxLayout::kTrueColour)},
      {"tif-bilevel-packbits.tif", TiffFile(TiffLayout::kBilevelPackBits)},
      {"tif-grey8.tif", TiffFile(TiffLayout::kGrey8)},
      {"tif-grey8-lowres.tif", TiffFile(TiffLayout::kGrey8, true)},
      {"tif-palette4.tif", TiffFile(TiffLayout::kPalette4)},
      {"tif-palette8.tif", TiffFile(TiffLayout::kPalette8)},
      {"tif-rgb24.tif", TiffFile(TiffLayout::kRgb24)},
      {"wmf-placeable.wmf", PlaceableMetafile()},
      {"wmf-plain.wmf", Metafile()},
      {"clp-dib.clp",
       ClipboardFile({{8, PackedDib(8, Header::kInfo)}, {9, LogPalette(TwoFiftySixPalette())}})},
      {"clp-bitmap.clp", ClipboardFile({{2, MonoBitmap()}})},
      {"clp-text.clp", ClipboardFile({{1, Text(kNotes)}})},
      {"clp-metafile.clp", ClipboardFile({{3, MetafilePictureData()}})},
      {"txt-notes.txt", Text(kNotes)},
  };
  for (const auto& [name, bytes] : files) {
    if (!WriteFile(dir / name, bytes)) {
      std::fprintf(stderr, "kavlib1-make-samples: cannot write %s\n", (dir / name).c_str());
      return 1;
    }
  }
  std::printf("wrote %zu samples to %s\n", files.size(), dir.c_str());
  return 0;
}

#include "picture_files.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>

namespace kavbench {
namespace {

using Bytes = std::vector<uint8_t>;

// A small fixed-seed generator, so every run reads the same files.
class Noise {
 public:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // -2 to 2.
  int Small() { return static_cast<int>(Next() % 5) - 2; }

 private:
  uint32_t state_ = 2463534242u;
};

uint8_t Clamp(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Save(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// One plane's bytes of a PCX scan line, run-length encoded.
void EncodePcxLine(Bytes& out, const uint8_t* line, size_t n) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) {
      out.push_back(static_cast<uint8_t>(0xC0 | run));
    }
    out.push_back(line[i]);
    i += run;
  }
}

// One row of 8-bit indices as BI_RLE8: runs of two or more, absolute stretches of three or more,
// then an end of line.
void EncodeRle8Row(Bytes& out, const uint8_t* row, size_t n) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 255 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // Literals up to the next pair of equal bytes.
    size_t lit = 1;
    while (i + lit < n && lit < 255 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1])) ++lit;
    if (lit < 3) {
      for (size_t k = 0; k < lit; ++k) {
        out.push_back(1);
        out.push_back(row[i + k]);
      }
    } else {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(lit));
      out.insert(out.end(), row + i, row + i + lit);
      if (lit & 1) out.push_back(0);
    }
    i += lit;
  }
  out.push_back(0);
  out.push_back(0);
}

size_t RowSize(uint32_t width, int bits) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

// The DIB's header, colour table and bits (bottom row first), BI_RGB or BI_RLE8.
Bytes DibBody(const Picture& p, int bits, bool rle8) {
  Bytes bits_out;
  const size_t row_size = RowSize(p.width, bits);
  for (uint32_t r = 0; r < p.height; ++r) {
    const uint32_t y = p.height - 1 - r;
    if (bits == 8) {
      const uint8_t* row = p.index8.data() + static_cast<size_t>(y) * p.width;
      if (rle8) {
        EncodeRle8Row(bits_out, row, p.width);
      } else {
        bits_out.insert(bits_out.end(), row, row + p.width);
        bits_out.resize(bits_out.size() + row_size - p.width, 0);
      }
    } else {
      const uint8_t* row = p.rgb.data() + static_cast<size_t>(y) * p.width * 3;
      for (uint32_t x = 0; x < p.width; ++x) {
        bits_out.push_back(row[3 * x + 2]);
        bits_out.push_back(row[3 * x + 1]);
        bits_out.push_back(row[3 * x]);
      }
      bits_out.resize(bits_out.size() + row_size - 3 * size_t{p.width}, 0);
    }
  }
  if (rle8) {
    bits_out.push_back(0);
    bits_out.push_back(1);
  }
  Bytes out;
  Put32(out, 40);
  Put32(out, p.width);
  Put32(out, p.height);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, rle8 ? 1 : 0);
  Put32(out, static_cast<uint32_t>(bits_out.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, bits == 8 ? 256 : 0);
  Put32(out, 0);
  if (bits == 8) {
    for (size_t i = 0; i < 256; ++i) {
      out.push_back(p.palette[3 * i + 2]);
      out.push_back(p.palette[3 * i + 1]);
      out.push_back(p.palette[3 * i]);
      out.push_back(0);
    }
  }
  out.insert(out.end(), bits_out.begin(), bits_out.end());
  return out;
}

}  // namespace

const char* ContentName(Content content) {
  return content == Content::kPhoto ? "photo" : "drawing";
}

Picture MakePicture(uint32_t width, uint32_t height, Content content) {
  Picture p;
  p.width = width;
  p.height = height;
  const size_t n = static_cast<size_t>(width) * height;
  p.index8.resize(n);
  p.rgb.resize(3 * n);
  p.mono.resize(n);
  p.palette.resize(768);
  // A grey ramp for the photo, eight flat colours and greys for the drawing.
  static const uint8_t kColours[8][3] = {{255, 255, 255}, {0, 0, 0},      {200, 30, 30},   {30, 160, 60},
                                         {40, 70, 200},   {240, 210, 40}, {120, 120, 120}, {0, 140, 160}};
  for (uint32_t i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      p.palette[3 * i + static_cast<uint32_t>(c)] =
          i < 8 && content == Content::kDrawing ? kColours[i][c] : static_cast<uint8_t>(i);
    }
  }
  Noise noise;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      if (content == Content::kPhoto) {
        int gx = static_cast<int>(x * 255 / width), gy = static_cast<int>(y * 255 / height);
        p.index8[at] = Clamp((gx + gy) / 2 + noise.Small());
        p.rgb[3 * at] = Clamp(gx + noise.Small());
        p.rgb[3 * at + 1] = Clamp(gy + noise.Small());
        p.rgb[3 * at + 2] = Clamp(255 - (gx + gy) / 2 + noise.Small());
        // An ordered dither of the grey: a transition every pixel or two in the middle tones.
        static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        p.mono[at] = (p.index8[at] >> 4) > kBayer[y & 3][x & 3] ? 1 : 0;
      } else {
        // Blocks of colour on a white page, framed by one-pixel black lines, with a diagonal.
        bool line = x % 160 == 0 || y % 120 == 0 || x == y || x + 1 == y;
        uint8_t colour = line ? 1
                         : (x / 160 + y / 120) % 3 == 0
                             ? static_cast<uint8_t>(2 + (x / 160 + 2 * (y / 120)) % 6)
                             : 0;
        p.index8[at] = colour;
        std::memcpy(&p.rgb[3 * at], kColours[colour], 3);
        p.mono[at] = line ? 0 : 1;
      }
    }
  }
  return p;
}

bool WritePcx(const std::string& path, const Picture& p, PcxLayout layout) {
  const int bits = layout == PcxLayout::kIndexed || layout == PcxLayout::kRgb ? 8 : 1;
  const int planes = layout == PcxLayout::kFourPlanes ? 4 : layout == PcxLayout::kRgb ? 3 : 1;
  size_t bpl = (static_cast<size_t>(p.width) * static_cast<size_t>(bits) + 7) / 8;
  bpl += bpl & 1;  // even, as the format asks
  Bytes out = {10, 5, 1, static_cast<uint8_t>(bits)};
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, p.width - 1);
  Put16(out, p.height - 1);
  Put16(out, 72);
  Put16(out, 72);
  // The 16-colour palette: the first 16 entries.
  for (size_t i = 0; i < 48; ++i) out.push_back(p.palette[i]);
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(planes));
  Put16(out, static_cast<uint32_t>(bpl));
  Put16(out, 1);
  out.resize(128, 0);
  Bytes line(bpl);
  for (uint32_t y = 0; y < p.height; ++y) {
    const size_t row = static_cast<size_t>(y) * p.width;
    for (int plane = 0; plane < planes; ++plane) {
      std::memset(line.data(), 0, bpl);
      for (uint32_t x = 0; x < p.width; ++x) {
        switch (layout) {
          case PcxLayout::kMono:
            if (p.mono[row + x]) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
            break;
          case PcxLayout::kFourPlanes:
            if ((p.index8[row + x] >> plane) & 1) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
            break;
          case PcxLayout::kIndexed:
            line[x] = p.index8[row + x];
            break;
          case PcxLayout::kRgb:
            line[x] = p.rgb[3 * (row + x) + static_cast<size_t>(plane)];
            break;
        }
      }
      EncodePcxLine(out, line.data(), bpl);
    }
  }
  if (layout == PcxLayout::kIndexed) {
    out.push_back(12);
    out.insert(out.end(), p.palette.begin(), p.palette.end());
  }
  return Save(path, out);
}

std::vector<uint8_t> PackedDib(const Picture& picture, int bits) {
  return DibBody(picture, bits, false);
}

bool WriteBmp(const std::string& path, const Picture& p, int bits, bool rle8) {
  Bytes body = DibBody(p, bits, rle8);
  Bytes out = {'B', 'M'};
  Put32(out, static_cast<uint32_t>(14 + body.size()));
  Put32(out, 0);
  Put32(out, 14 + 40 + (bits == 8 ? 1024u : 0u));
  out.insert(out.end(), body.begin(), body.end());
  return Save(path, out);
}

bool WriteTiff(const std::string& path, const Picture& p, int bits, uint16_t compression) {
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  const uint16_t samples = bits == 24 ? 3 : 1;
  const uint16_t sample_bits = bits == 1 ? 1 : 8;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, sample_bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  std::vector<uint16_t> red(256), green(256), blue(256);
  if (bits == 1) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  } else if (bits == 8) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    for (size_t i = 0; i < 256; ++i) {
      red[i] = static_cast<uint16_t>(p.palette[3 * i] * 257);
      green[i] = static_cast<uint16_t>(p.palette[3 * i + 1] * 257);
      blue[i] = static_cast<uint16_t>(p.palette[3 * i + 2] * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  }
  // G4 pictures are one strip, as fax programs write them; the others in strips of about 8 KB.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
               compression == COMPRESSION_CCITTFAX4 ? p.height : TIFFDefaultStripSize(tif, 0));
  const size_t line_bytes = static_cast<size_t>(TIFFScanlineSize(tif));
  Bytes line(line_bytes);
  bool ok = true;
  for (uint32_t y = 0; y < p.height && ok; ++y) {
    const size_t row = static_cast<size_t>(y) * p.width;
    if (bits == 1) {
      std::memset(line.data(), 0, line_bytes);
      for (uint32_t x = 0; x < p.width; ++x) {
        if (!p.mono[row + x]) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));  // black is one
      }
    } else if (bits == 8) {
      std::memcpy(line.data(), &p.index8[row], p.width);
    } else {
      std::memcpy(line.data(), &p.rgb[3 * row], 3 * size_t{p.width});
    }
    ok = TIFFWriteScanline(tif, line.data(), y, 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

bool WriteWmf(const std::string& path, uint32_t bytes) {
  Bytes records;
  uint32_t max_record = 0;
  auto record = [&](uint16_t function, const std::vector<uint16_t>& params) {
    uint32_t words = 3 + static_cast<uint32_t>(params.size());
    Put32(records, words);
    Put16(records, function);
    for (uint16_t v : params) Put16(records, v);
    if (words > max_record) max_record = words;
  };
  Noise noise;
  for (uint32_t i = 0; records.size() + 64 < bytes; ++i) {
    if (i % 4 == 0) {
      uint16_t l = static_cast<uint16_t>(noise.Next() % 4000), t = static_cast<uint16_t>(noise.Next() % 3000);
      record(0x041B, {static_cast<uint16_t>(t + 100), static_cast<uint16_t>(l + 100), t, l});  // Rectangle
    } else {
      std::vector<uint16_t> points = {8};  // Polyline of 8 points
      for (int k = 0; k < 16; ++k) points.push_back(static_cast<uint16_t>(noise.Next() % 4000));
      record(0x0325, points);
    }
  }
  record(0x0000, {});  // end of file
  Bytes out;
  // The placeable header: key, handle slot, bounding box, units per inch, reserved, checksum.
  std::vector<uint16_t> placeable = {0xCDD7, 0x9AC6, 0, 0, 0, 4000, 3000, 1000, 0, 0};
  uint16_t checksum = 0;
  for (uint16_t w : placeable) {
    Put16(out, w);
    checksum = static_cast<uint16_t>(checksum ^ w);
  }
  Put16(out, checksum);
  Put16(out, 1);       // mtType: on disk
  Put16(out, 9);       // mtHeaderSize
  Put16(out, 0x0300);  // mtVersion
  Put32(out, static_cast<uint32_t>(9 + records.size() / 2));
  Put16(out, 0);
  Put32(out, max_record);
  Put16(out, 0);
  out.insert(out.end(), records.begin(), records.end());
  return Save(path, out);
}

bool WriteText(const std::string& path, uint32_t bytes) {
  static const char kLine[] = "The quick brown fox jumps over the lazy dog, 0123456789.\r\n";
  Bytes out;
  while (out.size() + sizeof kLine - 1 <= bytes) out.insert(out.end(), kLine, kLine + sizeof kLine - 1);
  return Save(path, out);
}

}  // namespace kavbench

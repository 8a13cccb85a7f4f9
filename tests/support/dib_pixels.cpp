#include "support/dib_pixels.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "kavlib1/kernel.h"
#include "support/fixtures.h"

namespace kavtest {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

RgbImage Failed(const std::string& why) {
  RgbImage image;
  image.error = why;
  return image;
}

}  // namespace

RgbImage DibPixels(const std::vector<uint8_t>& dib) {
  if (dib.size() < 12) return Failed("block shorter than a header");
  uint32_t header = Le32(dib, 0);
  bool core = header == 12;
  int64_t width, height;
  unsigned bits;
  uint32_t colors, entry;
  if (core) {
    width = Le16(dib, 4);
    height = Le16(dib, 6);
    bits = Le16(dib, 10);
    colors = bits <= 8 ? 1u << bits : 0;
    entry = 3;
  } else {
    if (dib.size() < 40) return Failed("block shorter than an info header");
    width = static_cast<int32_t>(Le32(dib, 4));
    height = static_cast<int32_t>(Le32(dib, 8));
    bits = Le16(dib, 14);
    if (Le32(dib, 16) != BI_RGB) return Failed("compressed bits");
    uint32_t used = Le32(dib, 32) & 0xFFFF;
    colors = used != 0 ? used : (bits == 1 || bits == 4 || bits == 8) ? 1u << bits : 0;
    entry = 4;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return Failed("bit count " + std::to_string(bits));
  }
  if (width < 0 || height < 0 || width > 100000 || height > 100000) return Failed("extents out of range");
  size_t table = header;
  size_t bits_at = table + static_cast<size_t>(colors) * entry;
  size_t row = static_cast<size_t>((width * bits + 31) / 32 * 4);
  if (bits_at + row * static_cast<size_t>(height) > dib.size()) return Failed("block shorter than its bits");

  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.assign(static_cast<size_t>(width * height * 3), 0);
  auto set_index = [&](uint8_t* out, uint32_t index) {
    if (index >= colors) return;  // black
    const uint8_t* e = dib.data() + table + static_cast<size_t>(index) * entry;
    out[0] = e[2];
    out[1] = e[1];
    out[2] = e[0];
  };
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = dib.data() + bits_at + row * static_cast<size_t>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      uint8_t* out = image.at(x, y);
      switch (bits) {
        case 1:
          set_index(out, (src[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          set_index(out, (src[x / 2] >> (x % 2 ? 0 : 4)) & 15);
          break;
        case 8:
          set_index(out, src[x]);
          break;
        case 16: {
          unsigned v = src[2 * x] | src[2 * x + 1] << 8;
          unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
          out[1] = static_cast<uint8_t>(g << 3 | g >> 2);
          out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
          break;
        }
        default: {
          const uint8_t* p = src + static_cast<size_t>(x) * (bits / 8);
          out[0] = p[2];
          out[1] = p[1];
          out[2] = p[0];
        }
      }
    }
  }
  return image;
}

RgbImage DibPixels(HGLOBAL dib) {
  return DibPixels(BlockBytes(dib));
}

RgbImage ReadPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failed("cannot open " + path);
  std::string magic;
  in >> magic;
  int fields = magic == "P4" ? 2 : 3;
  if (magic != "P4" && magic != "P5" && magic != "P6") return Failed("not a binary PNM: " + magic);
  long values[3] = {0, 0, 1};
  for (int i = 0; i < fields; ++i) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> values[i];
  }
  in.get();  // the single blank after the header
  if (!in || values[0] <= 0 || values[1] <= 0 || values[2] != (fields == 2 ? 1 : 255)) {
    return Failed("unusable PNM header in " + path);
  }
  RgbImage image;
  image.width = static_cast<int>(values[0]);
  image.height = static_cast<int>(values[1]);
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  size_t row = magic == "P4" ? static_cast<size_t>(image.width + 7) / 8
                             : static_cast<size_t>(image.width) * (magic == "P5" ? 1 : 3);
  std::vector<uint8_t> line(row);
  for (int y = 0; y < image.height; ++y) {
    if (!in.read(reinterpret_cast<char*>(line.data()), static_cast<std::streamsize>(row))) {
      return Failed("PNM file cut short: " + path);
    }
    for (int x = 0; x < image.width; ++x) {
      uint8_t* out = image.at(x, y);
      if (magic == "P6") {
        std::memcpy(out, &line[static_cast<size_t>(x) * 3], 3);
      } else {
        uint8_t v = magic == "P5" ? line[static_cast<size_t>(x)]
                                  : ((line[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1 ? 0 : 255);
        out[0] = out[1] = out[2] = v;
      }
    }
  }
  return image;
}

bool WritePpm(const std::string& path, const RgbImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<bool>(out);
}

RgbImage Pattern(int width, int height, int colors) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.at(x, y);
      if (colors == 0) {
        p[0] = static_cast<uint8_t>(x * 7 + y);
        p[1] = static_cast<uint8_t>(y * 5 + x / 3);
        p[2] = static_cast<uint8_t>(x * y);
        continue;
      }
      int i = (x * 3 + y * 5 + x * y / 7) % colors;
      bool two = colors == 2;
      p[0] = static_cast<uint8_t>(two ? i * 255 : i * 53);
      p[1] = static_cast<uint8_t>(two ? i * 255 : i * 97 + 40);
      p[2] = static_cast<uint8_t>(two ? i * 255 : i * 31 + 200);
    }
  }
  return image;
}

std::string FirstDifference(const RgbImage& got, const RgbImage& want) {
  if (!got.error.empty()) return "no picture: " + got.error;
  if (!want.error.empty()) return "no reference picture: " + want.error;
  std::ostringstream s;
  if (got.width != want.width || got.height != want.height) {
    s << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    return s.str();
  }
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const uint8_t* a = got.at(x, y);
      const uint8_t* b = want.at(x, y);
      if (std::memcmp(a, b, 3) != 0) {
        s << "pixel (" << x << ", " << y << ") is " << int{a[0]} << "," << int{a[1]} << "," << int{a[2]}
          << ", expected " << int{b[0]} << "," << int{b[1]} << "," << int{b[2]};
        return s.str();
      }
    }
  }
  return "";
}

}  // namespace kavtest

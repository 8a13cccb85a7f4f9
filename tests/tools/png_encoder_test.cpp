// The PNG writer: at every level the file decodes (with libpng) to the pixels it was given, whatever
// filters and packing it chose for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kavlib1/host.h"
#include "kavlib1/kavlib1.hpp"
#include "support/fixtures.h"
#include "tools/tool_support.h"

namespace {

using tooltest::Picture;

// A photo-like picture: smooth gradients and a little noise (a fixed generator, so the same bytes
// every run).
kavlib1::Pixels Photo(int width, int height, bool indexed, int bits, bool ordered_palette) {
  kavlib1::Pixels p;
  p.width = width;
  p.height = height;
  p.indexed = indexed;
  p.bits = indexed ? bits : 24;
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 7);
  };
  const int levels = indexed ? 1 << bits : 256;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int v = ((x * 3 + y * 2) / 4 + noise()) % 256;
      if (indexed) {
        p.data.push_back(static_cast<uint8_t>(v * levels / 256));
      } else {
        p.data.push_back(static_cast<uint8_t>(v));
        p.data.push_back(static_cast<uint8_t>(255 - v));
        p.data.push_back(static_cast<uint8_t>((x ^ y) & 0xFF));
      }
    }
  }
  for (int i = 0; indexed && i < levels; ++i) {
    // A grey ramp, or the same greys in a scrambled order (as a quantiser leaves them).
    const int grey = ordered_palette ? i * 255 / (levels - 1) : (i * 167 + 13) % levels * 255 / (levels - 1);
    p.palette.push_back(
        {static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), 0});
  }
  return p;
}

Picture Decode(const kavlib1::ByteVector& png, const std::string& path) {
  std::string error;
  Picture out;
  EXPECT_TRUE(kavlib1::SaveFile(path, png, true, &error)) << error;
  EXPECT_TRUE(tooltest::ReadPng(path, &out, &error)) << error;
  return out;
}

TEST(PngEncoderTest, EveryLevelGivesBackThePixelsItWasGiven) {
  struct Case {
    const char* name;
    int width, height;
    bool indexed;
    int bits;
    bool ordered;
  } cases[] = {
      {"rgb", 301, 67, false, 24, false},
      {"rgb, one pixel", 1, 1, false, 24, false},
      {"8-bit grey ramp (filters help)", 257, 300, true, 8, true},
      {"8-bit scrambled palette (filters do not)", 257, 300, true, 8, false},
      {"4-bit, odd width", 33, 9, true, 4, true},
      {"2-bit, odd width", 13, 5, true, 2, true},
      {"1-bit, width not a multiple of 8", 61, 7, true, 1, false},
  };
  const kavlib1::PngLevel levels[] = {kavlib1::PngLevel::kFastest, kavlib1::PngLevel::kDefault,
                                      kavlib1::PngLevel::kSmallest};
  kavtest::TempDir dir;
  for (const Case& c : cases) {
    const kavlib1::Pixels p = Photo(c.width, c.height, c.indexed, c.bits, c.ordered);
    for (kavlib1::PngLevel level : levels) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(static_cast<int>(level)));
      std::string error;
      kavlib1::ByteVector png = kavlib1::EncodePng(p, &error, level);
      ASSERT_FALSE(png.empty()) << error;
      Picture back = Decode(png, (dir.path() / "out.png").string());
      ASSERT_EQ(back.width, c.width);
      ASSERT_EQ(back.height, c.height);
      if (c.indexed) {
        ASSERT_TRUE(back.indexed);
        EXPECT_EQ(back.depth, c.bits);
        EXPECT_TRUE(back.indices == std::vector<uint8_t>(p.data.begin(), p.data.end()));
        ASSERT_EQ(back.palette.size(), p.palette.size());
        for (size_t i = 0; i < p.palette.size(); ++i) EXPECT_EQ(back.palette[i].r, p.palette[i].rgbRed);
      } else {
        ASSERT_EQ(back.colours.size(), p.data.size() / 3);
        bool same = true;
        for (size_t i = 0; i < back.colours.size(); ++i)
          same =
              same && back.colours[i] == tooltest::Rgb{p.data[3 * i], p.data[3 * i + 1], p.data[3 * i + 2]};
        EXPECT_TRUE(same) << "the colours differ";
      }
    }
  }
}

// An RGB picture of `n` colours in runs of four, each of them somewhere; black, the first colour,
// opens it with a run.
kavlib1::Pixels FewColours(int n) {
  kavlib1::Pixels p;
  p.width = 100;
  p.height = 40;
  p.bits = 24;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int k = (x / 4 + y * 11) % n;
      p.data.push_back(static_cast<uint8_t>(k * 97));
      p.data.push_back(static_cast<uint8_t>(k >> 8 ? 255 : 0));
      p.data.push_back(static_cast<uint8_t>(k));
    }
  }
  return p;
}

TEST(PngEncoderTest, RgbPicturesOfAtMost256ColoursAreWrittenAsPalettePicturesOfTheSamePixels) {
  const struct {
    int colours;
    bool indexed;
    int depth;
  } cases[] = {{2, true, 1}, {3, true, 2}, {16, true, 4}, {17, true, 8}, {256, true, 8}, {257, false, 8}};
  kavtest::TempDir dir;
  for (const auto& c : cases) {
    const kavlib1::Pixels p = FewColours(c.colours);
    for (kavlib1::PngLevel level : {kavlib1::PngLevel::kFastest, kavlib1::PngLevel::kDefault}) {
      SCOPED_TRACE(std::to_string(c.colours) + " colours, level " + std::to_string(static_cast<int>(level)));
      std::string error;
      kavlib1::ByteVector png = kavlib1::EncodePng(p, &error, level);
      ASSERT_FALSE(png.empty()) << error;
      Picture back = Decode(png, (dir.path() / "out.png").string());
      EXPECT_EQ(back.indexed, c.indexed);
      EXPECT_EQ(back.depth, c.depth);
      ASSERT_EQ(back.colours.size(), p.data.size() / 3);
      size_t differ = 0;
      for (size_t i = 0; i < back.colours.size(); ++i)
        differ += !(back.colours[i] == tooltest::Rgb{p.data[3 * i], p.data[3 * i + 1], p.data[3 * i + 2]});
      EXPECT_EQ(differ, 0u) << "pixels whose colour differs";
    }
  }
}

// A drawing-like RGB picture of `colours` greys: bands of `run` rows alike, each row a ramp of the
// greys from left to right (so they first appear in order, and neighbouring indices are
// neighbouring greys, which filters help), shifted by one grey at each band.
// With a `channel` (0, 1 or 2 for red, green or blue) the colours differ in that channel alone, and
// the steps between them move a pixel to the right at each row, so that they fall at every place
// (the end of a row among them).
kavlib1::Pixels Drawn(int width, int height, int colours, int run, int channel = -1) {
  kavlib1::Pixels p;
  p.width = width;
  p.height = height;
  p.bits = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (channel < 0) {
        const auto grey = static_cast<uint8_t>((x * colours / width + y / run) % colours * (255 / colours));
        p.data.insert(p.data.end(), {grey, grey, static_cast<uint8_t>(255 - grey)});
      } else {
        uint8_t rgb[3] = {0x40, 0x40, 0x40};
        rgb[channel] =
            static_cast<uint8_t>(((x + y) * colours / width + y / run) % colours * (255 / colours));
        p.data.insert(p.data.end(), rgb, rgb + 3);
      }
    }
  }
  return p;
}

// Such pictures are indexed in the buffer of filtered rows and packed or filtered in place there: at
// every level and size (one pixel wide, one row high, rows alike, rows filtered above, in and below
// the trial's band of rows, colours that differ in one channel) the file gives back the same
// pixels, and is the file of the same indices.
TEST(PngEncoderTest, DrawnPicturesGiveBackTheirPixelsAtEveryLevelAndSize) {
  const struct {
    const char* name;
    int width, height, colours, run, channel = -1;
  } cases[] = {
      {"256 greys, filtered rows, tall", 300, 700, 256, 3},
      {"16 reds", 301, 40, 16, 5, 0},
      {"16 greens", 301, 40, 16, 5, 1},
      {"40 blues", 130, 140, 40, 1, 2},
      {"200 greys, every row different", 257, 400, 200, 1},
      {"16 greys, rows alike", 301, 90, 16, 7},
      {"3 greys, one pixel wide", 1, 50, 3, 2},
      {"2 greys, one row", 77, 1, 2, 1},
      {"one colour", 40, 30, 1, 1},
  };
  kavtest::TempDir dir;
  for (const auto& c : cases) {
    const kavlib1::Pixels p = Drawn(c.width, c.height, c.colours, c.run, c.channel);
    for (kavlib1::PngLevel level :
         {kavlib1::PngLevel::kFastest, kavlib1::PngLevel::kDefault, kavlib1::PngLevel::kSmallest}) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(static_cast<int>(level)));
      std::string error;
      kavlib1::ByteVector png = kavlib1::EncodePng(p, &error, level);
      ASSERT_FALSE(png.empty()) << error;
      Picture back = Decode(png, (dir.path() / "out.png").string());
      ASSERT_EQ(back.width, c.width);
      ASSERT_EQ(back.height, c.height);
      EXPECT_TRUE(back.indexed);
      ASSERT_EQ(back.colours.size(), p.data.size() / 3);
      size_t differ = 0;
      for (size_t i = 0; i < back.colours.size(); ++i)
        differ += !(back.colours[i] == tooltest::Rgb{p.data[3 * i], p.data[3 * i + 1], p.data[3 * i + 2]});
      EXPECT_EQ(differ, 0u) << "pixels whose colour differs";
      // The same file as the picture of those indices and colours, filtered from separate rows.
      kavlib1::Pixels indices;
      indices.width = c.width;
      indices.height = c.height;
      indices.indexed = true;
      indices.bits = back.depth;
      indices.data.assign(back.indices.begin(), back.indices.end());
      for (const tooltest::Rgb& colour : back.palette)
        indices.palette.push_back({colour.b, colour.g, colour.r, 0});
      EXPECT_TRUE(kavlib1::EncodePng(indices, &error, level) == png);
    }
  }
}

// A packed DIB of `bits` bits (1, 4, 8 with a 256-grey table in a scrambled order, 16 or 24),
// bottom-up or (a negative height) top-down, its bytes noise, or runs of a few values (`colours`);
// with `alike`, rows in groups of that many alike, each group shifted from the one before.
kavlib1::GlobalBlock Dib(int width, int height, int bits, int colours, int alike = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  const int entries = bits <= 8 ? 1 << bits : 0;
  kavlib1::ByteVector bytes(sizeof h);
  std::memcpy(bytes.data(), &h, sizeof h);
  for (int i = 0; i < entries; ++i) {
    const auto grey = static_cast<uint8_t>((i * 167 + 13) % entries * 255 / (entries - 1));
    bytes.insert(bytes.end(), {grey, grey, static_cast<uint8_t>(255 - grey), 0});
  }
  const size_t row = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
  const size_t rows = static_cast<size_t>(std::abs(height));
  uint32_t seed = 777;
  for (size_t i = 0; i < row * rows; ++i) {
    seed = seed * 1103515245u + 12345u;
    const size_t k = alike ? i % row / 6 + i / row / static_cast<size_t>(alike) : i / 6;
    bytes.push_back(static_cast<uint8_t>(colours ? k % static_cast<size_t>(colours) * 40 : seed >> 16));
  }
  return kavlib1::BlockFromBytes(bytes);
}

// A DIB is written from its own rows, converted as they are filtered (or, for a layout the platform
// decodes, from its decoded pixels): the file is the one its decoded pixels give.
TEST(PngEncoderTest, ADibGivesTheFileOfItsDecodedPixels) {
  const struct {
    const char* name;
    int width, height, bits, colours, alike = 0;
  } cases[] = {
      {"24-bit photo", 301, 67, 24, 0},
      {"24-bit top-down", 301, -67, 24, 0},
      {"24-bit of few colours", 97, 31, 24, 3},
      {"24-bit of few colours, rows alike in pairs", 37, 20, 24, 3, 2},
      {"8-bit", 257, 30, 8, 0},
      {"4-bit, odd width", 33, 9, 4, 0},
      {"1-bit", 61, 7, 1, 0},
      {"16-bit (decoded)", 20, 5, 16, 0},
  };
  for (const auto& c : cases) {
    kavlib1::GlobalBlock dib = Dib(c.width, c.height, c.bits, c.colours, c.alike);
    kavlib1::Pixels decoded;
    std::string error;
    ASSERT_TRUE(kavlib1::DecodeDib(dib.get(), &decoded, &error)) << c.name << ": " << error;
    for (kavlib1::PngLevel level : {kavlib1::PngLevel::kFastest, kavlib1::PngLevel::kDefault}) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(static_cast<int>(level)));
      const kavlib1::ByteVector from_dib = kavlib1::EncodePng(dib.get(), &error, level);
      ASSERT_FALSE(from_dib.empty()) << error;
      EXPECT_EQ(from_dib, kavlib1::EncodePng(decoded, &error, level));
    }
  }
  EXPECT_EQ(GlobalFlags(Dib(4, 4, 24, 0).get()) & GMEM_LOCKCOUNT, 0u);
}

TEST(PngEncoderTest, TheSmallestLevelIsSmallerThanTheFastest) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "palette" : "rgb");
    const kavlib1::Pixels p = Photo(400, 300, indexed, 8, true);
    std::string error;
    const size_t fastest = kavlib1::EncodePng(p, &error, kavlib1::PngLevel::kFastest).size();
    const size_t fallback = kavlib1::EncodePng(p, &error).size();
    const size_t smallest = kavlib1::EncodePng(p, &error, kavlib1::PngLevel::kSmallest).size();
    EXPECT_LT(smallest, fastest);
    EXPECT_LE(fallback, fastest);
    EXPECT_GT(smallest, 0u);
  }
}

// A palette picture of more than 3 MiB of rows is compressed in bands when there are workers: the
// same file with any number of them from two, and with one the rows compressed whole as ever; every
// file of the same pixels.
TEST(PngEncoderTest, ALargePicturesRowsInBandsGiveTheSameFileWithAnyNumberOfWorkers) {
  kavtest::TempDir dir;
  const kavlib1::Pixels p = Photo(2113, 2001, true, 8, false);
  for (kavlib1::PngLevel level : {kavlib1::PngLevel::kFastest, kavlib1::PngLevel::kDefault}) {
    SCOPED_TRACE("level " + std::to_string(static_cast<int>(level)));
    kavlib1::ByteVector banded, whole;
    for (unsigned workers : {1u, 2u, 8u}) {
      SCOPED_TRACE("workers " + std::to_string(workers));
      KavSetWorkerThreads(workers);
      std::string error;
      const kavlib1::ByteVector png = kavlib1::EncodePng(p, &error, level);
      ASSERT_FALSE(png.empty()) << error;
      const Picture back = Decode(png, (dir.path() / "big.png").string());
      ASSERT_EQ(back.width, p.width);
      ASSERT_EQ(back.height, p.height);
      EXPECT_TRUE(back.indices == std::vector<uint8_t>(p.data.begin(), p.data.end()));
      if (workers == 1) {
        whole = png;
      } else if (banded.empty()) {
        banded = png;
        EXPECT_TRUE(banded != whole) << "two workers did not take the bands";
      } else {
        EXPECT_TRUE(png == banded) << "the file depends on the number of workers";
      }
    }
  }
  KavSetWorkerThreads(0);
}

TEST(PngEncoderTest, PixelsThatDoNotMatchTheirSizeAreRefused) {
  kavlib1::Pixels p = Photo(10, 10, false, 24, false);
  p.data.pop_back();
  std::string error;
  EXPECT_TRUE(kavlib1::EncodePng(p, &error).empty());
  EXPECT_EQ(error, "it has no pixels to write");
  kavlib1::Pixels q = Photo(10, 10, true, 8, true);
  q.bits = 3;
  EXPECT_TRUE(kavlib1::EncodePng(q, &error, kavlib1::PngLevel::kFastest).empty());
}

}  // namespace

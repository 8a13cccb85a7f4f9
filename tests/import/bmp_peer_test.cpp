// READDIB against other programs: real bitmap files of the corpus, and files that netpbm and
// ImageMagick write here in every layout the reader covers, decode to the pixels those programs
// read from them.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/dib_pixels.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using kavtest::PlatformTest;
using kavtest::RgbImage;

using kavtest::HaveImageMagick;
using kavtest::kImageMagick;
using kavtest::ShellQuoted;

class BmpPeerTest : public PlatformTest {
 protected:
  // The pixels READDIB gives for a file, or an image with the reason it gave none.
  RgbImage ReadDibPixels(const std::string& path, DWORD* compression = nullptr) {
    HGLOBAL dib = 0;
    if (!READDIB(0, path.c_str(), "peer.bmp", &dib)) {
      RgbImage none;
      none.error = "READDIB refused it";
      return none;
    }
    std::vector<uint8_t> block = kavtest::BlockBytes(dib);
    GlobalFree(dib);
    if (compression) std::memcpy(compression, &block[16], 4);
    return kavtest::DibPixels(block);
  }

  // The pixels ImageMagick reads from a file.
  RgbImage PeerPixels(const std::string& path) {
    std::string out = (dir_.path() / "peer.ppm").string();
    if (!kavtest::Run(std::string(kImageMagick) + " " + ShellQuoted(path) +
                      " -depth 8 ppm:" + ShellQuoted(out) + " 2>/dev/null")) {
      RgbImage none;
      none.error = "the peer cannot read it";
      return none;
    }
    return kavtest::ReadPnm(out);
  }
};

uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_F(BmpPeerTest, CorpusFilesDecodeAsImageMagickDecodesThem) {
  std::vector<std::string> files = kavtest::CorpusFolder("bmp");
  KAV_SKIP_UNLESS_CORPUS(files.empty() ? std::string() : files.front());
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (" << kImageMagick << ") is not installed";
  // Files with the headers the reader takes that it still refuses: a negative width, rows or bits
  // beyond the block ceiling, a compressed top-down picture. Bit-field files with other masks than
  // plain rows have are refused too (below).
  const std::set<std::string> refused = {"bmpsuite-b-badwidth.bmp", "bmpsuite-b-reallybig.bmp",
                                         "bmpsuite-b-badbitssize.bmp", "bmpsuite-b-rletopdown.bmp",
                                         "pillow-l2rgb_read.bmp"};
  int compared = 0;
  for (const std::string& path : files) {
    std::string name = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(14 + 40 + 12, 0);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    size_t at = head[0] == 'B' && head[1] == 'M' ? 14 : 0;
    uint32_t header_size = Le32At(head, at);
    bool known_header = header_size == 12 || header_size == 40;
    // Bit-field files are read only with the masks plain rows have anyway.
    if (header_size == 40 && Le32At(head, at + 16) == BI_BITFIELDS) {
      uint16_t bits = static_cast<uint16_t>(head[at + 14] | head[at + 15] << 8);
      uint32_t r = Le32At(head, at + 40), g = Le32At(head, at + 44), b = Le32At(head, at + 48);
      known_header = (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) ||
                     (bits == 32 && r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF);
    }

    RgbImage ours = ReadDibPixels(path);
    if (ours.error == "READDIB refused it") {
      EXPECT_TRUE(!known_header || refused.count(name)) << name << " is refused";
      continue;
    }
    EXPECT_TRUE(known_header && !refused.count(name)) << name << " is read";
    if (!ours.error.empty()) continue;  // compressed or of a bit count that no DIB has: kept as it is
    RgbImage peer = PeerPixels(path);
    if (!peer.error.empty()) continue;
    EXPECT_EQ(kavtest::FirstDifference(ours, peer), "") << name;
    ++compared;
  }
  EXPECT_GE(compared, 30) << "too few files of the corpus were compared";
}

TEST_F(BmpPeerTest, FilesThatNetpbmAndImageMagickWriteDecodeAsTheyReadThem) {
  bool netpbm = kavtest::HaveProgram("ppmtobmp");
  bool magick = HaveImageMagick();
  if (!netpbm && !magick) GTEST_SKIP() << "neither netpbm (ppmtobmp) nor ImageMagick is installed";
  if (!netpbm) std::cout << "netpbm (ppmtobmp) is not installed: its files are not compared\n";
  if (!magick) std::cout << "ImageMagick is not installed: its files are not compared\n";
  struct Writer {
    bool netpbm;
    const char* options;  // netpbm: ppmtobmp options; ImageMagick: options and the output format
    int colors;
    uint32_t header_size;
    WORD bits;
  } writers[] = {
      {true, "-windows -bpp 1", 2, 40, 1},
      {true, "-windows -bpp 4", 16, 40, 4},
      {true, "-windows -bpp 8", 200, 40, 8},
      {true, "-windows -bpp 24", 0, 40, 24},
      {true, "-os2 -bpp 1", 2, 12, 1},
      {true, "-os2 -bpp 4", 16, 12, 4},
      {true, "-os2 -bpp 8", 200, 12, 8},
      {true, "-os2 -bpp 24", 0, 12, 24},
      {false, "-type Palette -compress none BMP3", 2, 40, 1},
      {false, "-type Palette -compress none BMP3", 16, 40, 4},
      {false, "-type Palette -compress none BMP3", 200, 40, 8},
      {false, "-type TrueColor BMP3", 0, 40, 24},
      {false, "-type Palette BMP2", 2, 12, 1},
      {false, "-type Palette BMP2", 16, 12, 4},
      {false, "-type Palette BMP2", 200, 12, 8},
      {false, "-type TrueColor BMP2", 0, 12, 24},
  };
  const std::pair<int, int> sizes[] = {{37, 23}, {301, 211}, {1, 1}};
  std::string source = (dir_.path() / "source.ppm").string();
  std::string bmp = (dir_.path() / "made.bmp").string();
  for (const Writer& w : writers) {
    if (w.netpbm ? !netpbm : !magick) continue;
    for (auto [width, height] : sizes) {
      std::string what = std::string(w.netpbm ? "ppmtobmp " : "ImageMagick ") + w.options + " " +
                         std::to_string(width) + "x" + std::to_string(height);
      ASSERT_TRUE(kavtest::WritePpm(source, kavtest::Pattern(width, height, w.colors)));
      std::string command = w.netpbm ? std::string("ppmtobmp ") + w.options + " " + ShellQuoted(source) +
                                           " > " + ShellQuoted(bmp)
                                     : std::string(kImageMagick) + " " + ShellQuoted(source) + " " +
                                           w.options + ":" + ShellQuoted(bmp);
      ASSERT_TRUE(kavtest::Run(command + " 2>/dev/null")) << what;

      // The file is of the layout asked for, so that each layout is covered.
      std::ifstream in(bmp, std::ios::binary);
      std::vector<uint8_t> head(30, 0);
      in.read(reinterpret_cast<char*>(head.data()), 30);
      ASSERT_EQ(Le32At(head, 14), w.header_size) << what;
      if (width > 1) {
        EXPECT_EQ(head[w.header_size == 12 ? 24 : 28], w.bits) << what;
      }

      RgbImage ours = ReadDibPixels(bmp);
      RgbImage want = magick ? PeerPixels(bmp) : kavtest::ReadPnm(source);
      EXPECT_EQ(kavtest::FirstDifference(ours, want), "") << what;
    }
  }
}

}  // namespace

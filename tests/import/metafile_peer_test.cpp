// Real metafiles made by other programs: the corpus, and placeable files LibreOffice makes here.
// The extents are checked against the bounding box that libwmf's wmf2svg reports for the same file.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "support/fixtures.h"
#include "support/metafile_bytes.h"

namespace {

using kavtest::PlatformTest;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<size_t>(i));
  return v;
}

struct Size {
  long width, height;
};

// The picture size wmf2svg gives a file, unscaled: for a placeable file, the width and height of
// its bounding box in the file's units.
std::optional<Size> WmfSvgSize(const std::string& wmf, const std::filesystem::path& dir) {
  // wmf2svg writes the pictures a metafile holds beside its input: give it a copy in the folder.
  std::string input = (dir / "peer.wmf").string();
  std::string svg = (dir / "peer.svg").string();
  std::filesystem::copy_file(wmf, input, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(svg);
  if (!kavtest::Run("cd '" + dir.string() + "' && wmf2svg --maxwidth=1000000 --maxheight=1000000 -o '" + svg +
                    "' '" + input + "' >/dev/null 2>&1"))
    return std::nullopt;
  std::ifstream in(svg);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("<svg width=\"([0-9]+)\" height=\"([0-9]+)\"")))
    return std::nullopt;
  return Size{std::stol(m[1]), std::stol(m[2])};
}

// What READWMF must give for a file: the metafile's bytes, and for a placeable file the extents.
struct Expected {
  bool placeable = false;
  std::vector<uint8_t> bytes;
  WORD inch = 0;
};

Expected ExpectedOf(const std::vector<uint8_t>& file) {
  Expected e;
  e.placeable = file.size() >= 22 && Le(file, 0, 4) == 0x9AC6CDD7;
  size_t start = e.placeable ? 22 : 0;
  if (e.placeable) e.inch = static_cast<WORD>(Le(file, 14, 2));
  size_t length = static_cast<size_t>(Le(file, start + 6, 4)) * 2;
  e.bytes.assign(file.begin() + static_cast<long>(start),
                 file.begin() + static_cast<long>(std::min(file.size(), start + length)));
  e.bytes.resize(length, 0);  // a placeable file that ends early reads as zeros
  return e;
}

class MetafilePeerTest : public PlatformTest {
 protected:
  // Reads a file and checks what READWMF gives against its bytes and, where wmf2svg reads it,
  // against the peer's bounding box.
  void Check(const std::string& path, bool have_peer) {
    SCOPED_TRACE(path);
    presenter_.clear();
    Expected expected = ExpectedOf(FileBytes(path));
    HGLOBAL result = 0;
    ASSERT_EQ(READWMF(0, path.c_str(), path.c_str(), &result), 1);
    EXPECT_TRUE(presenter_.boxes().empty());
    METAFILEPICT picture;
    std::vector<uint8_t> record = kavtest::BlockBytes(result);
    ASSERT_EQ(record.size(), sizeof picture);
    std::memcpy(&picture, record.data(), sizeof picture);
    EXPECT_EQ(kavtest::MetafileBytes(picture.hMF), expected.bytes);
    DeleteMetaFile(picture.hMF);
    GlobalFree(result);

    if (!expected.placeable) {
      EXPECT_EQ(picture.mm, MM_TEXT);
      EXPECT_EQ(picture.xExt, GetSystemMetrics(SM_CXSCREEN));
      return;
    }
    EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
    std::optional<Size> size = have_peer ? WmfSvgSize(path, dir_.path()) : std::nullopt;
    if (!size) return;  // the peer cannot read this one
    ++compared_;
    auto hundredths = [&](long units) {
      return static_cast<int16_t>(
          static_cast<uint32_t>(std::fabs(static_cast<double>(units) / expected.inch * 2540.0)));
    };
    EXPECT_EQ(picture.xExt, hundredths(size->width));
    EXPECT_EQ(picture.yExt, hundredths(size->height));
  }

  int compared_ = 0;
};

TEST_F(MetafilePeerTest, TheCorpusMetafilesLoad) {
  std::vector<std::string> files = kavtest::CorpusFolder("wmf");
  if (files.empty()) GTEST_SKIP() << "the corpus of real files is not beside the project";
  bool have_peer = kavtest::HaveProgram("wmf2svg");
  for (const std::string& path : files) Check(path, have_peer);
  if (!have_peer) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed: extents not compared";
  EXPECT_GE(compared_, 15);
}

TEST_F(MetafilePeerTest, PlaceableMetafilesMadeByLibreOfficeLoad) {
  if (!kavtest::HaveProgram("soffice")) GTEST_SKIP() << "soffice (libreoffice-draw) is not installed";
  if (!kavtest::HaveProgram("wmf2svg")) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
  const char* const pictures[] = {
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="4in" height="2in" viewBox="0 0 400 200">
           <rect width="400" height="200" fill="#3060c0"/><circle cx="200" cy="100" r="80" fill="#f0c020"/></svg>)",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="30mm" height="80mm" viewBox="0 0 30 80">
           <path d="M0 0 L30 40 L0 80 Z" fill="#208020" stroke="#000" stroke-width="0.5"/></svg>)",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="25cm" height="12cm" viewBox="0 0 250 120">
           <rect x="10" y="10" width="230" height="100" fill="none" stroke="#c00000" stroke-width="2"/>
           <text x="30" y="70" font-size="30">kavlib1</text></svg>)",
  };
  std::string inputs;
  for (size_t i = 0; i < std::size(pictures); ++i) {
    inputs += " '" + dir_.Write("picture" + std::to_string(i) + ".svg", std::string(pictures[i])) + "'";
  }
  std::string profile = "file://" + (dir_.path() / "profile").string();
  ASSERT_TRUE(kavtest::Run("cd '" + dir_.path().string() + "' && soffice -env:UserInstallation=" + profile +
                           " --headless --convert-to wmf --outdir '" + dir_.path().string() + "'" + inputs +
                           " >/dev/null 2>&1"));
  for (size_t i = 0; i < std::size(pictures); ++i) {
    std::string wmf = (dir_.path() / ("picture" + std::to_string(i) + ".wmf")).string();
    ASSERT_TRUE(std::filesystem::exists(wmf)) << wmf;
    ASSERT_TRUE(ExpectedOf(FileBytes(wmf)).placeable) << wmf;
    Check(wmf, true);
  }
  EXPECT_EQ(compared_, 3);
}

}  // namespace

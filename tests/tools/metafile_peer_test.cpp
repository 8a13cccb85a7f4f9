// The corpus metafiles drawn here and by LibreOffice, compared by their inks. LibreOffice puts the
// picture on a page at a size of its own and antialiases it, so both drawings are trimmed to their
// inked bounds, laid on a common grid of cells, and compared cell by cell: a cell is inked when a
// fifth of its pixels are. Skipped without the corpus or LibreOffice; LibreOffice's drawings are
// made once, all in one run, into a cache in the build tree.
//
// The two never agree everywhere: LibreOffice draws text in faces and at places of its own, ignores
// some clipping, fills a shape of the default brush with the background colour and paints no
// regions (FillRgn, PaintRgn and InvertRgn records draw nothing there); the text-heavy files
// (formulas, font tables) agree on 0.68 to 0.90 of their cells, the drawings of shapes on 0.93
// and more. Two plain files agree less: libwmf-test (0.64), whose regions lie at the edge of its
// picture, and libwmf-text (0.61), whose turned texts LibreOffice cuts at the edge of its own. A drawing that loses a
// kind of element (no fills, no text, a wrong window) falls well below both bars: each file must
// agree on 0.6 of its cells, and the files on 0.88 of them on average.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "kavlib1/kavlib1.hpp"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/tool_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCells = 48;
constexpr double kInkedCell = 0.2;

// Where a drawing has ink: pixels clearly darker or more coloured than white.
struct Inks {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  int left = 0, top = 0, right = 0, bottom = 0;  // the inked bounds, right and bottom exclusive
  bool any = false;
};

Inks InksOf(int width, int height, const std::vector<tooltest::Rgb>& colours) {
  Inks s{width, height, std::vector<uint8_t>(colours.size())};
  s.left = width, s.top = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const tooltest::Rgb c =
          colours[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      if (std::min({c.r, c.g, c.b}) >= 224) continue;
      s.ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
      s.left = std::min(s.left, x), s.right = std::max(s.right, x + 1);
      s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y + 1);
      s.any = true;
    }
  }
  return s;
}

// The trimmed inks on kCells x kCells cells: 1 for an inked cell.
std::vector<uint8_t> Cells(const Inks& s) {
  std::vector<uint8_t> cells(kCells * kCells);
  const double cw = double(s.right - s.left) / kCells, ch = double(s.bottom - s.top) / kCells;
  for (int cy = 0; cy < kCells; ++cy) {
    for (int cx = 0; cx < kCells; ++cx) {
      const int x0 = s.left + int(cx * cw), x1 = std::max(x0 + 1, s.left + int((cx + 1) * cw));
      const int y0 = s.top + int(cy * ch), y1 = std::max(y0 + 1, s.top + int((cy + 1) * ch));
      int inked = 0, all = 0;
      for (int y = y0; y < y1 && y < s.bottom; ++y)
        for (int x = x0; x < x1 && x < s.right; ++x, ++all)
          inked += s.ink[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
      cells[static_cast<size_t>(cy * kCells + cx)] = all && inked >= kInkedCell * all;
    }
  }
  return cells;
}

double Agreement(const Inks& a, const Inks& b) {
  const std::vector<uint8_t> ca = Cells(a), cb = Cells(b);
  int same = 0;
  for (size_t i = 0; i < ca.size(); ++i) same += ca[i] == cb[i];
  return double(same) / double(ca.size());
}

fs::path Cache() {
  fs::path dir = fs::path(KAVLIB1_BINARY_DIR) / "libreoffice-wmf";
  fs::create_directories(dir);
  return dir;
}

// LibreOffice's drawings of every file that has none in the cache yet, in one run.
void DrawWithLibreOffice(const std::vector<std::string>& files, const fs::path& cache) {
  std::string command = "libreoffice -env:UserInstallation=file://" + (cache / "profile").string() +
                        " --headless --convert-to png --outdir " + kavtest::ShellQuoted(cache.string());
  bool any = false;
  for (const std::string& f : files) {
    if (fs::exists(cache / (fs::path(f).stem().string() + ".png"))) continue;
    command.append(" ").append(kavtest::ShellQuoted(f));
    any = true;
  }
  if (any) kavtest::Run(command + " >/dev/null 2>&1");
}

TEST(MetafilePeerTest, CorpusMetafilesDrawTheInksLibreOfficeDraws) {
  const std::vector<std::string> files = kavtest::CorpusFolder("wmf");
  if (files.empty()) GTEST_SKIP() << "the corpus of real files is not beside the project";
  if (!kavtest::HaveProgram("libreoffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const fs::path cache = Cache();
  DrawWithLibreOffice(files, cache);
  std::vector<double> agreements;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    tooltest::Picture theirs;
    std::string error;
    if (!tooltest::ReadPng((cache / (fs::path(f).stem().string() + ".png")).string(), &theirs, &error))
      continue;
    kavlib1::Imported im = kavlib1::Import(f, {});
    ASSERT_EQ(im.kind, kavlib1::Kind::kMetafilePicture);
    kavlib1::Pixels pixels;
    kavlib1::DrawOptions options;
    options.max_side = 800;
    ASSERT_TRUE(kavlib1::DrawMetafile(im.picture, 0, 0, options, &pixels, &error)) << error;
    std::vector<tooltest::Rgb> ours(pixels.data.size() / 3);
    for (size_t i = 0; i < ours.size(); ++i)
      ours[i] = {pixels.data[3 * i], pixels.data[3 * i + 1], pixels.data[3 * i + 2]};
    const Inks a = InksOf(pixels.width, pixels.height, ours),
               b = InksOf(theirs.width, theirs.height, theirs.colours);
    if (!b.any) continue;  // LibreOffice drew nothing
    ASSERT_TRUE(a.any) << "nothing drawn";
    const double agreement = Agreement(a, b);
    std::printf("%-40s %5.3f\n", fs::path(f).filename().c_str(), agreement);
    EXPECT_GE(agreement, 0.6);
    agreements.push_back(agreement);
  }
  if (agreements.empty()) GTEST_SKIP() << "LibreOffice drew none of the corpus metafiles";
  double sum = 0;
  for (double a : agreements) sum += a;
  EXPECT_GE(sum / double(agreements.size()), 0.88);
}

}  // namespace

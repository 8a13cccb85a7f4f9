// The lean fontconfig configuration on folders of the test's own: the fonts are links to installed
// faces, so what it finds, and how it falls back, does not depend on what else the machine has.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/gdi/text/font_config.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using kav::platform::text::FaceFile;
using kav::platform::text::FindFace;
using kav::platform::text::LeanConfig;

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

// The installed file of a family, or empty.
std::string Installed(const char* family) {
  Config system(LeanConfig(kav::platform::text::kSystemFontFolders));
  FaceFile file;
  return system && FindFace(system.get(), family, nullptr, false, false, true, &file) ? file.path : "";
}

// The file name fontconfig gives, or "none".
std::string Found(FcConfig* config, const char* family, const char* generic, bool exact) {
  FaceFile file;
  if (!FindFace(config, family, generic, false, false, exact, &file)) return "none";
  return fs::path(file.path).filename().string();
}

class LeanConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
      std::string file = Installed(family);
      if (file.empty()) GTEST_SKIP() << family << " is not installed (fonts-dejavu-core)";
      Link(file);
    }
  }

  void Link(const std::string& file) {
    fs::create_directories(fonts_);
    fs::create_symlink(file, fonts_ / fs::path(file).filename());
  }

  Config Make() const {
    return Config(
        LeanConfig("<dir>" + fonts_.string() + "</dir><cachedir>" + caches_.string() + "</cachedir>"));
  }

  kavtest::TempDir dir_;
  fs::path fonts_ = dir_.path() / "fonts";
  fs::path caches_ = dir_.path() / "caches";
};

TEST_F(LeanConfigTest, MissingFamiliesFallToTheirGenericAndExactNamesDoNot) {
  Config config = Make();  // no cache yet: fontconfig scans the folder
  ASSERT_TRUE(config);
  struct Case {
    const char* family;
    const char* generic;
    bool exact;
    std::string file;
  };
  const Case cases[] = {
      {"Liberation Sans", "sans-serif", false, "DejaVuSans.ttf"},
      {"Liberation Serif", "serif", false, "DejaVuSerif.ttf"},
      {"Liberation Mono", "monospace", false, "DejaVuSansMono.ttf"},
      {"DejaVu Serif", nullptr, true, "DejaVuSerif.ttf"},
      {"dejavu serif", nullptr, true, "DejaVuSerif.ttf"},
      {"Liberation Serif", nullptr, true, "none"},
      {"Garamond", nullptr, true, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Found(config.get(), c.family, c.generic, c.exact), c.file)
        << c.family << (c.exact ? " exactly" : "") << (c.generic ? " or " : "")
        << (c.generic ? c.generic : "");
  }
}

// A folder that changed after its cache was written is read again, and a missing Liberation
// family then falls to its metric twin before the generic family's first choice.
TEST_F(LeanConfigTest, AStaleCacheIsReadAgainAndATwinComesBeforeTheGeneric) {
  std::string twin = Installed("Nimbus Roman");
  if (twin.empty()) GTEST_SKIP() << "Nimbus Roman is not installed (fonts-urw-base35)";
  ASSERT_EQ(Found(Make().get(), "Liberation Serif", "serif", false), "DejaVuSerif.ttf");
  bool cached = false;
  for (const auto& entry : fs::directory_iterator(caches_))
    cached |= entry.path().string().find(".cache-") != std::string::npos;
  EXPECT_TRUE(cached) << "no cache written in " << caches_;

  Link(twin);
  fs::last_write_time(fonts_, fs::last_write_time(fonts_) + std::chrono::seconds(10));
  EXPECT_EQ(Found(Make().get(), "Liberation Serif", "serif", false), fs::path(twin).filename().string());
}

}  // namespace

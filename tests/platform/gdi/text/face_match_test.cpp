// FaceIndex::Match hands fontconfig only the faces that can win; whatever it hands, the face must be the one
// FcFontMatch gives from all of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/text/face_mapping.h"
#include "platform/gdi/text/face_match.h"
#include "platform/gdi/text/font_config.h"
#include "support/fixtures.h"

namespace {

namespace text = kav::platform::text;

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The file, index and family of a match, or "none".
std::string Describe(FcPattern* match) {
  if (!match) return "none";
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  std::string out = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
                        ? std::filesystem::path(reinterpret_cast<char*>(file)).filename().string()
                        : "?";
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
    out.append(":").append(std::to_string(index)).append(":").append(reinterpret_cast<char*>(family));
  FcPatternDestroy(match);
  return out;
}

struct Outcome {
  std::string ours, fontconfigs;
  bool narrowed = false;
};

Outcome Compare(const text::FaceIndex& index, FcPattern* pattern) {
  FcConfig* config = index.Config();
  Outcome outcome;
  std::vector<FcPattern*> faces;
  outcome.narrowed = index.Candidates(pattern, &faces);
  FcResult result = FcResultNoMatch;
  outcome.ours = Describe(index.Match(pattern, &result));
  outcome.fontconfigs = Describe(FcFontMatch(config, pattern, &result));
  return outcome;
}

// A configuration of made-up faces (no rules, no files read), so that each case shows one rule of
// fontconfig's ranking: the faces are added to its application set, which FcFontMatch weighs too.
class MadeUpFaces : public ::testing::Test {
 protected:
  struct Face {
    const char* family;  // null for a face without one
    int variable;        // -1 for a face without the flag
  };

  Config Make(const std::vector<Face>& faces) {
    Config config(FcConfigCreate());
    const std::string caches =
        "<fontconfig><cachedir>" + (dir_.path() / "caches").string() + "</cachedir></fontconfig>";
    const std::string fonts = (dir_.path() / "fonts").string();
    std::filesystem::create_directories(fonts);
    // An empty folder makes the application set, which the faces then join.
    if (!config ||
        !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(caches.c_str()),
                                        FcTrue) ||
        !FcConfigAppFontAddDir(config.get(), reinterpret_cast<const FcChar8*>(fonts.c_str())))
      return nullptr;
    FcFontSet* set = FcConfigGetFonts(config.get(), FcSetApplication);
    if (!set) return nullptr;
    char file = 'a';
    for (const Face& face : faces) {
      FcPattern* p = FcPatternCreate();
      if (face.family) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
      if (face.variable >= 0) FcPatternAddBool(p, FC_VARIABLE, face.variable ? FcTrue : FcFalse);
      const std::string name = std::string(1, file++) + ".ttf";
      FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(name.c_str()));
      FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
      FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
      FcFontSetAdd(set, p);
    }
    return config;
  }

  kavtest::TempDir dir_;
};

TEST_F(MadeUpFaces, TheNarrowedMatchIsFontconfigsOwnOrIsNotTaken) {
  struct Case {
    const char* what;
    std::vector<Face> faces;
    const char* family;
    const char* generic;
    bool narrowed;
    std::string file;
  };
  const Case cases[] = {
      {"the family's face",
       {{"Other Sans", 0}, {"Liberation Sans", 0}},
       "Liberation Sans",
       nullptr,
       true,
       "b.ttf"},
      {"the generic's face",
       {{"Other Sans", 0}, {"Serif", 0}},
       "Liberation Sans",
       "Other Sans",
       true,
       "a.ttf"},
      {"the first of faces alike",
       {{"Liberation Sans", 0}, {"liberation sans", 0}},
       "Liberation Sans",
       nullptr,
       true,
       "a.ttf"},
      // A variable face scores worse on the flag than any face of another family, which wins.
      {"only a variable face",
       {{"Other Sans", 0}, {"Liberation Sans", 1}},
       "Liberation Sans",
       nullptr,
       false,
       "a.ttf"},
      {"a variable face and a plain one",
       {{"Other Sans", 0}, {"Liberation Sans", 1}, {"Liberation Sans", 0}},
       "Liberation Sans",
       nullptr,
       true,
       "c.ttf"},
      {"a face without the flag",
       {{"Other Sans", 0}, {"Liberation Sans", -1}},
       "Liberation Sans",
       nullptr,
       true,
       "b.ttf"},
      // Fontconfig ignores blanks: a face named with others is one of the family's, first here.
      {"the first of faces alike in all but blanks",
       {{"Other Sans", 0}, {"Liberation  Sans", 0}, {"Liberation Sans", 0}},
       "Liberation Sans",
       nullptr,
       true,
       "b.ttf"},
      // ... and where no face surely is (the name differs in more than case), all are weighed.
      {"other blanks",
       {{"Other Sans", 0}, {"Liberation  Sans", 0}},
       "LiberationSans",
       nullptr,
       false,
       "b.ttf"},
      // A face without a family scores as well on it as a face of the family.
      {"a face without a family",
       {{nullptr, 0}, {"Liberation Sans", 0}},
       "Liberation Sans",
       nullptr,
       true,
       "a.ttf"},
      {"no face of the family",
       {{"Other Sans", 0}, {"Serif", 0}},
       "Liberation Sans",
       nullptr,
       false,
       "a.ttf"},
      {"a name beyond ASCII",
       {{"Other Sans", 0}, {"Caf\xC3\xA9 Sans", 0}},
       "CAF\xC3\x89 SANS",
       nullptr,
       false,
       "b.ttf"},
      {"a face's name beyond ASCII",
       {{"Caf\xC3\xA9 Sans", 0}, {"Liberation Sans", 0}},
       "Liberation Sans",
       nullptr,
       true,
       "b.ttf"},
  };
  for (const Case& c : cases) {
    Config config = Make(c.faces);
    ASSERT_TRUE(config) << c.what;
    Pattern pattern(text::FacePattern(config.get(), c.family, c.generic, false, false));
    ASSERT_TRUE(pattern) << c.what;
    Outcome outcome = Compare(text::FaceIndex(config.get()), pattern.get());
    EXPECT_EQ(outcome.ours, outcome.fontconfigs) << c.what;
    EXPECT_EQ(outcome.ours.substr(0, outcome.ours.find(':')), c.file) << c.what;
    EXPECT_EQ(outcome.narrowed, c.narrowed) << c.what;
  }
}

TEST_F(MadeUpFaces, PatternsThatRankOtherThingsFirstWeighEveryFace) {
  Config config = Make({{"Other Sans", 0}, {"Liberation Sans", 0}});
  ASSERT_TRUE(config);
  const auto with = [&](auto add) {
    Pattern pattern(text::FacePattern(config.get(), "Liberation Sans", nullptr, false, false));
    add(pattern.get());
    return Compare(text::FaceIndex(config.get()), pattern.get());
  };
  const Outcome file =
      with([](FcPattern* p) { FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>("a.ttf")); });
  EXPECT_FALSE(file.narrowed);
  EXPECT_EQ(file.ours, file.fontconfigs);
  EXPECT_EQ(file.ours.substr(0, 5), "a.ttf");
  const Outcome foundry =
      with([](FcPattern* p) { FcPatternAddString(p, FC_FOUNDRY, reinterpret_cast<const FcChar8*>("urw")); });
  EXPECT_FALSE(foundry.narrowed);
  EXPECT_EQ(foundry.ours, foundry.fontconfigs);
  const Outcome weak = with([](FcPattern* p) {
    FcPatternDel(p, FC_FAMILY);
    FcValue v{};
    v.type = FcTypeString;
    v.u.s = reinterpret_cast<const FcChar8*>("Liberation Sans");
    FcPatternAddWeak(p, FC_FAMILY, v, FcTrue);
  });
  EXPECT_FALSE(weak.narrowed);
  EXPECT_EQ(weak.ours, weak.fontconfigs);
}

TEST_F(MadeUpFaces, ANameNoFaceCanHaveIsToldWithoutAMatch) {
  struct Case {
    const char* what;
    std::vector<Face> faces;
    const char* name;
    bool may;
  };
  const Case cases[] = {
      {"a face of it", {{"Other Sans", 0}, {"Liberation Sans", 0}}, "Liberation Sans", true},
      {"in other case and blanks", {{"Other Sans", 0}, {"Liberation  Sans", 0}}, "liberationsans", true},
      {"none", {{"Other Sans", 0}, {"Liberation Sans", 0}}, "Garamond", false},
      {"a face without a family", {{"Other Sans", 0}, {nullptr, 0}}, "Garamond", true},
      {"a face's name beyond ASCII", {{"Caf\xC3\xA9 Sans", 0}}, "Garamond", true},
      {"a name beyond ASCII", {{"Other Sans", 0}}, "Caf\xC3\xA9 Sans", true},
  };
  for (const Case& c : cases) {
    Config config = Make(c.faces);
    ASSERT_TRUE(config) << c.what;
    EXPECT_EQ(text::FaceIndex(config.get()).SomeFaceMayBeNamed(c.name), c.may) << c.what;
    // Where none can, fontconfig's match is indeed of another family.
    Pattern pattern(text::FacePattern(config.get(), c.name, nullptr, false, false));
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config.get(), pattern.get(), &result);
    FcChar8* family = nullptr;
    const bool named = match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                       FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(c.name)) == 0;
    if (match) FcPatternDestroy(match);
    if (!c.may) {
      EXPECT_FALSE(named) << c.what;
    }
  }
}

// On the installed faces, with the library's lean configuration and with fontconfig's own: each
// family the face table maps to, each installed family, and names no font has, in every style.
TEST(InstalledFaces, EveryFamilyInEveryStyleGetsFontconfigsFace) {
  std::vector<std::pair<std::string, Config>> configs;
  configs.emplace_back("lean", Config(text::LeanConfig(text::kSystemFontFolders)));
  configs.emplace_back("full", Config(FcInitLoadConfigAndFonts()));
  for (auto& [name, config] : configs) {
    ASSERT_TRUE(config) << name;
    FcFontSet* installed = FcConfigGetFonts(config.get(), FcSetSystem);
    if (!installed || installed->nfont == 0) GTEST_SKIP() << "no fonts installed";

    std::vector<std::pair<std::string, const char*>> asked;
    for (const char* face :
         {"Arial", "Helvetica", "Helv", "MS Sans Serif", "System", "Times New Roman", "Tms Rmn",
          "Courier New", "Courier", "Symbol", "Wingdings", "MT Extra", "Wingdings 2", "Verdana", "Garamond",
          "Univers", "Arial Narrow", "Arial Bold Italic"}) {
      for (uint8_t family : {uint8_t{0x00}, uint8_t{0x10}, uint8_t{0x31}}) {
        text::FaceChoice choice = text::MapFace(face, 32, 0, family);
        if (!choice.own_name.empty()) asked.emplace_back(choice.own_name, nullptr);
        asked.emplace_back(choice.family, choice.generic);
      }
    }
    asked.emplace_back(text::kFallbackFamily, "sans-serif");
    const size_t first_installed = asked.size();
    for (int f = 0; f < installed->nfont; ++f) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(installed->fonts[f], FC_FAMILY, 0, &family) == FcResultMatch)
        asked.emplace_back(reinterpret_cast<char*>(family), nullptr);
    }

    const text::FaceIndex index(config.get());
    int narrowed = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
      const auto& [family, generic] = asked[i];
      for (int style = 0; style < 4; ++style) {
        Pattern pattern(text::FacePattern(config.get(), family, generic, style & 1, style & 2));
        ASSERT_TRUE(pattern);
        Outcome outcome = Compare(index, pattern.get());
        narrowed += i >= first_installed && outcome.narrowed;
        // A name no face can have is never the family of fontconfig's match.
        if (!index.SomeFaceMayBeNamed(family) && !generic && outcome.fontconfigs != "none") {
          const std::string matched = outcome.fontconfigs.substr(outcome.fontconfigs.rfind(':') + 1);
          EXPECT_NE(FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(matched.c_str()),
                                       reinterpret_cast<const FcChar8*>(family.c_str())),
                    0)
              << name << ": " << family;
        }
        EXPECT_EQ(outcome.ours, outcome.fontconfigs) << name << ": " << family << (generic ? ", " : "")
                                                     << (generic ? generic : "") << " style " << style;
      }
    }
    // An installed family is named exactly, so its matches are narrowed (but for families of
    // variable fonts alone).
    EXPECT_GE(narrowed * 10, static_cast<int>(asked.size() - first_installed) * 4 * 9) << name;
  }
}

}  // namespace

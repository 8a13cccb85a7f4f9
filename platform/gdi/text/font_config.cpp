#include "platform/gdi/text/font_config.h"

#include <cstdlib>

namespace kav::platform::text {

const char* const kSystemFontFolders =
    "<dir>/usr/share/fonts</dir>"
    "<dir>/usr/local/share/fonts</dir>"
    "<dir prefix=\"xdg\">fonts</dir>"
    "<dir>~/.fonts</dir>"
    "<cachedir>/var/cache/fontconfig</cachedir>"
    "<cachedir prefix=\"xdg\">fontconfig</cachedir>"
    "<cachedir>~/.fontconfig</cachedir>";

namespace {

// A missing Liberation family falls to its metric twins (Croscore's, then URW's) before the
// generic; the generics prefer the families Debian's rules put first. Bitmap faces are left out,
// as the engine draws outlines only.
constexpr const char* kRules =
    "<selectfont><rejectfont><pattern><patelt name=\"outline\"><bool>false</bool></patelt>"
    "</pattern></rejectfont></selectfont>"
    "<alias><family>Liberation Sans</family>"
    "<accept><family>Arimo</family><family>Nimbus Sans</family></accept></alias>"
    "<alias><family>Liberation Serif</family>"
    "<accept><family>Tinos</family><family>Nimbus Roman</family></accept></alias>"
    "<alias><family>Liberation Mono</family>"
    "<accept><family>Cousine</family><family>Nimbus Mono PS</family></accept></alias>"
    "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
    "<family>Liberation Sans</family><family>Nimbus Sans</family></prefer></alias>"
    "<alias><family>serif</family><prefer><family>DejaVu Serif</family>"
    "<family>Liberation Serif</family><family>Nimbus Roman</family></prefer></alias>"
    "<alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family>"
    "<family>Liberation Mono</family><family>Nimbus Mono PS</family></prefer></alias>";

bool HasFaces(FcConfig* config) {
  FcFontSet* faces = FcConfigGetFonts(config, FcSetSystem);
  return faces && faces->nfont > 0;
}

bool SameFamily(const FcChar8* a, const char* b) {
  return FcStrCmpIgnoreCase(a, reinterpret_cast<const FcChar8*>(b)) == 0;
}

}  // namespace

FcConfig* LeanConfig(const std::string& folders) {
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  std::string text = "<?xml version=\"1.0\"?><fontconfig>" + folders + kRules + "</fontconfig>";
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

FcConfig* ProcessConfig(bool* lean_chosen) {
  if (lean_chosen) *lean_chosen = false;
  if (!std::getenv("FONTCONFIG_FILE") && !std::getenv("FONTCONFIG_PATH")) {
    FcConfig* lean = LeanConfig(kSystemFontFolders);
    if (lean && HasFaces(lean)) {
      if (lean_chosen) *lean_chosen = true;
      return lean;
    }
    // Fonts elsewhere than Debian's folders: the system's own configuration knows where.
    if (lean) FcConfigDestroy(lean);
  }
  return FcInitLoadConfigAndFonts();
}

FcPattern* FacePattern(FcConfig* config, const std::string& family, const char* generic, bool bold,
                       bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (generic) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

bool FindFace(FcConfig* config, const std::string& family, const char* generic, bool bold, bool italic,
              bool exact, FaceFile* found) {
  return config && FindFace(FaceIndex(config), family, generic, bold, italic, exact, found);
}

bool FindFace(const FaceIndex& index, const std::string& family, const char* generic, bool bold, bool italic,
              bool exact, FaceFile* found) {
  FcConfig* config = index.Config();
  if (!config || family.empty()) return false;
  FcPattern* pattern = FacePattern(config, family, generic, bold, italic);
  if (!pattern) return false;
  FcResult result = FcResultNoMatch;
  FcPattern* match = index.Match(pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;

  FcChar8* file = nullptr;
  FcChar8* matched_family = nullptr;
  bool family_ok = !exact || (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
                              SameFamily(matched_family, family.c_str()));
  bool ok = family_ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    found->path = reinterpret_cast<const char*>(file);
    found->index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace kav::platform::text

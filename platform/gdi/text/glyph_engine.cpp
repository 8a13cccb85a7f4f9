#include "platform/gdi/text/glyph_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/gdi/text/font_config.h"
#include "platform/gdi/text/glyph_raster.h"

namespace kav::platform::text {
namespace {

// A glyph cache grows with every size and angle a picture uses; past this it starts again.
constexpr size_t kGlyphCacheBytes = 64u << 20;
// Synthetic italics lean by this much of the height, as Windows slanted upright faces.
constexpr double kObliqueShear = 0.2;
// The default font when a LOGFONT asks for height 0: the cell of the system font at 96 dpi.
constexpr double kDefaultCellHeight = 16;

struct GlyphKey {
  int face;
  int32_t em_x;
  int32_t em_y;
  int angle;
  uint8_t synthetic;  // bit 0 emboldened, bit 1 slanted
  uint32_t index;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  // Three words multiplied by odd constants and folded: a few instructions for each of the two
  // lookups of every character drawn.
  size_t operator()(const GlyphKey& k) const {
    const uint64_t glyph = static_cast<uint64_t>(static_cast<uint32_t>(k.face)) << 32 | k.index;
    const uint64_t size =
        static_cast<uint64_t>(static_cast<uint32_t>(k.em_x)) << 32 | static_cast<uint32_t>(k.em_y);
    const uint64_t turn = static_cast<uint64_t>(static_cast<uint32_t>(k.angle)) << 8 | k.synthetic;
    const uint64_t h =
        glyph * 0x9E3779B97F4A7C15ull ^ size * 0xC2B2AE3D27D4EB4Full ^ turn * 0x165667B19E3779F9ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct MatchedFace {
  int id = -1;
  bool embolden = false;
  bool oblique = false;
};

// The weights of the lowercase letters and the space, in thousandths, by which the OS/2 tables of
// Windows 3.1's faces averaged their widths. Later tables average every glyph a face has, which
// for faces of many scripts (Liberation's) is far wider than the faces they stand in for.
constexpr std::pair<char, int> kWidthWeights[] = {
    {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
    {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
    {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166}};

// A face's average character width in font units, as GDI measures lfWidth against: the weighted
// one where the face has all those characters, else its OS/2 table's, else half its em.
double AverageWidth(FT_Face face) {
  double weighted = 0;
  for (const auto& [ch, weight] : kWidthWeights) {
    FT_Fixed advance = 0;
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
    if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0 || advance <= 0) {
      weighted = 0;
      break;
    }
    weighted += static_cast<double>(advance) * weight / 1000.0;
  }
  if (weighted > 0) return weighted;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) return os2->xAvgCharWidth;
  return face->units_per_EM ? face->units_per_EM / 2.0 : 1024;
}

class Engine {
 public:
  static Engine& Get() {
    static Engine engine;
    return engine;
  }

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The face for a family, looked up once per family, weight and slant. With `exact`, a family
  // fontconfig does not have gives none instead of its nearest substitute.
  MatchedFace Match(const std::string& family, const char* generic, bool bold, bool italic, bool exact) {
    auto key = std::make_tuple(family, generic ? generic : "", bold, italic, exact);
    auto found = matches_.find(key);
    if (found != matches_.end()) return found->second;
    MatchedFace matched = Lookup(family, generic, bold, italic, exact);
    matches_.emplace(std::move(key), matched);
    return matched;
  }

  FT_Face FaceAt(int id) { return id >= 0 && static_cast<size_t>(id) < faces_.size() ? faces_[id] : nullptr; }

  // The face's average width (see AverageWidth), measured once.
  double AverageWidthOf(int id) {
    FT_Face face = FaceAt(id);
    if (!face) return 1024;
    double& width = average_widths_[static_cast<size_t>(id)];
    if (width <= 0) width = AverageWidth(face);
    return width;
  }

  bool SetSize(int id, int32_t em_x, int32_t em_y) {
    FT_Face face = FaceAt(id);
    if (!face) return false;
    auto& current = sizes_[static_cast<size_t>(id)];
    if (current.first == em_x && current.second == em_y) return true;
    if (FT_Set_Char_Size(face, em_x, em_y, 72, 72) != 0) {
      current = {0, 0};
      return false;
    }
    current = {em_x, em_y};
    return true;
  }

  int Advance(const GlyphKey& key) {
    GlyphKey k = key;
    k.angle = 0;
    auto found = advances_.find(k);
    if (found != advances_.end()) return found->second;
    int advance = 0;
    FT_Face face = FaceAt(k.face);
    if (face && SetSize(k.face, k.em_x, k.em_y)) {
      FT_Set_Transform(face, nullptr, nullptr);
      if (FT_Load_Glyph(face, k.index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0) {
        advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        if (k.synthetic & 1) advance += static_cast<int>((EmboldenStrength(k.em_y) + 32) >> 6);
        // Upright text draws the glyph just loaded: its picture now costs no second load.
        if (key.angle == 0 && !(k.synthetic & 2) && !bitmaps_.contains(k)) Store(k, RenderLoaded(face, k));
      }
    }
    advances_.emplace(k, advance);
    return advance;
  }

  const GlyphBitmap* Bitmap(const GlyphKey& key) {
    auto found = bitmaps_.find(key);
    if (found != bitmaps_.end()) return &found->second;
    return Store(key, Render(key));
  }

 private:
  // Made on the first text a process draws, so pictures without text never start fontconfig.
  Engine() {
    library_ok_ = FT_Init_FreeType(&library_) == 0;
    config_ = ProcessConfig(&lean_);
    if (config_) index_ = std::make_unique<FaceIndex>(config_);
  }
  ~Engine() {
    for (FT_Face face : faces_) FT_Done_Face(face);
    if (library_ok_) FT_Done_FreeType(library_);
    // Fontconfig's configuration and caches go with the process's other objects, not leaked.
    index_.reset();
    if (config_) FcConfigDestroy(config_);
    FcFini();
  }

  static FT_Pos EmboldenStrength(int32_t em_y) { return std::max<FT_Pos>(64, em_y / 24); }

  MatchedFace Lookup(const std::string& family, const char* generic, bool bold, bool italic, bool exact) {
    MatchedFace matched;
    // A name no installed face has: a match would only find another family. Under the lean
    // configuration, whose rules rename no face, the match's family is its face's own.
    if (!index_ || (exact && lean_ && !index_->SomeFaceMayBeNamed(family))) return matched;
    FaceFile file;
    if (!library_ok_ || !FindFace(*index_, family, generic, bold, italic, exact, &file)) return matched;
    matched.id = OpenFace(file.path.c_str(), file.index);
    // The face's own style, not the match's: fontconfig reports the style asked for when it would
    // make it up itself.
    if (FT_Face face = FaceAt(matched.id)) {
      matched.embolden = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
      matched.oblique = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    }
    return matched;
  }

  int OpenFace(const char* file, int index) {
    auto key = std::make_pair(std::string(file), index);
    auto found = face_ids_.find(key);
    if (found != face_ids_.end()) return found->second;
    FT_Face face = nullptr;
    int id = -1;
    if (FT_New_Face(library_, file, index, &face) == 0) {
      if (FT_IS_SCALABLE(face)) {
        id = static_cast<int>(faces_.size());
        faces_.push_back(face);
        sizes_.emplace_back(0, 0);
        average_widths_.push_back(0);
      } else {
        FT_Done_Face(face);
      }
    }
    face_ids_.emplace(std::move(key), id);
    return id;
  }

  const GlyphBitmap* Store(const GlyphKey& key, GlyphBitmap bitmap) {
    if (bitmap_bytes_ > kGlyphCacheBytes) {
      bitmaps_.clear();
      bitmap_bytes_ = 0;
    }
    bitmap_bytes_ += bitmap.bits.size() + sizeof(GlyphBitmap);
    return &bitmaps_.emplace(key, std::move(bitmap)).first->second;
  }

  GlyphBitmap Render(const GlyphKey& key) {
    GlyphBitmap out;
    FT_Face face = FaceAt(key.face);
    if (!face || !SetSize(key.face, key.em_x, key.em_y)) return out;
    double radians = key.angle * M_PI / 1800.0;
    double c = std::cos(radians), s = std::sin(radians);
    double shear = key.synthetic & 2 ? kObliqueShear : 0;
    bool transformed = key.angle != 0 || shear != 0;
    if (transformed) {
      // Rotation after the slant, in the glyph's y-up space: x' = c x + (c k - s) y, y' = s x + (s k + c) y.
      FT_Matrix m;
      m.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
      m.xy = static_cast<FT_Fixed>(std::lround((c * shear - s) * 65536));
      m.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
      m.yy = static_cast<FT_Fixed>(std::lround((s * shear + c) * 65536));
      FT_Set_Transform(face, &m, nullptr);
    } else {
      FT_Set_Transform(face, nullptr, nullptr);
    }
    if (FT_Load_Glyph(face, key.index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0)
      out = RenderLoaded(face, key);
    if (transformed) FT_Set_Transform(face, nullptr, nullptr);
    return out;
  }

  // The picture of the glyph in the face's slot, emboldened as the key says.
  GlyphBitmap RenderLoaded(FT_Face face, const GlyphKey& key) {
    return RenderLoadedGlyph(library_, face->glyph, key.synthetic & 1 ? EmboldenStrength(key.em_y) : 0);
  }

  bool library_ok_ = false;
  FT_Library library_ = nullptr;
  FcConfig* config_ = nullptr;
  bool lean_ = false;
  std::unique_ptr<FaceIndex> index_;
  std::vector<FT_Face> faces_;
  std::vector<std::pair<int32_t, int32_t>> sizes_;
  std::vector<double> average_widths_;
  std::map<std::pair<std::string, int>, int> face_ids_;
  std::map<std::tuple<std::string, std::string, bool, bool, bool>, MatchedFace> matches_;
  std::unordered_map<GlyphKey, int, GlyphKeyHash> advances_;
  std::unordered_map<GlyphKey, GlyphBitmap, GlyphKeyHash> bitmaps_;
  size_t bitmap_bytes_ = 0;
};

int32_t ToFixed26(double pixels, double max_em) {
  double clamped = std::clamp(std::round(pixels), 1.0, std::max(1.0, std::floor(max_em)));
  return static_cast<int32_t>(clamped) * 64;
}

}  // namespace

namespace {

constexpr size_t kOpenedFonts = 16;

bool SameRequest(const FontRequest& a, const FontRequest& b) {
  const auto bits = [](double d) { return std::bit_cast<uint64_t>(d); };
  return a.face.own_name == b.face.own_name && a.face.family == b.face.family &&
         a.face.generic == b.face.generic && a.face.table == b.face.table && a.face.bold == b.face.bold &&
         a.face.italic == b.face.italic && a.bold == b.bold && a.italic == b.italic &&
         bits(a.height) == bits(b.height) && bits(a.width) == bits(b.width) && a.escapement == b.escapement &&
         bits(a.max_em) == bits(b.max_em);
}

}  // namespace

bool ScaledFont::Open(const FontRequest& request) {
  // A drawing asks for the same few fonts again and again, one TextOut at a time, and each would be
  // matched and measured anew: what Open made of the last few requests is kept, as it was before
  // any byte was located.
  static std::vector<std::pair<FontRequest, ScaledFont>> opened;
  for (const auto& [asked, font] : opened) {
    if (SameRequest(asked, request)) {
      *this = font;
      return true;
    }
  }
  if (!OpenAnew(request)) return false;
  if (opened.size() == kOpenedFonts) opened.erase(opened.begin());
  opened.emplace_back(request, *this);
  return true;
}

bool ScaledFont::OpenAnew(const FontRequest& request) {
  Engine& engine = Engine::Get();
  MatchedFace main;
  if (!request.face.own_name.empty())
    main = engine.Match(request.face.own_name, nullptr, request.bold, request.italic, true);
  if (main.id < 0)
    main = engine.Match(request.face.family, request.face.generic, request.bold, request.italic, false);
  if (main.id < 0) return false;
  main_ = {main.id, main.embolden, main.oblique};
  // The fallback is found when a character first needs it: most text never does.
  located_ = std::make_shared<Located>();
  located_->fallback = {kNotMatched, false, false};
  located_->glyphs.fill(kUnknown);
  bold_ = request.bold;
  italic_ = request.italic;
  table_ = request.face.table;
  angle_ = ((request.escapement % 3600) + 3600) % 3600;

  FT_Face face = engine.FaceAt(main.id);
  double upem = face->units_per_EM ? face->units_per_EM : 2048;
  double win_ascent = face->ascender, win_descent = -face->descender;
  double strike_pos = upem * 0.25, strike_size = face->underline_thickness;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    win_ascent = os2->usWinAscent;
    win_descent = os2->usWinDescent;
    strike_pos = os2->yStrikeoutPosition;
    strike_size = os2->yStrikeoutSize;
  }
  if (win_ascent + win_descent <= 0) win_ascent = upem;

  double cell = request.height == 0 ? kDefaultCellHeight : request.height;
  double em_y = cell > 0 ? cell * upem / (win_ascent + win_descent) : -cell;
  em_y_ = ToFixed26(em_y, request.max_em);
  double em_x = request.width > 0 ? request.width * upem / engine.AverageWidthOf(main.id) : em_y_ / 64.0;
  em_x_ = ToFixed26(em_x, request.max_em);

  double scale = (em_y_ / 64.0) / upem;
  metrics_.ascent = static_cast<int>(std::lround(win_ascent * scale));
  metrics_.descent = static_cast<int>(std::lround(win_descent * scale));
  metrics_.underline_thickness =
      std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
  double underline_centre = -face->underline_position * scale;
  metrics_.underline_position =
      std::max(1, static_cast<int>(std::lround(underline_centre - metrics_.underline_thickness / 2.0)));
  metrics_.strikeout_thickness = std::max(1, static_cast<int>(std::lround(strike_size * scale)));
  metrics_.strikeout_position = std::max(1, static_cast<int>(std::lround(strike_pos * scale)));
  const double scale_x = (em_x_ / 64.0) / upem;
  metrics_.em = static_cast<int>(std::lround(em_y_ / 64.0));
  metrics_.average_width = static_cast<int>(std::lround(engine.AverageWidthOf(main.id) * scale_x));
  metrics_.max_width =
      static_cast<int>(std::lround(static_cast<double>(face->bbox.xMax - face->bbox.xMin) * scale_x));
  metrics_.fixed_pitch = FT_IS_FIXED_WIDTH(face);
  return true;
}

bool ScaledFont::Locate(uint8_t code, const Face** face, uint32_t* index) const {
  if (!located_) return false;
  uint32_t& slot = located_->glyphs[code];
  Face& fallback_face = located_->fallback;
  if (slot == kUnknown && (code == 0 || (table_ == CodeTable::kAnsi && code < 0x20))) slot = kNothing;
  if (slot == kNothing) return false;
  if (slot == kUnknown) {
    Engine& engine = Engine::Get();
    char32_t ch = CodeToUnicode(table_, code);
    uint32_t found = ch ? FT_Get_Char_Index(engine.FaceAt(main_.id), ch) : 0;
    if (found == 0 && ch != 0 && fallback_face.id == kNotMatched) {
      MatchedFace fallback = engine.Match(kFallbackFamily, "sans-serif", bold_, italic_, false);
      fallback_face = fallback.id >= 0 ? Face{fallback.id, fallback.embolden, fallback.oblique} : main_;
    }
    if (found == 0 && ch != 0 && fallback_face.id != main_.id) {
      uint32_t in_fallback = FT_Get_Char_Index(engine.FaceAt(fallback_face.id), ch);
      if (in_fallback != 0) found = in_fallback | kInFallback;
    }
    slot = found;
  }
  *face = slot & kInFallback ? &fallback_face : &main_;
  *index = slot & ~kInFallback;
  return true;
}

int ScaledFont::Advance(uint8_t code) const {
  const Face* face = nullptr;
  uint32_t index = 0;
  if (!Locate(code, &face, &index)) return 0;
  uint8_t synthetic = static_cast<uint8_t>((face->embolden ? 1 : 0) | (face->oblique ? 2 : 0));
  return Engine::Get().Advance({face->id, em_x_, em_y_, angle_, synthetic, index});
}

const GlyphBitmap* ScaledFont::Bitmap(uint8_t code) const {
  const Face* face = nullptr;
  uint32_t index = 0;
  if (!Locate(code, &face, &index)) return nullptr;
  uint8_t synthetic = static_cast<uint8_t>((face->embolden ? 1 : 0) | (face->oblique ? 2 : 0));
  const GlyphBitmap* bitmap = Engine::Get().Bitmap({face->id, em_x_, em_y_, angle_, synthetic, index});
  return bitmap->bits.empty() ? nullptr : bitmap;
}

bool FamilyInstalled(const char* family) {
  return Engine::Get().Match(family, nullptr, false, false, true).id >= 0;
}

}  // namespace kav::platform::text

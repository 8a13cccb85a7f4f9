// The glyph engine: faces found through fontconfig, drawn by FreeType, aliased as Windows 3.1 drew
// TrueType text. It knows no handles and no device contexts; it gives bitmaps and metrics in device
// pixels, and caches faces and glyphs for the life of the process.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/text/face_mapping.h"

namespace kav::platform::text {

// The largest em size drawn, in pixels: room for a large title in a picture drawn at four times its
// size for smoothing, while one glyph's bitmap stays a few megabytes.
inline constexpr double kLargestEm = 4096;

// A font as a context asks for it, already in device pixels.
struct FontRequest {
  FaceChoice face;
  bool bold = false;
  bool italic = false;
  // Above 0 the cell height (ascent and descent), below 0 the character (em) height, 0 the default.
  double height = 0;
  // The average character width; 0 keeps the face's own proportions.
  double width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  // The largest em size in pixels, so that a huge height costs no more than the surface.
  double max_em = kLargestEm;
};

// One glyph's picture: one bit a pixel, rows from the top; `left` and `top` place its top-left
// pixel from the pen position (x to the right, y upward).
struct GlyphBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int pitch = 0;
  std::vector<uint8_t> bits;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int underline_position = 0;  // pixels below the baseline of the line's top
  int underline_thickness = 1;
  int strikeout_position = 0;  // pixels above the baseline of the line's top
  int strikeout_thickness = 1;
  int em = 0;             // the character height: the cell less its internal leading
  int average_width = 0;  // as lfWidth is measured against
  int max_width = 0;      // the face's widest glyph box
  bool fixed_pitch = false;
};

// A face at one size and angle. Cheap to copy; the engine owns what it names.
class ScaledFont {
 public:
  // False when no font is installed at all, or the size comes to less than a pixel: nothing draws.
  bool Open(const FontRequest& request);

  const FontMetrics& Metrics() const { return metrics_; }
  // The pen's advance in whole pixels along the baseline for a byte of the font's code table.
  int Advance(uint8_t code) const;
  // The byte's picture at the font's angle, or null for one without ink (a space).
  const GlyphBitmap* Bitmap(uint8_t code) const;
  // How far from its pen position any glyph's ink can reach, in pixels.
  double Reach() const { return 2.0 * std::max(em_x_, em_y_) / 64.0 + 2; }

 private:
  struct Face {
    int id = -1;
    bool embolden = false;
    bool oblique = false;
  };
  // The face that has the byte's character (the fallback's when the font's own lacks it) and the
  // glyph index in it; index 0 draws the font's box for a character no font has. False for a byte
  // that draws nothing and takes no room: NUL, and the control codes of the ANSI code page, as the
  // zero-width glyphs Windows' fonts give them.
  bool Locate(uint8_t code, const Face** face, uint32_t* index) const;
  // Open's work for a request it has not seen lately.
  bool OpenAnew(const FontRequest& request);

  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  static constexpr uint32_t kInFallback = 0x80000000u;
  static constexpr uint32_t kNothing = 0x7FFFFFFFu;

  static constexpr int kNotMatched = -2;

  // The glyph each byte was found to be, and the fallback face some are in (matched on first use):
  // shared by the copies of one opened font, so that a drawing that opens the same font for each of
  // its texts looks each byte up once.
  struct Located {
    Face fallback;
    std::array<uint32_t, 256> glyphs;
  };

  Face main_;
  bool bold_ = false;
  bool italic_ = false;
  CodeTable table_ = CodeTable::kAnsi;
  int32_t em_x_ = 0;  // 26.6 pixels
  int32_t em_y_ = 0;
  int angle_ = 0;
  FontMetrics metrics_;
  std::shared_ptr<Located> located_;
};

// Whether fontconfig has a face of this family installed (tests skip without Liberation).
bool FamilyInstalled(const char* family);

}  // namespace kav::platform::text

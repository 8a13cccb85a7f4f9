#include "platform/gdi/text/glyph_raster.h"

#include FT_OUTLINE_H

#include <cstdlib>
#include <cstring>

namespace kav::platform::text {

bool RasterizeInPlace(FT_Library library, FT_GlyphSlot slot, GlyphBitmap* out) {
  const FT_Bitmap& box = slot->bitmap;
  // Well inside the 16-bit boxes FreeType draws (it refuses a glyph beyond them, and so must this);
  // a larger picture goes to FT_Render_Glyph.
  constexpr unsigned kLargest = 1u << 13;
  constexpr int kFarthest = 1 << 13;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || box.pixel_mode != FT_PIXEL_MODE_MONO || box.buffer ||
      box.pitch < 0 || box.width > kLargest || box.rows > kLargest ||
      std::abs(slot->bitmap_left) > kFarthest || std::abs(slot->bitmap_top) > kFarthest ||
      static_cast<unsigned>(box.pitch) < (box.width + 7) / 8)
    return false;
  *out = GlyphBitmap();
  if (box.width == 0 || box.rows == 0) return true;
  out->bits.assign(static_cast<size_t>(box.pitch) * box.rows, 0);
  FT_Bitmap target = box;
  target.buffer = out->bits.data();
  // The rasteriser draws the outline's first quadrant: the box's bottom-left corner goes to 0, 0.
  const FT_Pos dx = -static_cast<FT_Pos>(slot->bitmap_left) * 64;
  const FT_Pos dy = (static_cast<FT_Pos>(box.rows) - slot->bitmap_top) * 64;
  FT_Outline_Translate(&slot->outline, dx, dy);
  if (FT_Outline_Get_Bitmap(library, &slot->outline, &target) != 0) {
    FT_Outline_Translate(&slot->outline, -dx, -dy);
    *out = GlyphBitmap();
    return false;
  }
  out->width = static_cast<int>(box.width);
  out->rows = static_cast<int>(box.rows);
  out->pitch = box.pitch;
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  return true;
}

GlyphBitmap RenderLoadedGlyph(FT_Library library, FT_GlyphSlot slot, FT_Pos embolden) {
  GlyphBitmap out;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return out;
  if (embolden > 0) {
    FT_Outline_Embolden(&slot->outline, embolden);
  } else if (RasterizeInPlace(library, slot, &out)) {
    return out;
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return out;
  const FT_Bitmap& bitmap = slot->bitmap;
  int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer)
    return out;
  out.width = static_cast<int>(bitmap.width);
  out.rows = static_cast<int>(bitmap.rows);
  out.pitch = pitch;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.bits.resize(static_cast<size_t>(pitch) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // A negative pitch stores the rows from the bottom up.
    const unsigned char* src = bitmap.pitch < 0
                                   ? bitmap.buffer + static_cast<size_t>(pitch) * (bitmap.rows - 1 - row)
                                   : bitmap.buffer + static_cast<size_t>(pitch) * row;
    std::memcpy(out.bits.data() + static_cast<size_t>(pitch) * row, src, static_cast<size_t>(pitch));
  }
  return out;
}

}  // namespace kav::platform::text

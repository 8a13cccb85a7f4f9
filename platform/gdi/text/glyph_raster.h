// A loaded glyph's picture, one bit a pixel, from FreeType's mono rasteriser.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi/text/glyph_engine.h"

namespace kav::platform::text {

// The outline in the slot, as FT_Load_Glyph left it for FT_LOAD_TARGET_MONO, drawn straight into the
// glyph's own rows in the box the load measured: what FT_Render_Glyph draws, without its bitmap to
// allocate, free and copy out. False, the outline unchanged, where FT_Render_Glyph should draw it
// instead: a box beyond any glyph the engine asks for, or an error of the rasteriser. Not for an
// outline changed after the load (emboldened), whose box was not measured.
bool RasterizeInPlace(FT_Library library, FT_GlyphSlot slot, GlyphBitmap* out);

// The picture of the glyph loaded in the slot, emboldened by `embolden` (26.6 pixels) when above 0;
// empty for a glyph without ink or that FreeType cannot draw. The slot's outline is spent.
GlyphBitmap RenderLoadedGlyph(FT_Library library, FT_GlyphSlot slot, FT_Pos embolden);

}  // namespace kav::platform::text

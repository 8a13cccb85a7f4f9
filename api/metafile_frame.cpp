// A metafile picture's frame: from the METAFILEPICT's mode and extents, the window records of the
// metafile, or the bounds of what its records draw (a pass over them with EnumMetaFile that follows
// their points in logical units, drawing nothing: on a memory context it plays only the records
// that make objects and choose the pen, the font and the text's alignment and spacing, so that the
// regions painted, the texts and the pens' widths can be measured).
#include "metafile_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace kavlib1::detail {

namespace {

// The records' window and the box their points cover.
struct Scan {
  bool has_origin = false, has_extent = false;
  int origin_x = 0, origin_y = 0, extent_x = 0, extent_y = 0;
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  int x = 0, y = 0;  // the current position

  // How far the selected pen reaches beyond the outline it strokes: half its width, when it is
  // wider than a pixel, and whether it keeps inside the frame of a rectangle's shapes.
  int64_t pen_reach = 0;
  bool inside_frame = false;

  // A point of an outline the pen strokes, `framed` for the shapes drawn in a rectangle.
  void AddStroked(int64_t px, int64_t py, bool framed = false) {
    const int64_t reach = framed && inside_frame ? 0 : pen_reach;
    Add(px - reach, py - reach);
    Add(px + reach, py + reach);
  }

  // Whether the metafile has set a window of its own, which makes the bounds needless.
  bool Windowed() const { return has_extent && extent_x != 0 && extent_y != 0; }

  void Add(int64_t px, int64_t py) {
    if (!any) {
      left = right = px;
      top = bottom = py;
      any = true;
      return;
    }
    left = std::min(left, px), right = std::max(right, px);
    top = std::min(top, py), bottom = std::max(bottom, py);
  }
};

// The measuring context's width: a font's em is held to twice the larger side of its surface.
constexpr int kTextRoom = 2048;

// The bytes of a record from parameter word i on.
const char* ParamBytes(const METARECORD* record, uint32_t i) {
  return reinterpret_cast<const char*>(record) + 6 + 2 * size_t{i};
}

// Parameter word i of a record of `words` words, 0 beyond it.
int16_t Param(const METARECORD* record, DWORD words, uint32_t i) {
  if (words < 3 || i >= words - 3) return 0;
  int16_t v;
  std::memcpy(&v, ParamBytes(record, i), 2);
  return v;
}

// The object of a kind that `dc` has selected, found by selecting the stock one of that kind in
// its place and putting it back.
HGDIOBJ SelectedObject(HDC dc, int stock) {
  HGDIOBJ object = SelectObject(dc, GetStockObject(stock));
  if (object) SelectObject(dc, object);
  return object;
}

// Adds the points of a point list (a count at word `at`, then x, y pairs) that the record holds,
// as the pen strokes them.
void AddPoints(Scan* s, const METARECORD* r, DWORD words, uint32_t at, uint64_t count) {
  const uint64_t held = words >= 3 ? (uint64_t{words} - 3 - std::min<uint64_t>(at, words - 3)) / 2 : 0;
  count = std::min(count, held);
  for (uint64_t i = 0; i < count; ++i) {
    const auto k = static_cast<uint32_t>(at + 2 * i);
    s->AddStroked(Param(r, words, k), Param(r, words, k + 1));
  }
}

// The destination rectangle of a blit: width and height at words w, w + 1... given as the words of
// x, y, width and height.
void AddRect(Scan* s, const METARECORD* r, DWORD words, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  const int64_t left = Param(r, words, x), top = Param(r, words, y);
  s->Add(left, top);
  s->Add(left + Param(r, words, w), top + Param(r, words, h));
}

// The reach of the pen selected on `dc` (see Scan::pen_reach).
void NotePen(Scan* s, HDC dc) {
  LOGPEN lp{};
  if (GetObject(SelectedObject(dc, BLACK_PEN), sizeof lp, &lp) == 0) return;
  const int64_t width = std::abs(int64_t{lp.lopnWidth.x});
  s->pen_reach = lp.lopnStyle == PS_NULL || width <= 1 ? 0 : (width + 1) / 2;
  s->inside_frame = lp.lopnStyle == PS_INSIDEFRAME;
}

// The box of the region in slot `index` of the playback table, when there is one.
void AddRegion(Scan* s, const HANDLETABLE* table, int objects, WORD index) {
  if (index >= objects || !table->objectHandle[index]) return;
  RECT box;
  if (GetRgnBox(table->objectHandle[index], &box) == NULLREGION || box.right <= box.left ||
      box.bottom <= box.top)
    return;
  s->Add(box.left, box.top);
  s->Add(box.right, box.bottom);
}

// The box a text of `count` bytes takes on `dc` from the logical point x, y (or the current
// position, under TA_UPDATECP), `advance` logical units long (or as the font lays it out when
// negative): the cell's height, placed by the text alignment and turned by the font's escapement.
void AddText(Scan* s, HDC dc, int x, int y, const char* text, int count, int64_t advance) {
  TEXTMETRIC tm;
  if (count <= 0 || !GetTextMetrics(dc, &tm)) return;
  const UINT align = GetTextAlign(dc);
  if (align & TA_UPDATECP) x = s->x, y = s->y;
  const double length = advance >= 0 ? static_cast<double>(advance) : LOWORD(GetTextExtent(dc, text, count));
  const double left = (align & TA_CENTER) == TA_CENTER ? -length / 2 : (align & TA_RIGHT) ? -length : 0;
  const double top = (align & TA_BASELINE) == TA_BASELINE ? -tm.tmAscent
                     : (align & TA_BOTTOM)                ? -tm.tmHeight
                                                          : 0;
  if ((align & TA_UPDATECP) && (align & TA_CENTER) != TA_CENTER)
    s->x = static_cast<int>(x + std::llround((align & TA_RIGHT) ? -length : length));
  LOGFONT lf{};
  const double angle = GetObject(SelectedObject(dc, SYSTEM_FONT), sizeof lf, &lf)
                           ? lf.lfEscapement * std::numbers::pi / 1800.0
                           : 0;
  const double c = std::cos(angle), n = std::sin(angle);
  for (const double cx : {left, left + length}) {
    for (const double cy : {top, top + tm.tmHeight}) {
      // Counter-clockwise on the page, whose y runs down.
      s->Add(x + std::llround(cx * c + cy * n), y + std::llround(cy * c - cx * n));
    }
  }
}

int ScanRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  auto* s = reinterpret_cast<Scan*>(data);
  DWORD words;
  WORD function;
  std::memcpy(&words, record, 4);
  std::memcpy(&function, reinterpret_cast<const uint8_t*>(record) + 4, 2);
  const uint32_t params = words >= 3 ? words - 3 : 0;
  auto p = [&](uint32_t i) { return Param(record, words, i); };
  switch (function) {
    case META_SETWINDOWORG:
      if (!s->has_origin && params >= 2) s->has_origin = true, s->origin_x = p(1), s->origin_y = p(0);
      break;
    case META_SETWINDOWEXT:
      if (!s->has_extent && params >= 2) s->has_extent = true, s->extent_x = p(1), s->extent_y = p(0);
      break;
    case META_MOVETO:
      s->x = p(1), s->y = p(0);
      break;
    case META_LINETO:
      s->AddStroked(s->x, s->y);
      s->x = p(1), s->y = p(0);
      s->AddStroked(s->x, s->y);
      break;
    case META_SETPIXEL:
    case META_FLOODFILL:
      s->Add(p(3), p(2));
      break;
    case META_EXTFLOODFILL:
      s->Add(p(4), p(3));
      break;
    // Until the metafile sets a window, the records that make and delete objects are played on
    // the measuring context, so that each object takes the slot it takes in playback and the
    // regions painted and the fonts chosen are there to measure.
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEREGION:
    case META_DELETEOBJECT:
    case 0x00F8:  // CreateBrush, CreateBitmapIndirect and CreateBitmap of Windows 2: a slot each
    case 0x02FD:
    case 0x06FE:
    // And those that choose how text is measured, on the measuring context.
    case META_SELECTOBJECT:
    case META_SETTEXTALIGN:
    case META_SETTEXTCHAREXTRA:
    case META_SETTEXTJUSTIFICATION:
    case META_SAVEDC:
    case META_RESTOREDC:
      if (!s->Windowed()) {
        PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
        // Only these change which pen is selected.
        if (function == META_SELECTOBJECT || function == META_RESTOREDC || function == META_DELETEOBJECT)
          NotePen(s, dc);
      }
      break;
    case META_FILLREGION:
    case META_FRAMEREGION:
    case META_INVERTREGION:
    case META_PAINTREGION:
      if (params >= 1) AddRegion(s, table, objects, static_cast<WORD>(p(0)));
      break;
    case META_RECTANGLE:
    case META_ELLIPSE:
    case META_ROUNDRECT:
    case META_ARC:
    case META_CHORD:
    case META_PIE: {
      const uint32_t at = function == META_ROUNDRECT                               ? 2
                          : function == META_RECTANGLE || function == META_ELLIPSE ? 0
                                                                                   : 4;
      if (params >= at + 4) s->AddStroked(p(at + 3), p(at + 2), true), s->AddStroked(p(at + 1), p(at), true);
      break;
    }
    case META_POLYGON:
    case META_POLYLINE:
      if (params >= 1 && p(0) > 0) AddPoints(s, record, words, 1, static_cast<uint64_t>(p(0)));
      break;
    case META_POLYPOLYGON: {
      const auto polygons = static_cast<WORD>(p(0));
      uint64_t total = 0;
      for (uint32_t i = 0; i < polygons && 1 + i < params; ++i) total += static_cast<WORD>(p(1 + i));
      AddPoints(s, record, words, 1 + uint32_t{polygons}, total);
      break;
    }
    case META_TEXTOUT: {
      const int16_t count = p(0);
      if (count >= 0) {
        const uint32_t at = 1 + static_cast<uint32_t>((count + 1) / 2);
        if (params >= at + 2) {
          s->Add(p(at + 1), p(at));
          if (!s->Windowed()) AddText(s, dc, p(at + 1), p(at), ParamBytes(record, 1), count, -1);
        }
      }
      break;
    }
    case META_EXTTEXTOUT:
      if (params >= 4) {
        s->Add(p(1), p(0));
        const bool rect = (static_cast<WORD>(p(3)) & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (rect && params < 8) break;  // too short for its rectangle: playback skips it
        if (rect) s->Add(p(4), p(5)), s->Add(p(6), p(7));
        const int16_t count = p(2);
        const uint32_t at = rect ? 8 : 4, dx = at + static_cast<uint32_t>((count + 1) / 2);
        if (!s->Windowed() && count > 0 && params >= dx) {
          // The dx array, when the record holds one, is the text's length.
          int64_t advance = -1;
          if (params >= dx + static_cast<uint32_t>(count)) {
            advance = 0;
            for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) advance += p(dx + i);
            advance = std::max<int64_t>(0, advance);
          }
          AddText(s, dc, p(1), p(0), ParamBytes(record, at), count, advance);
        }
      }
      break;
    case META_PATBLT:
      if (params >= 6) AddRect(s, record, words, 5, 4, 3, 2);
      break;
    case META_BITBLT:
    case META_DIBBITBLT:
      if (params == (function >> 8u) && params >= 9)
        AddRect(s, record, words, 8, 7, 6, 5);
      else if (params >= 8)
        AddRect(s, record, words, 7, 6, 5, 4);
      break;
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT:
      if (params == (function >> 8u) && params >= 11)
        AddRect(s, record, words, 10, 9, 8, 7);
      else if (params >= 10)
        AddRect(s, record, words, 9, 8, 7, 6);
      break;
    case META_STRETCHDIB:
      if (params >= 11) AddRect(s, record, words, 10, 9, 8, 7);
      break;
    case META_SETDIBTODEV:
      if (params >= 9) AddRect(s, record, words, 8, 7, 6, 5);
      break;
    default:
      break;
  }
  return 1;
}

// The pass over the records, on a memory context where text is measured as drawn: a bitmap as
// wide as the largest font allows, so that no font is cut down to its size.
bool ScanMetafile(HMETAFILE metafile, Scan* scan) {
  HDC measure = CreateCompatibleDC(0);
  HBITMAP room = measure ? CreateBitmap(kTextRoom, 1, 1, 1, nullptr) : 0;
  HGDIOBJ before = room ? SelectObject(measure, room) : 0;
  const BOOL read = EnumMetaFile(before ? measure : 0, metafile, ScanRecord, reinterpret_cast<LPARAM>(scan));
  if (before) SelectObject(measure, before);
  if (room) DeleteObject(room);
  if (measure) DeleteDC(measure);
  return read != FALSE;
}

// The fixed modes' units per inch.
double UnitsPerInch(int mm) {
  switch (mm) {
    case MM_LOMETRIC:
      return 254.0;
    case MM_HIMETRIC:
      return 2540.0;
    case MM_LOENGLISH:
      return 100.0;
    case MM_HIENGLISH:
      return 1000.0;
    case MM_TWIPS:
      return 1440.0;
    default:
      return 0;
  }
}

}  // namespace

bool FrameOf(const MetafilePicture& picture, const DrawOptions& options, PictureFrame* frame,
             std::string* error) {
  *frame = PictureFrame{};
  if (!picture) {
    *error = "there is no picture";
    return false;
  }
  const METAFILEPICT mfp = picture.record();
  if (mfp.hMF == 0) {
    *error = "its record names no metafile";
    return false;
  }
  if (options.dpi <= 0 || options.dpi > 9600) {
    *error = "the resolution is outside 1 to 9600 dpi";
    return false;
  }
  const double dpi = options.dpi;
  const bool scaled = mfp.mm == MM_ISOTROPIC || mfp.mm == MM_ANISOTROPIC;
  if (scaled) frame->mm = mfp.mm;
  if (scaled && mfp.xExt > 0 && mfp.yExt > 0) {
    frame->width = mfp.xExt / 2540.0 * dpi;
    frame->height = mfp.yExt / 2540.0 * dpi;
  }
  if (const double units = UnitsPerInch(mfp.mm); units > 0) {
    // Drawn in the mode's own units, y running up from the bottom edge of the picture.
    frame->set_window = true;
    frame->window_width = std::max<int>(1, std::abs(mfp.xExt));
    frame->window_height = -std::max<int>(1, std::abs(mfp.yExt));
    frame->width = frame->window_width / units * dpi;
    frame->height = -frame->window_height / units * dpi;
    return true;
  }

  Scan scan;
  if (!ScanMetafile(mfp.hMF, &scan)) {
    *error = "its metafile cannot be read";
    return false;
  }
  const bool sized = scaled && mfp.xExt > 0 && mfp.yExt > 0;
  if (scan.has_extent && scan.extent_x != 0 && scan.extent_y != 0) {
    // The metafile sets its own window.
    if (!sized) {
      frame->width = std::abs(scan.extent_x) * dpi / 96.0;
      frame->height = std::abs(scan.extent_y) * dpi / 96.0;
    }
    return true;
  }
  // No window of its own: the bounds of what it draws.
  frame->set_window = true;
  if (!scan.any) {
    frame->draws_nothing = true;
    return true;
  }
  // GDI leaves out a shape's right and bottom edge: the bounds end where the points do.
  const int64_t w = std::max<int64_t>(1, scan.right - scan.left),
                h = std::max<int64_t>(1, scan.bottom - scan.top);
  frame->window_x = static_cast<int>(scan.left);
  frame->window_y = static_cast<int>(scan.top);
  frame->window_width = static_cast<int>(w);
  frame->window_height = static_cast<int>(h);
  if (!sized) {
    frame->width = static_cast<double>(w) * dpi / 96.0;
    frame->height = static_cast<double>(h) * dpi / 96.0;
  }
  return true;
}

}  // namespace kavlib1::detail

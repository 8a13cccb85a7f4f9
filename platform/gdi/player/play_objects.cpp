// Records that make, select and delete objects: pens, brushes, fonts, palettes and regions, and the
// records that use a palette or a region of the table.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "kavlib1/kernel.h"
#include "platform/gdi/player/handlers.h"
#include "platform/gdi/regions.h"

namespace kav::player {

namespace {

// Files a new object in the table. An object that was not made still takes its slot (so that
// later indices mean what they meant); one that finds no slot is deleted again.
Outcome Keep(ObjectTable& objects, HGDIOBJ object) {
  if (!objects.Add(object)) {
    if (object) DeleteObject(object);
    return Outcome::kDamaged;
  }
  return object ? Outcome::kPlayed : Outcome::kDamaged;
}

// A record too short for its object still takes a slot, as every object record does.
Outcome Unmade(ObjectTable& objects) {
  objects.Add(0);
  return Outcome::kDamaged;
}

// The palette selected into the context now.
HPALETTE SelectedPalette(HDC dc) {
  HPALETTE palette = SelectPalette(dc, GetStockObject(DEFAULT_PALETTE), FALSE);
  if (palette) SelectPalette(dc, palette, FALSE);
  return palette;
}

// A palette the records may change: the context's own, unless that is the stock one.
HPALETTE ChangeablePalette(HDC dc) {
  HPALETTE palette = SelectedPalette(dc);
  return palette == GetStockObject(DEFAULT_PALETTE) ? 0 : palette;
}

// The object of a slot that a record names; `missing` tells apart an index outside the table or
// of a free slot (the record is damaged) from a slot whose object could not be made.
HGDIOBJ Named(const ObjectTable& objects, WORD index, Outcome* missing) {
  HGDIOBJ object = objects.At(index);
  if (!object) *missing = objects.Taken(index) ? Outcome::kSkipped : Outcome::kDamaged;
  return object;
}

// Start, count and the entries, for SetPaletteEntries and AnimatePalette.
template <auto Change>
Outcome PaletteEntries(HDC dc, const Record& r) {
  if (!Has(r, 2)) return Outcome::kDamaged;
  const WORD start = r.Word(0), count = r.Word(1);
  if (!Has(r, 2 + 2 * uint64_t{count})) return Outcome::kDamaged;
  std::vector<PALETTEENTRY> entries(count);
  if (count) std::memcpy(entries.data(), r.BytesFrom(2), size_t{count} * sizeof(PALETTEENTRY));
  if (HPALETTE palette = ChangeablePalette(dc)) Change(palette, start, count, entries.data());
  return Outcome::kPlayed;
}

// The region record: a header of 11 words (the bounding box last), then each scan: its count of x
// values, its top and bottom, the x values in pairs (left and right), the count once more. The
// scans' rectangles make the region in one union, not one region and one union each.
HRGN RegionOf(const Record& r, bool* damaged) {
  *damaged = true;
  if (!Has(r, 11)) return 0;
  const WORD scans = r.Word(5);
  std::vector<kav::platform::PixelRect> rects;
  uint64_t at = 11;
  for (WORD s = 0; s < scans; ++s) {
    if (!Has(r, at + 3)) return 0;
    const WORD xs = r.Word(static_cast<uint32_t>(at));
    const int top = r.Int(static_cast<uint32_t>(at + 1)), bottom = r.Int(static_cast<uint32_t>(at + 2));
    if (xs % 2 != 0 || !Has(r, at + 3 + xs + 1)) return 0;
    for (WORD i = 0; i < xs; i += 2) {
      const auto x = static_cast<uint32_t>(at + 3 + i);
      rects.push_back(kav::platform::OrderedRect(r.Int(x), top, r.Int(x + 1), bottom));
    }
    at += 3 + uint64_t{xs} + 1;
  }
  HRGN region = kav::platform::RegionFromRects(rects);
  if (region) *damaged = false;
  return region;
}

}  // namespace

bool DeleteTableObject(HDC dc, HGDIOBJ object) {
  if (DeleteObject(object)) return true;
  // Still selected: put the stock object of its kind in its place.
  for (int stock : {BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT}) {
    HGDIOBJ before = SelectObject(dc, GetStockObject(stock));
    if (before && before != object) SelectObject(dc, before);
  }
  if (SelectedPalette(dc) == object) SelectPalette(dc, GetStockObject(DEFAULT_PALETTE), FALSE);
  return DeleteObject(object) != FALSE;
}

Outcome PlaySelectObject(HDC dc, ObjectTable& objects, const Record& r) {
  if (!Has(r, 1)) return Outcome::kDamaged;
  Outcome missing;
  HGDIOBJ object = Named(objects, r.Word(0), &missing);
  if (!object) return missing;
  // A region selected as an object becomes the clip, as SelectClipRgn makes it.
  if (SelectObject(dc, object) == 0) SelectClipRgn(dc, object);
  return Outcome::kPlayed;
}

Outcome PlayDeleteObject(HDC dc, ObjectTable& objects, const Record& r) {
  if (!Has(r, 1)) return Outcome::kDamaged;
  const WORD index = r.Word(0);
  if (!objects.Taken(index)) return Outcome::kDamaged;
  if (HGDIOBJ object = objects.Take(index); object && !DeleteTableObject(dc, object)) objects.Defer(object);
  return Outcome::kPlayed;
}

Outcome PlayCreatePenIndirect(HDC, ObjectTable& objects, const Record& r) {
  if (!Has(r, 5)) return Unmade(objects);
  LOGPEN pen;
  std::memcpy(&pen, r.BytesFrom(0), sizeof pen);
  return Keep(objects, CreatePenIndirect(&pen));
}

Outcome PlayCreateBrushIndirect(HDC, ObjectTable& objects, const Record& r) {
  if (!Has(r, 4)) return Unmade(objects);
  LOGBRUSH brush;
  std::memcpy(&brush, r.BytesFrom(0), sizeof brush);
  return Keep(objects, CreateBrushIndirect(&brush));
}

// The fixed part of a LOGFONT (18 bytes), then the face name, which writers often cut short.
Outcome PlayCreateFontIndirect(HDC, ObjectTable& objects, const Record& r) {
  constexpr size_t kFixed = offsetof(LOGFONT, lfFaceName);
  if (r.BytesLeftFrom(0) < kFixed) return Unmade(objects);
  LOGFONT font{};
  std::memcpy(&font, r.BytesFrom(0), std::min(sizeof font, r.BytesLeftFrom(0)));
  font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return Keep(objects, CreateFontIndirect(&font));
}

// A LOGPALETTE: version, entry count, entries.
Outcome PlayCreatePalette(HDC, ObjectTable& objects, const Record& r) {
  const WORD count = r.Word(1);
  if (!Has(r, 2 + 2 * uint64_t{count})) return Unmade(objects);
  std::vector<uint8_t> bytes(offsetof(LOGPALETTE, palPalEntry) + size_t{count} * sizeof(PALETTEENTRY));
  std::memcpy(bytes.data(), r.BytesFrom(0), bytes.size());
  return Keep(objects, CreatePalette(reinterpret_cast<const LOGPALETTE*>(bytes.data())));
}

Outcome PlayCreateRegion(HDC, ObjectTable& objects, const Record& r) {
  bool damaged = false;
  HRGN region = RegionOf(r, &damaged);
  Outcome kept = Keep(objects, region);
  return damaged ? Outcome::kDamaged : kept;
}

// A BITMAP of 14 bytes (its bits pointer unused), 18 reserved bytes, then the pattern's bits.
Outcome PlayCreatePatternBrush(HDC, ObjectTable& objects, const Record& r) {
  constexpr uint32_t kBitsAt = 16;
  const int16_t width = r.Int(1), height = r.Int(2);
  const BYTE planes = static_cast<BYTE>(r.Word(4)), bits_pixel = static_cast<BYTE>(r.Word(4) >> 8);
  const uint64_t row = (uint64_t(width > 0 ? width : 0) * bits_pixel + 15) / 16 * 2;
  if (!Has(r, kBitsAt) || width <= 0 || height <= 0 || planes == 0 ||
      r.BytesLeftFrom(kBitsAt) < row * uint64_t(height) * planes)
    return Unmade(objects);
  HBITMAP bitmap = CreateBitmap(width, height, planes, bits_pixel, r.BytesFrom(kBitsAt));
  HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : 0;
  if (bitmap) DeleteObject(bitmap);
  return Keep(objects, brush);
}

// The brush style, the colour usage, then a packed DIB.
Outcome PlayDibCreatePatternBrush(HDC, ObjectTable& objects, const Record& r) {
  DibInRecord dib;
  if (!Has(r, 2) || !FindDib(r, 2, &dib)) return Unmade(objects);
  // A BS_PATTERN brush of this record carries a DIB too, whose colours are RGB.
  const UINT usage = r.Word(0) == BS_PATTERN ? DIB_RGB_COLORS : r.Word(1);
  HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(dib.total));
  HBRUSH brush = 0;
  if (void* at = block ? GlobalLock(block) : nullptr) {
    std::memcpy(at, dib.info, dib.total);
    GlobalUnlock(block);
    brush = CreateDIBPatternBrush(block, usage);
  }
  if (block) GlobalFree(block);
  return Keep(objects, brush);
}

// CreateBrush, CreateBitmap and CreateBitmapIndirect records of Windows 2: their slot is taken,
// their object not made.
Outcome PlayObsoleteObject(HDC, ObjectTable& objects, const Record&) {
  objects.Add(0);
  return Outcome::kSkipped;
}

Outcome PlaySelectPalette(HDC dc, ObjectTable& objects, const Record& r) {
  if (!Has(r, 1)) return Outcome::kDamaged;
  Outcome missing;
  HGDIOBJ palette = Named(objects, r.Word(0), &missing);
  if (!palette) return missing;
  SelectPalette(dc, palette, FALSE);
  return Outcome::kPlayed;
}

Outcome PlayRealizePalette(HDC dc, ObjectTable&, const Record&) {
  RealizePalette(dc);
  return Outcome::kPlayed;
}

Outcome PlaySetPalEntries(HDC dc, ObjectTable&, const Record& r) {
  return PaletteEntries<SetPaletteEntries>(dc, r);
}

Outcome PlayAnimatePalette(HDC dc, ObjectTable&, const Record& r) {
  return PaletteEntries<AnimatePalette>(dc, r);
}

Outcome PlayResizePalette(HDC dc, ObjectTable&, const Record& r) {
  if (!Has(r, 1)) return Outcome::kDamaged;
  if (HPALETTE palette = ChangeablePalette(dc)) ResizePalette(palette, r.Word(0));
  return Outcome::kPlayed;
}

// A free slot clears the clip; an index outside the table is damage.
Outcome PlaySelectClipRegion(HDC dc, ObjectTable& objects, const Record& r) {
  if (!Has(r, 1)) return Outcome::kDamaged;
  const WORD index = r.Word(0);
  if (index >= objects.count()) return Outcome::kDamaged;
  SelectClipRgn(dc, objects.At(index));
  return Outcome::kPlayed;
}

// The region, then the brush.
Outcome PlayFillRegion(HDC dc, ObjectTable& objects, const Record& r) {
  if (!Has(r, 2)) return Outcome::kDamaged;
  Outcome missing;
  HGDIOBJ region = Named(objects, r.Word(0), &missing);
  if (!region) return missing;
  HGDIOBJ brush = Named(objects, r.Word(1), &missing);
  if (!brush) return missing;
  FillRgn(dc, region, brush);
  return Outcome::kPlayed;
}

// The region, the brush, then the frame's height and width.
Outcome PlayFrameRegion(HDC dc, ObjectTable& objects, const Record& r) {
  if (!Has(r, 4)) return Outcome::kDamaged;
  Outcome missing;
  HGDIOBJ region = Named(objects, r.Word(0), &missing);
  if (!region) return missing;
  HGDIOBJ brush = Named(objects, r.Word(1), &missing);
  if (!brush) return missing;
  FrameRgn(dc, region, brush, r.Int(3), r.Int(2));
  return Outcome::kPlayed;
}

template <auto Use>
Outcome RegionOnly(HDC dc, const ObjectTable& objects, const Record& r) {
  if (!Has(r, 1)) return Outcome::kDamaged;
  Outcome missing;
  HGDIOBJ region = Named(objects, r.Word(0), &missing);
  if (!region) return missing;
  Use(dc, region);
  return Outcome::kPlayed;
}

Outcome PlayInvertRegion(HDC dc, ObjectTable& objects, const Record& r) {
  return RegionOnly<InvertRgn>(dc, objects, r);
}

Outcome PlayPaintRegion(HDC dc, ObjectTable& objects, const Record& r) {
  return RegionOnly<PaintRgn>(dc, objects, r);
}

}  // namespace kav::player

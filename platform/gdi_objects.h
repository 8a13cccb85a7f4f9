// What every graphics object shares: selection bookkeeping, brushes, pens and the stock objects.
#pragma once

#include "kavlib1/gdi.h"
#include "platform/handle_table.h"
#include "platform/surface.h"

namespace kav::platform {

// A graphics object counts the device contexts it is selected into; one that is selected somewhere
// cannot be deleted, so a context never draws with an object that is gone.
struct GdiObject : Object {
  uint32_t selections = 0;
};

struct Brush : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kBrush;
  Pixel color = kWhite;
  bool hollow = false;  // NULL_BRUSH: paints nothing
};

struct Pen : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kPen;
  Pixel color = kBlack;
  bool hollow = false;
};

// The graphics object behind a handle of any graphics kind, else null.
GdiObject* FindGdiObject(HGDIOBJ handle);

// Puts `replacement` into a selection slot, keeping both objects' counts; returns what was there.
HGDIOBJ Reselect(HGDIOBJ& slot, HGDIOBJ replacement);

// The stock objects, made on first use: the GetStockObject indices, and the 1 x 1 monochrome bitmap
// that a new memory context holds.
HGDIOBJ StockObject(int index);
HBITMAP StockBitmap();

}  // namespace kav::platform

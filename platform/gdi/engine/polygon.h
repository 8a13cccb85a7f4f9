// Filling polygons with an edge table: for each row, the crossings of the edges that span it,
// sorted, paired by the fill rule. A pixel is inside when its centre is, an edge through a centre
// counting for the pixel on its right and below it, so that polygons that share an edge share no
// pixel. Edges join the active list at their first row and step their crossing from row to row
// without a division; time is linear in the edges and the crossings (plus the sort of the edges
// by their first row). Only rows [y_lo, y_hi) are looked at.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kav::platform {

class SpanPainter;
class SpanSet;

// A vertex in units of 1 / scale pixels, pixel centres at multiples of `scale`. Coordinates stay
// within +-2^30 (the engine's range times a small scale).
struct Vertex {
  int64_t x = 0, y = 0;
};

using SpanSink = std::function<void(int32_t y, int32_t x0, int32_t x1)>;

// Fills the polygons (counts[i] vertices each, one after another in `vertices`, each closed
// implicitly) by the even-odd rule or, with `winding`, the nonzero rule.
void FillPolygons(const std::vector<Vertex>& vertices, const std::vector<size_t>& counts, bool winding,
                  int64_t scale, int32_t y_lo, int32_t y_hi, const SpanSink& sink);
// One polygon of `count` vertices.
void FillPolygon(const Vertex* vertices, size_t count, bool winding, int64_t scale, int32_t y_lo,
                 int32_t y_hi, const SpanSink& sink);
// As above, the spans straight to a painter or a set: a polygon has a span or more on each of its
// rows, too many for a call through a std::function each.
void FillPolygons(const std::vector<Vertex>& vertices, const std::vector<size_t>& counts, bool winding,
                  int64_t scale, int32_t y_lo, int32_t y_hi, SpanPainter& painter);
void FillPolygon(const Vertex* vertices, size_t count, bool winding, int64_t scale, int32_t y_lo,
                 int32_t y_hi, SpanSet& set);

}  // namespace kav::platform

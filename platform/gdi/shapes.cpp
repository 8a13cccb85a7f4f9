// The filled shapes: the brush covers the interior, the pen draws the outline over it.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "platform/gdi/engine/round_box.h"
#include "platform/gdi/pen_stroke.h"

namespace kav::platform {
namespace {

// The context's brush as a painter; false for a hollow one.
struct BrushFill {
  BrushInk ink;
  bool ok = false;
  explicit BrushFill(const DrawingTarget& target) {
    const Brush* brush = Find<Brush>(target.state->brush.get());
    ok = brush && ink.Make(*brush, *target.state);
  }
};

void FillDevicePolygons(DrawingTarget& target, const std::vector<Vertex>& points,
                        const std::vector<size_t>& counts) {
  BrushFill brush(target);
  if (!brush.ok) return;
  SpanPainter paint(*target.surface, target.clip, brush.ink.ink());
  FillPolygons(points, counts, target.state->poly_fill_mode == WINDING, 1, 0, target.surface->height, paint);
}

// A logical rectangle's corners as device pixels, ordered.
PixelRect DeviceBox(const DcState& state, int left, int top, int right, int bottom) {
  DevicePoint a = ToDevice(state, left, top), b = ToDevice(state, right, bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Points along an ellipse's outline (the line the pen is centred on: the centres of the box's
// outer pixels), counterclockwise on the screen from angle `from` through `sweep` radians.
std::vector<Vertex> EllipsePoints(const PixelRect& box, double from, double sweep) {
  const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
  const double rx = std::max(0.0, (box.right - box.left - 1) / 2.0),
               ry = std::max(0.0, (box.bottom - box.top - 1) / 2.0);
  // About one point a pixel of outline, within limits that keep a huge ellipse cheap.
  const double around = std::numbers::pi * (rx + ry);
  int steps = static_cast<int>(std::clamp(around * std::abs(sweep) / (2 * std::numbers::pi), 4.0, 8192.0));
  std::vector<Vertex> points;
  points.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    double a = from + sweep * i / steps;
    Vertex v{std::llround(cx + rx * std::cos(a)), std::llround(cy - ry * std::sin(a))};
    if (points.empty() || points.back().x != v.x || points.back().y != v.y) points.push_back(v);
  }
  return points;
}

// A rectangle, rounded rectangle or ellipse of device box `box`, corners cw x ch.
void DrawBox(DrawingTarget& target, PixelRect box, int64_t cw, int64_t ch, bool ellipse) {
  PenStroke pen(target);
  BrushFill brush(target);
  Surface& surface = *target.surface;
  if (pen.Hollow()) {
    // Without a pen the figure is one pixel smaller, right and bottom.
    RoundBox fill{box.left,
                  box.top,
                  box.right - 1,
                  box.bottom - 1,
                  ellipse ? box.right - box.left - 1 : cw,
                  ellipse ? box.bottom - box.top - 1 : ch};
    if (!brush.ok) return;
    SpanPainter paint(surface, target.clip, brush.ink.ink());
    int64_t y0 = std::max<int64_t>(fill.top, 0), y1 = std::min<int64_t>(fill.bottom, surface.height);
    for (int64_t y = y0; y < y1; ++y) {
      int64_t a, b;
      if (fill.Row(y, &a, &b))
        paint.Fill(static_cast<int32_t>(y), static_cast<int32_t>(std::max<int64_t>(a, -1)),
                   static_cast<int32_t>(std::min<int64_t>(b, surface.width + 1)));
    }
    return;
  }
  const int64_t w = pen.Width();
  // The pen's centre runs through the box's outer pixels; an inside-frame pen stays within the box.
  RoundBox outer{box.left,
                 box.top,
                 box.right,
                 box.bottom,
                 ellipse ? box.right - box.left : cw,
                 ellipse ? box.bottom - box.top : ch};
  if (!pen.InsideFrame() && w > 1) {
    int64_t grow = (w - 1) / 2, more = w - 1 - grow;
    outer = {box.left - grow,
             box.top - grow,
             box.right + more,
             box.bottom + more,
             outer.corner_width + w - 1,
             outer.corner_height + w - 1};
    // A rectangle's outline has round joins: its outer corners are quarter circles of the pen.
    if (!ellipse && cw <= 0) outer.corner_width = outer.corner_height = w;
  }
  RoundBox inner = outer.Inset(w);
  if (pen.Styled()) {
    // A dashed outline is stepped along the shape's outline like a line.
    if (brush.ok) {
      SpanPainter paint(surface, target.clip, brush.ink.ink());
      int64_t y0 = std::max<int64_t>(inner.top, 0), y1 = std::min<int64_t>(inner.bottom, surface.height);
      for (int64_t y = y0; y < y1; ++y) {
        int64_t a, b;
        if (inner.Row(y, &a, &b))
          paint.Fill(static_cast<int32_t>(y), static_cast<int32_t>(std::max<int64_t>(a, -1)),
                     static_cast<int32_t>(std::min<int64_t>(b, surface.width + 1)));
      }
    }
    std::vector<Vertex> outline;
    if (ellipse || cw > 0) outline = EllipsePoints(box, 0, 2 * std::numbers::pi);
    if (!ellipse && cw <= 0)
      outline = {{box.left, box.top},
                 {box.right - 1, box.top},
                 {box.right - 1, box.bottom - 1},
                 {box.left, box.bottom - 1}};
    pen.Polyline(outline, true);
    return;
  }
  SpanPainter ring(surface, target.clip, pen.ink());
  const Ink none;
  SpanPainter fill(surface, target.clip, brush.ok ? brush.ink.ink() : none);
  int64_t y0 = std::max<int64_t>(outer.top, 0), y1 = std::min<int64_t>(outer.bottom, surface.height);
  const int64_t xmin = -1, xmax = int64_t{surface.width} + 1;
  auto put = [&](SpanPainter& p, int64_t y, int64_t a, int64_t b) {
    a = std::max(a, xmin), b = std::min(b, xmax);
    if (a < b) p.Fill(static_cast<int32_t>(y), static_cast<int32_t>(a), static_cast<int32_t>(b));
  };
  for (int64_t y = y0; y < y1; ++y) {
    int64_t a, b, c, d;
    if (!outer.Row(y, &a, &b)) continue;
    bool has_inner;
    if (w == 1) {
      // A one-pixel outline: the shape's pixels with a neighbour outside it, left, right, above
      // or below, so that it is thin and unbroken at every slope.
      int64_t pa, pb, na, nb;
      has_inner = outer.Row(y - 1, &pa, &pb) && outer.Row(y + 1, &na, &nb);
      if (has_inner) c = std::max({pa, na, a + 1}), d = std::min({pb, nb, b - 1});
    } else {
      has_inner = inner.Row(y, &c, &d);
    }
    if (has_inner && c < d) {
      put(ring, y, a, std::max(a, c));
      if (brush.ok) put(fill, y, std::max(a, c), std::min(b, d));
      put(ring, y, std::min(b, d), b);
    } else {
      put(ring, y, a, b);
    }
  }
}

// The angle of the ray from the box's centre through a point, counterclockwise on the screen, as
// the parameter of the ellipse point on that ray.
double RayAngle(const PixelRect& box, DevicePoint p) {
  const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
  const double rx = std::max(0.5, (box.right - box.left - 1) / 2.0),
               ry = std::max(0.5, (box.bottom - box.top - 1) / 2.0);
  return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx);
}

enum class ArcKind { kArc, kChord, kPie };

BOOL DrawArc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, ArcKind kind) {
  DrawingTarget target;
  if (!OpenTarget(dc, &target)) return FALSE;
  const DcState& state = *target.state;
  PixelRect box = DeviceBox(state, left, top, right, bottom);
  if (box.right - box.left < 2 || box.bottom - box.top < 2) return TRUE;
  // The direction runs counterclockwise as the window shows it; a flipped axis reverses it.
  bool flipped = (state.mapping.viewport_ext_x < 0) != (state.mapping.window_ext_x < 0);
  flipped = flipped != ((state.mapping.viewport_ext_y < 0) != (state.mapping.window_ext_y < 0));
  double from = RayAngle(box, ToDevice(state, xs, ys)), to = RayAngle(box, ToDevice(state, xe, ye));
  if (flipped) std::swap(from, to);
  double sweep = to - from;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  try {
    std::vector<Vertex> points = EllipsePoints(box, from, sweep);
    if (kind == ArcKind::kPie) {
      Vertex centre{std::llround((box.left + box.right - 1) / 2.0),
                    std::llround((box.top + box.bottom - 1) / 2.0)};
      points.insert(points.begin(), centre);
    }
    PenStroke pen(target);
    if (kind != ArcKind::kArc) FillDevicePolygons(target, points, {points.size()});
    pen.Polyline(points, kind != ArcKind::kArc);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL DrawBoxCall(HDC dc, int left, int top, int right, int bottom, int cw, int ch, bool ellipse) {
  DrawingTarget target;
  if (!OpenTarget(dc, &target)) return FALSE;
  PixelRect box = DeviceBox(*target.state, left, top, right, bottom);
  int64_t w = std::llabs(ToDeviceDx(*target.state, cw)), h = std::llabs(ToDeviceDy(*target.state, ch));
  try {
    DrawBox(target, box, w, h, ellipse);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace kav::platform

using kav::platform::DrawingTarget;

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return kav::platform::DrawBoxCall(dc, left, top, right, bottom, 0, 0, false);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return kav::platform::DrawBoxCall(dc, left, top, right, bottom, width, height, false);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return kav::platform::DrawBoxCall(dc, left, top, right, bottom, 0, 0, true);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return kav::platform::DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, kav::platform::ArcKind::kArc);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return kav::platform::DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, kav::platform::ArcKind::kChord);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return kav::platform::DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, kav::platform::ArcKind::kPie);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
  DrawingTarget target;
  if (!points || !counts || polygons <= 0 || !kav::platform::OpenTarget(dc, &target)) return FALSE;
  try {
    std::vector<size_t> sizes;
    size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
      if (counts[i] < 2) return FALSE;
      sizes.push_back(static_cast<size_t>(counts[i]));
      total += static_cast<size_t>(counts[i]);
    }
    std::vector<kav::platform::Vertex> all = kav::platform::DevicePoints(*target.state, points, total);
    kav::platform::FillDevicePolygons(target, all, sizes);
    kav::platform::PenStroke pen(target);
    size_t at = 0;
    for (size_t n : sizes) {
      pen.Polyline(std::vector<kav::platform::Vertex>(all.begin() + static_cast<ptrdiff_t>(at),
                                                      all.begin() + static_cast<ptrdiff_t>(at + n)),
                   true);
      at += n;
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  return PolyPolygon(dc, points, &count, 1);
}

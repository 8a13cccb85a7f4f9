#include "platform/gdi/engine/polygon.h"

#include <algorithm>

#include "platform/gdi/engine/span_set.h"
#include "platform/gdi/engine/spans.h"

namespace kav::platform {
namespace {

// An edge from its upper end down, with the rows its crossings are taken on.
struct Edge {
  int64_t x0, y0, x1, y1;  // y0 < y1
  int64_t first_row, end_row;
  int direction;  // +1 downwards as given, -1 upwards
};

// An edge on the current row: its crossing x = ceil(num / den) kept as x and rem = x * den - num
// (0 <= rem < den), stepped a row at a time by num += scale * dx without a division.
struct Active {
  int64_t x;
  int64_t rem;
  int64_t den;
  int64_t step_x, step_rem;  // scale * dx = step_x * den + step_rem, 0 <= step_rem < den
  int64_t end_row;
  int direction;
};

// ceil(n / d) for d > 0.
int64_t CeilDiv(int64_t n, int64_t d) {
  return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// floor(n / d) for d > 0.
int64_t FloorDiv(int64_t n, int64_t d) {
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The edge's crossing of row y: x0 + (y * scale - y0) (x1 - x0) / (y1 - y0), exactly, as the
// first pixel column at or right of it.
Active Enter(const Edge& e, int64_t y, int64_t scale) {
  const int64_t dy = e.y1 - e.y0, dx = e.x1 - e.x0, den = dy * scale;
  const int64_t num = e.x0 * dy + (y * scale - e.y0) * dx;
  const int64_t x = CeilDiv(num, den);
  const int64_t step = scale * dx;
  const int64_t step_x = FloorDiv(step, den);
  return {x, x * den - num, den, step_x, step - step_x * den, e.end_row, e.direction};
}

void Step(Active& a) {
  a.x += a.step_x;
  a.rem -= a.step_rem;
  if (a.rem < 0) {
    a.rem += a.den;
    ++a.x;
  }
}

// Orders the active edges by x. From one row to the next they keep their order but where two
// cross, so an insertion sort does little; a row where many cross at once is sorted outright.
void SortByX(Active* active, size_t n) {
  size_t moves = 0;
  const size_t budget = 4 * n + 16;
  for (size_t i = 1; i < n; ++i) {
    if (active[i - 1].x <= active[i].x) continue;
    Active a = active[i];
    size_t j = i;
    for (; j > 0 && active[j - 1].x > a.x; --j) active[j] = active[j - 1];
    active[j] = a;
    moves += i - j;
    if (moves > budget) {
      std::sort(active, active + n, [](const Active& p, const Active& q) { return p.x < q.x; });
      return;
    }
  }
}

// The buffers of one fill, kept from call to call: a wide line fills a polygon for every
// segment and join.
struct Scratch {
  std::vector<Edge> edges;
  std::vector<Active> active;
  bool busy = false;
};

template <class Sink>
void Fill(const Vertex* vertices, size_t total, const size_t* counts, size_t polygons, bool winding,
          int64_t scale, int32_t y_lo, int32_t y_hi, Sink&& sink) {
  thread_local Scratch kept;
  Scratch own;
  Scratch& s = kept.busy ? own : kept;
  struct Hold {
    Scratch& s;
    explicit Hold(Scratch& scratch) : s(scratch) { s.busy = true; }
    ~Hold() { s.busy = false; }
  } hold(s);
  std::vector<Edge>& edges = s.edges;
  std::vector<Active>& active = s.active;
  edges.clear();
  active.clear();

  // Within +-2^30 no product below can overflow 64 bits.
  static constexpr int64_t kLimit = int64_t{1} << 30;
  auto clamped = [](const Vertex& v) {
    return Vertex{std::clamp(v.x, -kLimit, kLimit), std::clamp(v.y, -kLimit, kLimit)};
  };
  // The rows an edge spans: pixel rows whose centre y * scale lies in [y0, y1); only those
  // within [y_lo, y_hi) are looked at.
  auto add = [&](const Vertex& a, const Vertex& b, int direction) {
    Edge e{a.x, a.y, b.x, b.y, CeilDiv(a.y, scale), CeilDiv(b.y, scale), direction};
    e.first_row = std::max<int64_t>(e.first_row, y_lo);
    e.end_row = std::min<int64_t>(e.end_row, y_hi);
    if (e.first_row < e.end_row) edges.push_back(e);
  };
  size_t start = 0;
  for (size_t p = 0; p < polygons; ++p) {
    const size_t count = counts[p];
    if (count > total - start) break;
    for (size_t i = 0; i < count; ++i) {
      const Vertex a = clamped(vertices[start + i]);
      const Vertex b = clamped(vertices[start + (i + 1 == count ? 0 : i + 1)]);
      if (a.y < b.y)
        add(a, b, 1);
      else if (a.y > b.y)
        add(b, a, -1);
    }
    start += count;
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.first_row < b.first_row; });

  // No more edges are ever active than there are: the list is sized once and the rows work on a
  // plain array of it, its length kept here.
  active.resize(edges.size());
  const Edge* const edge = edges.data();
  const size_t edge_count = edges.size();
  Active* const act = active.data();
  size_t n = 0, next = 0;
  int64_t y = edge[0].first_row;
  while (true) {
    if (n == 0) {
      if (next == edge_count) break;
      y = std::max(y, edge[next].first_row);
    }
    while (next < edge_count && edge[next].first_row <= y) act[n++] = Enter(edge[next++], y, scale);
    if (n == 2) {
      // Two edges, as most rows of most polygons have: the rows before one leaves or another
      // comes in go in a loop of their own, the same steps with the two held apart from the list.
      int64_t last = std::min(act[0].end_row, act[1].end_row) - 1;
      if (next < edge_count) last = std::min(last, edge[next].first_row - 1);
      if (y < last) {
        Active a = act[0], b = act[1];
        const bool paired = !winding || a.direction != b.direction;
        for (; y < last; ++y) {
          if (a.x > b.x) std::swap(a, b);
          if (paired && a.x < b.x)
            sink(static_cast<int32_t>(y), static_cast<int32_t>(a.x), static_cast<int32_t>(b.x));
          Step(a);
          Step(b);
        }
        act[0] = a, act[1] = b;
      }
    }
    // Mostly in order already: look before calling.
    for (size_t i = 1; i < n; ++i) {
      if (act[i - 1].x > act[i].x) {
        SortByX(act, n);
        break;
      }
    }
    const auto row = static_cast<int32_t>(y);
    if (!winding) {
      for (size_t k = 0; k + 1 < n; k += 2)
        if (act[k].x < act[k + 1].x)
          sink(row, static_cast<int32_t>(act[k].x), static_cast<int32_t>(act[k + 1].x));
    } else {
      int count = 0;
      int64_t span_start = 0;
      for (size_t k = 0; k < n; ++k) {
        const Active& c = act[k];
        const int before = count;
        count += c.direction;
        if (before == 0 && count != 0) span_start = c.x;
        if (before != 0 && count == 0 && span_start < c.x)
          sink(row, static_cast<int32_t>(span_start), static_cast<int32_t>(c.x));
      }
    }
    // On to the next row: edges that end here leave, the rest step.
    ++y;
    size_t staying = 0;
    for (size_t i = 0; i < n; ++i) {
      Active& a = act[i];
      if (a.end_row <= y) continue;
      Step(a);
      if (staying != i) act[staying] = a;
      ++staying;
    }
    n = staying;
  }
}

}  // namespace

void FillPolygons(const std::vector<Vertex>& vertices, const std::vector<size_t>& counts, bool winding,
                  int64_t scale, int32_t y_lo, int32_t y_hi, const SpanSink& sink) {
  Fill(vertices.data(), vertices.size(), counts.data(), counts.size(), winding, scale, y_lo, y_hi, sink);
}

void FillPolygon(const Vertex* vertices, size_t count, bool winding, int64_t scale, int32_t y_lo,
                 int32_t y_hi, const SpanSink& sink) {
  Fill(vertices, count, &count, 1, winding, scale, y_lo, y_hi, sink);
}

void FillPolygons(const std::vector<Vertex>& vertices, const std::vector<size_t>& counts, bool winding,
                  int64_t scale, int32_t y_lo, int32_t y_hi, SpanPainter& painter) {
  Fill(vertices.data(), vertices.size(), counts.data(), counts.size(), winding, scale, y_lo, y_hi,
       [&painter](int32_t y, int32_t x0, int32_t x1) { painter.Fill(y, x0, x1); });
}

void FillPolygon(const Vertex* vertices, size_t count, bool winding, int64_t scale, int32_t y_lo,
                 int32_t y_hi, SpanSet& set) {
  Fill(vertices, count, &count, 1, winding, scale, y_lo, y_hi,
       [&set](int32_t y, int32_t x0, int32_t x1) { set.Add(y, x0, x1); });
}

}  // namespace kav::platform

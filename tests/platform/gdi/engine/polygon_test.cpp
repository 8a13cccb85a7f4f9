// The polygon fill against a plain reference: every edge's crossing computed afresh on every row
// and the crossings sorted, which is what the rules say and what the fill did before its edge
// table. The pixels must be the same, painted once each.
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>

#include "platform/gdi/engine/polygon.h"
#include "support/fixtures.h"

namespace {

using kav::platform::FillPolygons;
using kav::platform::Vertex;

// Row -> the covered columns as disjoint runs, left to right; "overlap" when a pixel came twice.
using Coverage = std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>>;

Coverage Normalise(std::vector<std::array<int32_t, 3>> spans, bool* overlap) {
  std::sort(spans.begin(), spans.end());
  Coverage out;
  for (const auto& [y, x0, x1] : spans) {
    auto& row = out[y];
    if (!row.empty() && x0 < row.back().second) *overlap = true;
    if (!row.empty() && x0 <= row.back().second)
      row.back().second = std::max(row.back().second, x1);
    else
      row.push_back({x0, x1});
  }
  return out;
}

int64_t CeilDiv(int64_t n, int64_t d) {
  return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// Row by row: a pixel centre y * scale, each edge spanning it by [y0, y1), its crossing rounded
// up to the first pixel centre at or right of it; pairs (even-odd) or nonzero runs (winding).
std::vector<std::array<int32_t, 3>> Reference(const std::vector<Vertex>& v, const std::vector<size_t>& counts,
                                              bool winding, int64_t scale, int32_t y_lo, int32_t y_hi) {
  struct E {
    Vertex a, b;
    int dir;
  };
  std::vector<E> edges;
  size_t start = 0;
  for (size_t n : counts) {
    for (size_t i = 0; i < n; ++i) {
      Vertex a = v[start + i], b = v[start + (i + 1) % n];
      if (a.y < b.y) edges.push_back({a, b, 1});
      if (a.y > b.y) edges.push_back({b, a, -1});
    }
    start += n;
  }
  std::vector<std::array<int32_t, 3>> spans;
  for (int32_t y = y_lo; y < y_hi; ++y) {
    std::vector<std::pair<int64_t, int>> xs;
    const int64_t sy = y * scale;
    for (const E& e : edges) {
      if (sy < e.a.y || sy >= e.b.y) continue;
      const int64_t dy = e.b.y - e.a.y;
      xs.push_back({CeilDiv(e.a.x * dy + (sy - e.a.y) * (e.b.x - e.a.x), dy * scale), e.dir});
    }
    std::sort(xs.begin(), xs.end());
    int count = 0;
    int64_t from = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
      if (!winding) {
        if (k % 2 == 1 && xs[k - 1].first < xs[k].first)
          spans.push_back({y, static_cast<int32_t>(xs[k - 1].first), static_cast<int32_t>(xs[k].first)});
        continue;
      }
      const int before = count;
      count += xs[k].second;
      if (before == 0) from = xs[k].first;
      if (count == 0 && from < xs[k].first)
        spans.push_back({y, static_cast<int32_t>(from), static_cast<int32_t>(xs[k].first)});
    }
  }
  return spans;
}

struct Shape {
  std::string name;
  std::vector<Vertex> points;
  std::vector<size_t> counts;  // empty: one polygon of all the points
  int64_t scale;
};

Shape S(std::string name, std::vector<Vertex> points, std::vector<size_t> counts = {}, int64_t scale = 1) {
  return {std::move(name), std::move(points), std::move(counts), scale};
}

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes = {
      S("triangle", {{2, 1}, {17, 6}, {5, 14}}),
      S("square: horizontal edges, right and bottom left out", {{3, 3}, {9, 3}, {9, 9}, {3, 9}}),
      S("concave arrow", {{0, 5}, {10, 0}, {7, 5}, {10, 10}}),
      S("staircase of horizontal edges",
        {{0, 0}, {4, 0}, {4, 3}, {8, 3}, {8, 6}, {12, 6}, {12, 10}, {0, 10}}),
      S("self-crossing star", {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}}),
      S("bow tie", {{0, 0}, {12, 10}, {12, 0}, {0, 10}}),
      // clang-format off
      S("spiral wound three times",
        {{20, 0}, {40, 20}, {20, 40}, {0, 20}, {20, 4}, {36, 20}, {20, 36}, {4, 20}, {20, 8}, {32, 20},
         {20, 32}, {8, 20}}),
      S("a square with a hole the other way round, and one with a hole the same way",
        {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {5, 15}, {15, 15}, {15, 5},
         {30, 0}, {40, 0}, {40, 10}, {30, 10}, {32, 2}, {38, 2}, {38, 8}, {32, 8}},
        {4, 4, 4, 4}),
      // clang-format on
      S("over the window's top and bottom and left of zero", {{-7, -30}, {25, 3}, {-3, 60}}),
      S("edges through pixel centres exactly", {{0, 0}, {6, 6}, {0, 12}, {-6, 6}}),
      S("collinear points and a spike",
        {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {30, 6}, {10, 7}, {10, 10}, {0, 10}}),
      S("a flat polygon", {{0, 4}, {9, 4}, {3, 4}}),
      S("sixteenths: a wide line's segment", {{37, 21}, {301, 139}, {285, 176}, {21, 58}}, {}, 16),
      S("sixteenths: negative and off centre", {{-41, -9}, {150, 3}, {77, 170}, {-100, 90}}, {}, 16),
  };
  // Random polygons: many crossing edges, a few of them long and steep, so that the order of the
  // active edges changes much from row to row.
  std::mt19937 random(11);
  for (int n : {7, 40, 300}) {
    Shape s = S("random, " + std::to_string(n) + " points", {});
    std::uniform_int_distribution<int64_t> x(-20, 120), y(-10, 90);
    for (int i = 0; i < n; ++i) s.points.push_back({x(random), y(random)});
    shapes.push_back(s);
  }
  return shapes;
}

TEST(PolygonFill, MatchesTheRowByRowReferenceInBothModesAndWindows) {
  struct Window {
    int32_t lo, hi;
  } windows[] = {{-1000, 1000}, {0, 12}, {5, 6}, {7, 3}};
  for (const Shape& s : Shapes()) {
    const std::vector<size_t> counts = s.counts.empty() ? std::vector<size_t>{s.points.size()} : s.counts;
    for (bool winding : {false, true}) {
      for (const Window& w : windows) {
        std::vector<std::array<int32_t, 3>> got;
        FillPolygons(s.points, counts, winding, s.scale, w.lo, w.hi,
                     [&got](int32_t y, int32_t x0, int32_t x1) {
                       got.push_back({y, x0, x1});
                     });
        bool overlap = false, ref_overlap = false;
        const Coverage mine = Normalise(got, &overlap);
        const Coverage want =
            Normalise(Reference(s.points, counts, winding, s.scale, w.lo, w.hi), &ref_overlap);
        const std::string what = s.name + (winding ? ", winding" : ", alternate") + ", rows " +
                                 std::to_string(w.lo) + " to " + std::to_string(w.hi);
        EXPECT_EQ(mine, want) << what;
        EXPECT_FALSE(overlap) << what;
        for (const auto& [y, x0, x1] : got) {
          EXPECT_GE(y, w.lo) << what;
          EXPECT_LT(y, w.hi) << what;
        }
      }
    }
  }
}

}  // namespace

// Intersections with one rectangle are cut band by band instead of swept; they must be the very
// sets (the same bands, joined the same way) that the sweep gives, which is (a | b) - (a ^ b).
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/engine/rect_set.h"
#include "support/fixtures.h"

namespace {

using kav::platform::PixelRect;
using kav::platform::RectSet;
using kav::platform::SetOp;

RectSet Swept(const RectSet& a, const RectSet& b) {
  return RectSet::Combine(RectSet::Combine(a, b, SetOp::kOr), RectSet::Combine(a, b, SetOp::kXor),
                          SetOp::kDiff);
}

TEST(RectSet, IntersectionWithOneRectangleIsTheSweptSet) {
  const std::vector<PixelRect> rects = {
      {0, 0, 40, 30},  {10, 5, 20, 25}, {-5, -5, 3, 3}, {15, 0, 16, 40},   {39, 29, 50, 50},
      {40, 0, 60, 30}, {0, 12, 40, 13}, {12, 6, 13, 7}, {-100, 8, 100, 9}, {4, 4, 4, 9},
  };
  std::mt19937 random(23);
  std::vector<std::pair<std::string, RectSet>> sets = {{"empty", RectSet()}};
  for (int k = 0; k < 24; ++k) {
    std::uniform_int_distribution<int32_t> at(-4, 44), size(1, 18);
    std::vector<PixelRect> parts;
    for (int i = 0; i < 1 + k % 6; ++i) {
      const int32_t x = at(random), y = at(random);
      parts.push_back({x, y, x + size(random), y + size(random)});
    }
    sets.push_back({"random " + std::to_string(k), RectSet::FromRects(parts)});
  }
  // Bands that become alike once cut: a notch that the rectangle leaves out.
  sets.push_back({"notched", RectSet::FromRects({{0, 0, 30, 10}, {0, 10, 20, 12}, {0, 12, 30, 20}})});
  for (const PixelRect& r : rects) {
    const RectSet one(r);
    for (const auto& [name, set] : sets) {
      const std::string what = name + " and " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                               std::to_string(r.right) + "," + std::to_string(r.bottom);
      const RectSet want = Swept(set, one);
      EXPECT_EQ(RectSet::Combine(set, one, SetOp::kAnd), want) << what;
      EXPECT_EQ(RectSet::Combine(one, set, SetOp::kAnd), want) << what << ", the other way round";
    }
  }
}

}  // namespace

#include "platform/gdi/engine/span_set.h"

namespace kav::platform {

SpanSet::SpanSet(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    : x0_(x0), y0_(y0), x1_(std::max(x0, x1)), y1_(std::max(y0, y1)), top_(y1_), bottom_(y0_) {
  spans_.swap(Spare());
}

SpanSet::~SpanSet() {
  // No more than this is kept between sets (1.5 MiB).
  constexpr size_t kKept = size_t{1} << 17;
  std::vector<Span>& spare = Spare();
  if (spans_.capacity() <= kKept && spans_.capacity() > spare.capacity()) {
    spans_.clear();
    spare.swap(spans_);
  }
}

std::vector<SpanSet::Span>& SpanSet::Spare() {
  thread_local std::vector<Span> spare;
  return spare;
}

void SpanSet::Paint(SpanPainter& painter) {
  if (spans_.empty()) return;
  // Into rows by counting: each row's spans in the order they came, then sorted by their left end.
  const auto rows = static_cast<size_t>(bottom_ - top_) + 1;
  std::vector<size_t> end(rows + 1, 0);
  for (const Span& s : spans_) ++end[static_cast<size_t>(s.y - top_) + 1];
  for (size_t r = 0; r < rows; ++r) end[r + 1] += end[r];
  std::vector<Interval> sorted(spans_.size());
  for (const Span& s : spans_) sorted[end[static_cast<size_t>(s.y - top_)]++] = {s.x0, s.x1};
  // end[r] is now where row r ends, and row r begins where row r - 1 ended.
  size_t begin = 0;
  for (size_t r = 0; r < rows; ++r) {
    Interval* row = sorted.data() + begin;
    const size_t n = end[r] - begin;
    begin = end[r];
    if (n == 0) continue;
    std::sort(row, row + n, [](const Interval& a, const Interval& b) { return a.x0 < b.x0; });
    const auto y = static_cast<int32_t>(top_ + static_cast<int32_t>(r));
    Interval run = row[0];
    for (size_t i = 1; i < n; ++i) {
      if (row[i].x0 <= run.x1) {
        run.x1 = std::max(run.x1, row[i].x1);
      } else {
        painter.Fill(y, run.x0, run.x1);
        run = row[i];
      }
    }
    painter.Fill(y, run.x0, run.x1);
  }
}

}  // namespace kav::platform

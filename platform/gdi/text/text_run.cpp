#include "platform/gdi/text/text_run.h"

namespace kav::platform::text {

double LayOut(const ScaledFont& font, const uint8_t* bytes, size_t count, const Spacing& spacing,
              double* pen) {
  double at = 0;
  const double per_break = spacing.break_count > 0 ? spacing.break_extra / spacing.break_count : 0;
  for (size_t i = 0; i < count; ++i) {
    if (pen) pen[i] = at;
    if (spacing.dx) {
      at += spacing.dx[i];
      continue;
    }
    at += font.Advance(bytes[i]) + spacing.char_extra;
    if (bytes[i] == ' ') at += per_break;
  }
  return at;
}

Direction DirectionOf(int escapement) {
  Direction d;
  if (escapement % 3600 == 0) return d;
  double radians = escapement * M_PI / 1800.0;
  d.along_x = std::cos(radians);
  d.along_y = -std::sin(radians);
  d.down_x = std::sin(radians);
  d.down_y = std::cos(radians);
  return d;
}

}  // namespace kav::platform::text

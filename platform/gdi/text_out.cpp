// TextOut and ExtTextOut: the context's font, alignment, colours and spacing turned into device
// pixels for the glyph engine, and its glyphs, cell boxes and lines painted through the clip.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/gdi/drawing_target.h"
#include "platform/gdi/engine/mono_bits.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text/text_run.h"

namespace kav::platform {
namespace {

// A logical length along one axis as device pixels, unsigned, with the fraction a small size keeps
// (a 1-unit font in a mapping of 1000 units a pixel still asks for some size, not the default).
constexpr int64_t kFraction = 1024;
constexpr int64_t kLargestLength = 1 << 18;  // beyond any 16-bit coordinate

double DeviceLengthX(const DcState& state, int64_t v) {
  v = std::min<int64_t>(std::llabs(v), kLargestLength);
  return static_cast<double>(std::llabs(ToDeviceDx(state, v * kFraction))) / kFraction;
}
double DeviceLengthY(const DcState& state, int64_t v) {
  v = std::min<int64_t>(std::llabs(v), kLargestLength);
  return static_cast<double>(std::llabs(ToDeviceDy(state, v * kFraction))) / kFraction;
}
double SignedLengthX(const DcState& state, int64_t v) {
  return v < 0 ? -DeviceLengthX(state, v) : DeviceLengthX(state, v);
}

const LOGFONT& SelectedLogFont(const DcState& state) {
  const Font* font = Find<Font>(state.font.get());
  return font ? font->logfont : SystemLogFont();
}

// What the glyph engine is asked for: the LOGFONT's height through the context's y mapping, its
// width through the x mapping. A width of 0 takes the face's own proportions at that height, as
// the font mapper matches the device's aspect, not the mapping's: a mapping that stretches one
// axis makes text taller or shorter, never wider or narrower.
text::FontRequest RequestOf(const LOGFONT& lf, const DcState& state, const Surface& surface) {
  constexpr double kSmallest = 1.0 / kFraction;
  text::FontRequest request;
  request.face = text::MapFace(lf.lfFaceName, LF_FACESIZE, lf.lfCharSet, lf.lfPitchAndFamily);
  request.bold = lf.lfWeight >= 600 || request.face.bold;
  request.italic = lf.lfItalic != 0 || request.face.italic;
  if (lf.lfHeight != 0) {
    double y = std::max(kSmallest, DeviceLengthY(state, lf.lfHeight));
    request.height = lf.lfHeight > 0 ? y : -y;
  }
  if (lf.lfWidth != 0) request.width = std::max(kSmallest, DeviceLengthX(state, lf.lfWidth));
  request.escapement = lf.lfEscapement;
  request.max_em = std::min(text::kLargestEm, 2.0 * std::max(surface.width, surface.height));
  return request;
}

text::Bounds BoundsOf(const RectSet& clip) {
  PixelRect r = clip.Bounds();
  return {r.left, r.top, r.right, r.bottom};
}

// The device rectangle of a logical one, corners in any order.
PixelRect DeviceRect(const DcState& state, const RECT& rect) {
  DevicePoint a = ToDevice(state, rect.left, rect.top), b = ToDevice(state, rect.right, rect.bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Room for a record's worth of numbers on the stack; a longer text takes its room from the heap.
class Doubles {
 public:
  explicit Doubles(size_t n) {
    if (n > kLocal) heap_.resize(n);
    data_ = n > kLocal ? heap_.data() : local_;
  }
  Doubles(const Doubles&) = delete;
  Doubles& operator=(const Doubles&) = delete;
  double* data() { return data_; }
  double& operator[](size_t i) { return data_[i]; }

 private:
  static constexpr size_t kLocal = 64;
  double local_[kLocal];
  std::vector<double> heap_;
  double* data_;
};

MonoBits BitsOf(const text::GlyphBitmap& glyph) {
  return {glyph.bits.data(), glyph.bits.size(), static_cast<size_t>(std::max(0, glyph.pitch)), glyph.width,
          glyph.rows};
}

// A band along the baseline, from `from` to `to` pixels below it (negative: above), over `length`.
template <class Fill>
void FillBand(double x, double y, const text::Direction& d, double length, double from, double to,
              const text::Bounds& bounds, Fill&& fill) {
  const double xs[4] = {x + from * d.down_x, x + length * d.along_x + from * d.down_x,
                        x + length * d.along_x + to * d.down_x, x + to * d.down_x};
  const double ys[4] = {y + from * d.down_y, y + length * d.along_y + from * d.down_y,
                        y + length * d.along_y + to * d.down_y, y + to * d.down_y};
  text::FillQuad(xs, ys, bounds, fill);
}

BOOL PaintText(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, size_t count,
               const int* dx) {
  if (count > 0 && !text) return FALSE;
  DrawingTarget target;
  if (!OpenTarget(dc, &target)) return FALSE;
  DcState& state = *target.state;
  const bool update_cp = (state.text_align & TA_UPDATECP) != 0;
  const int64_t lx = update_cp ? state.position_x : x, ly = update_cp ? state.position_y : y;

  try {
    // The context's clip as it is, unless the rectangle cuts it.
    RectSet clipped;
    const RectSet* clip_in_use = &target.clip;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
      PixelRect box = DeviceRect(state, *rect);
      RectSet area = box.Empty() ? RectSet() : RectSet(box);
      if (options & ETO_OPAQUE) {
        RectSet opaque = RectSet::Combine(target.clip, area, SetOp::kAnd);
        SpanPainter paint(*target.surface, opaque, SolidInk(PixelOfColorRef(state.bk_color), R2_COPYPEN));
        for (const Band& band : opaque.bands())
          for (int32_t row = band.y0; row < band.y1; ++row)
            for (const Interval& span : band.intervals) paint.Fill(row, span.x0, span.x1);
      }
      if (options & ETO_CLIPPED) {
        clipped = RectSet::Combine(target.clip, area, SetOp::kAnd);
        clip_in_use = &clipped;
      }
    }
    const RectSet& clip = *clip_in_use;
    if (count == 0) return TRUE;

    const LOGFONT& lf = SelectedLogFont(state);
    text::ScaledFont font;
    if (!font.Open(RequestOf(lf, state, *target.surface))) return TRUE;  // no font installed: no text
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);

    Doubles device_dx(dx ? count : 0), pen(count);
    text::Spacing spacing;
    if (dx) {
      for (size_t i = 0; i < count; ++i) device_dx[i] = SignedLengthX(state, dx[i]);
      spacing.dx = device_dx.data();
    } else {
      spacing.char_extra = SignedLengthX(state, state.char_extra);
      spacing.break_extra = SignedLengthX(state, state.break_extra);
      spacing.break_count = state.break_count;
    }
    const double extent = text::LayOut(font, bytes, count, spacing, pen.data());
    const text::FontMetrics& m = font.Metrics();
    const text::Direction d = text::DirectionOf(lf.lfEscapement);

    // The reference point, then the start of the baseline by the alignment.
    DevicePoint ref = ToDevice(state, lx, ly);
    double along = 0, down = 0;
    switch (state.text_align & (TA_CENTER | TA_RIGHT)) {
      case TA_RIGHT:
        along = -extent;
        break;
      case TA_CENTER:
        along = -extent / 2;
        break;
    }
    switch (state.text_align & TA_BASELINE) {
      case TA_TOP:
        down = m.ascent;
        break;
      case TA_BOTTOM:
        down = -m.descent;
        break;
    }
    const double bx = ref.x + along * d.along_x + down * d.down_x;
    const double by = ref.y + along * d.along_y + down * d.down_y;

    const text::Bounds bounds = BoundsOf(clip);
    if (state.bk_mode == OPAQUE) {
      SpanPainter paint(*target.surface, clip, SolidInk(PixelOfColorRef(state.bk_color), R2_COPYPEN));
      FillBand(bx, by, d, extent, -m.ascent, m.descent, bounds,
               [&](int32_t row, int32_t x0, int32_t x1) { paint.Fill(row, x0, x1); });
    }

    const Pixel ink = PixelOfColorRef(state.text_color);
    const double reach = font.Reach();
    for (size_t i = 0; i < count; ++i) {
      double px = bx + pen[i] * d.along_x, py = by + pen[i] * d.along_y;
      // A glyph wholly outside what may be painted is never rendered.
      if (px + reach < bounds.left || px - reach >= bounds.right || py + reach < bounds.top ||
          py - reach >= bounds.bottom)
        continue;
      if (const text::GlyphBitmap* glyph = font.Bitmap(bytes[i]))
        PaintMonoBits(*target.surface, clip, BitsOf(*glyph),
                      static_cast<int32_t>(std::lround(px)) + glyph->left,
                      static_cast<int32_t>(std::lround(py)) - glyph->top, ink);
    }
    SpanPainter paint(*target.surface, clip, SolidInk(ink, R2_COPYPEN));
    auto fill = [&](int32_t row, int32_t x0, int32_t x1) { paint.Fill(row, x0, x1); };
    if (lf.lfUnderline)
      FillBand(bx, by, d, extent, m.underline_position, m.underline_position + m.underline_thickness, bounds,
               fill);
    if (lf.lfStrikeOut)
      FillBand(bx, by, d, extent, -m.strikeout_position, -m.strikeout_position + m.strikeout_thickness,
               bounds, fill);

    if (update_cp) {
      // The position moves past the text in the direction it was written.
      double move = (state.text_align & TA_CENTER) == TA_CENTER ? 0
                    : (state.text_align & TA_RIGHT)             ? -extent
                                                                : extent;
      int64_t nx = 0, ny = 0;
      ToLogical(state, std::llround(ref.x + move * d.along_x), std::llround(ref.y + move * d.along_y), &nx,
                &ny);
      state.position_x = static_cast<int32_t>(nx);
      if (d.along_y != 0) state.position_y = static_cast<int32_t>(ny);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// The font selected on a context that has a surface, opened as its text is drawn: the context's
// state, or null when there is no surface or no font.
const DcState* OpenSelectedFont(HDC dc, text::ScaledFont* font) {
  auto* context = Find<DeviceContext>(dc);
  Surface* surface = context ? SurfaceOf(*context) : nullptr;
  if (!surface) return nullptr;
  const DcState& state = context->State();
  return font->Open(RequestOf(SelectedLogFont(state), state, *surface)) ? &state : nullptr;
}

// A length of device pixels along one axis in logical units, unsigned and within 16 bits.
int16_t LogicalLength(const DcState& state, int64_t device, bool along_x) {
  int64_t x0 = 0, y0 = 0, x = 0, y = 0;
  ToLogical(state, 0, 0, &x0, &y0);
  ToLogical(state, along_x ? device : 0, along_x ? 0 : device, &x, &y);
  return static_cast<int16_t>(std::min<int64_t>(std::llabs(along_x ? x - x0 : y - y0), 0x7FFF));
}

}  // namespace
}  // namespace kav::platform

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
  if (count < 0) return FALSE;
  return kav::platform::PaintText(dc, x, y, 0, nullptr, text, static_cast<size_t>(count), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int* dx) {
  return kav::platform::PaintText(dc, x, y, options, rect, text, count, dx);
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  using namespace kav::platform;
  if (count < 0 || (count > 0 && !text)) return 0;
  text::ScaledFont font;
  const DcState* selected = OpenSelectedFont(dc, &font);
  if (!selected) return 0;
  const DcState& state = *selected;
  text::Spacing spacing;
  spacing.char_extra = SignedLengthX(state, state.char_extra);
  spacing.break_extra = SignedLengthX(state, state.break_extra);
  spacing.break_count = state.break_count;
  double extent = 0;
  try {
    extent = text::LayOut(font, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(count), spacing,
                          nullptr);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const text::FontMetrics& m = font.Metrics();
  return static_cast<DWORD>(LogicalLength(state, std::llround(extent), true)) |
         static_cast<DWORD>(LogicalLength(state, m.ascent + m.descent, false)) << 16;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  using namespace kav::platform;
  text::ScaledFont font;
  const DcState* state = metrics ? OpenSelectedFont(dc, &font) : nullptr;
  if (!state) return FALSE;
  const LOGFONT& lf = SelectedLogFont(*state);
  const text::FontMetrics& m = font.Metrics();
  auto logical = [state](int64_t device, bool along_x) { return LogicalLength(*state, device, along_x); };
  TEXTMETRIC tm{};
  tm.tmHeight = logical(m.ascent + m.descent, false);
  tm.tmAscent = logical(m.ascent, false);
  tm.tmDescent = logical(m.descent, false);
  tm.tmInternalLeading = logical(std::max(0, m.ascent + m.descent - m.em), false);
  tm.tmAveCharWidth = logical(m.average_width, true);
  tm.tmMaxCharWidth = logical(m.max_width, true);
  tm.tmWeight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | TMPF_TRUETYPE | TMPF_VECTOR |
                                          (m.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = lf.lfCharSet;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  *metrics = tm;
  return TRUE;
}

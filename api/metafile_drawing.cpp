// Metafile pictures drawn for C++ hosts: the natural size, the drawing over white on a memory
// context (at 4 times the size and averaged down when smooth), and the playback's report.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "drawing_png.h"
#include "kavlib1/kavlib1.hpp"
#include "metafile_frame.h"

namespace kavlib1 {

namespace {

constexpr int kLargestSide = 32767;
constexpr int kSmoothFactor = 4;

// A size of `width` x `height` brought within `max_side` on the longer side, each side at least 1.
void Fit(double width, double height, int max_side, int* w, int* h) {
  const double longer = std::max(width, height);
  const double limit = std::clamp(max_side, 1, kLargestSide);
  const double scale = longer > limit ? limit / longer : 1.0;
  *w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, kLargestSide);
  *h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, kLargestSide);
}

bool WithinCeiling(int64_t width, int64_t height) {
  return width <= kLargestSide && height <= kLargestSide &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 <= KavGetBlockCeiling();
}

// Each factor x factor block of `big` averaged into one pixel of `out`.
void BoxFilter(const ByteVector& big, int factor, Pixels* out) {
  const size_t w = static_cast<size_t>(out->width), big_w = w * static_cast<size_t>(factor);
  const unsigned area = static_cast<unsigned>(factor * factor);
  std::vector<unsigned> sums(w * 3);
  for (int y = 0; y < out->height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int k = 0; k < factor; ++k) {
      const uint8_t* row =
          big.data() +
          (static_cast<size_t>(y) * static_cast<size_t>(factor) + static_cast<size_t>(k)) * big_w * 3;
      for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = row + x * static_cast<size_t>(factor) * 3;
        for (int j = 0; j < factor; ++j, p += 3)
          sums[3 * x] += p[0], sums[3 * x + 1] += p[1], sums[3 * x + 2] += p[2];
      }
    }
    uint8_t* dst = out->data.data() + static_cast<size_t>(y) * w * 3;
    for (size_t i = 0; i < w * 3; ++i) dst[i] = static_cast<uint8_t>((sums[i] + area / 2) / area);
  }
}

// The host owns the viewport: it is the target's size. Records that would move or size it (some
// writers set the viewport to their window's extent, as if the picture were drawn 1:1) are left
// out, as picture viewers leave them out; every other record is played as PlayMetaFile plays it.
int PlayAllButTheViewport(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
  WORD function;
  std::memcpy(&function, reinterpret_cast<const uint8_t*>(record) + 4, 2);
  switch (function) {
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETVIEWPORTORG:
    case META_SCALEVIEWPORTEXT:
      return 1;
    default:
      PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
      return 1;
  }
}

// Reads the drawing off its memory context, while the surface is still selected.
using SurfaceReader = std::function<bool(HDC dc, std::string* error)>;

// Plays the picture onto a new white surface of width x height, which `read` then reads.
bool Play(const MetafilePicture& picture, const detail::PictureFrame& frame, int width, int height,
          const SurfaceReader& read, std::string* error) {
  HDC screen = GetDC(0);
  Bitmap surface(CreateCompatibleBitmap(screen, width, height));
  MemoryDC dc(CreateCompatibleDC(screen));
  ReleaseDC(0, screen);
  if (!surface || !dc) {
    *error = "there is no drawing surface of " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  HGDIOBJ old_bitmap = SelectObject(dc.get(), surface.get());
  PatBlt(dc.get(), 0, 0, width, height, WHITENESS);
  SetMapMode(dc.get(), frame.mm);
  if (frame.set_window) {
    SetWindowOrg(dc.get(), frame.window_x, frame.window_y);
    SetWindowExt(dc.get(), frame.window_width, frame.window_height);
  }
  SetViewportOrg(dc.get(), 0, 0);
  SetViewportExt(dc.get(), width, height);
  const BOOL played = EnumMetaFile(dc.get(), picture.record().hMF, PlayAllButTheViewport, 0);
  const bool read_back = played && read(dc.get(), error);
  SelectObject(dc.get(), old_bitmap);
  if (!played) *error = "its metafile cannot be played";
  return read_back;
}

// The surface's pixels into `rgb`, whose room the caller made before playing, so that a drawing
// that cannot be read back is not played.
SurfaceReader IntoRgb(ByteVector* rgb) {
  return [rgb](HDC dc, std::string* error) {
    if (KavReadSurface(dc, rgb->data(), rgb->size())) return true;
    *error = "the drawing cannot be read back";
    return false;
  };
}

bool PlayIntoRgb(const MetafilePicture& picture, const detail::PictureFrame& frame, int width, int height,
                 ByteVector* rgb, std::string* error) {
  rgb->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  return Play(picture, frame, width, height, IntoRgb(rgb), error);
}

std::string Counts(const uint32_t* by_kind) {
  std::string s;
  for (int k = 0; k < 256; ++k) {
    if (!by_kind[k]) continue;
    const char* name = nullptr;
    for (WORD high = 0; high < 16 && !name; ++high)
      name = KavMetaRecordName(static_cast<WORD>(high << 8 | k));
    if (!s.empty()) s += ", ";
    s += (name ? std::string(name) : "function " + std::to_string(k)) + " " + std::to_string(by_kind[k]);
  }
  return s;
}

// The size a drawing is made at: the one asked for, a side of 0 from the natural aspect (both 0:
// the natural size), within the platform's ceiling.
bool DrawnSize(const detail::PictureFrame& frame, const DrawOptions& options, int* width, int* height,
               std::string* error) {
  if (*width < 0 || *height < 0) {
    *error = "a size below 0 was asked for";
    return false;
  }
  int natural_w, natural_h;
  Fit(frame.width, frame.height, options.max_side, &natural_w, &natural_h);
  if (*width == 0 && *height == 0) {
    *width = natural_w, *height = natural_h;
  } else if (*width == 0) {
    *width = std::max(1, static_cast<int>(std::lround(double(*height) * frame.width / frame.height)));
  } else if (*height == 0) {
    *height = std::max(1, static_cast<int>(std::lround(double(*width) * frame.height / frame.width)));
  }
  if (!WithinCeiling(*width, *height)) {
    *error = "a drawing of " + std::to_string(*width) + " x " + std::to_string(*height) + " is too large";
    return false;
  }
  return true;
}

// The factor a smooth drawing is made larger by: 4, or less where that would pass the ceiling.
int SmoothFactor(const DrawOptions& options, int width, int height) {
  int factor = options.smooth ? kSmoothFactor : 1;
  while (factor > 1 && !WithinCeiling(int64_t{width} * factor, int64_t{height} * factor)) --factor;
  return factor;
}

void AddWarnings(const detail::PictureFrame& frame, std::vector<std::string>* warnings) {
  if (!warnings) return;
  KavPlaybackReport report;
  KavGetLastPlaybackReport(&report);
  for (std::string& w : PlaybackWarnings(report)) warnings->push_back(std::move(w));
  if (frame.draws_nothing) warnings->push_back("the metafile draws nothing");
}

Pixels DrawnFacts(int width, int height) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.bits = 24;
  p.indexed = false;
  return p;
}

// The picture drawn at width x height (already resolved) into `out`, `factor` times larger and
// averaged down when smooth.
bool DrawPixels(const MetafilePicture& picture, const detail::PictureFrame& frame, int width, int height,
                int factor, Pixels* out, std::string* error, std::vector<std::string>* warnings) {
  try {
    ByteVector rgb;
    if (!PlayIntoRgb(picture, frame, width * factor, height * factor, &rgb, error)) return false;
    *out = DrawnFacts(width, height);
    if (factor == 1) {
      out->data = std::move(rgb);
    } else {
      out->data.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
      BoxFilter(rgb, factor, out);
    }
    AddWarnings(frame, warnings);
  } catch (const std::bad_alloc&) {
    *out = Pixels();
    *error = "there is no memory for a drawing of " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  return true;
}

}  // namespace

bool MetafileNaturalSize(const MetafilePicture& picture, const DrawOptions& options, int* width,
                         int* height) {
  detail::PictureFrame frame;
  std::string error;
  if (!detail::FrameOf(picture, options, &frame, &error)) return false;
  Fit(frame.width, frame.height, options.max_side, width, height);
  return true;
}

bool DrawMetafile(const MetafilePicture& picture, int width, int height, const DrawOptions& options,
                  Pixels* out, std::string* error, std::vector<std::string>* warnings) {
  *out = Pixels();
  detail::PictureFrame frame;
  if (!detail::FrameOf(picture, options, &frame, error) || !DrawnSize(frame, options, &width, &height, error))
    return false;
  return DrawPixels(picture, frame, width, height, SmoothFactor(options, width, height), out, error,
                    warnings);
}

ByteVector DrawMetafilePng(const MetafilePicture& picture, int width, int height, const DrawOptions& options,
                           PngLevel level, std::string* error, std::vector<std::string>* warnings,
                           Pixels* drawn) {
  if (drawn) *drawn = Pixels();
  detail::PictureFrame frame;
  if (!detail::FrameOf(picture, options, &frame, error) || !DrawnSize(frame, options, &width, &height, error))
    return {};
  if (const int factor = SmoothFactor(options, width, height); factor > 1) {
    // The large drawing is averaged down into pixels first; those are what is written.
    Pixels pixels;
    if (!DrawPixels(picture, frame, width, height, factor, &pixels, error, warnings)) return {};
    if (drawn) *drawn = DrawnFacts(width, height);
    return EncodePng(pixels, error, level);
  }
  ByteVector png;
  bool played = false;
  const auto encode = [&](HDC dc, std::string* why) {
    played = true;
    png = detail::EncodeDrawingPng(dc, why, level);
    return !png.empty();
  };
  Play(picture, frame, width, height, encode, error);
  if (!played) return {};
  AddWarnings(frame, warnings);
  if (drawn) *drawn = DrawnFacts(width, height);
  return png;
}

KavPlaybackReport MetafilePlayback(const MetafilePicture& picture) {
  KavPlaybackReport report{};
  report.end = KAV_PLAYBACK_NOT_PLAYED;
  detail::PictureFrame frame;
  std::string error;
  ByteVector rgb;
  if (detail::FrameOf(picture, DrawOptions{}, &frame, &error) &&
      PlayIntoRgb(picture, frame, 16, 16, &rgb, &error))
    KavGetLastPlaybackReport(&report);
  return report;
}

std::vector<std::string> PlaybackWarnings(const KavPlaybackReport& report) {
  std::vector<std::string> out;
  if (report.damaged) {
    out.push_back(std::to_string(report.damaged) + (report.damaged == 1 ? " record" : " records") +
                  " did not fit " + (report.damaged == 1 ? "its" : "their") +
                  " own length, counts or object indices and " + (report.damaged == 1 ? "was" : "were") +
                  " skipped (" + Counts(report.damaged_by) + ")");
  }
  const std::string at = " at byte " + std::to_string(report.end_offset);
  switch (report.end) {
    case KAV_PLAYBACK_COMPLETE:
    case KAV_PLAYBACK_STOPPED:
      break;
    case KAV_PLAYBACK_NO_END:
      out.push_back("the metafile has no end record");
      break;
    case KAV_PLAYBACK_ZERO_SIZE:
      out.push_back("the metafile ends early: a record of size 0" + at);
      break;
    case KAV_PLAYBACK_SHORT_RECORD:
      out.push_back("the metafile ends early: a record shorter than its own header" + at);
      break;
    case KAV_PLAYBACK_PAST_END:
      out.push_back("the metafile ends early: a record reaching past its end" + at);
      break;
    case KAV_PLAYBACK_NOT_PLAYED:
      out.push_back("the metafile was not played");
      break;
  }
  return out;
}

}  // namespace kavlib1

#include "platform/gdi/clipping.h"

#include <cstring>

#include "platform/gdi/mapping.h"
#include "platform/gdi/regions.h"

namespace kav::platform {
namespace {

PixelRect SurfaceRect(DeviceContext& dc) {
  const Surface* surface = SurfaceOf(dc);
  return surface ? PixelRect{0, 0, surface->width, surface->height} : PixelRect{};
}

// A logical rectangle as device pixels, its corners in either order after mapping.
PixelRect DeviceRect(const DcState& state, int left, int top, int right, int bottom) {
  DevicePoint a = ToDevice(state, left, top), b = ToDevice(state, right, bottom);
  return OrderedRect(a.x, a.y, b.x, b.y);
}

// The clip as it stands, the whole surface (made in `whole`) when the context has none.
const RectSet& CurrentClip(DeviceContext& dc, RectSet& whole) {
  const DcState& state = dc.State();
  if (state.has_clip) return state.clip;
  whole = RectSet(SurfaceRect(dc));
  return whole;
}

int SetClip(DeviceContext& dc, RectSet&& clip) {
  DcState& state = dc.State();
  state.clip = std::move(clip);
  state.has_clip = true;
  return RegionKind(state.clip);
}

}  // namespace

RectSet DrawableArea(DeviceContext& dc) {
  RectSet surface(SurfaceRect(dc));
  const DcState& state = dc.State();
  if (!state.has_clip) return surface;
  return RectSet::Combine(surface, state.clip, SetOp::kAnd);
}

}  // namespace kav::platform

using kav::platform::DeviceContext;
using kav::platform::Find;
using kav::platform::RectSet;
using kav::platform::SetOp;

int SelectClipRgn(HDC dc, HRGN region) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context) return ERROR;
  if (region == 0) {
    context->State().has_clip = false;
    context->State().clip = RectSet();
    return SIMPLEREGION;
  }
  const auto* r = Find<kav::platform::Region>(region);
  if (!r) return ERROR;
  try {
    return kav::platform::SetClip(*context, RectSet(r->set));
  } catch (const std::bad_alloc&) {
    return ERROR;
  }
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context) return ERROR;
  RectSet rect(kav::platform::DeviceRect(context->State(), left, top, right, bottom)), whole;
  try {
    return kav::platform::SetClip(
        *context, RectSet::Combine(kav::platform::CurrentClip(*context, whole), rect, SetOp::kAnd));
  } catch (const std::bad_alloc&) {
    return ERROR;
  }
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context) return ERROR;
  RectSet rect(kav::platform::DeviceRect(context->State(), left, top, right, bottom)), whole;
  try {
    return kav::platform::SetClip(
        *context, RectSet::Combine(kav::platform::CurrentClip(*context, whole), rect, SetOp::kDiff));
  } catch (const std::bad_alloc&) {
    return ERROR;
  }
}

int OffsetClipRgn(HDC dc, int x, int y) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context) return ERROR;
  kav::platform::DcState& state = context->State();
  if (!state.has_clip) return SIMPLEREGION;  // the surface itself does not move
  state.clip.Offset(static_cast<int32_t>(kav::platform::ToDeviceDx(state, x)),
                    static_cast<int32_t>(kav::platform::ToDeviceDy(state, y)));
  return kav::platform::RegionKind(state.clip);
}

int GetClipBox(HDC dc, RECT* rect) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context || !rect) return ERROR;
  RectSet area;
  try {
    area = kav::platform::DrawableArea(*context);
  } catch (const std::bad_alloc&) {
    return ERROR;
  }
  kav::platform::PixelRect b = area.Bounds();
  int64_t l, t, r, bt;
  kav::platform::ToLogical(context->State(), b.left, b.top, &l, &t);
  kav::platform::ToLogical(context->State(), b.right, b.bottom, &r, &bt);
  kav::platform::PixelRect o = kav::platform::OrderedRect(l, t, r, bt);
  RECT out{static_cast<int16_t>(o.left), static_cast<int16_t>(o.top), static_cast<int16_t>(o.right),
           static_cast<int16_t>(o.bottom)};
  std::memcpy(rect, &out, sizeof out);
  return kav::platform::RegionKind(area);
}

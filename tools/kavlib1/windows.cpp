#include "windows.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "canvas.h"
#include "kavlib1/kavlib1.hpp"
#include "save.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

constexpr DWORD kSizeable = WS_VISIBLE | WS_CAPTION | WS_THICKFRAME;

struct Shown {
  int number;  // 1 for the first window made
  HWND window;
  RECT rect;
  int z;
};

Shown Look(int number, HWND window) {
  Shown s{number, window, {}, KavGetZOrder(window)};
  GetWindowRect(window, &s.rect);
  return s;
}

// The fields are copied: json would bind references to the packed record's fields.
Json RectJson(const RECT& r) {
  return Json{{"left", int{r.left}}, {"top", int{r.top}}, {"right", int{r.right}}, {"bottom", int{r.bottom}}};
}

// The screen with each window as a numbered frame, the bottom of the z-order drawn first.
int Draw(std::vector<Shown> shown, const Size& screen, const std::string& path, bool force) {
  Canvas canvas(screen.width, screen.height, {0, 128, 128});
  std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.z > b.z; });
  const Colour fills[] = {
      {255, 255, 255}, {255, 240, 200}, {210, 235, 255}, {220, 255, 220}, {255, 220, 240}};
  for (const Shown& s : shown) {
    const RECT& r = s.rect;
    canvas.Fill(r.left, r.top, r.right, r.bottom, fills[static_cast<size_t>(s.number - 1) % 5]);
    canvas.Fill(r.left, r.top, r.right, std::min<int>(r.bottom, r.top + 18), {0, 0, 128});
    canvas.Frame(r.left, r.top, r.right, r.bottom, 2, {0, 0, 0});
    const int scale = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 16);
    canvas.Number(s.number, (r.left + r.right) / 2, (r.top + r.bottom) / 2 + 9, scale, {0, 0, 0});
  }
  std::string error;
  kavlib1::ByteVector png = kavlib1::EncodePng(canvas.pixels(), &error);
  if (png.empty() || !Save(path, png, force, &error)) {
    std::fprintf(stderr, "kavlib1: cannot write %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

void PrintText(const Shown& s, const char* label) {
  std::printf("%s %d: left %d, top %d, right %d, bottom %d, z %d\n", label, s.number, s.rect.left, s.rect.top,
              s.rect.right, s.rect.bottom, s.z);
}

}  // namespace

int RunTile(const TileOptions& o) {
  KavSetScreenSize(o.screen.width, o.screen.height);
  // Windows made one after another, each on top of the one before, a little further in.
  std::vector<HWND> made;
  for (int i = 0; i < o.count; ++i) {
    int16_t at = static_cast<int16_t>(20 + 24 * i);
    RECT r{at, at, static_cast<int16_t>(at + o.screen.width / 3),
           static_cast<int16_t>(at + o.screen.height / 3)};
    HWND w = KavCreateWindow(0, kSizeable, CS_HREDRAW | CS_VREDRAW, &r);
    if (!w) {
      std::fprintf(stderr, "kavlib1: window %d cannot be made\n", i + 1);
      return 1;
    }
    made.push_back(w);
  }
  // TILEWINDOWS takes the windows of the level in z-order, top first: that is the order shown.
  std::vector<HWND> found;
  for (HWND w = made.empty() ? 0 : GetWindow(made.front(), GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    found.push_back(w);
  if (!made.empty()) TILEWINDOWS(made.front(), static_cast<int16_t>(o.mode));
  std::vector<Shown> shown;
  for (HWND w : found) {
    auto it = std::find(made.begin(), made.end(), w);
    if (it != made.end()) shown.push_back(Look(static_cast<int>(it - made.begin()) + 1, w));
  }
  if (o.json) {
    Json list = Json::array();
    for (const Shown& s : shown) {
      Json j = RectJson(s.rect);
      j["z"] = s.z;
      j["window"] = s.number;
      list.push_back(j);
    }
    std::printf("%s\n", Json{{"screen", {{"width", o.screen.width}, {"height", o.screen.height}}},
                             {"mode", o.mode},
                             {"windows", list}}
                            .dump(2)
                            .c_str());
  } else {
    for (const Shown& s : shown) PrintText(s, "window");
  }
  int status = o.output.empty() ? 0 : Draw(shown, o.screen, o.output, o.force);
  for (HWND w : made) KavDestroyWindow(w);
  return status;
}

int RunCenter(const CenterOptions& o) {
  KavSetScreenSize(o.screen.width, o.screen.height);
  HWND parent = 0;
  if (o.parent) {
    parent = KavCreateWindow(0, kSizeable, 0, &*o.parent);
    if (!parent) return std::fprintf(stderr, "kavlib1: the parent window cannot be made\n"), 1;
  }
  RECT r{0, 0, static_cast<int16_t>(o.window.width), static_cast<int16_t>(o.window.height)};
  HWND popup = KavCreateWindow(parent, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, &r);
  if (!popup) return std::fprintf(stderr, "kavlib1: the pop-up window cannot be made\n"), 1;
  CENTERPOPUP(popup, 0);
  std::vector<Shown> shown;
  if (parent) shown.push_back(Look(1, parent));
  shown.push_back(Look(parent ? 2 : 1, popup));
  if (o.json) {
    Json j{{"screen", {{"width", o.screen.width}, {"height", o.screen.height}}}};
    if (parent) j["parent"] = RectJson(shown.front().rect);
    j["window"] = RectJson(shown.back().rect);
    // As tile gives them: every window with its z-order, the parent first.
    Json list = Json::array();
    for (const Shown& s : shown) {
      Json w = RectJson(s.rect);
      w["z"] = s.z;
      w["window"] = s.number;
      list.push_back(w);
    }
    j["windows"] = list;
    std::printf("%s\n", j.dump(2).c_str());
  } else {
    if (parent) PrintText(shown.front(), "parent");
    PrintText(shown.back(), "pop-up");
  }
  int status = o.output.empty() ? 0 : Draw(shown, o.screen, o.output, o.force);
  KavDestroyWindow(popup);
  if (parent) KavDestroyWindow(parent);
  return status;
}

}  // namespace tool

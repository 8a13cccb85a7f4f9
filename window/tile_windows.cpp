#include "window/tile_windows.h"

#include "kavlib1/exports.h"
#include "kavlib1/user.h"

namespace kav {
namespace {

constexpr DWORD kRequired = static_cast<DWORD>(WS_VISIBLE | WS_THICKFRAME);
constexpr DWORD kRefused = static_cast<DWORD>(WS_POPUP | WS_MINIMIZE | WS_MAXIMIZE);

bool Cascades(int16_t mode) {
  return mode != kTileStacked && mode != kTileSideBySide;
}

}  // namespace

int IsTileCandidate(HWND hwnd) {
  // WS_CHILD is not looked at: child windows and overlapped top-level windows both qualify.
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  return (style & kRequired) == kRequired && (style & kRefused) == 0 ? 1 : 0;
}

void SetCascadeRect(TileTable& table, int index, int16_t step) {
  table.entries[index].rect = CascadeRect(step, table.cx, table.cy);
}

void CollectTileWindows(HWND hwnd, int16_t mode, TileTable& table) {
  table.count = 0;
  table.cx = Wrap16(GetSystemMetrics(SM_CXSCREEN));
  table.cy = Wrap16(GetSystemMetrics(SM_CYSCREEN));
  table.screen = TileScreenRect(table.cx, table.cy);
  for (HWND w = GetWindow(hwnd, GW_HWNDFIRST); w != 0 && table.count < kMaxTiles;
       w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsTileCandidate(w)) continue;
    const int n = table.count;
    table.entries[n].hwnd = w;
    CopyRect(&table.entries[n].rect, &table.screen);
    // Every rectangle is set again for one window more.
    for (int k = 0; k <= n; ++k) {
      if (Cascades(mode))
        SetCascadeRect(table, k, Wrap16(n - k));
      else
        table.entries[k].rect = TileRect(k, n + 1, mode, table.cx, table.cy);
    }
    table.count = n + 1;
  }
}

}  // namespace kav

void TILEWINDOWS(HWND hwnd, int16_t mode) {
  kav::TileTable table;
  kav::CollectTileWindows(hwnd, mode, table);
  // The first window found goes to the top of the z-order, each next one right behind the one before.
  for (int k = 0; k < table.count; ++k) {
    const kav::TileEntry& e = table.entries[k];
    const HWND after = k == 0 ? HWND_TOP : table.entries[k - 1].hwnd;
    SetWindowPos(e.hwnd, after, e.rect.left, e.rect.top, e.rect.right - e.rect.left,
                 e.rect.bottom - e.rect.top, SWP_NOACTIVATE);
    // A class that redraws on resizing gets the whole window repainted, its background erased.
    if (GetClassWord(e.hwnd, GCW_STYLE) & (CS_HREDRAW | CS_VREDRAW)) InvalidateRect(e.hwnd, nullptr, TRUE);
  }
}

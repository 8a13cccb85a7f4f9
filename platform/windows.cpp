// The window services and the host's window API over the platform's tree of windows.
#include "platform/windows.h"

#include <algorithm>
#include <memory>
#include <new>

#include "kavlib1/host.h"
#include "kavlib1/user.h"

namespace kav::platform {
namespace {

// The top level of the screen, top of the z-order first.
std::vector<HWND>& TopLevel() {
  static std::vector<HWND> windows;
  return windows;
}

int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

RECT MakeRect(int64_t left, int64_t top, int64_t width, int64_t height) {
  RECT r;
  r.left = Clamp16(left);
  r.top = Clamp16(top);
  r.right = Clamp16(left + std::max<int64_t>(width, 0));
  r.bottom = Clamp16(top + std::max<int64_t>(height, 0));
  return r;
}

// Where positions given to SetWindowPos and MoveWindow count from: the parent's top-left corner for a
// child window, the screen's for any other.
void Origin(const Window& w, int64_t* x, int64_t* y) {
  *x = 0;
  *y = 0;
  if (const Window* parent = FindWindow(w.parent)) {
    *x = parent->rect.left;
    *y = parent->rect.top;
  }
}

// Moves a window's children, and theirs, by an offset: they keep their place in their parent.
void ShiftChildren(const Window& w, int64_t dx, int64_t dy) {
  for (HWND h : w.children) {
    Window* child = FindWindow(h);
    if (!child) continue;
    child->rect = MakeRect(child->rect.left + dx, child->rect.top + dy, child->rect.right - child->rect.left,
                           child->rect.bottom - child->rect.top);
    ShiftChildren(*child, dx, dy);
  }
}

// Places a window at a position relative to its origin and a size, each unless told to keep it.
void Place(Window& w, int x, int y, int width, int height, bool move, bool size) {
  int64_t ox, oy;
  Origin(w, &ox, &oy);
  int64_t left = move ? ox + x : w.rect.left;
  int64_t top = move ? oy + y : w.rect.top;
  int64_t cx = size ? width : w.rect.right - w.rect.left;
  int64_t cy = size ? height : w.rect.bottom - w.rect.top;
  RECT old = w.rect;
  w.rect = MakeRect(left, top, cx, cy);
  if (w.rect.left != old.left || w.rect.top != old.top)
    ShiftChildren(w, w.rect.left - old.left, w.rect.top - old.top);
}

// Moves a window within its level: to the top, to the bottom, or right behind a sibling.
void Restack(std::vector<HWND>& level, HWND window, HWND insert_after) {
  auto from = std::find(level.begin(), level.end(), window);
  if (from == level.end() || insert_after == window) return;
  level.erase(from);
  if (insert_after == HWND_TOP) {
    level.insert(level.begin(), window);  // cannot throw: erase left the room
  } else if (insert_after == HWND_BOTTOM) {
    level.push_back(window);
  } else {
    level.insert(std::find(level.begin(), level.end(), insert_after) + 1, window);
  }
}

HWND TopLevelAncestor(HWND window) {
  for (;;) {
    const Window* w = FindWindow(window);
    if (!w || w->parent == 0) return window;
    window = w->parent;
  }
}

// By value: the fields of a packed RECT may lie at odd addresses, where no reference may bind.
int16_t Smaller(int16_t a, int16_t b) {
  return a < b ? a : b;
}
int16_t Larger(int16_t a, int16_t b) {
  return a > b ? a : b;
}

bool IsEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

std::vector<HWND>& LevelOf(const Window& window) {
  if (Window* parent = FindWindow(window.parent)) return parent->children;
  return TopLevel();
}

}  // namespace kav::platform

using kav::platform::FindWindow;
using kav::platform::Window;

HWND GetWindow(HWND window, UINT relation) {
  const Window* w = FindWindow(window);
  if (!w) return 0;
  if (relation == GW_OWNER) return w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  const std::vector<HWND>& level = kav::platform::LevelOf(*w);
  auto at = std::find(level.begin(), level.end(), window);
  switch (relation) {
    case GW_HWNDFIRST:
      return level.front();
    case GW_HWNDLAST:
      return level.back();
    case GW_HWNDNEXT:
      return at + 1 == level.end() ? 0 : *(at + 1);
    case GW_HWNDPREV:
      return at == level.begin() ? 0 : *(at - 1);
    default:
      return 0;
  }
}

LONG GetWindowLong(HWND window, int index) {
  const Window* w = FindWindow(window);
  if (!w || index != GWL_STYLE) return 0;
  return static_cast<LONG>(w->style);
}

WORD GetClassWord(HWND window, int index) {
  const Window* w = FindWindow(window);
  if (!w || index != GCW_STYLE) return 0;
  return w->class_style;
}

BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  Window* w = FindWindow(window);
  if (!w) return FALSE;
  std::vector<HWND>& level = kav::platform::LevelOf(*w);
  bool restack = !(flags & SWP_NOZORDER);
  if (restack && insert_after != HWND_TOP && insert_after != HWND_BOTTOM &&
      std::find(level.begin(), level.end(), insert_after) == level.end())
    return FALSE;  // not a sibling: nothing changes
  kav::platform::Place(*w, x, y, width, height, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE));
  if (restack) kav::platform::Restack(level, window, insert_after);
  if (!(flags & SWP_NOACTIVATE)) KavSetActiveWindow(kav::platform::TopLevelAncestor(window));
  ++w->positions;
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  Window* w = FindWindow(window);
  if (!w) return FALSE;
  kav::platform::Place(*w, x, y, width, height, true, true);
  ++w->moves;
  w->repaint = repaint != FALSE;
  return TRUE;
}

void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  Window* w = FindWindow(window);
  if (!w) return;
  // The whole window, or the part of `rect` that lies in it.
  RECT area{0, 0, kav::platform::Clamp16(w->rect.right - w->rect.left),
            kav::platform::Clamp16(w->rect.bottom - w->rect.top)};
  using kav::platform::Larger;
  using kav::platform::Smaller;
  if (rect)
    area = RECT{Larger(area.left, rect->left), Larger(area.top, rect->top), Smaller(area.right, rect->right),
                Smaller(area.bottom, rect->bottom)};
  if (kav::platform::IsEmpty(area)) return;
  const RECT& was = w->invalid;
  if (!kav::platform::IsEmpty(was))
    area = RECT{Smaller(was.left, area.left), Smaller(was.top, area.top), Larger(was.right, area.right),
                Larger(was.bottom, area.bottom)};
  w->invalid = area;
  if (erase) w->erase = true;
}

void GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return;
  const Window* w = FindWindow(window);
  *rect = w ? w->rect : RECT{0, 0, 0, 0};
}

HWND GetParent(HWND window) {
  const Window* w = FindWindow(window);
  if (!w) return 0;
  return w->parent != 0 ? w->parent : w->owner;
}

void CopyRect(RECT* to, const RECT* from) {
  if (to && from) *to = *from;
}

HWND KavCreateWindow(HWND parent, DWORD style, WORD class_style, const RECT* rect) {
  bool child = (style & static_cast<DWORD>(WS_CHILD)) != 0;
  if (parent != 0 && !FindWindow(parent)) return 0;
  if (child && parent == 0) return 0;
  auto* w = new (std::nothrow) Window;
  if (!w) return 0;
  std::unique_ptr<kav::platform::Object> owned(w);
  w->style = style;
  w->class_style = class_style;
  (child ? w->parent : w->owner) = parent;
  if (rect)
    w->rect =
        kav::platform::MakeRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  try {
    std::vector<HWND>& level = kav::platform::LevelOf(*w);
    level.reserve(level.size() + 1);
    HWND handle = kav::platform::AddObject(Window::kKind, std::move(owned));
    if (handle != 0) level.insert(level.begin(), handle);
    return handle;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

BOOL KavDestroyWindow(HWND window) {
  if (!FindWindow(window)) return FALSE;
  // The window, its children and the windows it owns, and theirs, found before any goes.
  std::vector<HWND> doomed;
  try {
    doomed.push_back(window);
    for (size_t i = 0; i < doomed.size(); ++i) {
      const Window* w = FindWindow(doomed[i]);
      doomed.insert(doomed.end(), w->children.begin(), w->children.end());
      for (HWND h : kav::platform::TopLevel())
        if (FindWindow(h)->owner == doomed[i]) doomed.push_back(h);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  for (HWND h : doomed) {
    std::vector<HWND>& level = kav::platform::LevelOf(*FindWindow(h));
    level.erase(std::remove(level.begin(), level.end(), h), level.end());
    if (GetActiveWindow() == h) KavSetActiveWindow(0);
  }
  for (HWND h : doomed) kav::platform::RemoveObject(h, Window::kKind);
  return TRUE;
}

int KavGetZOrder(HWND window) {
  const Window* w = FindWindow(window);
  if (!w) return -1;
  const std::vector<HWND>& level = kav::platform::LevelOf(*w);
  return static_cast<int>(std::find(level.begin(), level.end(), window) - level.begin());
}

BOOL KavGetWindowState(HWND window, KavWindowState* state) {
  const Window* w = FindWindow(window);
  if (!w || !state) return FALSE;
  state->rect = w->rect;
  state->style = w->style;
  state->class_style = w->class_style;
  state->z_order = KavGetZOrder(window);
  state->invalid = w->invalid;
  state->erase = w->erase ? TRUE : FALSE;
  state->positions = w->positions;
  state->moves = w->moves;
  state->repaint = w->repaint ? TRUE : FALSE;
  return TRUE;
}

void KavValidateWindow(HWND window) {
  Window* w = FindWindow(window);
  if (!w) return;
  w->invalid = RECT{0, 0, 0, 0};
  w->erase = false;
}

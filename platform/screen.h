// The screen the platform emulates: its size, which the host sets.
#pragma once

namespace kav::platform {

int ScreenWidth();
int ScreenHeight();
// Bits per pixel of the screen's surface: a true-colour screen.
constexpr int kScreenBitsPerPixel = 24;

}  // namespace kav::platform

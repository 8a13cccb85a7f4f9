// A finished drawing written as a PNG file in its own surface's memory.
#pragma once

#include <string>

#include "kavlib1/kavlib1.hpp"

namespace kavlib1::detail {

// The file EncodeSurfacePng writes for the drawing on `dc`, for a drawing that is read once and let
// go: a drawing of at most 256 colours is indexed, filtered, packed and compressed over its own
// pixel words, so that writing it asks for no fresh memory of the picture's size. The surface is
// left changed.
ByteVector EncodeDrawingPng(HDC dc, std::string* error, PngLevel level);

}  // namespace kavlib1::detail

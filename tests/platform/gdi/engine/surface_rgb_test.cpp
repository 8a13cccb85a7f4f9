// Reading pixels out as RGB bytes: four at a time where the processor can, the rest one by one.
#include <random>
#include <vector>

#include "platform/gdi/engine/surface_rgb.h"
#include "support/fixtures.h"

namespace {

using kav::platform::Pixel;

// Every count around the four-pixel steps and the end of the buffer: the bytes are red, green,
// blue for each pixel, and nothing is written past 3 x count.
TEST(SurfaceRgb, EveryPixelGivesRedGreenBlueAndNothingPassesTheEnd) {
  std::mt19937 random(3);
  for (size_t count = 0; count <= 41; ++count) {
    std::vector<Pixel> pixels(count);
    for (Pixel& p : pixels) p = static_cast<Pixel>(random());  // the top byte is not read
    std::vector<uint8_t> rgb(3 * count + 16, 0xA5);
    kav::platform::PixelsToRgb(pixels.data(), count, rgb.data());
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(rgb[3 * i], kav::platform::RedOf(pixels[i])) << count << " " << i;
      ASSERT_EQ(rgb[3 * i + 1], kav::platform::GreenOf(pixels[i])) << count << " " << i;
      ASSERT_EQ(rgb[3 * i + 2], kav::platform::BlueOf(pixels[i])) << count << " " << i;
    }
    for (size_t k = 3 * count; k < rgb.size(); ++k) ASSERT_EQ(rgb[k], 0xA5) << count << " " << k;
  }
}

}  // namespace
